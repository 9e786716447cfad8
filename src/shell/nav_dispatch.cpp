// The navigation dispatcher: rights, the configuration row, then the window of the command. Windows
// of this layer and below are opened here; the later layers' windows through their openers.
#include "nav_dispatch.h"

#include "command_layout.h"
#include "extern_programs.h"
#include "nav_recipe.h"
#include "shell_links.h"

#include "accounts/account_set_open.h"
#include "accounts/backup_restore.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "core/app_info.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "core/settings_store.h"
#include "data/dlg_type_set.h"
#include "data/dlg_type_set_ex.h"
#include "data/type_lists.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "security/dlg_perm.h"
#include "security/dlg_pwd.h"
#include "security/dlg_sys_log.h"
#include "security/perm_check.h"
#include "security/sys_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace mdlNav {

namespace {

// What the window of a recipe is called when no caption is known.
QString windowCaption(const QString& window) {
    static const std::pair<const char*, const char*> names[] = {
        {"dlgCustomer", "记录列表"}, {"dlgOrder", "单据"},       {"dlgFindOrder", "单据查询"},
        {"frmReport", "统计报表"},   {"ShowReport", "统计报表"}, {"ObjectAddEdit", "新增记录"},
        {"frmGoods", "货品资料"},    {"dlgSysSet", "系统选项"},  {"dlgSysInfo", "单位资料"},
        {"dlgWzdGZ", "工资月结"},    {"dlgTypeSet", "类别维护"}, {"dlgTypeSetEx", "类型设置"},
    };
    for (const auto& [name, caption] : names)
        if (window == QLatin1String(name)) return QString::fromUtf8(caption);
    return QString();
}

// The recipe's own caption (a main window's control), else the command's.
QString recipeCaption(const NavRecipe& r) {
    QString caption = r.caption;
    caption.remove(QLatin1Char('&'));
    return caption.isEmpty() ? CommandCaption(r.id, r.window) : caption;
}

// A window of a later layer that nothing has registered yet.
void notAvailable(const NavRecipe& r) {
    NotAvailableMsg(recipeCaption(r));
}

// The configuration row the recipe needs, looked up with its ID bound; a window set up on a row
// that is not there opens nothing, and the dispatcher logs why. Without a configuration database
// there is nothing to look in, and the window is left to say what it misses.
void requireKindRow(const NavRecipe& r) {
    if (r.kindTable.isEmpty() || !gDbSys || !gDbSys->IsOpen()) return;
    const QString key =
        r.kindTable == QLatin1String("SoftParm") ? QStringLiteral("SoftID") : QStringLiteral("ID");
    const QVariant n =
        gDbSys->Scalar(QStringLiteral("Select Count(*) From %1 Where %2=?").arg(r.kindTable, key),
                       {QVariant::fromValue(r.kindID)});
    if (n.isValid() && n.toLongLong() > 0) return;
    throw vb::VbError(5, QStringLiteral("【") + recipeCaption(r) + QStringLiteral("】的配置不存在（") + r.kindTable +
                             QStringLiteral("中没有ID为") + QString::number(r.kindID) + QStringLiteral("的行）"));
}

// The lookup-list window, one for the program: the same list again comes to the front, another
// list takes the place of the open one.
QString openLookupList(const NavRecipe& r, QWidget* owner) {
    static QPointer<dlgTypeSet> shared;
    QString key = r.Arg(QStringLiteral("Init"), 0).toString();
    if (!r.listField.isEmpty())
        key = QString::number(mdlSystem::GetTypeListIDByField(r.listField)) + QLatin1Char('K');
    const QString table = r.Arg(QStringLiteral("Init"), 2).toString();
    const bool nav = r.Arg(QStringLiteral("Init"), 3).toBool();
    const int msgID = r.Arg(QStringLiteral("SetMsgID"), 0).toInt();
    if (shared && shared->isVisible() && !r.modal && !key.isEmpty() && shared->CurrentKey() == key &&
        shared->TableName() == table) {
        shared->raise();
        shared->activateWindow();
        return QString();
    }
    if (shared) shared->close();
    delete shared.data();
    auto* dlg = new dlgTypeSet(owner);
    shared = dlg;
    dlg->setAttribute(Qt::WA_DeleteOnClose, !r.modal);
    dlg->Init(key, gSession.DbConn, table, nav);
    dlg->SetMsgID(msgID);
    if (!dlg->Form_Load()) return QString(); // refused: the window told the user and closed
    if (r.modal) {
        mdlSystem::RunModal(*dlg);
        delete dlg;
    } else {
        dlg->show();
    }
    return QString();
}

// The users-and-rights editor without set-up, modeless and shared.
void openPermModeless(QWidget* owner) {
    static QPointer<dlgPerm> shared;
    if (shared && shared->isVisible()) {
        shared->raise();
        shared->activateWindow();
        return;
    }
    delete shared.data();
    shared = new dlgPerm(owner);
    shared->setAttribute(Qt::WA_DeleteOnClose);
    shared->show();
}

void openShareFolder() {
    const QString path = gParms.ServerSharePath;
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        MsgBox(QStringLiteral("无法打开") + path + QStringLiteral("请确保能够正确访问该共享资源\r") +
                   QStringLiteral("可在【工具】-【系统选项】-【文件设置】设置共享资源"),
               vbExclamation);
        return;
    }
    if (!mdlSystem::OpenTarget(path)) throw vb::VbError(5, QStringLiteral("无法打开共享文件夹：") + path);
}

