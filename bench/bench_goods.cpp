// The goods catalogue's list: clicking the root of the group tree over 100,000 goods until the first
// page stands in the grid (the count and the other pages come from the worker), on SQLite and
// PostgreSQL, against the bare engine reading that page of the same view in the same order, the two
// timed in turn (wall time, medians). VR_BENCH_GOODS_ROWS sets the number of goods (default 100000).
#include "bench_ledger_support.h"
#include "data/grid_source.h"
#include "platform/grid/flex_grid.h"
#include "stock/goods/frm_goods.h"

#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;
using vrbench::Ledger;

void fillGoods(vrbench::Bare& bare, bool pg, int n) {
    bare.run(QStringLiteral("INSERT INTO Pub_CJGroup (ID,ParentID,OrderNo,Code,Name,IsHide) VALUES "
                            "(1,0,1,'01','备品备件',0),(2,0,2,'02','电气',0),(3,2,3,'0201','开关',0)"));
    const QString rows =
        pg ? QStringLiteral("INSERT INTO Pub_CJB (ID,Code,Name,GroupID,Unit,SalePrice) SELECT i, 'G' || lpad(i::text, 7, "
                            "'0'), '商品' || i, 1 + i % 3, '个', i * 0.5 FROM generate_series(1, %1) i")
           : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO Pub_CJB (ID,Code,Name,GroupID,Unit,SalePrice) SELECT i, 'G' || "
                            "substr('0000000' || i, -7), '商品' || i, 1 + i % 3, '个', i * 0.5 FROM n");
    bare.run(rows.arg(n));
    if (pg) bare.run(QStringLiteral("ANALYZE"));
}

void goodsRun(benchmark::State& state, Engine e, int n) {
    Ledger ledger(e, 0, false);
    if (!ledger.ok()) {
        state.SkipWithError(qPrintable(ledger.error.isEmpty() ? ledger.conn->LastError() : ledger.error));
        return;
    }
    auto bare = ledger.bare();
    fillGoods(*bare, e == Engine::PostgreSQL, n);
    frmGoods w;
    w.Init(0, nullptr, nullptr);
    w.SetMsgID(1245);
    w.resize(1000, 700);
    w.show();
    QTreeWidgetItem* root = w.treeGroup->topLevelItem(0);
    const int page = mdlGridEx::QueryRows::kPageSize;
    vrbench::Paired firstPage;
    for (auto _ : state) {
        const bool ok = vrbench::Interleave(
            firstPage, 5,
            [&] {
                w.mCurGroupIndex = -2; // the root is clicked afresh each time
                QElapsedTimer t;
                t.start();
                w.treeGroup_NodeClick(root);
                const double ms = t.nsecsElapsed() / 1e6;
                vgrid::FlexGrid* g = w.grdPage;
                const bool shown = g->Rows() - g->FixedRows() >= page &&
                                   g->TextMatrix(g->FixedRows(), g->ColIndex(QStringLiteral("Code"))) ==
                                       QStringLiteral("G0000001");
                return shown ? ms : -1.0;
            },
            [&] {
                QElapsedTimer t;
                t.start();
                const long long got = bare->run(
                    QStringLiteral("SELECT * FROM v_Pub_CJB WHERE 1=1 ORDER BY Code LIMIT %1").arg(page));
                return got == page ? t.nsecsElapsed() / 1e6 : -1.0;
            });
        if (!ok) {
            state.SkipWithError("a side did not do its work");
            return;
        }
    }
    firstPage.Report(state, "first_page",
                     qPrintable(QStringLiteral("goods list, first page (%1, %2 goods)")
                                    .arg(QLatin1String(vrbench::EngineName(e)))
                                    .arg(n)));
}

void registerAll() {
    for (const int n : vrbench::SizesFromEnv("VR_BENCH_GOODS_ROWS", {100000}))
        for (const Engine e : {Engine::SQLite, Engine::PostgreSQL})
            benchmark::RegisterBenchmark(
                (std::string("BM_GoodsFirstPage_") + vrbench::EngineName(e) + "/" + std::to_string(n)).c_str(),
                [e, n](benchmark::State& s) { goodsRun(s, e, n); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
}

const bool registered = (registerAll(), true);

} // namespace
