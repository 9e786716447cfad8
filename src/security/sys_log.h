#pragma once
// The operation log of the account set (table Sys_Log): appending a row, the login row, and the
// result mark of the session's login row.
#include <QList>
#include <QString>

namespace mdlJxc {

// Appends a row for the session's user and computer when force is not 0 or the AutoLog setting is on.
// Failures go to the error log; the caller is not told.
void WriteSysLog(const QString& billCode, const QString& operation, const QString& action, int force);
// Appends the row whatever the setting, raising a failure (vb::VbError): for a change whose log line
// must land with it in one transaction.
void AppendSysLog(const QString& billCode, const QString& operation, const QString& action);
// One row of the operation log.
struct SysLogLine {
    QString billCode, operation, action;
};
// The rows in order, as AppendSysLog appends each, with their keys taken once under the table's
// new-key lock: a batch of many rows costs one key read. Raises a failure; nothing lands then.
void AppendSysLogs(const QList<SysLogLine>& lines);
// The login row: bill code gSession.LoginTime, operation "登陆", action "Login", not forced.
void AddLogInfoEx();

} // namespace mdlJxc
