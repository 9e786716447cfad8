#pragma once
// The shared toolbar icons: every window's toolbar gives each button the icon named by its key
// (the action's data, else its object name), from the icon set shipped in the program's resources.
#include <QIcon>
#include <QString>
#include <QStringList>

class QToolBar;

namespace mdlSystem {

// The icon of a file of the shipped set (name without folder and extension); empty when absent.
QIcon ResourceIcon(const QString& name);
// The shared icon of a toolbar key (exact text); empty for a key that is not in the list.
QIcon ToolbarIcon(const QString& key);
// The keys in list order.
QStringList ToolbarIconKeys();
// The icon names the keys use (the copy script reads them).
QStringList ToolbarIconNames();

// Gives every button with a key the icon of that key (a separator or an empty key gets none; an
// unknown key none, the others still theirs), then passes the toolbar through the caption tables.
void InitToolbarIcons(QToolBar* toolbar);
// The record list window's two top toolbars for grid type 5076: the first button becomes "资产计提"
// (key "ZCJT"), the second toolbar loses "Add", "AddLike" and "DelNull"; other types stay.
void InitModuleToolbar(int gridType, QToolBar* top0, QToolBar* top1);

} // namespace mdlSystem
