#pragma once
// Room analyses: a new account set of the template on the test's engine as the session's account
// set, with rooms, bills, consumption lines, settlements and bookings written by the test.
#include "app/session.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"

#include <QVariantMap>
#include <gtest/gtest.h>

namespace anlyhotel {

class RoomAnlyTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir dir;
    std::shared_ptr<Vollex11Conn> previous;

    void SetUp() override {
        vrtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString error;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "tmpvr", &error)) << error.toStdString();
        previous = gSession.DbConn;
        gSession.DbConn = db->conn;
        gSession.UserName = QStringLiteral("张三");
        gSession.UserID = 1;
    }
    void TearDown() override {
        gSession.DbConn = previous;
        gSession.UserName.clear();
        gSession.UserID = 0;
        vrtest::DbTest::TearDown();
    }
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params)) << sql.toStdString() << conn().LastError().toStdString();
    }
    // A row of the table from column names and values.
    void row(const QString& table, const QVariantMap& values) {
        QStringList marks;
        QVariantList params;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            marks << QStringLiteral("?");
            params << it.value();
        }
        exec(QStringLiteral("Insert Into %1 (%2) Values (%3)")
                 .arg(table, values.keys().join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
             params);
    }
    void group(int id, const QString& name) { row(QStringLiteral("Hotel_Group"), {{"ID", id}, {"Name", name}}); }
    void room(int id, int groupID, int state = 0, int parentID = 0) {
        row(QStringLiteral("Hotel"), {{"ID", id},
                                      {"Code", QStringLiteral("R%1").arg(id)},
                                      {"ObjID", groupID},
                                      {"ParentID", parentID},
                                      {"State", state}});
    }
    int nextBill = 1;
    int nextLine = 1;
    // A room bill; further columns in extra.
    void bill(const QString& code, QVariantMap extra) {
        extra.insert(QStringLiteral("ID"), nextBill++);
        extra.insert(QStringLiteral("BillCode"), code);
        if (!extra.contains(QStringLiteral("IsHotel"))) extra.insert(QStringLiteral("IsHotel"), 1);
        row(QStringLiteral("Hotel_BKKD"), extra);
    }
    void line(const QString& billCode, const QString& item, int isRoom, const QDateTime& at, double amount,
              double sum, double originPrice = 0) {
        row(QStringLiteral("Hotel_XFMX"), {{"ID", nextLine++},
                                           {"BillCode", billCode},
                                           {"CLName", item},
                                           {"IsRoom", isRoom},
                                           {"XFDate", at},
                                           {"Amount", amount},
                                           {"SumP", sum},
                                           {"OriginPrice", originPrice}});
    }
    static QDateTime at(const char* text) { return mdlControl::ParseDateValue(QString::fromLatin1(text)); }
    // The rows of a query, each as its columns' texts joined by "|".
    QStringList rows(const QString& sql) {
        QStringList out;
        RecordsetPtr rs = conn().OpenRecordset(sql);
        EXPECT_TRUE(rs) << sql.toStdString() << conn().LastError().toStdString();
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const QVariant v = rs->Value(i);
                cells << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 6)
                                                          : mdlControl::ValueText(v));
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

} // namespace anlyhotel
