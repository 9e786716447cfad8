#pragma once
// What a window writes of itself to a file: a grid to a workbook (with or without the export
// wizard), to comma text, one chosen column laid several values to a row, and a record kind's
// tables (the rows the user may see) to a database file.
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;
namespace vdb {
class Vollex11Conn;
}
namespace vgrid {
class FlexGrid;
}

namespace mdlIO {

void ProcExportExcel(QWidget* form, vgrid::FlexGrid* grid);
void ProcExport(QWidget* form, vgrid::FlexGrid* grid, const QString& caption);
void ProcExportField(QWidget* form, vgrid::FlexGrid* grid, const QString& caption);

// Where the i-th value (0-based) of a column whose values start at grid row firstRow goes with n
// values to a row: sheet row and column (1-based), the values of a row two columns apart (A, C, E …).
// A sheet row ends after each grid row that is a multiple of n; 0 counts as 1, a negative n as its size.
struct SheetPlace {
    int row, col;
};
SheetPlace FieldValuePlace(int index, int perRow, int firstRow = 1);
// Writes the values n to a row into a new workbook at path.
bool WriteFieldValues(const QStringList& values, int perRow, const QString& path, QString* error = nullptr,
                      int firstRow = 1);

// The tables of a record list a database export copies, and the user's scope of them.
struct DatabaseExportSource {
    QString groupTable;  // the group tree's table (may be empty)
    QString mainTable;   // the records
    QString propList;    // the property tables, "|"-separated
    QString groupField;  // the records' group column ("GroupID" when empty)
    long msgID = 0;      // the list's command id, for the group rights
};
// Copies the rows of the source the user may see (their groups, the records in those groups, those
// records' property rows) into a new SQLite file at path made from templateFile, in one
// transaction. The file appears only when every row landed; false with *error otherwise.
bool ExportDatabase(vdb::Vollex11Conn& account, const DatabaseExportSource& source, const QString& templateFile,
                    const QString& path, QString* error = nullptr);

// Called with the new database file's connection once it is open (tests inject failures there).
std::function<void(vdb::Vollex11Conn&)>& ExportDbOpenedHook();

// Shows the modal windows of the exports (the wizard, the input box); tests replace it to drive
// them. Default: exec().
std::function<int(QDialog&)>& ExportModalRunner();

// Fills the export links of the lower layers.
void InstallExportLinks();

} // namespace mdlIO
