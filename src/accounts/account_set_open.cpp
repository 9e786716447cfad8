#include "account_set_open.h"

#include "accounts/accounts_links.h"
#include "app/early_open.h"
#include "app/main_window_link.h"
#include "app/mdl_main.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "app/user_settings.h"
#include "core/app_info.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/file_paths.h"
#include "core/ini_file.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/grid_source.h"
#include "dlg_input_db.h"
#include "frm_login_db.h"
#include "platform/grid/flex_grid.h" // the list source holds its grid
#include "platform/db/schema_def.h"
#include "platform/db/vollex11_conn.h"
#include "security/frm_login.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>

namespace mdlSystem {
namespace {

const QString kNewLine = QStringLiteral("\r\n");

vdb::Vollex11Conn& managerConn() {
    if (!gSession.DbMngConn) gSession.DbMngConn = std::make_shared<vdb::Vollex11Conn>();
    return *gSession.DbMngConn;
}

void defaultCursor() {
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// Opens the manager database; one made by an earlier build gains this build's tables, keeping its list.
void openManager(vdb::Vollex11Conn& mng) {
    if (mng.Open()) UpgradeDataDb(mng, QStringLiteral("dbmng"));
}

// What a step of ShowWzdFile leads to: the finish with a result, the program's end, or the common
// tail (open the manager database, show the manager window).
enum class Next { Finish, End, Manager };
struct Step {
    Next next = Next::Finish;
    bool result = false;
};

// Single-user edition: the working copy of the shipped manager file.
Step jetBranch(bool showManager) {
    const QString source = DbMngSourceFile();
    const QString file = DbMngFile();
    // Opened ahead while the splash showed, when it was there and writable.
    const auto early = TakeEarlyOpened(file);
    if (early) gSession.DbMngConn = early;
    auto& mng = managerConn();
    if (!QFileInfo::exists(file)) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile::remove(file);
        mdlFile::CopyPrivate(source, file);
    }
    if (!QFileInfo::exists(file)) {
        MsgBox(file + QStringLiteral(" 文件丢失，请修复或重新安装！"), vbCritical);
        return {Next::Finish, false};
    }
    // A copy may carry the read-only mark of its source; the list is its owner's only.
    mdlFile::KeepPrivate(file);
    mng.DBType = 0;
    mng.DataSource = file;
    mng.Password.clear();
    if (early)
        UpgradeDataDb(mng, QStringLiteral("dbmng"));
    else
        openManager(mng);
    if (!showManager) return {Next::Finish, mdlMainWnd::OpenFile(0)};
    if (!mng.Open()) {
        MsgBox(QStringLiteral("打开系统文件失败,请确认是否安装好！"), vbExclamation);
        return {Next::End};
    }
    return {Next::Manager};
}

// Makes the manager database on the server from the shipped schema text (in place of restoring a
// backup). An existing database is never replaced: it only gets the tables it lacks. Returns the
// error text, empty on success.
QString makeManagerDatabase(vdb::Vollex11Conn& server, const QString& name) {
    const bool existed = server.IsExistDB(name);
    if (!existed && !server.CreateDatabase(name)) return server.LastError();
    QString error;
    {
        vdb::Vollex11Conn db;
        db.ConfigureLike(server, name);
        if (!db.Open()) {
            error = db.LastError();
        } else if (!db.IsExistTable(QStringLiteral("DBList"))) {
            if (!vdb::InstallPgFunctions(db))
                error = db.LastError();
            else if (!vdb::MakeDatabase(db, SchemaDir(), QStringLiteral("dbmng"), &error) && error.isEmpty())
                error = db.LastError();
        }
        db.Close();
    }
    // A database made here and left half-made would be taken for a working one on the next start.
    if (!error.isEmpty() && !existed) server.DropDatabase(name);
    return error;
}

// Network edition. Sets *switched when the user chose the single-user edition for this run.
Step serverBranch(bool* switched) {
    auto& mng = managerConn();
    if (gSession.RunInfo == 1) gSession.DBProj = QStringLiteral("vr_dbmng");
    mng.DBType = 1;
    mdlMainWnd::SetProgressOn(QStringLiteral("正在连接远程数据库，请稍后！"));
    if (gSession.ShowDebug == 1)
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("ShowWzdFile"), QStringLiteral("开始连接 ConnectDBMng"),
                               QString());
    bool connected = ConnectDBMng(false);
    if (!connected) {
        mng.Database = gSession.DBProj; // shown by the settings dialog
        connected = ConnectDBMng(true);
    }
    if (!connected) {
        MsgBox(QStringLiteral("连接服务器错误，请确定PostgreSQL数据库服务器是否开启以及网络连接是否正确!") +
                   kNewLine + kNewLine + QStringLiteral("错误信息：") + mng.LastError(),
               vbExclamation, mdlApp::AppTitle());
        const int answer = MsgBox(
            QStringLiteral(
                "系统可以自动切换到单机版模式下运行,您是否愿意将本次运行自动切换到单机版模式下运行? ") +
                kNewLine + kNewLine +
                QStringLiteral("如果您想永久转化为单机版模式，可以在【工具】-【系统选项】-"
                               "【版本设置】里面重新设置成为单机版！") +
                kNewLine + kNewLine + QStringLiteral("单击是自动转为单机版，单击否将退出程序"),
            vbYesNo | vbQuestion);
        if (answer != vbYes) return {Next::End};
        gSession.DBType = 0; // this run only; SysInfo.ini keeps its edition
        *switched = true;
        return {Next::Finish};
    }

