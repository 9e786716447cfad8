#pragma once
// The import dialog's sources read as rows of texts: workbooks (.xlsx, and old .xls converted by our
// own reader), the system's own database files (.db), Access files (.mdb, .accdb) and CSV. Nothing is
// cut: every row and column comes, only the empty ones at the end of a sheet go.
#include <QList>
#include <QString>
#include <QStringList>

namespace mdlIO {

enum ImpSourceKind : int { ImpSheetFile = 0, ImpDatabaseFile = 1, ImpCsvFile = 2 };

// The sheets of a workbook or the user tables of a database file, in their order; false with *error
// (in Chinese) when the file cannot be read. A CSV file has no list.
bool ListImpSheets(int kind, const QString& path, QStringList& names, QString* error = nullptr);
// The rows of a sheet or table (a CSV file: its lines); the first row holds the titles (a table's
// field names). False with *error when the file cannot be read; rows is then empty.
bool ReadImpRows(int kind, const QString& path, const QString& sheet, QList<QStringList>& rows,
                 QString* error = nullptr);
// Drops the empty rows at the end and the columns empty in every row at the right.
void TrimImpRows(QList<QStringList>& rows);

// Whether this build reads Access files.
bool CanReadAccess();

} // namespace mdlIO