QString openRegistered(const NavRecipe& r, QWidget* owner) {
    const auto it = mdlLinks::Shell().navWindows.find(r.window);
    if (it == mdlLinks::Shell().navWindows.end() || !it->second) {
        notAvailable(r);
        return QString();
    }
    requireKindRow(r);
    if (!r.settingName.isEmpty()) mdlReg::SaveRegSetting(r.settingName, r.settingValue);
    return it->second(r, owner);
}

// A sibling program of the program folder; the window of the recipe when its file is missing.
QString runSibling(const NavRecipe& r, QWidget* owner) {
    const QString path = mdlApp::PathJoin(mdlApp::AppPath(), r.program);
    if (!r.programMinimised) { // started without looking for the file; a failure is only logged
        if (!mdlSystem::StartProgram(path, {})) return QStringLiteral("无法启动程序：") + path;
        return QString();
    }
    if (QFileInfo(path).isFile()) {
        if (!mdlSystem::StartProgram(path, {})) return QStringLiteral("无法启动程序：") + path;
        return QString();
    }
    if (!r.window.isEmpty()) return openRegistered(r, owner);
    return QString();
}

// Runs the recipe's window; the description of the failure, empty when none.
QString runRecipe(const NavRecipe& r, QWidget* owner) {
    switch (r.kind) {
    case NavRecipe::Window:
        return openRegistered(r, owner);
    case NavRecipe::LookupList:
        return openLookupList(r, owner);
    case NavRecipe::TypeSetEx:
        requireKindRow(r);
        mdlTypeSet::ShowTypeSetEx(int(r.id), owner);
        return QString();
    case NavRecipe::SysLog:
        mdlSecurity::ShowSysLog(owner);
        return QString();
    case NavRecipe::Perm:
        if (r.modal)
            mdlSecurity::ShowPermEditor(owner);
        else
            openPermModeless(owner);
        return QString();
    case NavRecipe::Pwd:
        ShowOwnPassword(owner);
        return QString();
    case NavRecipe::SysLock:
        mdlSystem::ToggleSysLock();
        return QString();
    case NavRecipe::BackRestore:
        mdlSystem::ShowBackRestore(r.Arg(QStringLiteral("ShowBackRestore"), 0).toInt(), 0);
        return QString();
    case NavRecipe::ShareFolder:
        openShareFolder();
        return QString();
    case NavRecipe::Sibling:
        return runSibling(r, owner);
    case NavRecipe::Unknown:
    case NavRecipe::NoOp:
        break;
    }
    return QString();
}

// Recognised and without effect.
void ProcAuthFlag(long, const QVariant&, const QVariant&, long) {}

} // namespace

void ProcNavStub(const QVariant&, const QVariant&) {}

