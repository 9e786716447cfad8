#pragma once
// Access files (.mdb, .accdb) read with libmdb: the user tables (system and linked tables left out)
// and a table's rows as texts, its field names first. Builds without libmdb say so when asked.
#include <QList>
#include <QString>
#include <QStringList>

namespace mdlIO {

bool MdbReaderAvailable();
bool MdbListTables(const QString& path, QStringList& names, QString* error = nullptr);
bool MdbReadTable(const QString& path, const QString& table, QList<QStringList>& rows, QString* error = nullptr);

} // namespace mdlIO
