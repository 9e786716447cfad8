/*
 * Turns a plan into an execution record with its lines and moves the plan's dates, using one
 * routine for both plan kinds. A table of names supplies the tables and columns, so the SQL text
 * is built from fixed names while the values are bound. The plan is read first; IDs, record, lines
 * and dates then follow inside a single transaction, and the success message waits until that has
 * ended.
 */
#include "records/equip/equip_plan.h"

#include "core/dates.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/record_ids.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "records/list/doc_helpers.h"

#include <cmath>

namespace mdlDoc {

namespace {

// The name column is read from the plan and written under the same name to the record, so both
// tables must have it. The content column belongs to the items view; the lines table takes its
// text as ExecCont.
struct PlanKind {
    long kind;
    const char* plan;
    const char* items;
    const char* record;
    const char* lines;
    const char* name;
    const char* date;
    const char* content;
};

const PlanKind kKinds[] = {
    {6045, "Equip_DJJH", "v_Equip_DJJHD", "Equip_JYJLM", "Equip_JYJLD", "DJName", "JYDate", "JYCont"},
    {6042, "Equip_BYJH", "v_Equip_BYJHD", "Equip_BYM", "Equip_BYD", "BYName", "BYDate", "BYCont"},
};

QString text(vdb::Recordset& rs, const char* field) {
    const QVariant v = rs.Value(QString::fromLatin1(field));
    return v.isNull() ? QString() : v.toString();
}

QString s(const char* latin) {
    return QString::fromLatin1(latin);
}

} // namespace

bool ExecEquipPlan(vdb::Vollex11Conn& conn, long kind, long planID) {
    const PlanKind* k = nullptr;
    for (const PlanKind& p : kKinds)
        if (p.kind == kind) k = &p;
    if (!k) return false;
    QDateTime now = mdlSystem::Now();
    // Cut to whole seconds once, so the record's date, DateL and the base of the next date are the
    // same moment.
    now = now.addMSecs(-now.time().msec());
    const bool done = ErrorBlock("mdlDoc", "ExecEquipPlan", planID, false, [&] {
        vdb::RecordsetPtr plan =
            conn.OpenOrRaise(QStringLiteral("Select * From %1 Where ID=?").arg(s(k->plan)), {qlonglong(planID)});
        if (plan->EOF_()) vb::Err().Raise(vb::ErrNo::NoCurrentRecord, QStringLiteral("no plan %1").arg(planID));
        const QString name = text(*plan, k->name);
        // Kept as text because an empty type would convert to 0 and pass for a fixed-time plan.
        const QString jhType = text(*plan, "JHType").trimmed();
        const long period = long(std::lround(text(*plan, "Period").trimmed().toDouble()));
        const QString unit = text(*plan, "PeriodUnit").trimmed();
        plan->Close();
        vdb::RunInTransaction(conn, [&] {
            // Both tables are locked before an ID is asked for, so that the new IDs stay free
            // until the rows are written.
            if (!conn.LockForNewID(s(k->record)) || !conn.LockForNewID(s(k->lines))) vdb::RaiseDbError(conn);
            const int recordID = mdlIndex::GetNewID(conn, s(k->record));
            conn.ExecuteOrRaise(QStringLiteral("Insert Into %1 (ID, ObjID, %2, %3) Values (?, ?, ?, ?)")
                                    .arg(s(k->record), s(k->name), s(k->date)),
                                {recordID, qlonglong(planID), name, now});
            vdb::RecordsetPtr items = conn.OpenOrRaise(
                QStringLiteral("Select * From %1 Where PID=? Order By OrderNo, ID").arg(s(k->items)),
                {qlonglong(planID)});
            // Asked for once and then counted up per item: with 41 as the first ID, three items
            // get 41, 42 and 43. This relies on the lock above.
            int lineID = mdlIndex::GetNewID(conn, s(k->lines));
            for (; !items->EOF_(); items->MoveNext(), ++lineID)
                conn.ExecuteOrRaise(
                    QStringLiteral("Insert Into %1 (ID, PID, ObjID, ExecCont) Values (?, ?, ?, ?)").arg(s(k->lines)),
                    {lineID, recordID, qlonglong(std::llround(text(*items, "ObjID").trimmed().toDouble())),
                     text(*items, k->content)});
            // A fixed-time plan whose unit is unknown keeps its next date (GetDateNext logs the unit).
            const QDateTime next = !jhType.isEmpty() && jhType.toDouble() == 0
                                       ? mdlDoc::GetDateNext(now, period, unit).toDateTime()
                                       : QDateTime();
            // Without a valid next date only DateL moves and DateN keeps its value.
            if (next.isValid())
                conn.ExecuteOrRaise(QStringLiteral("Update %1 Set DateL=?, DateN=? Where ID=?").arg(s(k->plan)),
                                    {now, next, qlonglong(planID)});
            else
                conn.ExecuteOrRaise(QStringLiteral("Update %1 Set DateL=? Where ID=?").arg(s(k->plan)),
                                    {now, qlonglong(planID)});
        });
        return true;
    });
    // A failure is only logged; the transaction left the plan and its records as they were.
    if (done) MsgBox(QStringLiteral("执行成功!"), vbInformation);
    return done;
}

} // namespace mdlDoc
