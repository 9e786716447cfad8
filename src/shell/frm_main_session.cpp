#include "frm_main.h"

#include "app/account_log.h"
#include "app/mdl_main.h"
#include "app/session.h"
#include "security/session_user.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>

void frmMain::setupSessionTimer() {
    timDog = new QTimer(this);
    timDog->setObjectName(QStringLiteral("timDog"));
    timDog->setInterval(60000);
    connect(timDog, &QTimer::timeout, this, [this] { timDog_Timer(); });
    timDog->start();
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
    if (!m_forcedOffline && mLoggedIn && gSession.DBType == 1 && !mdlSystem::CheckLoginElsewhere()) {
        // Another computer has the user now (the check has said so): this session is over.
        m_forcedOffline = true;
        mdlSystem::UpdateLoginLogResult(gSession.UserName, 0);
    }
    // No window is killed with its work: one that stays open is asked again at the next tick, and
    // the program ends only when every other window has closed.
    const bool end = m_forcedOffline && closeOtherWindows();
    m_inSessionCheck = false;
    if (end) mdlMain::EndProgram(0);
}
