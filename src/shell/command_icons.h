#pragma once
// The icons of the main window's commands, shipped in the program's resources (a free icon set
// copied into resources/icons), so that nothing depends on the desktop's icon theme.
#include <QIcon>
#include <QString>

namespace mdlCmdIcons {

// The icon file name (without folder and extension) of a command id; empty when it has none.
QString IconName(int id);
// The icon of a command id; a command without an icon of its own gets the common one, so that no
// toolbar button is blank.
QIcon CommandIcon(int id);
// Every icon name the program uses (the copy script and a test read it).
QStringList IconNames();

} // namespace mdlCmdIcons
