#pragma once
// A fresh account set as the session's, a fixed clock, and the contract rows the roll-up and cascade
// tests start from.
#include "../equip/equip_fixture.h"
#include "core/core_links.h"

namespace contracttest {

class ContractTest : public equiptest::AccountSetTest {
protected:
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    QDateTime clock{QDate(2026, 1, 15), QTime(10, 0, 0)};

    void SetUp() override {
        AccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlLinks::Core().now = [this] { return clock; };
        gSession.DBVer = 25;
    }
    // A contract row; columns not given stay Null.
    void contract(int id, double total, double audited, const QString& more = {},
                  const QVariantList& values = {}) {
        exec(QStringLiteral("Insert Into HTB (ID, TotalPrice, AuthMoney") +
                 (more.isEmpty() ? QString() : u',' + more) + QStringLiteral(") Values (?,?,?") +
                 QString(QStringLiteral(",?")).repeated(values.size()) + QStringLiteral(")"),
             QVariantList{id, total, audited} + values);
    }
    double num(const QString& sql, const QVariantList& params = {}) { return scalar(sql, params).toDouble(); }
    QString text(const QString& sql, const QVariantList& params = {}) {
        return scalar(sql, params).toString();
    }
    // The columns of one contract as numbers.
    QList<double> figures(const QString& columns, int id) {
        QList<double> out;
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select ") + columns + QStringLiteral(" From HTB Where ID=?"), {id});
        for (int i = 0; rs && !rs->EOF_() && i < rs->FieldCount(); ++i)
            out << rs->Value(i).toDouble();
        return out;
    }
    static QDateTime at(const char* text) {
        return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    }
};

} // namespace contracttest
