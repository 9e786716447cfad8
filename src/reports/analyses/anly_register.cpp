// The goods analyses in the report window's dispatch table, with the window's values in the order
// each analysis takes them.
#include "anly_goods.h"

#include "reports/analysis_dispatch.h"

namespace mdlRpt {

namespace {

// The two flags are separate: ran says that an analysis was called, ok whether it succeeded. A
// refused date thus gives ran true and ok false.
AnalysisOutcome goodsOutcome(bool ok) {
    AnalysisOutcome out;
    out.ran = true;
    out.ok = ok;
    return out;
}

// The window's result slot, or one of the run's own when the caller has none.
AnlyRs& goodsSlot(AnalysisArgs& a, AnlyRs& scratch) {
    // The result is a reference, so scratch must live until the analysis returns. That is why the
    // entries declare it as a local before the call.
    return a.recordSet ? *a.recordSet : scratch;
}

} // namespace

// Binds grid types to the goods analyses. The entries outlive this function, so they hold their
// settings by value and receive everything else through the AnalysisArgs of the call.
void RegisterGoodsAnalyses() {
    // The first list of each pair belongs to sign 1, the second to sign -1. The sign must be
    // captured by value, since the loop variable is gone when an entry is called.
    for (int sign : {1, -1}) {
        RegisterAnalysis(sign == 1 ? std::initializer_list<int>{51, 161}
                                   : std::initializer_list<int>{61, 171},
                         [sign](AnalysisArgs& a) {
                             AnlyRs scratch;
                             return goodsOutcome(AnlyIOPrice(sign, goodsSlot(a, scratch), a.grid, a.startDate,
                                                             a.endDate, a.goodsKeys));
                         });
        RegisterAnalysis(sign == 1 ? std::initializer_list<int>{52, 162}
                                   : std::initializer_list<int>{62, 172},
                         [sign](AnalysisArgs& a) {
                             AnlyRs scratch;
                             return goodsOutcome(AnlyIOAmountByMonth(sign, goodsSlot(a, scratch), a.grid,
                                                                     a.year, a.goodsKeys));
                         });
        // The lists need not be equally long: type 519 exists for sign -1 alone.
        RegisterAnalysis(
            sign == 1 ? std::initializer_list<int>{53, 163} : std::initializer_list<int>{63, 173, 519},
            [sign](AnalysisArgs& a) {
                AnlyRs scratch;
                return goodsOutcome(AnlyIOAmountByPeriod(sign, a.periodList, a.periodIndex,
                                                         goodsSlot(a, scratch), a.grid, a.year, a.goodsKeys,
                                                         a.periodBox));
            });
    }
    RegisterAnalysis({71, 181}, [](AnalysisArgs& a) {
        AnlyRs scratch;
        return goodsOutcome(AnlyCKKCJG(goodsSlot(a, scratch), a.grid, a.year, a.goodsKeys));
    });
    RegisterAnalysis({72, 182}, [](AnalysisArgs& a) {
        AnlyRs scratch;
        return goodsOutcome(AnlyCKKCByMonth(goodsSlot(a, scratch), a.grid, a.year, a.goodsKeys));
    });
    // Makes one entry per combination of warehouse split, base unit and group mode. These three
    // are fixed by the grid type, while dates, condition and totals come from the window at each
    // call.
    auto summary = [](bool byWarehouse, int baseUnit, int groupMode) {
        return [=](AnalysisArgs& a) {
            AnlyRs scratch;
            return goodsOutcome(AnlyCKCJB(byWarehouse, goodsSlot(a, scratch), a.grid, a.startDate, a.endDate,
                                          a.condition, a.goodsKeys, a.subtotalValue, a.totalValue,
                                          a.sizeColour, baseUnit, groupMode, a.hideZeroClosing, a.batch,
                                          a.hideDeleted, 0));
        };
    };
    RegisterAnalysis({73, 75, 183, 185}, summary(false, 0, 0));
    RegisterAnalysis({74, 184}, summary(true, 0, 0));
    RegisterAnalysis({76, 186}, summary(false, 1, 0));
    RegisterAnalysis({420}, summary(false, 0, 1));
    RegisterAnalysis({423}, summary(false, 0, 2));
    // The ledger hands back the text the window pages through.
    auto ledger = [](bool byWarehouse) {
        // AnlyCJBMX returns SQL text instead of a bool, so an empty text is what counts as
        // failure. The text is stored in the outcome in either case.
        return [=](AnalysisArgs& a) {
            AnlyRs scratch;
            const QString sql = AnlyCJBMX(byWarehouse, goodsSlot(a, scratch), a.grid, a.startDate, a.endDate,
                                          a.goodsKeys, a.condition, a.hideIdle, a.sizeColour, a.batch);
            AnalysisOutcome out = goodsOutcome(!sql.isEmpty());
            out.continuationSql = sql;
            return out;
        };
    };
    RegisterAnalysis({405}, ledger(true));
    RegisterAnalysis({413, 415}, ledger(false));
}

} // namespace mdlRpt
