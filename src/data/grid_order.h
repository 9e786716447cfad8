#pragma once
// Lists whose order the user decides keep it in their table's OrderNo and show each row's running
// number in column 0: moving the current row (and storing the order), renumbering, ordering the
// records by a field, and moving the cell cursor of entry grids on Enter.
#include <QString>
#include <QVariant>

namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Vollex11Conn;
}

namespace mdlGridEx {

// Move types of ProcGridMove, as the windows' commands give them.
namespace MoveType {
constexpr int Up = 2, Down = 3, Top = 4, Bottom = 5;
}

// Moves the current row (with the rows below it in the outline) among its siblings and, with
// bStore, stores the order numbers of exactly the rows whose place changed. The first selected row
// becomes current. A move that cannot happen changes and stores nothing.
void ProcGridMove(vgrid::FlexGrid* grid, int moveType, bool bStore, vdb::Vollex11Conn& conn,
                  const QString& table);

// Writes each row's index into column 0 from first to last (0: the first / last data row; the
// values used are written back) and, with bStore, stores it as OrderNo of the row's record, all in
// one transaction. An empty table name is taken from the cell data of row 1, column 1.
void RefreshOrderNo(vgrid::FlexGrid* grid, int& first, int& last, bool bStore, vdb::Vollex11Conn& conn,
                    QString& table);

// Moves the current row to the place the word names ("first"/"top", "pre"/"up", "next"/"down",
// "last"/"bottom") and stores every row's order; false after an error.
bool GridGotoPos(vgrid::FlexGrid* grid, const QString& word, vdb::Vollex11Conn& conn, const QString& table);
// The same move in the grid only; the running numbers are rewritten. True, or empty after an error.
QVariant GridGotoPosEx(vgrid::FlexGrid* grid, const QString& word);
// Column 0 of every data row gets its number counted from the first data row.
QVariant RefreshGridRowNo(vgrid::FlexGrid* grid);
// Numbers the grid's records 1, 2, 3 … in the order of the field (a configured name) on the account
// set; the grid keeps its rows until reloaded. True, or empty without data rows or after an error.
QVariant UpdateOrderByField(vgrid::FlexGrid* grid, const QString& table, const QString& field);

// Moves the cell cursor of an entry grid on Enter. Mode 0: code → quantity → next row's code;
// 1: code → quantity → price → next row's code; 2: one cell to the right; 3: no move.
void GridKeyEnter(vgrid::FlexGrid* grid, const QVariant& mode);

} // namespace mdlGridEx
