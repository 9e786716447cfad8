#pragma once
// The report windows' tests: a configuration database and an account set made from the shipped
// schemas, a program folder of their own with its log and settings, the globals pointed at them.
#include "app/session.h"
#include "core/app_info.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "data/grid_disp.h"
#include "security/perm_cache.h"
#include "support/db_test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace vrtest {

class ReportDbTest : public DbTest {
protected:
    QTemporaryDir programDir;
    vrtest::UserStore userStore;
    std::unique_ptr<TempDatabase> cfg;

    void SetUp() override {
        shippedTables = QStringLiteral("tmpvr");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        cfg = std::make_unique<TempDatabase>(GetParam(), QStringLiteral("vrcfg"), false);
        ASSERT_TRUE(cfg->ok()) << cfg->error.toStdString();
        QString error;
        ASSERT_TRUE(CreateShippedSchema(*cfg->conn, "vrcfg", &error)) << error.toStdString();
        ASSERT_TRUE(CreateShippedSchema(conn(), "tmpvr", &error)) << error.toStdString();
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        mdlReg::ResetForTest();
        userStore.Use(programDir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Test\\vrequip"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        gDbSys = cfg->conn;
        gSession.DbConn = db->conn;
        gGridDispCache.Clear();
    }
    // The globals let go before the databases and the folder go.
    void TearDown() override {
        gDbSys.reset();
        gSession.DbConn.reset();
        gPermCache.reset();
        gGridDispCache.Clear();
        mdlReg::ResetForTest();
        mdlApp::SetAppPath(QString());
        cfg.reset();
        DbTest::TearDown();
    }
};

} // namespace vrtest
