// The related-orders picker's first list: a receipt's picker over 1,000,000 order headers until the
// first page of the vendor's open purchase orders stands in its grid (the count and the other pages
// come from the worker), on SQLite and PostgreSQL, against the bare engine reading that page with the
// same conditions in the same order, the two timed in turn (wall time, medians).
// VR_BENCH_REL_ROWS sets the number of order headers (default 1000000).
#include "bench_engine_db.h"
#include "bench_per_engine.h"
#include "data/grid_source.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_form/dlg_rel_order.h"

#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;

// Half the headers are purchase orders, spread over 50 vendors; a tenth of those are referenced.
void fillOrders(vrbench::Bare& bare, int n) {
    vrbench::InsertSeries(
        bare,
        QStringLiteral(
            "JXC_Order (ID,Code,OrderType,Vender,FlagF,FlagE,CheckFlag,TotalPrice,BillMan,BillDate)"),
        QStringLiteral("i, 'DD' || ") + vrbench::ZeroPadded(bare, QStringLiteral("i"), 8) +
            QStringLiteral(
                ", CASE WHEN i % 2 = 0 THEN 1 ELSE 5 END, 'V' || (i % 50), CASE WHEN i % 10 = 0 THEN 1 "
                "ELSE 0 END, 0, 1, i * 0.5, '李四', ") +
            vrbench::DayAfter(bare, "2024-01-01", QStringLiteral("i % 365"), vrbench::DayText::DayOnly),
        1, n);
    if (bare.isPg()) bare.run(QStringLiteral("ANALYZE"));
}

void relRun(benchmark::State& state, Engine e, int n) {
    vrbench::BenchDb db(e);
    if (!db.ready(state)) return;
    vrbench::Bare* bare = db.bare.get();
    fillOrders(*bare, n);
    dlgRelOrder w;
    w.Init(QStringLiteral("V2"), QString(), 31, 124, nullptr);
    w.resize(1000, 700);
    const int page = mdlGridEx::QueryRows::kPageSize;
    vrbench::RunPaired(
        state, 5,
        [&] {
            return vrbench::TimedMs([&] { w.LoadRelOrder(); },
                                    [&] {
                                        vgrid::FlexGrid* g = w.grdPage;
                                        const int code = g->ColIndex(QStringLiteral("Code"));
                                        return g->Rows() - g->FixedRows() >= page && code >= 0 &&
                                               g->TextMatrix(g->FixedRows(), code) ==
                                                   QStringLiteral("DD00000002");
                                    });
        },
        [&] {
            return vrbench::TimedMs(
                [&] {
                    return bare->run(
                               QStringLiteral("SELECT * FROM JXC_Order WHERE FlagF=0 AND Vender='V2' AND "
                                              "(OrderType=1) AND FlagE>-1 ORDER BY ID LIMIT %1")
                                   .arg(page)) == page;
                });
        },
        "first_page",
        QStringLiteral("related orders, first page (%1, %2 headers)")
            .arg(QLatin1String(vrbench::EngineName(e)))
            .arg(n));
}

void registerAll() {
    vrbench::RegisterPerEngine("BM_RelOrderFirstPage", vrbench::SizesFromEnv("VR_BENCH_REL_ROWS", {1000000}),
                               relRun, vrbench::PerEngineOrder::SizesFirst);
}

const bool registered = (registerAll(), true);

} // namespace
