// A stored order of 2,000 goods lines loaded into the order window (its lines read by column name
// into line objects, written into the detail grid with their computed cells, the totals grid
// recomputed), on SQLite and PostgreSQL, against the bare engine reading the same lines in one
// statement (every field of every row), the two timed in turn (wall time, medians).
#include "app/sys_parms.h"
#include "bench_engine_db.h"
#include "bench_per_engine.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_form/dlg_order.h"

#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;

constexpr int kOrderLines = 2000;

void orderLoadRun(benchmark::State& state, Engine e) {
    vrbench::BenchDb db(e);
    if (!db.ready(state)) return;
    vrbench::Bare* bare = db.bare.get();
    bare->run(QStringLiteral("BEGIN"));
    bare->run(QStringLiteral("INSERT INTO JXC_IOCK (ID,Code,OrderType,CheckFlag,FlagE,FlagF,BillDate) VALUES "
                             "(1,'OL1',31,0,0,0,'2024-05-07 10:00:00')"));
    vrbench::InsertSeries(
        *bare,
        QStringLiteral("JXC_IOCKCJB (ID,BillCode,OrderNo,CKName,Code,CLCode,CLName,Unit,Amount,IOType,"
                       "OriginPrice,CJPrice,Price,Agio,Cess,SumP,Remark)"),
        QStringLiteral("i,'OL1',i,'W0','M'||(i%500),'M'||(i%500),'货品'||(i%500),'个',1+i%5,1,"
                       "10+i%7,10+i%7,10+i%7,1,13,(1+i%5)*(10+i%7),'备注'"),
        1, kOrderLines);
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
    vrbench::RunPaired(
        state, 5,
        [&] {
            return vrbench::TimedMs(
                [&] { w.LoadProp(w.Order(), w.grdPage); },
                [&] { return w.grdPage->Rows() - w.grdPage->FixedRows() == kOrderLines; });
        },
        [&] { return vrbench::TimedMs([&] { return bare->run(sql, {"OL1"}) == kOrderLines; }); }, "load",
        QStringLiteral("order of %1 lines loaded into the order window (%2)")
            .arg(kOrderLines)
            .arg(QLatin1String(vrbench::EngineName(e))),
        {}, "a side did not read the order's lines");
}

void registerAll() {
    vrbench::RegisterPerEngine("BM_OrderLoad", {},
                               [](benchmark::State& s, Engine e, int) { orderLoadRun(s, e); });
}

const bool registered = (registerAll(), true);

} // namespace
