#pragma once
// A fresh account set of the shipped schema as the session's, on the test's engine, with a program
// folder for the error log, and the small read helpers the equipment tests compare with.
#include "app/session.h"
#include "platform/db/recordset.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"

#include <QStringList>

namespace equiptest {

class AccountSetTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir dir;
    SessionRecord saved;

    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "tmpvr", &err)) << err.toStdString();
        saved = gSession;
        gSession.DbConn = db->conn;
    }
    void TearDown() override {
        gSession = saved;
        DbTest::TearDown();
    }
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params)) << sql.toStdString() << conn().LastError().toStdString();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return conn().Scalar(sql, params); }
    // Each row as its cells joined by "|" (Null as "null" when asked).
    QStringList rows(const QString& sql, bool showNull = false) {
        QStringList out;
        auto rs = conn().OpenRecordset(sql);
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->FieldCount(); ++i)
                cells << (showNull && rs->Value(i).isNull() ? QStringLiteral("null") : rs->Value(i).toString());
            out << cells.join(u'|');
        }
        return out;
    }
};

} // namespace equiptest
