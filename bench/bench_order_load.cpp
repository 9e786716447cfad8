// A stored order of 2,000 goods lines loaded into the order window (its lines read by column name
// into line objects, written into the detail grid with their computed cells, the totals grid
// recomputed), on SQLite and PostgreSQL, against the bare engine reading the same lines in one
// statement (every field of every row), the two timed in turn (wall time, medians).
#include "app/sys_parms.h"
#include "bench_ledger_support.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_form/dlg_order.h"

#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;
using vrbench::Ledger;

constexpr int kOrderLines = 2000;

void orderLoadRun(benchmark::State& state, Engine e) {
    Ledger ledger(e, 0, false);
    if (!ledger.ok()) {
        state.SkipWithError(qPrintable(ledger.error.isEmpty() ? ledger.conn->LastError() : ledger.error));
        return;
    }
    auto bare = ledger.bare();
    bare->run(QStringLiteral("BEGIN"));
    bare->run(QStringLiteral("INSERT INTO JXC_IOCK (ID,Code,OrderType,CheckFlag,FlagE,FlagF,BillDate) VALUES "
                             "(1,'OL1',31,0,0,0,'2024-05-07 10:00:00')"));
    for (int k = 1; k <= kOrderLines; ++k)
        bare->run(QStringLiteral("INSERT INTO JXC_IOCKCJB (ID,BillCode,OrderNo,CKName,Code,CLCode,CLName,Unit,Amount,"
                                 "IOType,OriginPrice,CJPrice,Price,Agio,Cess,SumP,Remark) VALUES (%1,'OL1',%1,'W0',"
                                 "'M%2','M%2','货品%2','个',%3,1,%4,%4,%4,1,13,%5,'备注')")
                      .arg(k)
                      .arg(k % 500)
                      .arg(1 + k % 5)
                      .arg(10 + k % 7)
                      .arg((1 + k % 5) * (10 + k % 7)));
    bare->run(QStringLiteral("COMMIT"));
    gParms.MoneyLen = 2;
    auto order = std::make_shared<clsOrder>();
    order->SetOrderType(31);
    order->Code = QStringLiteral("OL1");
    dlgOrder w;
    if (!w.Init(order, 31)) {
        state.SkipWithError("the kind did not open");
        return;
    }
    w.show();
    const QString sql = QStringLiteral("SELECT * FROM JXC_IOCKCJB WHERE BillCode=") + bare->placeholder(1) +
                        QStringLiteral(" ORDER BY OrderNo");
    vrbench::Paired load;
    for (auto _ : state) {
        const bool ok = vrbench::Interleave(
            load, 5,
            [&] {
                QElapsedTimer t;
                t.start();
                w.LoadProp(w.Order(), w.grdPage);
                const double ms = t.nsecsElapsed() / 1e6;
                return w.grdPage->Rows() - w.grdPage->FixedRows() == kOrderLines ? ms : -1.0;
            },
            [&] {
                QElapsedTimer t;
                t.start();
                return bare->run(sql, {"OL1"}) == kOrderLines ? t.nsecsElapsed() / 1e6 : -1.0;
            });
        if (!ok) {
            state.SkipWithError("a side did not read the order's lines");
            return;
        }
    }
    load.Report(state, "load",
                qPrintable(QStringLiteral("order of %1 lines loaded into the order window (%2)")
                               .arg(kOrderLines)
                               .arg(QLatin1String(vrbench::EngineName(e)))));
}

void registerAll() {
    for (const Engine e : {Engine::SQLite, Engine::PostgreSQL})
        benchmark::RegisterBenchmark((std::string("BM_OrderLoad_") + vrbench::EngineName(e)).c_str(),
                                     [e](benchmark::State& s) { orderLoadRun(s, e); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
}

const bool registered = (registerAll(), true);

} // namespace
