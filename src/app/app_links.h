#pragma once
// Every call start-up and the other parts of app make into the layers above them, in one place.
// The program fills these links at start-up (src/main.cpp); tests fill them through the same
// struct (mdlLinks::KeepLinks restores them). An empty link has the default named here.
#include "app/main_window_link.h"

#include <QString>
#include <functional>

class QMainWindow;

struct AppLinks {
    // The main window (owner of dialogs, progress bar): it links itself for as long as it lives;
    // null before it loads and in tests that make none.
    mdlMainWnd::MainWindowLink* mainWindow = nullptr;
    std::function<QMainWindow*()> createMainWindow; // empty: a bare QMainWindow
    // Asked before the main window is made to open an account set: true when it may be made (the
    // user has logged in); otherwise *result is the opening's result. Empty: made at once.
    std::function<bool(int kind, bool* result)> loginBeforeMainWindow;
    // The account-set manager shown after start-up when no file was named; empty: nothing shown.
    std::function<void(bool showManager)> showWzdFile;
    // Called before the program ends at once; tests throw from it to stay alive.
    std::function<void(int code)> endProgram;
    // The shell's "open" of a file or folder; empty: the desktop's. False when it could not.
    std::function<bool(const QString& target)> openTarget;
    // Starts a program or batch file of the program folder; empty: a detached process.
    std::function<bool(const QString& program)> startProgram;
    // The start-up stage that loads the grid layouts (data layer); empty: skipped.
    std::function<void()> initGridDispFromDB;
};

namespace mdlLinks {

AppLinks& App();

} // namespace mdlLinks
