#pragma once
// The dictionaries' tests: a new account set of the template (with its rows) on the test's engine as
// the session's account set, and a program folder of the test's own for the error log.
#include "app/session.h"
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"
#include "support/test_dirs.h"

namespace datatest {

class SessionAccountSetTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir dir;
    std::shared_ptr<Vollex11Conn> previous;
    void SetUp() override {
        shipped = QStringLiteral("tmpvr");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::MakeShipped(conn(), QStringLiteral("tmpvr"), &err)) << err.toStdString();
        previous = gSession.DbConn;
        gSession.DbConn = db->conn;
    }
    void TearDown() override {
        gSession.DbConn = previous;
        DbTest::TearDown();
    }
    void exec(const QString& sql) {
        ASSERT_TRUE(conn().Execute(sql)) << sql.toStdString() << conn().LastError().toStdString();
    }
    QByteArray errorLog() const { return dir.ErrorLog(); }
};

} // namespace datatest
