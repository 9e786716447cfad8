#pragma once
// Columns a window adds to a grid after its layout: link and picture-button columns that run a
// row's command, the tick columns of batch approval, and the grid's rows as JSON text and back.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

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
// The link cell under a point of the grid's viewport: a data row, a column whose key is one of
// `keys` (any letter case), and the point not beyond the end of the cell's text (the column's left
// edge, the text margin twice and the text's width). False elsewhere.
bool OperLinkAt(const vgrid::FlexGrid* grid, const QPoint& viewportPos, const QStringList& keys, int* row, int* col);
// The tooltip a link cell's data carries after its second "#"; nullopt when it has none.
std::optional<QString> OperLinkTip(const vgrid::FlexGrid* grid, int row, int col);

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
