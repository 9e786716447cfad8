#pragma once
// What the program knows about itself: its title, version and folder.
#include <QString>
#include <initializer_list>

namespace mdlApp {

// The title of the error-log lines, the main window and every message box without its own title.
QString AppTitle();
void SetAppTitle(const QString& title);

int VerMajor();
int VerMinor();
int VerRevision();
// "major.minor.revision", each in plain decimal.
QString VersionText();

// The folder that holds the executable, without a trailing separator. Tests point it elsewhere.
QString AppPath();
// An empty path goes back to the executable's folder.
void SetAppPath(const QString& path);
// True while SetAppPath has named a folder (tests that keep a program folder of their own).
bool HasAppPathOverride();

// Joins path parts with "/", one separator between parts. Backslashes in the parts after the
// first count as separators, so "\Log\" and "Log/" join alike.
QString PathJoin(std::initializer_list<QString> parts);
inline QString PathJoin(const QString& a, const QString& b) {
    return PathJoin({a, b});
}

} // namespace mdlApp
