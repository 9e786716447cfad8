#pragma once
// Walks of the ID/ParentID trees of the account set (departments, groups, categories).
#include <QString>

struct SessionRecord;

namespace mdlIndex {

// The IDs of the row's ancestors in the table, comma-separated, nearest first; empty for a row at
// the top of its tree. The walk ends at a ParentID of 0, a missing row, a failed read, or an ID met
// before (a tree spoilt into a loop), and gives back what it gathered. The table name comes from
// the program, never from a user.
QString GetParentChain(SessionRecord& session, int id, const QString& table);

} // namespace mdlIndex
