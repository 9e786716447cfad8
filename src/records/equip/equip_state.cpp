/*
 * Keeps equipment states, upkeep marks, inspection dates and monthly figures in step with the
 * bills they come from. GetEquipTJVal is the centre: it works out one figure for one month from
 * the bill lines, stores it in Equip_TJD and passes it on to the sum and day calculations, all in
 * one transaction. The in-and-out state lookup serves both the public query and the monthly
 * figures, so they agree on what counts as out. Database errors are raised to the caller, except
 * in GetSBIOState, which logs them and returns an empty value.
 */
#include "records/equip/equip_state.h"

#include "app/session.h"
#include "app/sys_parms.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/period_dates.h"
#include "data/record_ids.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "records/equip/equip_tj.h"

#include <QDate>
#include <cmath>

namespace mdlRpt {

namespace {

const QString kStateGood = QStringLiteral("完好");
const QString kStateOut = QStringLiteral("出库");
const QString kStateIn = QStringLiteral("入库");

// The start of the next day: day windows are "from its midnight, before the next one".
QDateTime eqstDayStart(const QDate& d) {
    return QDateTime(d, QTime(0, 0));
}

// The in-and-out state at a moment: the latest line not after it, "入库" without one.
QString eqstIOStateAt(vdb::Vollex11Conn& conn, int objId, const QDateTime& at) {
    // ID Desc settles the order of lines with the same BillDate: the one entered under the higher
    // ID wins.
    const QVariant v = TjScalar(conn,
                                QStringLiteral("Select Top 1 ZCIOType From v_Equip_IOD Where ObjID=? And "
                                               "BillDate<=? Order By BillDate Desc, ID Desc"),
                                {objId, at});
    return v.isValid() ? v.toString() : kStateIn;
}

// Days of a span by calendar dates, both ends counting.
double eqstSpanDays(const QDateTime& from, const QDateTime& to) {
    // The 3rd to the 5th gives 3 and a single day gives 1; times of day play no part.
    return double(from.date().daysTo(to.date()) + 1);
}

// A span clipped to the month window [first, last] by its dates.
void eqstClip(QDateTime& start, QDateTime& end, const QDateTime& first, const QDateTime& last) {
    // The span must already overlap the window, as the callers' queries ensure; otherwise start
    // could end up after end. In an April window, 28 March to 3 April becomes 1 to 3 April, which
    // is 3 days.
    if (end.date() > last.date()) end = last;
    if (start.date() < first.date()) start = first;
}

} // namespace

void UpdateEquipMentState(const QString& state, int id) {
    vdb::Vollex11Conn& conn = TjConn();
    // Repair or inspection only replaces the state 完好, so equipment in another state is not
    // overwritten. Any other text sets 完好 whatever the state was.
    if (state == QStringLiteral("在修") || state == QStringLiteral("在检"))
        conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set UseState=? Where ID=? And UseState=?"),
                            {QStringLiteral("正在维修或检验"), id, kStateGood});
    else
        conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set UseState=? Where ID=?"), {kStateGood, id});
}

void UpdateEquipYXBY(int mode, int objId, const QString& billCode, QString& byType, const QString& dateText) {
    vdb::Vollex11Conn& conn = TjConn();
    const QDateTime day = mdlSystem::DateFromText(dateText);
    const QDateTime from = day.isValid() ? eqstDayStart(day.date()) : QDateTime();
    const QDateTime to = day.isValid() ? eqstDayStart(day.date().addDays(1)) : QDateTime();
    QString bill = billCode;
    vdb::RunInTransaction(conn, [&] {
        // Mode 1 ignores the bill passed in and takes the day's first repair instead; byType is
        // overwritten for the caller too. With no date or no repair that day, nothing is changed.
        if (mode == 1) {
            if (!day.isValid()) return;
            vdb::RowsRead wx;
            if (!conn.ReadRows(QStringLiteral("Select BillCode, BYType From Equip_WX Where ObjID=? And "
                                              "WXDate>=? And WXDate<? Order By WXDate, ID"),
                               {objId, from, to}, &wx))
                vdb::RaiseDbError(conn);
            if (wx.rows.isEmpty()) return;
            bill = wx.rows[0].value(0).toString();
            byType = wx.rows[0].value(1).toString();
        }
        // The bill's old marks go first, in both columns, so a changed date or upkeep type leaves
        // none behind. The returns below end the lambda normally, so a bill without a date or with
        // another type is just cleared.
        conn.ExecuteOrRaise(QStringLiteral("Update Equip_YX Set BY1='' Where ObjID=? And BY1=?"), {objId, bill});
        conn.ExecuteOrRaise(QStringLiteral("Update Equip_YX Set BY2='' Where ObjID=? And BY2=?"), {objId, bill});
        if (!day.isValid()) return;
        QString column;
        if (byType == QStringLiteral("一保"))
            column = QStringLiteral("BY1");
        else if (byType == QStringLiteral("二保"))
            column = QStringLiteral("BY2");
        else
            return;
        conn.ExecuteOrRaise(QStringLiteral("Update Equip_YX Set ") + column +
                                QStringLiteral("=? Where ObjID=? And DateL>=? And DateL<?"),
                            {bill, objId, from, to});
    });
}

