#pragma once
// Writes small Access (Jet 4) database files for the import tests: a catalogue, one definition
// page per table and its rows on data pages, no indexes. Enough for the file to be read by the
// Access reader and by mdb-export, which is what the tests check against.
#include <QList>
#include <QString>
#include <QVariant>

namespace jet4 {

enum class ColType { Long, Double, DateTime, Text, Memo };

struct Column {
    QString name;
    ColType type = ColType::Text;
    int textChars = 255; // Text only
};

struct Table {
    QString name;
    QList<Column> columns;
    QList<QVariantList> rows; // one value a column; an invalid or null QVariant is a null cell
};

// False with *error when a row does not fit a page or a value does not suit its column.
bool WriteFile(const QString& path, const QList<Table>& tables, QString* error = nullptr);

} // namespace jet4
