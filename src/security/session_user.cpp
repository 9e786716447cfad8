/*
 * Fills the session's department from the employee tables and watches Sys_Log for a later login of
 * the same user. Both functions work on gSession and run their database steps inside ErrorBlock,
 * so what is set before or after the block holds even when a step ends early.
 */
#include "security/session_user.h"

#include "app/session.h"
#include "app/sys_db.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "platform/db/vollex11_conn.h"

namespace mdlSystem {

namespace {

// The first row of a statement, or null when it has none or cannot be read.
RecordsetPtr firstRow(const QString& sql, const QVariantList& params) {
    if (!gSession.DbConn) return nullptr;
    RecordsetPtr rs = gSession.DbConn->OpenRecordsetP(sql, params);
    if (!rs || rs->EOF_()) return nullptr;
    return rs;
}

} // namespace

void LoadUserInfo(const QString& userName) {
    gSession.UseSysUGruopDept = 0;
    ErrorBlock("mdlSystem", "LoadUserInfo", userName, [&] {
        RecordsetPtr emp =
            firstRow(QStringLiteral("Select NewDepartMent From RS_Employee  Where Name=?"), {userName});
        // Leaves only the lambda; the CurDept assignment after the block still runs.
        if (!emp) return;
        const QString dept = emp->Value(QStringLiteral("NewDepartMent")).toString();
        RecordsetPtr row =
            firstRow(QStringLiteral("Select * From Pub_TypeDetail  Where Name=? And ObjID=51"), {dept});
        if (!row) return;
        // Assigned only once the department row is found, so a name without a row replaces neither
        // value.
        gSession.UserDept = dept;
        gSession.UserDeptCode = row->Value(QStringLiteral("Code")).toString();
    });
    gSession.CurDept = gSession.UserDept;
}

bool CheckLoginElsewhere(const QString& userName, const QString& ip) {
    QString user = userName;
    QString address = ip;
    // One empty argument replaces both, so a name is never paired with the other source's address.
    if (user.isEmpty() || address.isEmpty()) {
        user = gSession.UserName;
        address = gSession.LocalIP;
    }
    bool result = true;
    ErrorBlock("mdlSystem", "CheckLoginElsewhere", user, [&] {
        RecordsetPtr rs;
        // The session's own login row carries LoginTime as its BillCode, so the strict comparison
        // leaves it out and finds later logins only.
        if (gSession.DbConn)
            rs = gSession.DbConn->OpenRecordsetP(
                QStringLiteral("Select * From Sys_Log Where  LoginUserName=? And Resultion='1'  And "
                               "Action='Login'   And BillCode>?  Order By BillCode"),
                {user, gSession.LoginTime});
        if (!rs) {
            // The server drops a connection that has been idle for long: open it again.
            if (!DBAdoConnect(gSession.DbConn))
                MsgBox(QStringLiteral("因为长时间不动，数据库服务器连接自动断开了,请关闭软件之后再重新打开！"),
                       vbExclamation);
            return;
        }
        if (!rs->EOF_()) {
            const QString otherIP = rs->Value(QStringLiteral("ComputerIP")).toString();
            // A second login from the same address, or a row without an address, does not end the
            // session.
            if (!otherIP.isEmpty() && otherIP != address) {
                MsgBox(QStringLiteral("系统检测到用户名【") + user + QStringLiteral("】,在IP=[") + otherIP +
                           QStringLiteral("]上登录！您将被迫下线！"),
                       vbExclamation);
                result = false;
            }
        }
        rs->Close();
        // Keeps the session's own row alive; its failure changes nothing of the answer.
        const QDateTime now = Now();
        // Milliseconds are taken off first: 10:15:30.250 is stored as 10:15:30.000.
        gSession.DbConn->ExecuteP(QStringLiteral("Update Sys_Log Set OccurTime=? Where BillCode=?"),
                                  {now.addMSecs(-now.time().msec()), gSession.LoginTime}, 600);
    });
    return result;
}

} // namespace mdlSystem
