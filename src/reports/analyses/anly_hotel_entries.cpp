// The room analyses as the report browser runs them: the period read from the window, the work
// done on the user's own work tables in one run of the analysis frame, then the grid, the result
// and the counters handed back to the window.
#include "app/busy_cursor.h"
#include "core/dates.h"
#include "core/error_log.h"
#include "data/grid_load.h"
#include "data/grid_totals.h"
#include "reports/analyses/anly_frame.h"
#include "reports/analyses/anly_hotel.h"
#include "reports/analysis_dispatch.h"
#include "stock/hotel/jf_set.h"

namespace mdlRpt {

namespace {

// A date that is no date ends the run, logged under the analysis's procedure.
bool roomPeriodArgs(const AnalysisArgs& a, QDateTime* begin, QDateTime* end, const char* procedure,
                    const char* source = "mdlRpt") {
    if (!AnlyDateArg(a.startDate, begin, procedure, source) || !AnlyDateArg(a.endDate, end, procedure, source))
        return false;
    *end = AnlyEndBound(*end);
    return true;
}

// Hands the rows to the window: its result slot and its grid.
void showRoomResult(AnalysisArgs& a, const vdb::RecordsetPtr& rs, bool sums = false) {
    if (a.recordSet) *a.recordSet = rs;
    if (!a.grid || !rs) return;
    if (sums)
        mdlGridEx::LoadGridByRsSum(a.grid, rs.get(), a.subtotalFlag, a.totalFlag, true, 0, 0, 0);
    else
        mdlGridEx::LoadGridByRs(a.grid, rs.get(), true);
}

AnalysisOutcome anlyHotel(AnalysisArgs& a) {
    QDateTime begin, end;
    if (!roomPeriodArgs(a, &begin, &end, "AnlyHotel", "mdlHotel")) return {true, false, {}};
    QDateTime endAt;
    AnlyDateArg(a.endDate, &endAt, "AnlyHotel");
    vdb::RecordsetPtr result;
    QVariantMap counters;
    bool complete = true;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlyHotel"), QStringLiteral("正在统计客房营业情况..."), [&](AnlyWork& w) {
            const QString bySource = w.UserTable(QStringLiteral("Anly_Hotel_BKLY"));
            const QString byType = w.UserTable(QStringLiteral("Anly_Hotel_FJLX"));
            complete =
                mdlHotelAnly::FillRoomStats(w.Conn(), begin, end, a.condition, bySource, byType, &counters,
                                            endAt);
            result = w.Open(QStringLiteral("Select * From ") + bySource + QStringLiteral(" Order By RowNo"));
        },
        "mdlHotel");
    if (!done) return {true, false, {}};
    showRoomResult(a, result);
    if (a.counters) *a.counters = counters;
    // A step that failed was logged and the rest ran; nothing is said.
    return {true, complete, {}};
}

AnalysisOutcome anlyHotelPHB(AnalysisArgs& a) {
    QDateTime begin, end;
    if (!roomPeriodArgs(a, &begin, &end, "AnlyHotelPHB")) return {true, false, {}};
    vdb::RecordsetPtr result;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlyHotelPHB"), QStringLiteral("正在统计消费与收款排行..."), [&](AnlyWork& w) {
            const QString items = w.UserTable(QStringLiteral("Anly_Hotel_PHB_I"));
            const QString pays = w.UserTable(QStringLiteral("Anly_Hotel_PHB_O"));
            mdlHotelAnly::FillRoomRankings(w.Conn(), begin, end, a.condition, items, pays);
            result = w.Open(QStringLiteral("Select * From ") + pays + QStringLiteral(" Order By RowNo"));
        });
    if (!done) return {true, false, {}};
    showRoomResult(a, result);
    return {true, true, {}};
}

AnalysisOutcome anlyHotelYear(AnalysisArgs& a) {
    // The hourglass for the whole run.
    BusyCursor busy;
    vdb::RecordsetPtr result;
    const QDate today = mdlSystem::Today();
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlyHotelYear"), QStringLiteral("正在统计客房年度对比..."), [&](AnlyWork& w) {
            const QString table = w.UserTable(QStringLiteral("Anly_Hotel_Year"));
            mdlHotelAnly::FillRoomYear(w.Conn(), today, table);
            result = w.Open(QStringLiteral("Select * From ") + table + QStringLiteral(" Order By MonthEx"));
        });
    if (!done) return {true, false, {}};
    showRoomResult(a, result);
    return {true, true, {}};
}

AnalysisOutcome anlyHotelXF(AnalysisArgs& a) {
    QDateTime begin, end;
    if (!roomPeriodArgs(a, &begin, &end, "AnlyHotel", "mdlHotel")) return {true, false, {}};
    mdlHotel::LoadJFSet();
    const QDateTime cutOff = mdlHotelAnly::RoomCutOff(begin, gJFSet[1], gJFSet[3]);
    if (!cutOff.isValid()) {
        // The statement could not take such a cut-off: logged, the grid left as it is.
        mdlFile::WriteErrorLog(QStringLiteral("mdlHotel"), QStringLiteral("AnlyHotel"), QString(),
                               QStringLiteral("类型不匹配：") + gJFSet[1]);
        return {true, false, {}};
    }
    vdb::RecordsetPtr result;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlyHotel"), QStringLiteral("正在统计住店与消费明细..."), [&](AnlyWork& w) {
            result =
                w.Open(mdlHotelAnly::RoomStayListSql(), mdlHotelAnly::RoomStayListParams(begin, end, cutOff));
        },
        "mdlHotel");
    if (!done) return {true, false, {}};
    showRoomResult(a, result, true);
    return {true, true, {}};
}

} // namespace

void RegisterRoomAnalyses() {
    RegisterAnalysis({2146}, anlyHotel);
    RegisterAnalysis({2147}, anlyHotelPHB);
    RegisterAnalysis({2150}, anlyHotelYear);
    RegisterAnalysis({2156}, anlyHotelXF);
}

} // namespace mdlRpt
