#pragma once
// Saving a record that other users may have changed since it was read: the values a window loaded
// are kept, and the save compares them with the stored row while holding the row, so that a later
// save never silently writes back what it loaded over another user's change.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb

namespace mdlIndex {

// Field values of one record as read, by lower-case field name.
using RowSnapshot = QHash<QString, QVariant>;

// The current record's values of the named fields it has (all of its fields when none are named).
RowSnapshot SnapshotRow(const vdb::Recordset& rs, const QStringList& fields = {});

enum class RowState { Unchanged, Changed, Gone };

// Inside the caller's transaction: holds the record (ID = id) until the transaction ends, so no
// other save lands between this check and the caller's write, then compares the snapshot's fields
// with what is stored. changed receives the names of the fields that differ; current, the record as
// read ("Select * From table Where ID=?"), ready for the caller's write. Raises a failure.
RowState HoldAndCompareRow(vdb::Vollex11Conn& conn, const QString& table, qint64 id,
                           const RowSnapshot& loaded, QStringList* changed = nullptr,
                           std::shared_ptr<vdb::Recordset>* current = nullptr);

// Whether two stored values are the same value: Null and an empty text alike, numbers by value,
// dates to the second, texts exactly.
bool SameStoredValue(const QVariant& a, const QVariant& b);

// What the user is asked when a save finds the record changed by someone else.
extern const QString kRowChangedText;
// What the user is told when the record was deleted by someone else.
extern const QString kRowGoneText;

} // namespace mdlIndex
