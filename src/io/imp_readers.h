#pragma once
// The import dialog's sources read as rows of texts: workbooks (.xlsx, and old .xls converted by our
// own reader), the system's own database files (.db), Access files (.mdb, .accdb) and CSV. A whole
// sheet comes from A1 to its last row and column holding a value; a CSV file keeps its lines, only
// the empty ones at the end go.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <utility>

namespace mdlIO {

enum ImpSourceKind : int { ImpSheetFile = 0, ImpDatabaseFile = 1, ImpCsvFile = 2 };

// The sheets of a workbook or the user tables of a database file, in their order; false with *error
// (in Chinese) when the file cannot be read. A CSV file has no list.
bool ListImpSheets(int kind, const QString& path, QStringList& names, QString* error = nullptr);
// What the rows read do not say themselves.
struct ImpReadNotes {
    QSet<std::pair<int, int>> errorCells; // (row, column) indexes of cells holding a formula's error
};

// The rows of a whole sheet (a CSV file: its lines; a database table: as the table reader takes
// them); the first row holds the titles. False with *error when the file cannot be read or holds nothing (an empty file);
// rows is then empty.
bool ReadImpRows(int kind, const QString& path, const QString& sheet, QList<QStringList>& rows,
                 QString* error = nullptr, ImpReadNotes* notes = nullptr);
// The table reader: a sheet's used range (its first row the field names) or a database file's table,
// read as field names (rows[0]) and records, as far as they are taken: at most ten fields empty in
// the first record (the eleventh ends the fields), and the records up to and including the sixth
// empty one (all taken values empty; blanks are not empty). Values come trimmed of blanks.
bool ReadImpTable(int kind, const QString& path, const QString& table, QList<QStringList>& rows,
                  QString* error = nullptr, ImpReadNotes* notes = nullptr);
// Drops the empty rows at the end and the columns empty in every row at the right.
void TrimImpRows(QList<QStringList>& rows);

// Whether this build reads Access files.
bool CanReadAccess();

} // namespace mdlIO