void UpdateEquipMentJYDate(int objId, int planId) {
    vdb::Vollex11Conn& conn = TjConn();
    vdb::RowsRead plan;
    if (!conn.ReadRows(QStringLiteral("Select DateL, DateN, Period, PeriodUnit From Equip_JYJH Where ID=?"),
                       {planId}, &plan))
        vdb::RaiseDbError(conn);
    if (plan.rows.isEmpty()) return;
    const auto& row = plan.rows[0];
    const QDateTime dateL = TjDateValue(row.value(0));
    const QDateTime dateN = TjDateValue(row.value(1));
    // A plan without dates leaves the equipment's inspection columns as they are.
    if (!dateL.isValid() || !dateN.isValid()) return;
    // Number and unit are joined as text: 3 and "月" give "3月".
    const QString period = QString::number(row.value(2).toDouble(), 'g', 15) + row.value(3).toString();
    conn.ExecuteOrRaise(
        QStringLiteral("Update EquipMent Set JYDateL=?, JYDateN=?, JYPeriod=? Where ID=?"),
        {dateL, dateN, period, objId});
}

QVariant GetSBIOState(int objId, const QString& date) {
    // A date that is none or a query that fails: logged, and the empty value.
    return ErrorBlock("mdlRpt", "GetSBIOState", QString(), QVariant(), [&]() -> QVariant {
        const QDateTime at = mdlSystem::DateFromText(date);
        if (!at.isValid()) vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("日期不正确：") + date);
        return eqstIOStateAt(TjConn(), objId, at);
    });
}

