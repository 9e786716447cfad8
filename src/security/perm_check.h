#pragma once
// The permission checks every window asks before a command runs. Positions: 1 browse or open,
// 2 add, 3 edit, 4 delete, 5 approve, 6 execute, 7 print, 10 strict control, 11 confidential.
#include <QString>

class clsProp;

namespace mdlSystem {

// True = refused. Everything is refused while the cache is not loaded; a right id without a cache
// entry (one the rights tree does not name included) is the administrator's only; an id of 0 or
// below names no right and is allowed. Shows nothing.
bool IsOperDenied(long id, long n);
// Whether the rights tree (Sys_Roles) names the id, so that its own right decides.
bool IsGuardedCommand(long id);
// "用户", the session's user, what was refused, and where rights are granted.
QString RefusalText(const QString& what);
// As IsOperDenied; a refusal is shown to the user.
bool IsOperDeniedMsg(long id, long n);
// For ids of the menus, toolbars and keys, which are not all rights: an id the rights tree does not
// name (exit, window arrangement, F3 …) is no right and passes (the window it opens asks its own);
// a tree id is asked as IsOperDeniedMsg. Everything is refused while the cache is not loaded.
bool IsCommandDeniedMsg(long id, long n);
// True when that user's permission user has its own row for the command with "A" at position n.
// Reads the database; false on any failure.
bool HasUserOperPerm(long userID, long code, long n);
// True when the report may be run; a refusal is shown.
bool CheckRptPerm(long rptID);
// The permitted group IDs of a group table as a comma list, "all", "none" when the rights could not
// be read, or empty when base is 0.
// softID 0 stands for gSoftID.
QString GetGroupPermList(long base, long softID);
// The stored group-scope string of that permission user and role, "all" when there is none, and
// "none" (no group) when it could not be read.
QString GetGroupPermString(long userID, long roleID);
// The base of a group table's group-scope rights (by the lower-case name), 0 for other tables.
long GetGroupPermBase(const QString& tableName);
// The permission id of a property tab that shows a grid of its own (control type 5 or 6): its grid
// type + 10000; 0 (no check) for other tabs.
long GetPropPermID(const clsProp& tab);
// The permission id of a user-defined record kind's list window.
long GetDocPermID(long kindID);

} // namespace mdlSystem
