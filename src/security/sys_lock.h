#pragma once
// The lock of the open account set (parameter "SysLock" of Pub_ParmSet): while it is 1 only the
// built-in administrator and users who hold the system-lock right (command 1906) may log in.
#include <QString>

namespace mdlSystem {

// Asks, then locks an unlocked account set or unlocks a locked one; a failed write is reported.
void ToggleSysLock();
// Whether the stored parameter says locked; an unreadable parameter counts as unlocked.
bool IsSysLocked();
// Whether that user may enter the account set while it is locked.
bool MayEnterLocked(long userID, const QString& userName);

} // namespace mdlSystem
