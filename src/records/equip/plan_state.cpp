/*
 * Keeps the JHState of maintenance and inspection plans current, for a single plan or a whole plan
 * table. Plans of type 0 are graded by the days left until DateN, and plans of type 1 by the
 * running hours logged since the last service. After a service UpdatJHAllByID moves the dates on
 * and then has UndateJHState regrade the plan, while UpdatJHAllState regrades by date with one
 * update per band. The bands are written down twice, in JHDayBand and as date bounds in
 * UpdatJHAllState, and the two must agree.
 */
#include "records/equip/plan_state.h"

#include "app/main_window_link.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/period_dates.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "records/equip/equip_tj.h"
#include "records/records_links.h"
#include "shell/nav_dispatch.h"
#include "shell/shell_links.h"

#include <QDate>
#include <cmath>

namespace mdlRpt {

namespace {

// Plan tables come from configuration; anything but a plain name is refused before it reaches a statement.
QString planTableName(const QString& table) {
    if (!vdb::IsSafeDatabaseName(table))
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("计划表名不正确：") + table);
    return table;
}

// Null reads as 0, so a plan with an empty JHType is handled as type 0 and an empty JHState as
// state 0.
double planNumber(const QVariant& v) {
    return v.isNull() ? 0 : v.toDouble();
}

void planLog(const char* procedure, int id, const QString& message) {
    mdlFile::WriteErrorLog("mdlRpt", QString::fromLatin1(procedure), QString::number(id), message);
}

} // namespace

// The tests run from the largest number down: 31 days left gives 6, 30 gives 5, tomorrow 4, today
// 3, and an overdue plan with -1 gives 2. A changed limit must also be changed in the bounds of
// UpdatJHAllState.
int JHDayBand(long long n) {
    if (n > 30) return 6;
    if (n >= 2) return 5;
    if (n == 1) return 4;
    if (n == 0) return 3;
    return 2;
}

double GetJHRunHours(const QString& table, int objId) {
    vdb::Vollex11Conn& conn = TjConn();
    // Only the maintenance plan table, in any letter case, looks at maintenance records; any other
    // table name takes the last inspection date.
    const bool maintenance = table.compare(QLatin1String("equip_wxjh"), Qt::CaseInsensitive) == 0;
    const QVariant last = TjScalar(conn,
                                   maintenance ? QStringLiteral("Select Max(WXDate) From Equip_WX Where ObjID=?")
                                               : QStringLiteral("Select Max(JYDate) From v_Equip_JYJLD Where ObjID=?"),
                                   {objId});
    QDateTime since = TjDateValue(last);
    // Equipment with no earlier service counts its running hours from 1900 on, in effect the whole
    // log.
    if (!since.isValid()) since = QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    return TjScalar(conn, QStringLiteral("Select Sum(Period) From Equip_YX Where ObjID=? And DateN>=?"),
                    {objId, since})
        .toDouble();
}

void UndateJHState(const QString& table, int id, std::shared_ptr<vdb::Recordset>& rs) {
    vdb::Vollex11Conn& conn = TjConn();
    const QString t = planTableName(table);
    vdb::RunInTransaction(conn, [&] {
        // A recordset passed in is used as it stands and must be positioned on the plan with this
        // ID. An empty pointer is filled here, and the caller keeps the opened recordset.
        if (!rs)
            rs = conn.OpenOrRaise(QStringLiteral("Select * From ") + t + QStringLiteral(" Where ID=?"), {id});
        if (rs->EOF_()) {
            planLog("UndateJHState", id, QStringLiteral("计划不存在"));
            return;
        }
        int state = int(planNumber(rs->Value(QStringLiteral("JHState"))));
        const int type = int(planNumber(rs->Value(QStringLiteral("JHType"))));
        if (type == 0) {
            // State 0 is kept and not graded into a band, just as UpdatJHAllState passes over it
            // with JHState<>0.
            if (state == 0) return;
            const QDateTime due = TjDateValue(rs->Value(QStringLiteral("DateN")));
            if (!due.isValid()) {
                planLog("UndateJHState", id, QStringLiteral("计划的下次日期为空"));
                return;
            }
            // Only the calendar days count: a plan due tomorrow at 08:00 has one day left at any
            // hour of today.
            state = JHDayBand(mdlSystem::Today().daysTo(due.date()));
        } else if (type == 1) {
            const int objId = int(planNumber(rs->Value(QStringLiteral("ObjID"))));
            const double period = planNumber(rs->Value(QStringLiteral("Period")));
            // The hours must exceed the period: with a period of 500, exactly 500 hours still give
            // 1, and 500.5 give 7.
            state = GetJHRunHours(t, objId) > period ? 7 : 1;
        }
        // The state is set in the recordset, so a caller who keeps it sees the new value, and then
        // written to the table row by ID.
        rs->SetValue(QStringLiteral("JHState"), state);
        if (!rs->Update()) vb::Err().Raise(vb::ErrNo::DbFailure, rs->LastError());
        conn.ExecuteOrRaise(QStringLiteral("Update ") + t + QStringLiteral(" Set JHState=? Where ID=?"), {state, id});
    });
}

