#pragma once
// The login row of the operation log in the open account set.
#include <QString>

namespace mdlSystem {

// Marks the session's login row (BillCode = gSession.LoginTime) as active (1) or ended (0) on the
// account-set connection. userName is not part of the statement. False on any failure, which is
// neither shown nor logged.
bool UpdateLoginLogResult(const QString& userName, int result);

} // namespace mdlSystem
