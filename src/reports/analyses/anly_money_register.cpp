// The money analyses in the report window's dispatch table, with the window's values in the order
// each analysis takes them.
#include "anly_money.h"

#include "reports/analysis_dispatch.h"

#include <QDate>

namespace mdlRpt {

namespace {

// ran is set whatever the analysis returned, so a refused or failed run shows only in ok.
AnalysisOutcome moneyOutcome(bool ok) {
    AnalysisOutcome out;
    out.ran = true;
    out.ok = ok;
    return out;
}

// Hands back a reference, so scratch has to be a local of the calling handler that outlives the
// analysis call. Without a record set in the arguments the result lands in scratch and goes away
// when the handler returns; the grid is still loaded.
AnlyRs& moneySlot(AnalysisArgs& a, AnlyRs& scratch) {
    return a.recordSet ? *a.recordSet : scratch;
}

} // namespace

void RegisterMoneyAnalyses() {
    RegisterAnalysis({64, 174}, [](AnalysisArgs& a) {
        AnlyRs scratch;
        return moneyOutcome(AnlySalesByMonthInYear(-1, moneySlot(a, scratch), a.grid, a.year));
    });
    RegisterAnalysis({65, 175}, [](AnalysisArgs& a) {
        AnlyRs scratch;
        return moneyOutcome(AnlyGXC(moneySlot(a, scratch), a.grid, a.startDate, a.endDate, a.dateCondition,
                                    a.sizeColour, a.storedTotal, a.goodsKeys));
    });
    // Each handler captures side by value and so keeps its own 1 or -1 after the loop variable is
    // gone.
    for (int side : {1, -1}) {
        RegisterAnalysis(
            side == 1 ? std::initializer_list<int>{81, 191} : std::initializer_list<int>{82, 192},
            [side](AnalysisArgs& a) {
                AnlyRs scratch;
                // Only the first ten characters are parsed, so "2024-03-01 08:30:00" gives 1 March
                // 2024. Text that is no ISO date falls back to the current date in the call below.
                const QDate today = a.today.isEmpty() ? QDate::currentDate()
                                                      : QDate::fromString(a.today.left(10), Qt::ISODate);
                return moneyOutcome(AnlySFB(side, moneySlot(a, scratch), a.grid,
                                            today.isValid() ? today : QDate::currentDate()));
            });
        RegisterAnalysis(
            side == 1 ? std::initializer_list<int>{83, 583} : std::initializer_list<int>{84, 584},
            [side](AnalysisArgs& a) {
                AnlyRs scratch;
                const bool ok =
                    AnlyYSFByCorp(side, moneySlot(a, scratch), a.grid, a.startDate, a.endDate, a.condition);
                // Runs after the analysis and whether or not it succeeded; ok keeps the result of
                // the analysis itself.
                GridAddAuthCols(a.grid, a.gridType);
                return moneyOutcome(ok);
            });
        // The numbers run against those above: 586 is side 1 (customers) and 585 vendors, while
        // 583 is side 1 and 584 the other.
        RegisterAnalysis({side == 1 ? 586 : 585}, [side](AnalysisArgs& a) {
            AnlyRs scratch;
            return moneyOutcome(
                AnlyYSFMX(side, moneySlot(a, scratch), a.grid, a.startDate, a.endDate, a.condition));
        });
        // Side 1 means vendors in this analysis, not customers as in the debt reports of the same
        // loop.
        RegisterAnalysis({side == 1 ? 210 : 313}, [side](AnalysisArgs& a) {
            AnlyRs scratch;
            return moneyOutcome(AnlyIOByMoneyType(side, moneySlot(a, scratch), a.grid, a.reportSql));
        });
    }
    RegisterAnalysis({505}, [](AnalysisArgs& a) {
        AnlyRs scratch;
        return moneyOutcome(AnlyBankIO(moneySlot(a, scratch), a.grid, a.startDate, a.endDate));
    });
    RegisterAnalysis({4140, 4141, 4142, 4143, 4144, 4145, 4146}, [](AnalysisArgs& a) {
        // project takes the second record set when the arguments bring none, so the analysis gets
        // a valid pointer either way.
        AnlyRs scratch, project;
        return moneyOutcome(AnlyHTSFByMonth(
            a.gridType, a.project, a.projectRecordSet ? a.projectRecordSet : &project, moneySlot(a, scratch),
            a.grid, a.startDate, a.endDate, a.condition, a.subtotalFlag, a.totalFlag));
    });
    RegisterAnalysis({4172, 4173}, [](AnalysisArgs& a) {
        AnlyRs scratch;
        return moneyOutcome(AnlyHTSFByPeriod(a.gridType, moneySlot(a, scratch), a.grid, a.startDate,
                                             a.endDate, a.condition, a.subtotalFlag, a.totalFlag));
    });
}

} // namespace mdlRpt
