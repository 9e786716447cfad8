/*
 * Fetches one record kind's flows on the session's connection and keeps each row whose user list
 * admits the given user, so the query's order carries over.
 */
#include "data/user_flows.h"
#include "app/session.h"
#include "core/text_helpers.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

namespace mdlSystem {

QList<FlowItem> UserFlowItems(int kind, const QString& userName) {
    QList<FlowItem> flows;
    // Borrowed from the session, which keeps ownership.
    vdb::Vollex11Conn* conn = gSession.DbConn.get();
    if (!conn) return flows;
    vdb::RecordsetPtr rs = conn->OpenOrRaise(
        QStringLiteral("Select ID, Name, UserListPerm From v_OA_FlowList Where DBID=? Order By StepS, ID"),
        {kind});
    // No rows skips the loop, giving an empty list.
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString users = rs->Value(2).toString();
        // The token is plain text, never a pattern: only the exact "[所有人]" admits everyone.
        if (users.contains(QStringLiteral("[所有人]")) || mdlString::NameListHas(users, userName))
            flows.append({rs->Value(0).toInt(), rs->Value(1).toString()});
    }
    return flows;
}

} // namespace mdlSystem
