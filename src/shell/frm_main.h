#pragma once
// The main window. For now: the application title, the status bar with its progress bar, and the
// services the lower layers ask of it (owner of dialogs, progress). Command bars, the navigation
// pane and the status panels come with the main-window work.
#include "app/main_window_link.h"

#include <QMainWindow>

class QLabel;
class QProgressBar;
class QTimer;

class frmMain : public QMainWindow, public mdlMainWnd::MainWindowLink {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    QWidget* Window() override { return this; }
    void SetProgressOn(const QString& caption) override;
    void SetProgressValue(int value) override;
    void SetProgressOff(const QString& caption) override;
    bool OpenFile(int kind) override; // frm_main_open.cpp

    bool mLoggedIn = false; // the login of this run succeeded
    QLabel* lblProgress;
    QProgressBar* prgBar;

    // The forced-offline check of a server account set, every minute (frm_main_session.cpp).
    QTimer* timDog = nullptr;
    void timDog_Timer();

private:
    void setupSessionTimer();
    // Closes every other window, the top first; false when one stays open (its work unsaved).
    bool closeOtherWindows();
    bool m_inSessionCheck = false; // a tick's question is still open
    bool m_forcedOffline = false;  // the session has been taken over; the windows are closing
};
