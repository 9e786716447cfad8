#pragma once
// The world outside the databases: the tool program with a tool number, the external programs that
// the run-information file names, web and mail addresses, and the help pages.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace mdlSystem {

// How programs are started and addresses opened; tests replace them to see what would run.
struct ExternLinks {
    // Starts a program with its arguments, no shell between; false when it could not start.
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
    // Opens a document or address with the desktop's handler; false on failure.
    std::function<bool(const QString& target)> openTarget;
};
ExternLinks& Extern();
// Starts a program (no shell between) and opens a document, folder or address, through those links.
bool StartProgram(const QString& program, const QStringList& arguments);
bool OpenTarget(const QString& target);

// The tool program ("ReRade.exe" in the program folder) for 1104, 1027, 1030, 1028 and 1160, with the
// tool numbers 1 to 5; a missing program is named in a message, one that does not start is passed
// over in silence; other ids do nothing.
void RunToolExe(int id);
// External program id - 1650 (1 to 5) of the run-information file: the part before "|". Nothing for
// an empty entry or an id outside 1651-1655. Only what the administrator wrote into the program
// folder's run-information file is run, and only while no one else may change that file. A program
// that does not start or a document that does not open is not reported.
void RunExternExe(int id);
// Opens an address (trimmed in the caller's text); a failure goes to the error log.
void GoWebURL(QString& address);
// The calculator (1026) and the text editor (1185) of the desktop; false, silently, when none is
// installed.
bool RunDesktopTool(int id);

// The help pages: the application title followed by "软件操作手册", a folder of pages in the
// program folder; missing pages are named in a message.
QString HelpFilePath();
void ShowHelpFile(QWidget* owner);

} // namespace mdlSystem