QString CommandCaption(long id, const QString& window) {
    if (gDbSys && gDbSys->IsOpen()) {
        for (const char* table : {"ListViewPos", "ListRelViewPos"}) {
            const QVariant name =
                gDbSys->Scalar(QStringLiteral("Select Name From %1 Where Key=?").arg(QLatin1String(table)),
                               {QString::number(id)});
            if (name.isValid() && !name.toString().trimmed().isEmpty()) return name.toString().trimmed();
        }
    }
    for (const auto& e : mdlCmdLayout::Catalogue())
        if (e.id == id && !e.caption.isEmpty()) return QString(e.caption).remove(QLatin1Char('&'));
    const QString caption = windowCaption(window);
    return caption.isEmpty() ? QString::number(id) : caption;
}

void ShowReport(long reportID, bool showNav) {
    NavRecipe r;
    r.kind = NavRecipe::Window;
    r.id = 1077;
    r.window = QStringLiteral("ShowReport");
    r.calls << NavCall{QStringLiteral("ShowReport"), {QVariant::fromValue(reportID), showNav}};
    const QString failure = openRegistered(r, mdlMainWnd::Owner());
    if (!failure.isEmpty())
        mdlFile::WriteErrorLog("mdlNav", QStringLiteral("ShowReport"), QString::number(reportID), failure);
}

bool WindowRightDeniedMsg(long id, const NavRecipe& r) {
    if (mdlSystem::IsGuardedCommand(id)) return false;
    QList<long> rights;
    if (r.kind == NavRecipe::TypeSetEx || mdlTypeSet::TypeSetCommandOf(int(id))) rights << 1246;
    if (const NavCall* c = r.Call(QStringLiteral("SetMsgID")); c && !c->args.isEmpty())
        rights << long(c->args[0].toLongLong());
    if (r.kindTable == QLatin1String("DBTblList") && r.kindID != 0)
        rights << mdlSystem::GetDocPermID(r.kindID);
    for (long right : rights)
        if (right != id) return mdlSystem::IsOperDeniedMsg(right, 1);
    return false;
}

bool MainWindowRightDeniedMsg(long id, const QString& caption) {
    return WindowRightDeniedMsg(id, MainWindowRecipe(id, caption));
}

bool UserAdminDenied() {
    return mdlSystem::IsOperDenied(1073, 1) || mdlSystem::IsOperDenied(1249, 1);
}

void ShowUserAdminRefusal() {
    MsgBox(QStringLiteral("用户") + gSession.UserName +
               QStringLiteral("没有对该操作的权限，请联系管理员为您开通权限！\r\r"
                              "您也可以 单击 【文件】再选择【用户设置】或者【操作员管理】进行操作授权！"),
           vbExclamation);
}

void ShowOwnPassword(QWidget* owner) {
    dlgPwd dlg(owner);
    dlg.Init(gSession.DbConn, gSession.UserName, 0, gSession.UserID);
    mdlSystem::RunModal(dlg);
}

namespace {

// Runs the recipe over the main window; a failure is logged under the procedure's name.
void runLogged(const NavRecipe& r, const QString& procedure) {
    QString failure;
    try {
        failure = runRecipe(r, mdlMainWnd::Owner());
    } catch (const vb::VbError& e) {
        failure = e.Description();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    if (!failure.isEmpty()) mdlFile::WriteErrorLog("mdlNav", procedure, QString(), failure);
}

} // namespace

void OpenRecipe(const NavRecipe& r) {
    runLogged(r, QStringLiteral("OpenRecipe"));
}

void WinCmdMsg(long id, const QVariant& wParam, const QVariant& lParam) {
    if (mdlSystem::IsCommandDeniedMsg(id, 1)) return;
    const NavRecipe r = RecipeOf(id, wParam, lParam);
    if (r.kind == NavRecipe::Unknown) return;
    if (r.kind == NavRecipe::NoOp) {
        if (id == 1175 || id == 1826)
            ProcNavStub(wParam, lParam);
        else
            ProcAuthFlag(id, wParam, lParam, 0);
        return;
    }
    if (WindowRightDeniedMsg(id, r)) return;
    if (r.extraRight && mdlSystem::IsOperDeniedMsg(r.extraRight, 1)) return;
    if (r.kind == NavRecipe::Perm && r.modal && UserAdminDenied()) {
        ShowUserAdminRefusal();
        return;
    }
    runLogged(r, QStringLiteral("WinCmdMsg"));
}

} // namespace mdlNav
