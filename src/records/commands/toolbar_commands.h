#pragma once
// The list window's toolbars by key (the record toolbars, their drop-down items and the group
// toolbar), the export of the list, and records moved into a group by dragging list rows onto the
// group tree. Buttons that stand for a command send its id, so they pass the command's own check.
#include <QString>

class QTreeWidgetItem;
class frmDocument;
namespace vgrid {
class FlexGrid;
}

namespace mdlDoc {

// Joins the toolbars, the group tree's drop and the list's keys to every list window (once).
void InstallToolbarCommands();

// A record-toolbar button or drop-down item by key (any letter case); false for keys that are not
// the record commands' (the query panel's own keys).
bool tbrTop_ButtonClick(frmDocument& w, const QString& key);
// A group-toolbar button by key (any letter case).
bool tbrGroup_ButtonClick(frmDocument& w, const QString& key);
// The list's export: the window's right at position 7 (1133 when it has none); the second list
// form also needs the administrators' export rights.
void ExportList(frmDocument& w);
// The export itself (all columns, or one chosen column), after the caller's checks.
void ExportList(frmDocument& w, bool oneField);

// Whether the group-scope list ("" or "all": every group; else comma-separated IDs) holds the group.
bool GroupInScope(const QString& scope, long groupID);
// Moves the selected rows of the source grid into the target group (only into a group of the
// user's scope), each with its own update; then the list shows the target group. The rows moved.
int DropRowsOnGroup(frmDocument& w, vgrid::FlexGrid* source, QTreeWidgetItem* target);

} // namespace mdlDoc
