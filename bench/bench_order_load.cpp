// A stored order of 2,000 goods lines loaded into the order window (its lines read by column name
// into line objects, written into the detail grid with their computed cells, the totals grid
// recomputed), on SQLite and PostgreSQL, against a bare program doing the same visible work: the same
// lines read in one statement (every field of every row) into a plain table of the grid's size, the
// quantity and amount totalled; the two timed in turn (wall time, medians).
#include "app/sys_parms.h"
#include "bench_bare_view.h"
#include "bench_engine_db.h"
#include "bench_per_engine.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_form/dlg_order.h"

#include <QTableView>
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
    // The bare side's table, of the detail grid's size, and the places of the two totalled columns.
    vrbench::BareTableModel model;
    QTableView view;
    vrbench::ShowTable(view, model, w.grdPage->size());
    int amountCol = -1, sumCol = -1, at = 0;
    for (const QString& name : bare->columnNames(sql)) {
        if (name.compare(QLatin1String("Amount"), Qt::CaseInsensitive) == 0) amountCol = at;
        if (name.compare(QLatin1String("SumP"), Qt::CaseInsensitive) == 0) sumCol = at;
        ++at;
    }
    if (amountCol < 0 || sumCol < 0) {
        state.SkipWithError("the line table has no Amount or SumP");
        return;
    }
    vrbench::RunPaired(
        state, 5,
        [&] {
            return vrbench::TimedMs(
                [&] { w.LoadProp(w.Order(), w.grdPage); },
                [&] { return w.grdPage->Rows() - w.grdPage->FixedRows() == kOrderLines; });
        },
        [&] {
            return vrbench::TimedMs([&] {
                QList<QList<QByteArray>> rows;
                double qty = 0, sum = 0;
                bare->rows(sql, {"OL1"}, [&](const QList<QByteArray>& r) {
                    qty += r[amountCol].toDouble();
                    sum += r[sumCol].toDouble();
                    rows << r;
                });
                model.Reset(std::move(rows));
                benchmark::DoNotOptimize(qty + sum);
                return model.rowCount() == kOrderLines;
            });
        },
        "load",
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
