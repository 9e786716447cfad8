#pragma once
// The logged-in user of the session: its department after login, and the check that another
// computer has since logged in under the same name (the main window asks it every minute on a
// server account set).
#include <QString>

namespace mdlSystem {

// Sets the session's department (UserDept, UserDeptCode) from the employee of that name and its
// department row; a missing employee or department keeps the values the session had. CurDept
// becomes UserDept, UseSysUGruopDept 0. Failing steps are skipped.
void LoadUserInfo(const QString& userName);

// False when the same user has since logged in successfully from another address: the user has
// been told, and the caller ends the session. Empty userName or ip stand for the session's.
// Stamps the session's own login row with the time. A record set that cannot be opened is taken
// for a lost connection: it is opened again (the user is asked to restart when that fails) and the
// answer is true.
bool CheckLoginElsewhere(const QString& userName = QString(), const QString& ip = QString());

} // namespace mdlSystem
