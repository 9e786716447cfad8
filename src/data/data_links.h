#pragma once
// Every call the data layer makes into the layers above it, in one place. The program fills these
// links at start-up (src/main.cpp); tests fill them through the same struct (mdlLinks::KeepLinks).
#include "data/data_scope.h"
#include "data/tree_index.h"

#include <functional>

class QComboBox;
class QTreeWidget;
class QWidget;
namespace vdb {
class Vollex11Conn;
}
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
    // operations): equipment ID, record kind, row ID left out; empty: no recount. False when the
    // recount failed (nothing of it written).
    std::function<bool(int equipID, int kind, int excludeID)> calcEquipSBAmount;
    // Rebuilds a grid's total row (totals); empty: the total row is left as it is.
    std::function<void(vgrid::FlexGrid* grid)> refreshGridTotalRow;
    // The code-and-name box the group trees ask with (account-set layer); empty: every request
    // counts as cancelled.
    mdlIndex::GroupDialogHandler groupDialog;
    // Writes a grid into a spreadsheet file the user names, as the window's export command does
    // (import and export); empty: the windows do not offer the export.
    std::function<void(QWidget* window, vgrid::FlexGrid* grid)> procExportExcel;
    // Hands a grid to the export wizard, which offers a workbook, comma text or a database file and
    // proposes the caption as the file name (import and export); empty: the window says the export
    // is not there.
    std::function<void(QWidget* window, vgrid::FlexGrid* grid, const QString& caption)> procExport;
    // Enters a new entry of a lookup list kept as a tree of the account set in the record input
    // window laid out by the grid type (record windows): owner, the tree (its table in its Tag, its
    // selected node the entry added beside or below), grid type, parent entry ID. The new row's ID,
    // 0 when cancelled. Empty: the code-and-name box (groupDialog) asks instead.
    std::function<int(QWidget* owner, QTreeWidget* tree, int gridType, int parentID)> inputTreeEntry;
    // Imports entries of a lookup list into its table and into the grid or the tree that shows them
    // (import and export): window, list ID, grid type, group table, entries table. Empty: no import.
    std::function<void(QWidget* window, int listID, int gridType, const QString& groupTable,
                       const QString& table, vgrid::FlexGrid* grid, QTreeWidget* tree)>
        importEntries;
    // Reloads the dictionaries lookup lists feed (lookup lists): true the units and currencies,
    // false the member discount types. Empty: nothing is reloaded.
    std::function<void(bool unitsAndCurrencies)> reloadDictionaries;
    // Fills a combo box with the value list of a field code, emptied first (field controls). Empty:
    // the lookup list of that code in the account set (mdlGridEx::FieldValueItems).
    std::function<void(QComboBox& combo, const QString& code, bool clearFirst)> loadCmbList;
    // The users' warehouse rights window for a warehouse table (users and rights). Empty: nothing.
    std::function<void(QWidget* owner, const QString& table)> showWarehouseRights;
};

namespace mdlLinks {

DataLinks& Data();

} // namespace mdlLinks
