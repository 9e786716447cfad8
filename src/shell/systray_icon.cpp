/*
 * Keeps one record of icon, tip text and callback number, and carries it to the desktop as add,
 * modify and delete commands. Initialize fills the record, ShowIcon adds it, the setters send the
 * changed field while it is shown, and the destructor takes it away. Commands go through notify,
 * which uses the installed shell or else a tray icon created on first use.
 */
#include "systray_icon.h"

#include <QSystemTrayIcon>

namespace {

// A 64-character tip field holds 63 characters and the terminator; a shorter tip passes unchanged.
QString cutTip(const QString& tip) {
    return tip.left(63);
}

} // namespace

CSystrayIcon::CSystrayIcon(QObject* parent) : QObject(parent) {}

CSystrayIcon::~CSystrayIcon() {
    HideIcon();
}

void CSystrayIcon::Initialize(QObject* hwnd, const QIcon& hIcon, const QString& sTip, int uCallbackMessage) {
    m_data = NotifyIconData();
    m_data.hWnd = hwnd;
    m_data.hIcon = hIcon;
    m_data.szTip = cutTip(sTip);
    m_data.uCallbackMessage = uCallbackMessage;
    m_visible = false;
    m_updateOnChange = true;
}

bool CSystrayIcon::notify(int command) {
    bool ok = false;
    if (m_shell) {
        ok = m_shell(command, m_data);
    } else {
        if (!m_tray) {
            m_tray = std::make_unique<QSystemTrayIcon>();
            connect(m_tray.get(), &QSystemTrayIcon::activated, this,
                    [this](QSystemTrayIcon::ActivationReason reason) {
                        emit MouseMessage(m_data.uCallbackMessage, int(reason));
                    });
        }
        if (command == 2) {
            m_tray->hide();
            ok = true;
        } else {
            // An add carries flags 7, and 7 & 2 and 7 & 4 are both non-zero, so icon and tip are
            // set; a tip change carries 4 and leaves the icon alone.
            if (m_data.uFlags & 2) m_tray->setIcon(m_data.hIcon);
            if (m_data.uFlags & 4) m_tray->setToolTip(m_data.szTip);
            if (command == 0) m_tray->show();
            ok = QSystemTrayIcon::isSystemTrayAvailable();
        }
    }
    if (!ok) emit NIError(-1);
    return ok;
}

bool CSystrayIcon::ShowIcon() {
    if (m_visible) return false;
    const bool ok = notify(0);
    if (ok) m_visible = true;
    return ok;
}

bool CSystrayIcon::HideIcon() {
    if (!m_visible) return false;
    const bool ok = notify(2);
    if (ok) m_visible = false;
    return ok;
}

bool CSystrayIcon::Update() {
    if (!m_visible) return false;
    return notify(1);
}

void CSystrayIcon::changed(int flags) {
    if (!m_updateOnChange) return;
    m_data.uFlags = flags;
    Update();
    // Back to 7, so that a later add or plain Update sends the full record.
    m_data.uFlags = 7;
}

void CSystrayIcon::SetIconHandle(const QIcon& hIcon) {
    m_data.hIcon = hIcon;
    changed(2);
}

void CSystrayIcon::SetTipText(const QString& sTip) {
    m_data.szTip = cutTip(sTip);
    changed(4);
}

void CSystrayIcon::SetCallbackMessage(int uCallbackMessage) {
    m_data.uCallbackMessage = uCallbackMessage;
    changed(1);
}

void CSystrayIcon::SetVisible(bool bVisible) {
    if (bVisible)
        ShowIcon();
    else
        HideIcon();
}
