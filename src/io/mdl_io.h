#pragma once
// Where the windows start an import: the import dialog set up for a kind's records, a record's
// property rows, a tree or a caller's grid (one dialog serves them all), and a database file the
// system exported read back into a kind's tables.
#include <QString>
#include <functional>

class QTreeWidget;
class QWidget;
class dlgImpData;
namespace vdb {
class Vollex11Conn;
struct RowsRead;
}
namespace vgrid {
class FlexGrid;
}

namespace mdlIO {

void ProcImport(QWidget* frm, long parentID, long gridType, const QString& tableGroup, const QString& table,
                vgrid::FlexGrid* grid, const QString& caption);
void ProcImportProp(QWidget* frm, long parentID, long gridType, const QString& tableGroup, const QString& table,
                    vgrid::FlexGrid* grid, const QString& caption);
void ProcImportTree(QWidget* frm, long parentID, long gridType, const QString& tableGroup, const QString& table,
                    QTreeWidget* tree, const QString& caption);
void GridImportMtl(QWidget* frm, vgrid::FlexGrid* grid, long gridType, const QString& table, long objID);
// The import dialog now open, null when none.
dlgImpData* OpenImportDialog();

// What a table import added.
struct TableImportCounts {
    int groups = 0, records = 0, propRows = 0;
};
// Adds the rows of a database file's group table (may be empty), main table and property tables
// ("|"-separated) after the account set's rows, in one transaction: new IDs, with ParentID of the
// groups, GroupID (and ParentID) of the records and ObjID of the property rows following them.
// The source is only read. False with *error when anything failed; the account set is then as it was.
// Reads a whole table of the source file, raising vb::VbError when it cannot.
using TableRows = std::function<void(const QString& table, vdb::RowsRead& rows)>;
// An Access file's tables through its reader, as texts in the order of their IDs.
TableRows MdbTableRows(const QString& path);
bool ImportTables(const TableRows& read, vdb::Vollex11Conn& target, const QString& groupTable, const QString& table,
                  const QString& propList, TableImportCounts* counts, QString* error);
bool ImportTables(vdb::Vollex11Conn& source, vdb::Vollex11Conn& target, const QString& groupTable,
                  const QString& table, const QString& propList, TableImportCounts* counts, QString* error);
// Asks for the file and imports it (a copy of it is read, so the chosen file never changes); true
// when rows were added.
bool ProcImportTable(const QString& groupTable, const QString& table, const QString& propList);

// Fills the import links of the lower layers.
void InstallImportLinks();

} // namespace mdlIO
