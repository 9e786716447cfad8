#pragma once
// Copies of SQLite files that may be in use, and the check that a copy holds the whole of its file.
#include <QString>

namespace vdb {

// Copies an SQLite file that may be in use to target (its owner's only, replaced whole or left as it
// was): a file in write-ahead-log mode is read in one snapshot of everything committed, the pages
// still in its log among them, and the copy checked; opening it changes nothing of it. A file of
// another mode, which opening would change, or one that cannot be opened for writing, is copied as
// it lies. Returns why it failed, empty on success.
QString CopyDatabaseFile(const QString& source, const QString& target);

// Why an SQLite file that no log stands beside is not whole: its size is no whole number of its
// pages, or not the page count its header gives (where the header's count is kept). The engine
// reads bytes missing from the last page as zeros and finds nothing wrong. Empty when the size is
// right or the file is no SQLite file at all (opening it says what it is).
QString SqliteFileSizeFault(const QString& file);

} // namespace vdb
