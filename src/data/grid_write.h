#pragma once
// Grids that mirror a table: inserting a new record with its row, confirmed deletes from the grid
// or from the table (with detail rows), and copying a record into a row. A delete refuses a
// selection holding a system row whole, runs in one transaction and removes grid rows only once
// the table delete has landed.
#include <QString>
#include <QVariant>
#include <QVector>

namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb

namespace mdlGridEx {

// The record kind whose rows (table Equip_FS) each name an equipment record in ObjID.
constexpr int kKindEquipFS = 5106;

// Inserts a record with a new ID (OrderNo = row + 1; row 0 is the current row; the extra field, a
// configured name, gets the extra value) and then its row, as the node related to the row's node
// (relation 6: its next sibling). The new row, or 0 when the insert failed (logged; no row added).
int GridAddRowToDB(vgrid::FlexGrid* grid, int relation, vdb::Vollex11Conn& conn, const QString& table,
                   const QString& extraField, const QVariant& extraValue, int row = 0);

// Removes the selected rows, and the rows below selected group rows, from the grid only, after the
// user confirms a list that names them; col 0 lists whole rows. True when rows were removed.
bool GridDelSelRows(vgrid::FlexGrid* grid, const QString& heading = QString(), int col = 0);

// Asks to confirm the deletion of the selected rows; on Yes fills rows with them (ascending). The
// prompt comes back holding the list alone.
bool ShowDelMsg(vgrid::FlexGrid* grid, QString& prompt, int col, QVector<int>& rows);

// Deletes the selected rows from the table and then from the grid, renumbering the rest. A
// selected system row (IsSys, unless skipSys) refuses the whole delete. Kind 5106 recounts each
// deleted row's equipment (mdlLinks::Data().calcEquipSBAmount); on the deleting connection a recount
// that fails takes the delete back.
void GridDelFromDB(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table, bool skipSys = false,
                   bool rebuildTotal = false, int kind = 0);
// The same, deleting each row's detail rows (ObjID = its ID) of the detail table with it.
void GridDelFromDBEx(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table,
                     const QString& detailTable, bool skipSys = false);

// Copies the record set's current record into the row by the field-to-column rule; Boolean
// columns get the field's numeric value. Column 0 is left alone.
// Columns whose field `except` has are left alone.
void RefreshGridRowByRs(vgrid::FlexGrid* grid, vdb::Recordset* rs, int row,
                        const vdb::Recordset* except = nullptr);

} // namespace mdlGridEx
