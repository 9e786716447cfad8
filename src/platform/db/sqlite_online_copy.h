#pragma once
// The content of one SQLite file put in the place of an open database by the engine's online copy,
// through a connection and its locks, never by swapping the file under connections that hold it.
#include <QString>

struct sqlite3;

namespace vdb {

// Writes the whole of the database file `file` over dest's main database in one write transaction:
// every other connection on it, also one that opened it and has read nothing yet, reads the new
// content on its next read; one inside a read keeps what it read until that ends and cannot write
// from it. Waits for another writer as long as dest's busy time-out allows. The commit is on the
// disk when it returns. dest keeps its page size and log mode: a file of another page size is
// rebuilt to dest's first, so it must be the caller's own copy; a file in another text encoding is
// refused. False with *error and the engine's result *code.
bool OverwriteFromFile(sqlite3* dest, const QString& file, QString* error, int* code);

} // namespace vdb
