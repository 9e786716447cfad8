// The navigation's openers of the system options, the company information and the About box.
#include "accounts/account_set_open.h"
#include "shell/dlg_sys_info.h"
#include "shell/dlg_sys_set.h"
#include "shell/frm_about.h"
#include "shell/shell_links.h"

#include <QApplication>
#include <QPointer>

namespace {

// The options window: the one open (by its name) comes to the front; otherwise a new one. The
// navigation's recipe passes its page key through Init.
QString openSysSet(const mdlNav::NavRecipe& r, QWidget* owner) {
    dlgSysSet* dlg = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* open = qobject_cast<dlgSysSet*>(w); open && open->isVisible()) dlg = open;
    const bool fresh = !dlg;
    if (fresh) {
        dlg = new dlgSysSet(owner);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
    }
    for (const mdlNav::NavCall& call : r.calls)
        if (call.name == QLatin1String("Init"))
            dlg->Init(call.args.value(0).toString());
    if (fresh) {
        if (!dlg->FormLoad()) return QString(); // refused: told and closing
        dlg->show();
    }
    dlg->raise();
    dlg->activateWindow();
    return QString();
}

QString openSysInfo(const mdlNav::NavRecipe& r, QWidget* owner) {
    static QPointer<dlgSysInfo> shared;
    if (shared && shared->isVisible() && !r.modal) {
        shared->raise();
        shared->activateWindow();
        return QString();
    }
    delete shared.data();
    auto* dlg = new dlgSysInfo(owner);
    shared = dlg;
    dlg->setAttribute(Qt::WA_DeleteOnClose, !r.modal);
    dlg->SetMsgID(r.Arg(QStringLiteral("SetMsgID"), 0).toInt());
    if (!dlg->FormLoad()) return QString();
    if (r.modal) {
        mdlSystem::RunModal(*dlg);
        delete dlg;
    } else {
        dlg->show();
    }
    return QString();
}

QString openAbout(const mdlNav::NavRecipe&, QWidget* owner) {
    frmAbout dlg(owner);
    mdlSystem::RunModal(dlg);
    return QString();
}

} // namespace

namespace mdlShell {

void InstallSysWindows() {
    auto& windows = mdlLinks::Shell().navWindows;
    windows[QStringLiteral("dlgSysSet")] = openSysSet;
    windows[QStringLiteral("dlgSysInfo")] = openSysInfo;
    windows[QStringLiteral("frmAbout")] = openAbout;
}

} // namespace mdlShell
