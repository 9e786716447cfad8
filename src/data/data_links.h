#pragma once
// Every call the data layer makes into the layers above it, in one place. The program fills these
// links at start-up (src/main.cpp); tests fill them through the same struct (mdlLinks::KeepLinks).
#include "data/data_scope.h"
#include "data/tree_index.h"

#include <functional>

class QWidget;
namespace vgrid {
class FlexGrid;
}

struct DataLinks {
    // The logged-in user's rights (security layer); null: no table has group rights, nothing is denied.
    mdlSystem::PermissionSource* permissions = nullptr;
    // Whether a typed password matches a stored one; empty: every check fails, so no stored text is
    // ever compared raw.
    mdlSystem::PasswordVerifier verifyPassword;
    // Recounts one equipment record's quantities after its rows of kind 5106 were deleted (record
    // operations): equipment ID, record kind, row ID left out; empty: no recount.
    std::function<void(int equipID, int kind, int excludeID)> calcEquipSBAmount;
    // Rebuilds a grid's total row (totals); empty: the total row is left as it is.
    std::function<void(vgrid::FlexGrid* grid)> refreshGridTotalRow;
    // The code-and-name box the group trees ask with (account-set layer); empty: every request
    // counts as cancelled.
    mdlIndex::GroupDialogHandler groupDialog;
    // Writes a grid into a spreadsheet file the user names, as the window's export command does
    // (import and export); empty: the windows do not offer the export.
    std::function<void(QWidget* window, vgrid::FlexGrid* grid)> procExportExcel;
};

namespace mdlLinks {

DataLinks& Data();

} // namespace mdlLinks
