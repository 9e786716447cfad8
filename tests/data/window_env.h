#pragma once
// What a window of the data layer needs around it in a test: a program folder with its log folder,
// a settings store of the test's own, the test's database as configuration database and account
// set, and the rights it is given. Everything is undone when the object goes.
#include "app/session.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "data/data_links.h"
#include "data/grid_disp.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace datatest {

class WindowEnv {
public:
    WindowEnv(std::shared_ptr<vdb::Vollex11Conn> conn, mdlSystem::PermissionSource* rights) {
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        mdlReg::ResetForTest();
        userStore.Use(programDir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Test\\vrequip"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        gDbSys = conn;
        gSession.DbConn = std::move(conn);
        gGridDispCache.Clear();
        mdlLinks::Data().permissions = rights;
    }
    ~WindowEnv() {
        gDbSys.reset();
        gSession.DbConn.reset();
        gGridDispCache.Clear();
        mdlReg::ResetForTest();
        mdlApp::SetAppPath(QString());
    }
    WindowEnv(const WindowEnv&) = delete;
    WindowEnv& operator=(const WindowEnv&) = delete;

    QTemporaryDir programDir;
    vrtest::UserStore userStore;

private:
    mdlLinks::KeepLinks<DataLinks> m_keep{mdlLinks::Data()};
};

} // namespace datatest
