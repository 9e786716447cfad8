#pragma once
// The step that ends rights by default: every permission owner of an account set gets its current
// default rights written out as rows of its own, and the rights tree's default strings stop granting.
#include "platform/db/schema_def.h"

#include <QString>
#include <QVector>

namespace vdb {
class Vollex11Conn;
}

namespace mdlSystem {

// In the caller's transaction. Each user and permission group that holds no row for a command gets
// a row with the command's default string, so its effective rights stay what they were; then every
// "A" of the tree's default strings becomes "X" (the "S" marks stay). Safe to run again: owners that
// have rows keep them, and a tree without "A" writes nothing. False with *error on a failed statement.
bool WriteOutDefaultRights(vdb::Vollex11Conn& conn, QString* error);

// An entry the rights tree gains (by its command id) and whose rights it starts with: those of the
// holders of `like`, or, with like 0, full rights for every user and permission group (a right the
// tree did not name was everyone's).
struct NewRight {
    long code = 0;
    long like = 0;
};
// In the caller's transaction: each right the account set's tree lacks is added as the shipped
// Sys_Roles row names it (its ID, or the next free one) and granted as NewRight says. An entry the
// tree has already is left as it is, so the step is safe to run again. False with *error on a failed
// statement or a right the shipped rows do not name.
bool AddShippedRights(vdb::Vollex11Conn& conn, const vdb::RowsData& shippedRoles,
                      const QVector<NewRight>& rights, QString* error);

// From account-set version 23 every order kind, the record commands' own right 1133 and the detail
// kinds' lists are entries of the rights tree, and a right the tree does not name is the
// administrator's only. An account set made before gains these entries (KindRights), each granted to
// whoever holds the right it stands beside; 1133, everyone's before, goes to every user and group.
constexpr int KindRightsVersion = 23;
const QVector<NewRight>& KindRights();

} // namespace mdlSystem
