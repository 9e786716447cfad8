#pragma once
// Copies of SQLite files that may be in use.
#include <QString>

namespace vdb {

// Copies an SQLite file that may be in use to target (its owner's only, replaced whole or left as it
// was): a file in write-ahead-log mode is read in one snapshot of everything committed, the pages
// still in its log among them, and the copy checked; opening it changes nothing of it. A file of
// another mode, which opening would change, or one that cannot be opened for writing, is copied as
// it lies. Returns why it failed, empty on success.
QString CopyDatabaseFile(const QString& source, const QString& target);

} // namespace vdb
