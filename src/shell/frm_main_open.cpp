#include "frm_main.h"
#include "login_first.h"

#include "shell/color_settings.h"
#include "shell/nav_pane.h"
#include "shell/shell_links.h"

#include "accounts/account_set_open.h"
#include "app/account_log.h"
#include "app/account_prepare.h"
#include "app/mdl_main.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "app/user_settings.h"
#include "core/app_info.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/file_paths.h"
#include "core/msg_box.h"
#include "data/color_size_dicts.h"
#include "data/type_lists.h"
#include "platform/db/vollex11_conn.h"
#include "security/perm_cache.h"
#include "security/session_user.h"
#include "security/sys_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace {

// The single-user account set of this run: the data folder's tmpvr.sys in run mode 1, otherwise the
// executable's own file in the work folder; either is made from the pristine template when missing.
QString singleUserAccountSet() {
    if (gSession.RunInfo == 1) {
        mdlSystem::EnsureDataFile(QStringLiteral("tmpvr.sys"));
        return mdlSystem::DataPath() + QStringLiteral("tmpvr.sys");
    }
    const QString tmp = mdlSystem::TemplateFile(QStringLiteral("tmpvr.sys"));
    const QString file =
        mdlApp::PathJoin(gSettings.DftPathWork, mdlMain::ExeName() + QStringLiteral("Data.sys"));
    if (!QFileInfo::exists(file)) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (mdlFile::CopyPrivate(tmp, file)) {
            mdlSystem::DBInitMtl(file, QStringLiteral("sa"), QString());
        }
    }
    return file;
}

} // namespace

namespace mdlShell {

AccountSetOpen OpenSingleUserAccountSet(QWidget* owner, bool loggedIn) {
    gSession.DBSource = singleUserAccountSet();
    gSession.DBName = QFileInfo(gSession.DBSource).completeBaseName();
    if (!QFileInfo::exists(gSession.DBSource)) {
        // Nothing to open: say what is missing and offer the way on.
        mdlFile::WriteErrorLog("frmMain.", QStringLiteral("OpenFile"), gSession.DBSource,
                               QStringLiteral("帐套文件不存在"));
        const bool toManager =
            MsgBox(QStringLiteral("帐套文件[") + gSession.DBSource +
                       QStringLiteral("]不存在！\r\n\r\n单击是打开帐套选择窗口，新建或选择一个帐套；"
                                      "单击否退出程序。"),
                   vbYesNo | vbExclamation) == vbYes;
        return toManager ? AccountSetOpen::ToManager : AccountSetOpen::Cancelled;
    }
    if (!loggedIn) {
        if (!mdlSystem::DBAdoConnect(gSession.DbConn)) return AccountSetOpen::NotOpened; // it has told the user
        // The dialog stays until a login (rights included) succeeds or the user gives up.
        if (!mdlSystem::ShowLogin(owner).LoggedIn()) return AccountSetOpen::Cancelled;
    }
    return AccountSetOpen::Ready;
}

bool LoggedInByManager() {
    return gSession.DbConn && gSession.DbConn->IsOpen() && gSession.DbConn->DBType == 0 &&
           !gSession.UserName.isEmpty();
}

bool LoginBeforeMainWindow(int kind, bool* result) {
    *result = false;
    // The server edition's manager window and the single-user one's have logged the user in.
    if (gSession.DBType != 0 || LoggedInByManager()) return true;
    AccountSetOpen step = AccountSetOpen::NotOpened;
    ErrorBlock("frmMain.", "OpenFile", kind == 0 ? gSoftID : kind, [&] { step = OpenSingleUserAccountSet(nullptr, false); });
    switch (step) {
    case AccountSetOpen::Ready:
        return true;
    case AccountSetOpen::Cancelled:
        mdlMain::EndProgram(0);
        return false;
    case AccountSetOpen::ToManager:
        *result = mdlSystem::ShowWzdFile(true);
        return false;
    case AccountSetOpen::NotOpened:
        break;
    }
    return false;
}

} // namespace mdlShell

