#pragma once
// One icon with a tip text in the desktop's notification area, whose mouse messages reach a window
// as a callback message. The desktop side is the system tray of the platform; tests give it a
// shell of their own.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QSystemTrayIcon;

// What the notification area receives: the record and the command (0 add, 1 modify, 2 delete).
struct NotifyIconData {
    static constexpr int kSize = 88; // the record in its first form, with a 64-character tip
    int cbSize = kSize;
    QPointer<QObject> hWnd; // the window the mouse messages go to
    int uID = 1;
    int uFlags = 7; // 1 message, 2 icon, 4 tip valid
    int uCallbackMessage = 0;
    QIcon hIcon;
    QString szTip; // at most 63 characters
};

class CSystrayIcon : public QObject {
    Q_OBJECT
public:
    // Stands in for the desktop's notification call; true on success. Empty: the platform's tray.
    using Shell = std::function<bool(int command, const NotifyIconData& data)>;

    explicit CSystrayIcon(QObject* parent = nullptr);
    ~CSystrayIcon() override;

    void SetShell(Shell shell) { m_shell = std::move(shell); }

    void Initialize(QObject* hwnd, const QIcon& hIcon, const QString& sTip, int uCallbackMessage);
    bool ShowIcon();
    bool HideIcon();
    bool Update();

    QIcon IconHandle() const { return m_data.hIcon; }
    void SetIconHandle(const QIcon& hIcon);
    QString TipText() const { return m_data.szTip; }
    void SetTipText(const QString& sTip);
    int CallbackMessage() const { return m_data.uCallbackMessage; }
    void SetCallbackMessage(int uCallbackMessage);
    bool UpdateOnChange() const { return m_updateOnChange; }
    void SetUpdateOnChange(bool bUpdate) { m_updateOnChange = bUpdate; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool bVisible);

    const NotifyIconData& Data() const { return m_data; }

signals:
    // A shell call failed (the platform's error code, or -1).
    void NIError(int errorNumber);
    // A mouse message of the icon for the window: the callback message and the activation reason.
    void MouseMessage(int callbackMessage, int reason);

private:
    bool notify(int command);
    void changed(int flags);
    NotifyIconData m_data;
    bool m_visible = false;
    bool m_updateOnChange = true;
    Shell m_shell;
    std::unique_ptr<QSystemTrayIcon> m_tray;
};