double GetEquipTJVal(const QString& name, int objId, int year, int month, int excludeId) {
    vdb::Vollex11Conn& conn = TjConn();
    const QString key = name.toLower();
    static const QStringList stored = {"whdays", "ckdays", "sydays", "yzhours", "xclydays"};
    // Matching is by lower-cased name. An unknown one must stop here, because the key later
    // becomes a column name in the Update.
    if (key != QStringLiteral("ljyzhours") && !stored.contains(key)) {
        mdlFile::WriteErrorLog("mdlRpt", QStringLiteral("GetEquipTJVal"), name,
                               QStringLiteral("未知的统计项：") + name);
        return 0;
    }
    // This running total is only returned, not stored, and ignores year and month, hence its place
    // before their check. It is the one figure that uses excludeId, which leaves a line out of the
    // sum.
    if (key == QStringLiteral("ljyzhours"))
        return TjScalar(conn, QStringLiteral("Select Sum(Period) From Equip_YX Where ID<>? And ObjID=?"),
                        {excludeId, objId})
            .toDouble();
    if (month < 1 || month > 12 || year < 100 || year > 9999)
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("统计的年份或月份不正确"));

    // The month window: its first day and its last day, both at midnight.
    const QDate firstDay(year, month, 1);
    const QDateTime first = eqstDayStart(firstDay);
    // Stepping a month ahead and one day back finds the month's length: February 2024 ends on the
    // 29th.
    const QDateTime last = eqstDayStart(firstDay.addMonths(1).addDays(-1));
    double value = 0;
    double faultDays = 0;

    return vdb::RunInTransaction(conn, [&] {
        if (key == QStringLiteral("whdays")) {
            // A repair with no type counts: only upkeep ("保养") leaves the intact days alone.
            vdb::RowsRead wx;
            if (!conn.ReadRows(QStringLiteral("Select WXDate, WXEndDate From Equip_WX Where (WXType Is Null Or "
                                              "WXType<>?) And ObjID=? And WXEndDate>=? And WXDate<=? Order By "
                                              "WXDate, ID"),
                               {QStringLiteral("保养"), objId, first, last}, &wx))
                vdb::RaiseDbError(conn);
            double repair = 0;
            for (const auto& r : wx.rows) {
                QDateTime start = TjDateValue(r.value(0));
                QDateTime end = TjDateValue(r.value(1));
                // Clipping and counting need both ends, so a line lacking one adds no days.
                if (!start.isValid() || !end.isValid()) continue;
                eqstClip(start, end, first, last);
                const double d = eqstSpanDays(start, end);
                repair += d;
                // Only repairs of equipment that was out count as fault days. The state is taken
                // at the clipped start, so a repair running over from the month before is judged
                // on the 1st.
                if (eqstIOStateAt(conn, objId, start) == kStateOut) faultDays += d;
            }
            value = TjWhDaysOfMonth(year, month) - repair;
        } else if (key == QStringLiteral("ckdays")) {
            vdb::RowsRead io;
            if (!conn.ReadRows(QStringLiteral("Select BillDate, ZCIOType From v_Equip_IOD Where ObjID=? And "
                                              "BillDate>=? And BillDate<=? Order By BillDate, ID"),
                               {objId, first, last}, &io))
                vdb::RaiseDbError(conn);
            // Starting at the 1st covers equipment already out when the month began: a first line
            // 入库 on the 4th gives 4 days. If it goes out on the 10th and returns on the 12th, that
            // adds 3, and going out again on the 29th of a 30-day month adds 2, making 9.
            QDateTime from = first;
            QString state;
            // With no lines in the month the state on the 1st decides: out gives the whole month,
            // in gives 0.
            if (io.rows.isEmpty()) state = eqstIOStateAt(conn, objId, first);
            for (const auto& r : io.rows) {
                state = r.value(1).toString();
                const QDateTime billDate = TjDateValue(r.value(0));
                if (state == kStateOut)
                    from = billDate;
                else if (state == kStateIn)
                    value += eqstSpanDays(from, billDate);
            }
            if (state == kStateOut) value += eqstSpanDays(from, last);
            // The cap at ZDDays applies only while UseZRDaysLY is 0; otherwise the calendar count
            // stands.
            if (value > gParms.ZDDays && gParms.UseZRDaysLY == 0) value = gParms.ZDDays;
        } else if (key == QStringLiteral("sydays")) {
            vdb::RowsRead sy;
            if (!conn.ReadRows(QStringLiteral("Select SYBeginDate, SYEndDate From v_Equip_SYD Where ObjID=? And "
                                              "SYEndDate>=? And SYBeginDate<=? Order By SYBeginDate"),
                               {objId, first, last}, &sy))
                vdb::RaiseDbError(conn);
            for (const auto& r : sy.rows) {
                QDateTime start = TjDateValue(r.value(0));
                QDateTime end = TjDateValue(r.value(1));
                if (!start.isValid() || !end.isValid()) continue;
                eqstClip(start, end, first, last);
                value += eqstSpanDays(start, end);
            }
        } else if (key == QStringLiteral("yzhours")) {
            value = TjScalar(conn,
                             QStringLiteral("Select Sum(Period) From Equip_YX Where ObjID=? And DateN>=? And "
                                            "DateN<=?"),
                             {objId, first, last})
                        .toDouble();
        } else { // xclydays
            value = TjScalar(conn,
                             QStringLiteral("Select Count(*) From Equip_YX Where ObjID=? And DateL>=? And "
                                            "DateL<=?"),
                             {objId, first, last})
                        .toDouble();
        }
        // Copied before value is handed to the calculations below, so the caller gets the month's
        // own figure whatever they do with it.
        const double result = value;
        const QString column = TjColumnName(key);
        int season = GetSeason(month).toInt();
        // The row has to exist first: an Update that matches no row changes nothing and raises no
        // error, so the figure would be lost silently.
        TjEnsureMonthRow(conn, objId, year, month);
        conn.ExecuteOrRaise(QStringLiteral("Update Equip_TJD Set ") + column +
                                QStringLiteral("=? Where ObjID=? And TJYear=? And TJMonth=?"),
                            {value, objId, year, month});
        CalcEquipTJSum(objId, year, season, month, value, column);
        CalcEquipTJDays(objId, year, season, month, value, key, faultDays);
        return result;
    });
}

} // namespace mdlRpt
