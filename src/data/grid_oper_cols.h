#pragma once
// Columns a window adds to a grid after its layout: link and picture-button columns that run a
// row's command, the tick columns of batch approval, and the grid's rows as JSON text and back.
#include <QString>

namespace vgrid {
class FlexGrid;
}

namespace mdlGridEx {

// The data value that marks a link cell; such cells are commands, not data.
inline constexpr const char* kLinkData = "oper";

// Each adds its columns once (found by key) at the front of the data columns and then makes the
// cells of those columns in every data row links; a later call restyles rows loaded since.
void GridAddOperPassCols(vgrid::FlexGrid* grid); // "通过" / "不通过"
void GridAddOperExecCol(vgrid::FlexGrid* grid);  // "执行"
void GridAddOperCostCol(vgrid::FlexGrid* grid);  // "成本情况"
void GridAddOperMoveCols(vgrid::FlexGrid* grid); // delete, move up, move down buttons
// True for a key of the columns above.
bool IsOperColKey(const QString& key);

// Batch-approval tick columns from column 1: state 1 (approval) @IsLock, @AuthPass, @AuthNoPass,
// @AuthNote; any other state @IsLock, @AuthSubmit. A column the grid has already is not added again.
void GridAddAuthCols(vgrid::FlexGrid* grid, int state);
void ShowAuthSubmitCol(vgrid::FlexGrid* grid, bool hidden);

// Appends one row per object of a JSON array, the cells filled from the members named exactly by
// the column keys. Text that is no JSON array adds nothing.
void GridLoadJSON(vgrid::FlexGrid* grid, const QString& json);
// The data rows as a compact JSON array of objects keyed by column key; link cells and link
// columns are left out.
QString GridToJSON(vgrid::FlexGrid* grid);

} // namespace mdlGridEx
