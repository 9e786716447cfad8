#pragma once
// Small services windows call on their grids and edit controls: select all, extend a selection to
// the rows below selected group rows, check columns, column sums, clearing a cell from the
// keyboard, copying selected rows into a document grid as material lines, and moving rows between
// a list and a pick list.
#include <QString>

class QWidget;
namespace vgrid {
class FlexGrid;
}

namespace mdlFile {

// A grid with data rows (and selection allowed) gets all its data cells selected; a text box all
// its text; any other control nothing.
void SelectAllText(QWidget* control);

// Sets (or clears) the selection of every row below the selected group rows, all the way down.
void GetSelectedRows(vgrid::FlexGrid* grid, bool select);
void SelectNodeChildren(vgrid::FlexGrid* grid, int row, bool select);

// Ticks every data row's cell of the column ("selall"), unticks it ("unselall") or turns it over
// ("unsel"); a missing column or a cell that holds no truth value is logged and ends the walk.
void SelectGridByCol(vgrid::FlexGrid* grid, const QString& mode, const QString& key);

// The sum of the column's leading numbers over the data rows, without (GridSumCol) or with
// (GridSumColAll) subtotal rows; 0 when the grid has no such column.
double GridSumCol(vgrid::FlexGrid* grid, const QString& key);
double GridSumColAll(vgrid::FlexGrid* grid, const QString& key);

// Backspace (8, any shift state) or Delete (46, no shift key) empties the current cell's editor.
void GridKeyClearCell(QWidget* control, int keyCode, int shift);

// Copies the source's selected rows into the destination as material lines and reports what was
// copied, what the goods master lacks and (dupCheck) what the destination already holds.
// goodsFlag fills each line from the goods master; a table name numbers the lines below its
// smallest ID (else -1) with ownerID as their owner; posMode >= 1 inserts after the current row.
void GridCopySrcToDst(vgrid::FlexGrid* src, vgrid::FlexGrid* dst, int goodsFlag, const QString& table,
                      int ownerID, int posMode, int dupCheck);

// Moves the source's selected rows into the pick list (leaves below the top level, or every row
// with allRows); a moved source row is removed (remove) or hidden. A code the pick list holds
// already shows its pick-list row again.
void GridSelSrcToDst(vgrid::FlexGrid* src, vgrid::FlexGrid* pick, bool allRows, bool remove);
// Moves the pick list's selected rows back: their source rows are shown again (or put back when
// they were removed) and the pick-list rows removed.
void GridSelDstToSrc(vgrid::FlexGrid* pick, vgrid::FlexGrid* src);

} // namespace mdlFile

namespace mdlGridEx {
// A cell's text as a truth value: "True"/"False" in any letter case, or a number (non-zero is
// true). False when the text is neither.
bool CellTruth(const QString& text, bool* value);
// Gives a grid in virtual mode stored rows before rows are added, removed or moved, keeping its
// current cell; nothing for a grid that is not in virtual mode.
void MaterializeKeepingCell(vgrid::FlexGrid* grid);
} // namespace mdlGridEx
