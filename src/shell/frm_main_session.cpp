#include "frm_main.h"

#include "accounts/account_set_open.h"
#include "app/account_log.h"
#include "app/mdl_main.h"
#include "app/session.h"
#include "app/user_settings.h"
#include "app/window_placement.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "platform/db/vollex11_conn.h"
#include "security/session_user.h"
#include "security/sys_log.h"
#include "shell/extern_programs.h"
#include "shell/shell_links.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>

void frmMain::setupSessionTimer() {
    timDog = new QTimer(this);
    timDog->setObjectName(QStringLiteral("timDog"));
    timDog->setInterval(60000);
    connect(timDog, &QTimer::timeout, this, [this] { timDog_Timer(); });
    timDog->start();
    timUpdate = new QTimer(this);
    timUpdate->setObjectName(QStringLiteral("timUpdate"));
    timUpdate->setInterval(60000); // started by the opening of an account set
    connect(timUpdate, &QTimer::timeout, this, [this] { timUpdate_Timer(); });
}

bool frmMain::RemindDue(int minutes) {
    if (gSettings.ShowRemind == 1 && minutes == 1) return true;
    return gSettings.ShowRemindMinutesFlag == 1 && gSettings.RemindMinutes != 0 &&
           minutes % gSettings.RemindMinutes == 0 && minutes > 1;
}

void frmMain::timUpdate_Timer() {
    ++mMinutes;
    if (RemindDue(mMinutes) && mdlLinks::Shell().showRemind) mdlLinks::Shell().showRemind();
    // The web page opens once a day, three minutes after the first opening of the session.
    if (mMinutes == 3) {
        const QDate shown = QDate::fromString(
            mdlReg::GetRegSetting(QStringLiteral("ShowDate"), QStringLiteral("2010-10-01")).toString().left(10),
            Qt::ISODate);
        const QDate today = QDate::currentDate();
        if (shown != today) {
            QString url = gSession.URL;
            mdlSystem::GoWebURL(url);
            mdlReg::SaveRegSetting(QStringLiteral("ShowDate"), today.toString(Qt::ISODate));
        }
    }
}

void frmMain::switchUser() {
    // The old user's windows close first; one that keeps unsaved work stops the switch.
    if (!closeOtherWindows()) return;
    const QString oldUser = gSession.UserName;
    // The login fills the session with the new user, its rights and its department; a cancelled
    // login leaves the session as it was.
    if (!mdlSystem::ShowLogin(this).LoggedIn()) return;
    if (!oldUser.isEmpty()) mdlSystem::UpdateLoginLogResult(oldUser, 0);
    mLoggedIn = true;
    loadSessionData();
    // The workspace is the new user's: the module's list window opens again, as after a login.
    openModuleWindow(gSoftID);
    CmdBars_Update(nullptr);
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (MsgBox(QStringLiteral("确定要退出系统吗？"), vbOKCancel | vbQuestion) != vbOK) {
        event->ignore();
        return;
    }
    // A window that keeps unsaved work keeps the program open.
    if (!closeOtherWindows()) {
        event->ignore();
        return;
    }
    if (mLoggedIn && gSession.DbConn && gSession.DbConn->IsOpen()) {
        mdlSystem::UpdateLoginLogResult(gSession.UserName, 0);
        mdlJxc::WriteSysLog(QStringLiteral("LoginOut"), QStringLiteral("退出登陆"), QStringLiteral("退出"),
                            0);
    }
    mdlReg::SaveFormPos(*this);
    SaveToolBarLayout(*CmdBars);
    event->accept();
}

bool frmMain::closeOtherWindows() {
    // Modal dialogs from the innermost out: each may ask about its unsaved work and stay.
    for (int guard = 0; guard < 100; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == this) break;
        if (!modal->close()) return false;
    }
    for (QMdiArea* area : findChildren<QMdiArea*>()) {
        area->closeAllSubWindows();
        if (!area->subWindowList().isEmpty()) return false;
    }
    bool allClosed = true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QPointer<QWidget> w = *it;
        if (!w || w == this || !w->isVisible()) continue;
        if (!w->close() && w && w->isVisible()) allClosed = false;
    }
    return allClosed;
}

void frmMain::timDog_Timer() {
    if (m_inSessionCheck) return;
    m_inSessionCheck = true;
    if (mLoggedIn && gSession.DBType == 1 && !mdlSystem::CheckLoginElsewhere()) {
        // Another computer has the user now (the check has said so): the session ends at once.
        mdlSystem::UpdateLoginLogResult(gSession.UserName, 0);
        mdlMain::EndProgram(0);
    }
    m_inSessionCheck = false;
}
