#pragma once
// The stored design of the main window's command bars: the menu bar, the standard toolbar and the
// catalogue of commands by category, each entry with its command id, caption and symbolic name.
// The command bars are built from this data; the start-up adjustments live in frm_main_bars.cpp.
#include <QString>
#include <vector>

namespace mdlCmdLayout {

enum class EntryKind {
    Button,
    Popup,       // a submenu with entries of its own
    ToolbarList, // expands into one check item per toolbar
    WindowList,  // expands into the open child windows
};

struct CmdEntry {
    int id = 0; // 0: the top-level menus and a few submenus carry none
    QString caption;
    QString symbol;
    bool beginGroup = false; // a separator stands before the entry
    EntryKind kind = EntryKind::Button;
    QString shortcut; // shown beside the caption
    std::vector<CmdEntry> entries;
};

// Ids of the bars and of the commands the program names in code.
enum : int {
    IDR_MENUBAR = 1,
    IDR_STANDARD = 143,
    ID_TOOL = 1025,
    ID_ADDRESS = 1079,
    XTP_ID_WINDOWLIST = 35000,
    XTP_ID_TOOLBARLIST = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_WORKBENCH = 1906,       // the command centre, shown and hidden
    ID_EXTERN_EXE_BASE = 1650, // external program n is 1650 + n
    ID_FIND_KEY = 65532,       // F3, handled by the record list window
};

// The caption of the workbench command: what a click will do.
QString WorkbenchCaption(bool centreShown);

// The menu bar as stored, before the start-up adjustments.
std::vector<CmdEntry> StoredMenuBar();
// The standard toolbar ("标准") as stored, before it is rebuilt at start-up.
std::vector<CmdEntry> StoredToolBar();
// The title of the standard toolbar.
QString StandardToolBarTitle();

struct CatalogueEntry {
    QString category; // empty for the one entry without a category
    int id = 0;
    QString caption;
    QString symbol;
    bool popup = false;
    std::vector<int> holds; // the ids a submenu holds (0: a submenu without id)
};
// The customisation catalogue in stored order.
const std::vector<CatalogueEntry>& Catalogue();

// The symbolic name of an id: from the bars, the catalogue, or the names no entry carries.
QString SymbolName(int id);

} // namespace mdlCmdLayout
