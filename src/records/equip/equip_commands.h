#pragma once
// The record list window's commands over the selected records and the current asset: renumbering
// (1159), departments from groups (-4), parents set and cleared (25, 26), the asset scrap (1151) and
// the asset split (1855).
// They join the window's command dispatcher when the program installs them.
#include <QString>
#include <functional>

class frmDocument;

namespace mdlDoc {

// Adds the commands to the list window's dispatcher; a second call adds nothing.
void InstallEquipCommands();

// Runs the command when it is one of these (its right checked first); false for any other id.
bool RunEquipCommand(frmDocument& w, long id);

// The parent picker of "设置父节点": the ID of the top-level record of the window's kind the user
// picked, 0 when none was picked. Empty until the record pickers are built; the command says so.
std::function<long(frmDocument&)>& ParentPicker();

// mode 1 gives the selected rows a picked parent, any other mode clears it: the table in one
// transaction, then the rows' outline level and tree icon.
void ProcSetParent(frmDocument& w, int mode);

// Opens the current asset in the scrap form (under the delete right) and, once it was saved, files
// the asset's row in the scrap table.
void ProcEquipScrap(frmDocument& w);

// Checks the current asset (quantity above 1, not scrapped) and hands it to the split dialog; the
// list is loaded again when the dialog saved a split.
void ProcEquipSplit(frmDocument& w);

} // namespace mdlDoc
