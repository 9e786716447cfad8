// The goods catalogue's list: clicking the root of the group tree over 100,000 goods until the first
// page stands in the grid (the count and the other pages come from the worker), on SQLite and
// PostgreSQL, against a bare program reading that page of the same view in the same order into a
// plain table of the grid's size, shown; and the same with both painted; the two sides timed in turn
// (wall time, medians). VR_BENCH_GOODS_ROWS sets the number of goods (default 100000).
#include "bench_bare_view.h"
#include "bench_engine_db.h"
#include "bench_per_engine.h"
#include "data/grid_source.h"
#include "platform/grid/flex_grid.h"
#include "stock/goods/frm_goods.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;

void fillGoods(vrbench::Bare& bare, int n) {
    bare.run(QStringLiteral("INSERT INTO Pub_CJGroup (ID,ParentID,OrderNo,Code,Name,IsHide) VALUES "
                            "(1,0,1,'01','备品备件',0),(2,0,2,'02','电气',0),(3,2,3,'0201','开关',0)"));
    vrbench::InsertSeries(bare, QStringLiteral("Pub_CJB (ID,Code,Name,GroupID,Unit,SalePrice)"),
                          QStringLiteral("i, 'G' || ") + vrbench::ZeroPadded(bare, QStringLiteral("i"), 7) +
                              QStringLiteral(", '商品' || i, 1 + i % 3, '个', i * 0.5"),
                          1, n);
    if (bare.isPg()) bare.run(QStringLiteral("ANALYZE"));
}

void goodsRun(benchmark::State& state, Engine e, int n) {
    vrbench::BenchDb db(e);
    if (!db.ready(state)) return;
    vrbench::Bare* bare = db.bare.get();
    fillGoods(*bare, n);
    frmGoods w;
    w.Init(0, nullptr, nullptr);
    w.SetMsgID(1245);
    w.resize(1000, 700);
    w.show();
    QTreeWidgetItem* root = w.treeGroup->topLevelItem(0);
    const int page = mdlGridEx::QueryRows::kPageSize;
    // The list's order (the layout sorts by code), nulls first on both engines as the program orders;
    // on PostgreSQL the code index is made in that order, so the page is read along it.
    const QString sql = QStringLiteral("SELECT * FROM v_Pub_CJB WHERE 1=1 ORDER BY Code%1 LIMIT %2")
                            .arg(bare->isPg() ? QStringLiteral(" NULLS FIRST") : QString())
                            .arg(page);
    auto shownFirst = [&] {
        vgrid::FlexGrid* g = w.grdPage;
        return g->Rows() - g->FixedRows() >= page &&
               g->TextMatrix(g->FixedRows(), g->ColIndex(QStringLiteral("Code"))) == QStringLiteral("G0000001");
    };
    // The previous click's list counted (untimed), as when a user clicks: a click timed while the
    // last one's count still ran would time that count too, which the bare side does not make.
    auto settled = [&] {
        QElapsedTimer t;
        t.start();
        while (w.ListRows() && !w.ListRows()->CountKnown() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
    };
    // The root is clicked afresh each time; `painted` adds the grid's paint.
    auto ours = [&](bool painted) {
        return [&, painted] {
            settled();
            w.mCurGroupIndex = -2;
            return vrbench::TimedMs(
                [&] {
                    w.treeGroup_NodeClick(root);
                    if (painted) w.grdPage->repaint();
                },
                shownFirst);
        };
    };
    // The same visible work bare: a plain table of the grid's size, shown, gets the page (the first
    // row's time) and paints it (the second's).
    vrbench::BareTableModel model;
    QTableView view;
    vrbench::ShowTable(view, model, w.grdPage->size());
    auto bareSide = [&](bool painted) {
        return [&, painted] {
            return vrbench::TimedMs([&] {
                QList<QList<QByteArray>> rows;
                bare->rows(sql, {}, [&](const QList<QByteArray>& r) { rows << r; });
                model.Reset(std::move(rows));
                if (painted) view.repaint();
                return model.rowCount() == page;
            });
        };
    };
    vrbench::Paired read, shown;
    for (auto _ : state)
        if (!vrbench::Interleave(read, 5, ours(false), bareSide(false)) ||
            !vrbench::Interleave(shown, 5, ours(true), bareSide(true))) {
            state.SkipWithError("a side did not do its work");
            return;
        }
    const QString title =
        QStringLiteral("goods list, first page (%1, %2 goods)").arg(QLatin1String(vrbench::EngineName(e))).arg(n);
    read.Report(state, "first_page", qPrintable(title + QStringLiteral(", bare in a plain table")));
    shown.Report(state, "shown", qPrintable(title + QStringLiteral(", both painted, bare in a plain table")));
}

void registerAll() {
    vrbench::RegisterPerEngine("BM_GoodsFirstPage", vrbench::SizesFromEnv("VR_BENCH_GOODS_ROWS", {100000}),
                               goodsRun, vrbench::PerEngineOrder::SizesFirst);
}

const bool registered = (registerAll(), true);

} // namespace
