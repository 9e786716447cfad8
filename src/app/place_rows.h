#pragma once
// The rows of RegPostion (window places and pane sizes) as last read or written, kept per
// configuration database: a window reads its place as it opens and compares it as it closes, and
// neither needs the database again while nothing has been written through that connection since.
#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb

namespace mdlReg {

// One row of RegPostion: `found` false when there is none of that name.
struct PlaceRow {
    bool found = false;
    QHash<QString, QVariant> values; // by lower-case column name
    QVariant Value(const QString& column) const { return values.value(column.toLower()); }
};

// The row of that name (names compare without regard to case); nothing when it cannot be read.
std::optional<PlaceRow> ReadPlaceRow(vdb::Vollex11Conn& db, const QString& name);
// After the caller wrote the row of that name through rs (its current row): what is stored now.
void KeepPlaceRow(vdb::Vollex11Conn& db, const QString& name, const vdb::Recordset& rs);
// After a write of that row that did not land: read it again next time.
void ForgetPlaceRow(const QString& name);

} // namespace mdlReg
