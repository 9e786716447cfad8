#pragma once
// The context menus of the list window's panes. Which items a menu has depends on the pane, the
// window's type id, its kind and a few settings; every item carries the command id the window's
// dispatcher runs when it is chosen (rights are checked then, not here).
#include <QString>
#include <vector>

class QAction;
class QMenu;
class frmDocument;

namespace mdlDoc {

// The panes: 0 group tree, 11 group tree of a picker, 1 list grid, 5 list grid of a picker, 2 tab
// grid, 9 second tab grid, 10 picture and file grid, 7 picture list, 6 tab strip, 8 navigation tree.
struct PopupItem {
    long id = 0;
    QString caption;
    bool separator = false;           // a line above the item
    std::vector<PopupItem> submenu; // only 检查数据 (1139) has one
};

// What the menus depend on.
struct PopupState {
    long typeID = 0;   // the window's SoftID
    long gridType = 0; // the kind's
    QString tableName;
    long showTree = 0;    // the list shows its records as a tree
    bool hasFilePath = false; // the list grid has a "FilePath" column after column 0
    long tabGridType = 0; // the grid type of the current property tab
};

PopupState PopupStateOf(const frmDocument& w);
std::vector<PopupItem> PopupMenuItems(const PopupState& s, int iType);
// Fills the menu with the pane's items (their ids as data, 1139's sub-menu included).
void BuildPopupMenu(const frmDocument& w, QMenu& menu, int iType);
// Ids that stay usable in browse and approval lists.
bool KeptInReadModes(long id);
// The state of an entry before it is drawn: the caption of 27, 1158 only while the property pane
// is on, and in browse and approval lists only the kept ids. The first form hides what it does not
// offer; the second shows it greyed.
void UpdateEntryState(const frmDocument& w, QAction& entry);

} // namespace mdlDoc