void UpdatJHAllByID(const QString& table, const QString& dateL, int id) {
    vdb::Vollex11Conn& conn = TjConn();
    const QString t = planTableName(table);
    vdb::RunInTransaction(conn, [&] {
        vdb::RowsRead plan;
        if (!conn.ReadRows(QStringLiteral("Select JHState, JHType, PeriodUnit, Period From ") + t +
                               QStringLiteral(" Where ID=?"),
                           {id}, &plan))
            vdb::RaiseDbError(conn);
        if (plan.rows.isEmpty()) {
            planLog("UpdatJHAllByID", id, QStringLiteral("计划不存在"));
            return;
        }
        const auto& row = plan.rows[0];
        if (int(planNumber(row.value(0))) == 0) return;
        const int type = int(planNumber(row.value(1)));
        const QString interval = mdlJxc::GetDateAddUnit(row.value(2).toString());
        // DateAdd is given whole units, so a fractional period is rounded first, a half to the
        // even neighbour: 2.5 becomes 2.
        const long long period = (long long)std::nearbyint(planNumber(row.value(3)));
        const QDateTime last = mdlSystem::DateFromText(dateL);
        // A unit without a known interval yields an invalid date, so it ends in the same logged
        // exit as an unreadable dateL. That exit raises nothing: the plan keeps its dates and
        // state, and the caller carries on.
        const QDateTime next = interval.isEmpty() ? QDateTime() : mdlSystem::DateAdd(interval, period, last);
        if (!last.isValid() || !next.isValid()) {
            planLog("UpdatJHAllByID", id, QStringLiteral("无法计算下次日期：") + dateL + u' ' + row.value(2).toString());
            return;
        }
        if (type == 0)
            conn.ExecuteOrRaise(QStringLiteral("Update ") + t + QStringLiteral(" Set DateL=?, DateN=? Where ID=?"),
                                {last, next, id});
        // The empty pointer makes UndateJHState read the plan anew, after the update above, so
        // that it grades by the new DateN.
        std::shared_ptr<vdb::Recordset> none;
        UndateJHState(t, id, none);
    });
}

bool UpdatJHAllState(const QString& table) {
    mdlMainWnd::SetProgressOn(QStringLiteral("开始更新计划ID"));
    const bool done = ErrorBlock("mdlRpt", "UpdatJHAllState", table, [&] {
        vdb::Vollex11Conn& conn = TjConn();
        const QString t = planTableName(table);
        // Day bands as bounds on DateN: the same days on both engines, whatever the time of day.
        const QDate today = mdlSystem::Today();
        auto day = [&](int n) { return QDateTime(today.addDays(n), QTime(0, 0)); };
        const QString head = QStringLiteral("Update ") + t + QStringLiteral(" Set JHState=? Where JHState<>0 And ");
        // The ranges do not overlap, so a row matches at most one step and their order has no
        // effect on the result. Midnight 31 days ahead opens band 6, matching "more than 30" in
        // JHDayBand. A row with an empty DateN matches no range and keeps its state. Progress 0
        // marks the last step, which moves no bar.
        const struct {
            int state;
            QString where;
            QVariantList bounds;
            int progress;
        } steps[] = {
            {6, QStringLiteral("DateN>=?"), {day(31)}, 20},
            {5, QStringLiteral("DateN>=? And DateN<?"), {day(2), day(31)}, 40},
            {4, QStringLiteral("DateN>=? And DateN<?"), {day(1), day(2)}, 60},
            {3, QStringLiteral("DateN>=? And DateN<?"), {day(0), day(1)}, 80},
            {2, QStringLiteral("DateN<?"), {day(0)}, 0},
        };
        vdb::RunInTransaction(conn, [&] {
            for (const auto& s : steps) {
                conn.ExecuteOrRaise(head + s.where, QVariantList{s.state} + s.bounds);
                if (s.progress) mdlMainWnd::SetProgressValue(s.progress);
            }
        });
    });
    if (done) {
        // The recount waits until the new states are stored, and the hook may be unset.
        if (const auto& recount = mdlLinks::Records().calcTipCount) recount(0, QStringLiteral("38"));
    }
    mdlMainWnd::SetProgressOff(QString());
    return done;
}

bool RunPlanCommand(int id) {
    // The result says whether the command belongs here, not whether the update succeeded: after a
    // failed update it is still true and the report may still open.
    if (id != 1203 && id != 1204) return false;
    UpdatJHAllState(id == 1203 ? QStringLiteral("Equip_WXJH") : QStringLiteral("Equip_JYJH"));
    // The plan report opens when the report window is there; without it the command ends here.
    const mdlNav::NavRecipe recipe = mdlNav::MainWindowRecipe(id, QString());
    if (mdlLinks::Shell().navWindows.count(recipe.window)) mdlNav::OpenRecipe(recipe);
    return true;
}

} // namespace mdlRpt
