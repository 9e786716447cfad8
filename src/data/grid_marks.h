#pragma once
// The sort clause of a grid type, bookmarks on list rows (MarkF) and the fixed look of the grids in
// entry forms.
#include <QPixmap>
#include <QString>

namespace vdb {
class Vollex11Conn;
}
namespace vgrid {
class FlexGrid;
}

namespace mdlGridEx {

// " Order By Code Desc,Name" from the GridDisp columns with SqlNo above 0, in SqlNo order, each
// qualified by `table` ("M.Code") when one is given; with no sort column " Order By ID" (or "M.ID")
// when dft is set, else empty. The column list is built once per grid type and alias, and rebuilt
// after the layout was.
QString GetGridSortSQL(int gridType, bool dft, const QString& table);

// The picture of a marked row's first cell.
QPixmap MarkPicture();
bool RowMarked(const vgrid::FlexGrid* grid, int row);
// Toggles the user's mark of every selected row in the table (empty: the grid's Tag).
void GridMarkRow(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table);
// Removes the mark pictures and the user's marks of the whole table.
void GridClearMarks(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table);
// 1: to the previous marked row; 2: to the next; no wrap-around.
void GridGotoMarkRow(vgrid::FlexGrid* grid, int direction);
// mark 1 shows the mark picture in the row's first cell; anything else clears it.
void GridSetRowMark(vgrid::FlexGrid* grid, int row, int mark);
// The fixed settings of a grid that stands in an entry form.
void InitGridStyle(vgrid::FlexGrid* grid);

} // namespace mdlGridEx
