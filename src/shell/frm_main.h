#pragma once
// The main window. For now: the application title, the status bar with its progress bar, and the
// services the lower layers ask of it (owner of dialogs, progress). Command bars, the navigation
// pane and the status panels come with the main-window work.
#include "app/main_window_link.h"

#include <QMainWindow>

class QLabel;
class QProgressBar;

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
};
