#pragma once
// The order model's tests: a new account set of the template (with its rows) on the test's engine
// as the session's account set, the session's user and computer, the logging switch, and a program
// folder of the test's own for the error log.
#include "app/session.h"
#include "app/user_settings.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "stock/order_header.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"
#include "support/test_dirs.h"

#include <gtest/gtest.h>

namespace stocktest {

class OrderDbTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir dir;
    std::shared_ptr<Vollex11Conn> previous;
    vdb::Engine engine() const { return GetParam(); }
    int previousAutoLog = 0;

    void SetUp() override {
        shipped = QStringLiteral("tmpvr");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::MakeShipped(conn(), QStringLiteral("tmpvr"), &err)) << err.toStdString();
        previous = gSession.DbConn;
        gSession.DbConn = db->conn;
        gSession.UserName = QStringLiteral("张三");
        gSession.PcName = QStringLiteral("PC-01");
        gSession.DBVer = 25;
        previousAutoLog = gSettings.AutoLog;
        gSettings.AutoLog = 1;
    }
    void TearDown() override {
        gSettings.AutoLog = previousAutoLog;
        gSession.DbConn = previous;
        gSession.UserName.clear();
        gSession.PcName.clear();
        gSession.DBVer = 0;
        DbTest::TearDown();
    }
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params)) << sql.toStdString() << conn().LastError().toStdString();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        return conn().Scalar(sql, params);
    }
    int count(const QString& table, const QString& where = QStringLiteral("1=1")) {
        return scalar(QStringLiteral("Select Count(*) From %1 Where %2").arg(table, where)).toInt();
    }
    QByteArray errorLog() const { return dir.ErrorLog(); }

    // A header of the kind with a number, vendor or customer and a total.
    static clsOrder header(long kind, const QString& code, double total = 0) {
        clsOrder o;
        o.SetOrderType(kind);
        o.Code = code;
        o.TotalPrice = total;
        o.OrderCaption = QStringLiteral("单据%1").arg(kind);
        o.BillDate = QStringLiteral("2024-05-07 10:00:00");
        return o;
    }
};

} // namespace stocktest
