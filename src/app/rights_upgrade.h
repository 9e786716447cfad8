#pragma once
// The step that ends rights by default: every permission owner of an account set gets its current
// default rights written out as rows of its own, and the rights tree's default strings stop granting.
#include <QString>

namespace vdb {
class Vollex11Conn;
}

namespace mdlSystem {

// In the caller's transaction. Each user and permission group that holds no row for a command gets
// a row with the command's default string, so its effective rights stay what they were; then every
// "A" of the tree's default strings becomes "X" (the "S" marks stay). Safe to run again: owners that
// have rows keep them, and a tree without "A" writes nothing. False with *error on a failed statement.
bool WriteOutDefaultRights(vdb::Vollex11Conn& conn, QString* error);

} // namespace mdlSystem
