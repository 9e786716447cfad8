#pragma once
// New record keys: the largest key of a table plus one, and the helpers around it. A failed query
// raises (vb::VbError) rather than passing for an empty table, so no caller inserts a key it never
// checked. Where several users write at once, InsertWithNewID retries with a fresh key.
#include <QString>
#include <functional>

namespace vdb {
class Vollex11Conn;
}

// The current accounting period; 0 until something assigns one.
extern int gAcctYear;
extern int gAcctMonth;

namespace mdlIndex {

// The largest value of the field (empty: "ID") plus one; 1 for an empty table. Raises the database's
// failure, and error 6 when the result does not fit 32 bits.
int GetNewID(vdb::Vollex11Conn& conn, const QString& table, const QString& field = QString());
// The largest and smallest value of the field; 0 for an empty table. Raise like GetNewID.
int GetMaxID(vdb::Vollex11Conn& conn, const QString& table, const QString& field = QString());
int GetMinID(vdb::Vollex11Conn& conn, const QString& table, const QString& field = QString());
// GetNewID among the rows whose BillDate lies in the accounting month gAcctYear/gAcctMonth.
int GetNewIDByMonth(vdb::Vollex11Conn& conn, const QString& table, const QString& field = QString());
// Whether the account set's table has a row with that ID; false (and one error-log line) on failure.
bool IsExistID(const QString& table, int id);

// Takes a new key and calls insert(id), which writes the row (or rows) with it and returns false on
// failure. The key is read under a lock on the table's new keys that lasts until the outermost
// transaction ends, so writers that all come through here never collide; a collision with a writer
// that went around it is tried again with the next key (after a short random wait), up to `attempts`
// times. Returns the key written; raises when the write failed for another reason or every attempt
// collided. Each attempt is a nested transaction: a collision never spoils the caller's transaction.
int InsertWithNewID(vdb::Vollex11Conn& conn, const QString& table, const QString& field,
                    const std::function<bool(int id)>& insert, int attempts = 20);
// The same for `count` rows written by insert(first) with the keys first .. first + count - 1: a
// collision on any of them is tried again with fresh keys.
int InsertWithNewIDs(vdb::Vollex11Conn& conn, const QString& table, const QString& field, int count,
                     const std::function<bool(int first)>& insert, int attempts = 20);

// A text read as a key: blanks, tabs and line feeds dropped, then its leading number ("&H"/"&O"
// read hexadecimal and octal), 0 when it has none.
double ReadIDNumber(const QString& text);

} // namespace mdlIndex
