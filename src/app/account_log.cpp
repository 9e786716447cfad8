#include "account_log.h"

#include "app/session.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

namespace mdlSystem {

bool UpdateLoginLogResult(const QString&, int result) {
    try {
        if (!gSession.DbConn) return false;
        // Both values are bound: the login time is a key, not SQL text.
        return gSession.DbConn->ExecuteP(QStringLiteral("Update Sys_Log Set  Resultion=? Where BillCode=?"),
                                         {QString::number(result), gSession.LoginTime}, 600);
    } catch (...) {
        vb::Err().Clear();
        return false;
    }
}

} // namespace mdlSystem
