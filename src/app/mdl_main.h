#pragma once
// The program's entry: the refusals, the splash window, the system's initialisation, the main
// window and the opening of an account set.
// The main window and the account-set opening live in layers above start-up: see app_links.h.
#include <QString>

class QWidget;

namespace mdlMain {

int Main(int argc, char** argv);

// The executable's name without folder and extension.
QString ExeName();

// The command line's file argument: before a tab, before a "/", without double quotes, trimmed.
QString GetCommandFile(const QString& commandLine);
// The command line as one text, as the program received it.
QString CommandLine(int argc, char** argv);

class LateMainWindow;

// Shows the window in its normal size and brings it to the front (a later start of the program).
void ComeToFront(QWidget* window);
// The login window when one is shown, else none.
QWidget* LoginWindow();
// Start-up once the main window is loaded: shows it, then, without a file named on the command
// line, opens an account set; a failing step is told and the next one runs.
void ShowAndOpen(LateMainWindow& main, const QString& file);

// Ends the program at once, without the main window's closing question (after the endProgram link).
[[noreturn]] void EndProgram(int code = 0);

} // namespace mdlMain

namespace mdlSystem {

// The initialisation stages of start-up, in order (the grid layouts through their link). A stage's
// failure that the stage does not handle itself is logged and ends the sequence; start-up goes on
// with the main window.
void InitSysInfo();

} // namespace mdlSystem
