// The related-orders picker's first list: a receipt's picker over 1,000,000 order headers until the
// first page of the vendor's open purchase orders stands in its grid (the count and the other pages
// come from the worker), on SQLite and PostgreSQL, against the bare engine reading that page with the
// same conditions in the same order, the two timed in turn (wall time, medians).
// VR_BENCH_REL_ROWS sets the number of order headers (default 1000000).
#include "bench_ledger_support.h"
#include "data/grid_source.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_form/dlg_rel_order.h"

#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;
using vrbench::Ledger;

// Half the headers are purchase orders, spread over 50 vendors; a tenth of those are referenced.
void fillOrders(vrbench::Bare& bare, bool pg, int n) {
    const QString cols = QStringLiteral("INSERT INTO JXC_Order (ID,Code,OrderType,Vender,FlagF,FlagE,CheckFlag,"
                                        "TotalPrice,BillMan,BillDate) ");
    const QString body = QStringLiteral(
        "SELECT i, 'DD' || %1, CASE WHEN i % 2 = 0 THEN 1 ELSE 5 END, 'V' || (i % 50), CASE WHEN i % 10 = 0 THEN 1 "
        "ELSE 0 END, 0, 1, i * 0.5, '李四', %2 FROM ");
    if (pg)
        bare.run(cols + body.arg(QStringLiteral("lpad(i::text, 8, '0')"),
                                 QStringLiteral("timestamp '2024-01-01' + (i % 365) * interval '1 day'")) +
                 QStringLiteral("generate_series(1, %1) i").arg(n));
    else
        bare.run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(n) +
                 cols + body.arg(QStringLiteral("substr('00000000' || i, -8)"),
                                 QStringLiteral("date('2024-01-01', '+' || (i % 365) || ' days')")) +
                 QStringLiteral("n"));
    if (pg) bare.run(QStringLiteral("ANALYZE"));
}

void relRun(benchmark::State& state, Engine e, int n) {
    Ledger ledger(e, 0, false);
    if (!ledger.ok()) {
        state.SkipWithError(qPrintable(ledger.error.isEmpty() ? ledger.conn->LastError() : ledger.error));
        return;
    }
    auto bare = ledger.bare();
    fillOrders(*bare, e == Engine::PostgreSQL, n);
    dlgRelOrder w;
    w.Init(QStringLiteral("V2"), QString(), 31, 124, nullptr);
    w.resize(1000, 700);
    const int page = mdlGridEx::QueryRows::kPageSize;
    vrbench::Paired firstPage;
    for (auto _ : state) {
        const bool ok = vrbench::Interleave(
            firstPage, 5,
            [&] {
                QElapsedTimer t;
                t.start();
                w.LoadRelOrder();
                const double ms = t.nsecsElapsed() / 1e6;
                vgrid::FlexGrid* g = w.grdPage;
                const int code = g->ColIndex(QStringLiteral("Code"));
                const bool shown = g->Rows() - g->FixedRows() >= page && code >= 0 &&
                                   g->TextMatrix(g->FixedRows(), code) == QStringLiteral("DD00000002");
                return shown ? ms : -1.0;
            },
            [&] {
                QElapsedTimer t;
                t.start();
                const long long got = bare->run(
                    QStringLiteral("SELECT * FROM JXC_Order WHERE FlagF=0 AND Vender='V2' AND (OrderType=1) AND "
                                   "FlagE>-1 ORDER BY ID LIMIT %1")
                        .arg(page));
                return got == page ? t.nsecsElapsed() / 1e6 : -1.0;
            });
        if (!ok) {
            state.SkipWithError("a side did not do its work");
            return;
        }
    }
    firstPage.Report(state, "first_page",
                     qPrintable(QStringLiteral("related orders, first page (%1, %2 headers)")
                                    .arg(QLatin1String(vrbench::EngineName(e)))
                                    .arg(n)));
}

void registerAll() {
    for (const int n : vrbench::SizesFromEnv("VR_BENCH_REL_ROWS", {1000000}))
        for (const Engine e : {Engine::SQLite, Engine::PostgreSQL})
            benchmark::RegisterBenchmark(
                (std::string("BM_RelOrderFirstPage_") + vrbench::EngineName(e) + "/" + std::to_string(n)).c_str(),
                [e, n](benchmark::State& s) { relRun(s, e, n); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
}

const bool registered = (registerAll(), true);

} // namespace