bool frmMain::OpenFile(int kind) {
    if (kind == 0) kind = gSoftID;
    if (gSession.RunInfo == 1) {
        // The module's window is open already: it only comes to the front.
        if (auto* doc = dynamic_cast<QWidget*>(GetActiveDocEx(kind, 0, 0))) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(doc->parentWidget()))
                MDIClient->setActiveSubWindow(sub);
            return false;
        }
    }
    using mdlShell::AccountSetOpen;
    bool opened = false;
    AccountSetOpen step = AccountSetOpen::Ready;
    ErrorBlock(this, "OpenFile", kind, [&] {
        if (gSession.DBType == 0 && !mLoggedIn && mdlShell::LoggedInByManager()) {
            // The manager window (or the login before this window) has connected the account set
            // and logged the user in.
            mLoggedIn = true;
        } else if (gSession.DBType == 0) {
            step = mdlShell::OpenSingleUserAccountSet(this, mLoggedIn);
            if (step != AccountSetOpen::Ready) return;
            mLoggedIn = true;
        } else {
            // The manager window has connected the account set and logged the user in.
            if (!gSession.DbConn || !gSession.DbConn->IsOpen()) return;
            mLoggedIn = true;
        }

        // The module's list opens next: its worker's sessions start on the server meanwhile.
        mdlSystem::PrepareListConnections();
        loadSessionData();
        openModuleWindow(kind);
        opened = true;
    });
    // Asked for outside the error block, so that nothing here can catch the end.
    if (step == AccountSetOpen::Cancelled) mdlMain::EndProgram(0);
    if (step == AccountSetOpen::ToManager) return mdlSystem::ShowWzdFile(true);
    return opened;
}

void frmMain::loadSessionData() {
    setWindowTitle(mdlApp::AppTitle() + gSession.DBChineseName);
    showSessionPanels();
    // The module bar shows the session's module when it is one of its groups.
    if (NavPane && NavPane->wndShortcutBar) NavPane->wndShortcutBar->Select(gSoftID, false);
    // The version, the lookup-list registry, units, currencies and system parameters.
    mdlSystem::InitSysComboList(gSession);
    // Every opening reads the user's rights again.
    mdlSystem::InitUserAll(0);
    mdlJxc::InitColorSizeDicts();
    mdlGridEx::InitGridColorDispFromDB();
    mdlSystem::InitYHType();
    mdlSystem::LoadUserInfo(gSession.UserName);
    mdlJxc::AddLogInfoEx();
    // The login marked its row before the row was written: mark it now, so that other
    // computers' forced-offline checks see this login.
    mdlSystem::UpdateLoginLogResult(gSession.UserName, 1);
    if (timUpdate && !timUpdate->isActive()) timUpdate->start();
}

void frmMain::showSessionPanels() {
    const bool server = gSession.DBType == 1;
    sbPanels[2]->setText(server ? QStringLiteral("网络版") : QStringLiteral("单机版"));
    // A file account set is named by the connection itself: the file that is really open.
    const vdb::Vollex11Conn* conn = gSession.DbConn.get();
    sbPanels[3]->setText(server ? QStringLiteral("数据库服务器:") + gSession.DBSource +
                                      QStringLiteral("数据库:") + gSession.DBName
                                : (conn ? conn->DataSource : gSession.DBSource));
    sbPanels[4]->setText(QStringLiteral("当前用户：") + gSession.UserName);
}

void frmMain::openModuleWindow(int kind) {
    // Modules without a record list window of their own.
    static const int none[] = {21, 22, 23, 24, 26, 27, 28, 29, 32, 94, 95, 98, 99, 104};
    if (std::find(std::begin(none), std::end(none), kind) != std::end(none)) return;
    if (GetActiveDocEx(kind, 0, 0) || !mdlLinks::Shell().newDocument) return;
    if (QWidget* doc = mdlLinks::Shell().newDocument(kind)) AddChildWindow(doc);
}
