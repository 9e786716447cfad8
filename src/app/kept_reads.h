#pragma once
// Rows of small settings tables (parameters, type lists) that a window reads every time it opens,
// kept per connection while nothing has been written through that connection since they were read
// (its write mark). Another reading of the same statement then sends nothing. What another
// workstation writes is seen after this one writes anything, logs in again or opens another
// account set: use it only for settings, never for states other users switch (a system lock).
#include <QString>
#include <QVariantList>

namespace vdb {
class Vollex11Conn;
struct RowsRead;
} // namespace vdb

namespace mdlKept {

// The rows of a read-only query, as read the first time while conn's write mark stays. False with
// conn.LastError when it cannot be read (nothing is kept then).
bool ReadRows(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params, vdb::RowsRead* out);
// Drops every kept row: the next reading of each goes to the database (a new login or account set).
void Forget();

} // namespace mdlKept
