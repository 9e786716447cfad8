// Opening the report window: the shared window, the reminder window, and the links through which the
// main window, the navigation and the list windows reach them.
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/soft_parm.h"
#include "core/error_block.h"
#include "core/settings_store.h"
#include "records/records_links.h"
#include "reports/analyses/anly_hotel.h"
#include "reports/analysis_dispatch.h"
#include "reports/browser/frm_report.h"
#include "shell/shell_links.h"

#include <QApplication>
#include <QPointer>

namespace mdlRpt {

namespace {

// The QPointer turns null by itself when the window is destroyed, so a closed window is never
// reached through it. It is returned by reference because sharedOrNew stores a new window in it.
QPointer<frmReport>& sharedReport() {
    static QPointer<frmReport> window;
    return window;
}

// The form has an owner as its parent, so the Qt::Window flag is needed to make it a window of its
// own. Closing it deletes it, and so does the end of its owner.
frmReport* newReportWindow(QWidget* owner) {
    auto* w = new frmReport(owner);
    w->setWindowFlag(Qt::Window, true);
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    return w;
}

// The owner matters only when a window has to be made; one that is still there keeps the parent it
// was created with.
frmReport* sharedOrNew(QWidget* owner) {
    QPointer<frmReport>& shared = sharedReport();
    if (!shared) shared = newReportWindow(owner);
    return shared;
}

void showReportWindow(frmReport* w) {
    w->show();
    w->raise();
    w->activateWindow();
}

// The open report window, else a new one: reminders use whichever is there.
frmReport* openReportWindow(QWidget* owner) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = dynamic_cast<frmReport*>(w); r && r->isVisible()) return r;
    // A window made here is not stored in sharedReport(), so SharedReportWindow() does not return
    // it.
    return newReportWindow(owner);
}

// Raises errors to its caller: ShowRemind and the ShowRemindNow link each wrap it in their own
// ErrorBlock.
void openRemind() {
    RegisterAllAnalyses();
    // The setting goes through text and double, so "12.0" gives 12 and text that is no number
    // gives 0.
    const long tip = long(mdlReg::GetRegSetting(QStringLiteral("TipAnlyType"), 1).toString().toDouble());
    frmReport* w = openReportWindow(mdlMainWnd::Owner());
    w->Init(tip, QStringLiteral("AnlyList"), gSoftParm.RptStrIndex, true);
    w->SetParm(gSession.ShowDebug);
    w->SetRemindFlag();
    w->SetCaption(QStringLiteral("提醒显示"));
    showReportWindow(w);
}

// Carries out one call of a recipe by its name. Arguments the recipe leaves out read as 0, empty
// text or false. An empty result means the call was known.
QString runReportCall(frmReport& w, const mdlNav::NavCall& c) {
    const auto arg = [&](int i) { return i < c.args.size() ? c.args[i] : QVariant(); };
    if (c.name == QLatin1String("Init"))
        w.Init(long(arg(0).toLongLong()), arg(1).toString(), arg(2).toString(), arg(3).toBool());
    else if (c.name == QLatin1String("SetRemindFlag"))
        w.SetRemindFlag();
    else if (c.name == QLatin1String("SetClickSql"))
        w.SetClickSql();
    else if (c.name == QLatin1String("SetParm"))
        w.SetParm(long(arg(0).toLongLong()));
    else if (c.name == QLatin1String("SetCaption"))
        w.SetCaption(arg(0).toString());
    else
        return QStringLiteral("报表窗口没有成员 ") + c.name;
    return QString();
}

// The calls run in the recipe's order. An unknown one does not stop those after it: the window is
// still shown, and the last such message is returned.
QString openByRecipe(const mdlNav::NavRecipe& recipe, QWidget* owner) {
    RegisterAllAnalyses();
    frmReport* w = sharedOrNew(owner ? owner : mdlMainWnd::Owner());
    QString last;
    for (const mdlNav::NavCall& c : recipe.calls)
        if (const QString e = runReportCall(*w, c); !e.isEmpty()) last = e;
    showReportWindow(w);
    return last;
}

} // namespace

// Null before the first shared window is made and again after it is closed.
frmReport* SharedReportWindow() {
    return sharedReport();
}

void RegisterAllAnalyses() {
    static bool done = false;
    if (done) return;
    // Set before the registrations, so a call coming in from one of them returns at once.
    done = true;
    RegisterEquipAnalyses();
    RegisterGoodsAnalyses();
    RegisterMoneyAnalyses();
    RegisterRoomAnalyses();
}

// A shared window that is already there is initialised again for the new report instead of a
// second one being opened.
void ShowReport(long lAnlyType, bool bShowNav) {
    ErrorBlock("mdlRpt", "ShowReport", {}, [&] {
        RegisterAllAnalyses();
        frmReport* w = sharedOrNew(mdlMainWnd::Owner());
        w->Init(lAnlyType, QStringLiteral("AnlyList"), gSoftParm.RptStrIndex, bShowNav);
        w->SetParm(gSession.ShowDebug);
        showReportWindow(w);
    });
}

void ShowRemind() {
    ErrorBlock("mdlRpt", "ShowRemind", {}, [&] {
        // The key ends in the number gSoftID: with 3 it is "ShowRemind3". Only the value 1 opens
        // the reminder.
        const int on = mdlReg::GetRegSetting(QStringLiteral("ShowRemind") + QString::number(gSoftID), 0).toInt();
        if (on == 1) openRemind();
    });
}

void ShowRemindNow(const QString&) {
    openRemind();
}

void InstallReportBrowserLinks() {
    RegisterAllAnalyses();
    auto& windows = mdlLinks::Shell().navWindows;
    windows[QStringLiteral("frmReport")] = openByRecipe;
    // Calls with other names in the recipe are skipped, and the result is always empty because
    // ShowReport deals with its errors in its own ErrorBlock.
    windows[QStringLiteral("ShowReport")] = [](const mdlNav::NavRecipe& recipe, QWidget*) {
        for (const mdlNav::NavCall& c : recipe.calls)
            if (c.name == QLatin1String("ShowReport"))
                ShowReport(long(c.args.value(0).toLongLong()), c.args.value(1).toBool());
        return QString();
    };
    windows[QStringLiteral("ShowRemindNow")] = [](const mdlNav::NavRecipe&, QWidget*) {
        // The error handler stores the description here, so a failure goes back to the navigation
        // as the link's result.
        QString failure;
        ErrorBlock("mdlRpt", "ShowRemindNow", {}, [&] { ShowRemindNow(QStringLiteral("TipList")); },
                   ErrOptions{0, [&](int, const QString& d) { failure = d; }});
        return failure;
    };
    mdlLinks::Shell().showRemind = ShowRemind;
    mdlLinks::Records().showReport = [](int reportType) { ShowReport(reportType, true); };
    mdlLinks::Records().calcTipCount = [](int mode, const QString& indexList) { CalcTipCount(mode, indexList); };
}

} // namespace mdlRpt
