// Users without activity in a month get one empty log row of that month, so that a per-user count
// over the log lists every user.
#include "reports/browser/frm_report.h"

#include "app/busy_cursor.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_block.h"
#include "data/record_ids.h"
#include "platform/db/vollex11_conn.h"

#include <QDate>

namespace mdlRpt {

// Fills a month's gaps in Sys_Log: it reads the names of users with no row for that year and
// month, then inserts one row per name in the same transaction, dated midnight on the first. It
// returns the number of rows added, 0 when the month is out of range or no connection is open, and
// -1 when the work fails. A second run for the same month finds the rows of the first and adds
// nothing.
int InitUserOper(int year, int month, const QString& condition) {
    Q_UNUSED(condition);
    if (month < 1) return 0;
    const QDate first(year, month, 1);
    if (month > 12 || !first.isValid() || !gSession.DbConn) return 0;
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    int added = -1;
    mdlMainWnd::SetProgressOn(QString());
    BusyCursor busy;
    const bool ok = ErrorBlock("mdlRpt", "InitUserOper", {}, [&] {
        vdb::RunInTransaction(conn, [&] {
            vdb::RowsRead users;
            if (!conn.ReadRows(
                    QStringLiteral(
                        "Select U.Name From Sys_Users As U Where U.Name Is Not Null And U.Name<>'' "
                        "And Not Exists (Select 1 From Sys_Log As L Where L.TJYear=? And "
                        "L.TJMonth=? And L.LoginUserName=U.Name) Order By U.Name"),
                    {year, month}, &users))
                vdb::RaiseDbError(conn);
            added = int(users.rows.size());
            if (added == 0) return;
            const QDateTime occur(first, QTime(0, 0));
            mdlIndex::InsertWithNewIDs(
                conn, QStringLiteral("Sys_Log"), QStringLiteral("ID"), added, [&](int id) {
                    // The new rows take consecutive IDs starting at id: three users and an id of
                    // 41 give 41, 42 and 43.
                    for (int i = 0; i < added; ++i)
                        if (!conn.ExecuteP(
                                QStringLiteral(
                                    "Insert Into Sys_Log (ID, LoginUserName, TJYear, TJMonth, OccurTime) "
                                    "Values (?,?,?,?,?)"),
                                {id + i, users.rows[i].value(0), year, month, occur}))
                            return false;
                    return true;
                });
        });
    });
    mdlMainWnd::SetProgressOff();
    // added is set before the inserts, so after a failure it can hold a count of rows that were
    // not kept.
    return ok ? added : -1;
}

} // namespace mdlRpt