    mng.Database = gSession.DBProj;
    if (mng.IsExistDB(gSession.DBProj)) return {Next::Manager};
    if (MsgBox(QStringLiteral("已经连接上远程PostgreSQL数据库服务器，但是未创建项目库,单击确定创建项目库!"),
               vbOKCancel | vbQuestion) != vbOK)
        return {Next::End};

    QString code = gSession.DBProj;
    QString name;
    for (;;) {
        dlgInputDB dlg(mdlMainWnd::Owner());
        dlg.Init(QStringLiteral("创建项目库"), code, name);
        RunModal(dlg);
        if (dlg.Modal == 2) return {Next::Finish, false};
        code = dlg.mstrCode;
        name = dlg.mstrName;
        if (vdb::IsSafeDatabaseName(code)) break; // it names a server database
        MsgBox(QStringLiteral("项目库名称只能由字母、数字和下划线组成，且不能以数字开头！"), vbExclamation);
    }
    code = code.toLower();
    mng.Database = code;
    mdlReg::SaveRegSetting(QStringLiteral("DBProj"), code);
    // The next start reads the manager database's name from the run-information file.
    if (gSysIni) gSysIni->WriteString(QStringLiteral("DBSet"), QStringLiteral("DBProj"), code);

    const QString error = makeManagerDatabase(mng, code);
    if (!error.isEmpty()) {
        MsgBox(QStringLiteral("创建项目库出现错误，请联系系统管理员！") + error, vbInformation);
        return {Next::End};
    }
    MsgBox(QStringLiteral("已经成功创建项目库！"), vbInformation);
    return {Next::Manager};
}

// Open the manager database, show the manager window, open what it chose.
Step managerTail() {
    auto& mng = managerConn();
    openManager(mng);
    if (!mng.IsOpen()) {
        MsgBox(QStringLiteral("数据库可能处于装载状态中,请先删除") + mng.Database +
                   QStringLiteral("再重新创建项目库！") + kNewLine + mng.LastError(),
               vbOKOnly);
        return {Next::End};
    }
    mdlMainWnd::SetProgressOff(QString());
    const auto showWindow = mdlLinks::Accounts().showWzdFileWindow;
    const int modalResult = showWindow ? showWindow() : 0;
    if (modalResult != 2) return {Next::End};
    // Logged in: the module's list opens as soon as the main window is made.
    PrepareListConnections();
    return {Next::Finish, mdlMainWnd::OpenFile(0)};
}

Step showWzdFileSteps(bool showManager) {
    if (gSession.DBType == 1) {
        bool switched = false;
        Step s = serverBranch(&switched);
        if (!switched) return s.next == Next::Manager ? managerTail() : s;
    }
    if (gSession.DBType == 0) {
        Step s = jetBranch(showManager);
        return s.next == Next::Manager ? managerTail() : s;
    }
    return managerTail();
}

void showError(int, const QString& description) {
    MsgBox(description, vbExclamation);
}

} // namespace

void RunModal(QDialog& dialog) {
    if (const auto run = mdlLinks::Accounts().runModal)
        run(dialog);
    else
        dialog.exec();
}

void PrepareListConnections() {
    // A read of the lookup lists, which every account set holds, makes the catalogue look-ups a
    // list's first read makes (its columns, keys and comments, an order's nullable columns).
    if (gSession.DbConn && gSession.DbConn->IsOpen())
        mdlGridEx::PrepareConnections(*gSession.DbConn,
                                      {QStringLiteral("Select * From Pub_TypeList Where 1=0 Order By Code")});
}

LoginResult ShowLogin(QWidget* owner) {
    frmLogin login(owner);
    RunModal(login);
    return login.Modal == 1 ? login.Result : LoginResult{};
}

QString DbMngSourceFile() {
    return TemplateFile(QStringLiteral("dbmng.sys"));
}

QString DbMngFile() {
    if (gSession.RunInfo == 1) return DataPath() + QStringLiteral("dbmngtest.sys");
    return mdlApp::PathJoin({gSettings.DftPathWork, QStringLiteral("Data"), QStringLiteral("dbmng.sys")});
}

bool ShowWzdFile(bool showManager) {
    mdlMainWnd::SetProgressOn(QStringLiteral("正在连接数据库，请稍候..."));
    Step step;
    ErrorBlock(
        "mdlSystem", "ShowWzdFile", {}, [&] { step = showWzdFileSteps(showManager); },
        ErrOptions{0, showError});
    // The end is asked for outside the error block, so that nothing here can catch it.
    if (step.next == Next::End) mdlMain::EndProgram(0);
    mdlMainWnd::SetProgressOff(QString());
    defaultCursor();
    return step.next == Next::Finish && step.result;
}

bool ConnectDBMng(bool showDialog) {
    const bool opened = ErrorBlock(
        "mdlSystem", "ConnectDBMng", {}, false,
        [&] {
            auto& mng = managerConn();
            if (showDialog) {
                frmLoginDB dlg(mdlMainWnd::Owner());
                dlg.Init(mng);
                RunModal(dlg);
                if (dlg.Modal != 1) return false;
                mng.DataSource = dlg.txtServer->text().trimmed();
                mng.User = dlg.txtUserName->text().trimmed();
                mng.Password = dlg.txtPwd->text().trimmed();
                mng.Database = QStringLiteral("master");
                gSession.DBPwd = mng.Password;
                gSession.DBUser = mng.User;
                gSession.DBSource = mng.DataSource;
            } else {
                mng.DataSource = gSession.DBSource;
                mng.User = gSession.DBUser;
                mng.Password = gSession.DBPwd;
            }
            return mng.Open();
        },
        ErrOptions{0, showError});
    mdlMainWnd::SetProgressOff(QString());
    defaultCursor();
    return opened;
}

} // namespace mdlSystem
