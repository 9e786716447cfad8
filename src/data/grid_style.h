#pragma once
// Grid-style files: SQLite copies of the template style.grd in the data folder that carry grid
// layouts (GridList and GridDisp rows) and record or order kind layouts from one installation to
// another. Each key moves in one transaction on the receiving database; a key that fails is named to
// the user instead of a success message.
#include <QString>

namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Vollex11Conn;
}

namespace mdlGridEx {

constexpr int kStyleImport = 1, kStyleExport = -1;

// The template the style files are copied from.
QString StyleTemplatePath();

// Copies one key between the configuration database and another database (direction 1: into
// gDbSys, -1: out of it): the main row, added when missing (left alone when the source has none),
// and the detail rows, which replace the key's detail rows. keyField "ObjID" keys the main row by
// ID. Columns only one side has are left out. Key 0 or another direction does nothing. False when the
// copy failed: it is logged and the destination keeps what it had.
bool GridDispImpExpSingle(int direction, int key, const QString& mainTable, const QString& detailTable,
                          const QString& keyField, vdb::Vollex11Conn& other);

// Exports (-1) or imports (1) the layout of one grid type (0: none) and of one kind (the record kind
// when not 0, else the order kind) for the window showing the grid. An import lays the grid out again.
void GridDispImpExp(int operation, vgrid::FlexGrid* grid, int gridType, int orderKind, int recordKind);

// Exports (-1) the grid types of the GridList rows the condition selects (a configured condition;
// one starting with "and" follows "Where 1=1 "), or imports (1) every grid type a file holds. The
// cached layouts stay as they are after an import.
void GridDispExportAll(int operation, const QString& condition = QString());

} // namespace mdlGridEx
