#pragma once
// Loading record sets into grids whose columns carry field names as keys. A column is filled from
// the field whose name equals its key without regard to letter case; a field without a column is
// ignored, a column without a field keeps its cells. Values are written as plain text.
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Recordset;
class Vollex11Conn;
struct RowsRead;
} // namespace vdb

namespace mdlGridEx {

class QueryRows;

// The cell text of a field value: "" for null, plain decimal numbers, dates as yyyy-MM-dd (with the
// time when it is not midnight), True/False for Booleans.
QString GridCellText(const QVariant& value);

// A data column and the record-set field it shows.
struct FieldColumn {
    int col = 0;
    int field = 0;
};
// The field columns of a grid for a record set (columns withheld from the user left out).
QVector<FieldColumn> MatchFieldColumns(const vgrid::FlexGrid* grid, const vdb::Recordset& rs);
QVector<FieldColumn> MatchFieldColumns(const vgrid::FlexGrid* grid, const vdb::RowsRead& rows);
// Writes the current record into row r of the field columns.
void WriteFieldColumns(vgrid::FlexGrid* grid, const vdb::Recordset& rs, const QVector<FieldColumn>& cols,
                       int r);

// One row per record from the current page (or the first record) to the end of the record set.
// bClear drops the data rows first; level and bSubtotal mark the rows as outline rows (bSubtotal
// also keeps the progress bar hidden); insertMode >= 1 inserts each record after the current row
// instead of appending. A plain load of a large record set (bClear, appended, not outline rows,
// from the first record) puts the grid in virtual mode: the rows are fetched as they are shown.
void LoadGridByRs(vgrid::FlexGrid* grid, vdb::Recordset* rs, bool bClear = true, int level = 0,
                  bool bSubtotal = false, int insertMode = 0, int page = 0, int pageSize = 0);

// Loads the query into the grid. A plain load (bClear, not outline rows) goes through QueryRows: the
// first page is shown at once, and a list longer than that (or than the virtual-load threshold)
// is shown in virtual mode, its count and pages read without holding the window (grid_source.h).
// Other loads open the query and load it as LoadGridByRs does. A query that fails is logged and
// leaves the grid as it was.
void LoadGridBySQL(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& sql, bool bClear = true,
                   int level = 0, bool bSubtotal = false);

// Shows the rows of a large list in the grid: stored rows when every row is already there and
// they are fewer than the virtual-load threshold, else the grid's virtual mode over them.
void ShowQueryRows(vgrid::FlexGrid* grid, const std::shared_ptr<QueryRows>& rows);

// One row per distinct value of the first data column's field, from the current record on; the
// record set is moved back to its first record.
void LoadGridByRsEx(vgrid::FlexGrid* grid, vdb::Recordset* rs, bool bClear = true);

// Column 0 as wide as the row count's digits need: 250 + 125 per digit after the first.
void GridFitRowNoCol(vgrid::FlexGrid* grid);

// Adds an outline node row related to the node at `row` (0: the current row); relation 2 = first
// child, 3 = last child. On an empty grid the node row goes to FixedRows at level 0. The new row's
// index, 0 when the node could not be added.
int GridAddNodeRow(vgrid::FlexGrid* grid, int& relation, int row);

// A grid loaded in virtual mode gets its rows stored (texts only), so rows can be added, removed
// and coloured; nothing for a grid that is not in virtual mode. The loaders do this before
// appending or inserting into such a grid.
void MaterializeVirtualRows(vgrid::FlexGrid* grid);

// Record sets at or above this many records load in virtual mode (when the load allows it);
// 0 switches virtual loading off. Returns the previous value.
int SetVirtualLoadThreshold(int records);

} // namespace mdlGridEx

namespace mdlFile {
// Inserts an empty row after (bAfter) or at the current data row, or at FixedRows when there is
// none, makes it current with the current row's height, and returns its index; 0 without a grid.
int GetGridCurRow(vgrid::FlexGrid* grid, bool bAfter);
} // namespace mdlFile
