// The order list's search: "查找" over 1,000,000 stock-order headers of one kind until the first
// page of the month's valid, audited orders of one maker stands in the grid (the count and the other
// pages come from the worker), on SQLite and PostgreSQL, against a bare program reading that page
// with the same conditions in the same order into a plain table of the grid's size, the two timed in
// turn (wall time, medians).
// VR_BENCH_ORDER_ROWS sets the number of headers (default 1000000).
#include "bench_bare_view.h"
#include "bench_engine_db.h"
#include "bench_per_engine.h"
#include "core/settings_store.h"
#include "data/grid_source.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_list/dlg_find_order.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QTableView>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;

// Headers of kinds 31 and 41 over 1,000 days back from today, a tenth of them void, half audited,
// five makers.
void fillOrders(vrbench::Bare& bare, int n) {
    const QString day =
        bare.isPg()
            ? QStringLiteral("date_trunc('day', now()) - ((i % 1000) || ' days')::interval + ((i % 86400) || "
                             "' seconds')::interval")
            : QStringLiteral("datetime(date('now','localtime'), '-' || (i % 1000) || ' days', '+' || "
                             "(i % 86400) || ' seconds')");
    vrbench::InsertSeries(
        bare,
        QStringLiteral("JXC_IOCK (ID,Code,OrderType,BillDate,CheckFlag,FlagE,BillMan,Customer,TotalPrice)"),
        QStringLiteral("i, 'XS' || ") + vrbench::ZeroPadded(bare, QStringLiteral("i"), 8) +
            QStringLiteral(", CASE WHEN i % 2 = 0 THEN 41 ELSE 31 END, ") + day +
            QStringLiteral(", (i / 2) % 2, CASE WHEN i % 10 = 0 THEN -1 ELSE 0 END, '制单' || (i % 5), "
                           "'客户' || (i % 300), i * 0.1"),
        1, n);
    bare.run(QStringLiteral("ANALYZE"));
}

void searchRun(benchmark::State& state, Engine e, int n) {
    vrbench::BenchDb db(e);
    if (!db.ready(state)) return;
    vrbench::Bare* bare = db.bare.get();
    const bool pg = bare->isPg();
    fillOrders(*bare, n);
    mdlReg::SaveRegSetting(QStringLiteral("OrderListIndex"), 41);
    dlgFindOrder w;
    w.Init(nullptr, 41);
    w.resize(1000, 700);
    w.show();
    const QDate today = QDate::currentDate();
    w.dtpEnd->setDate(today);
    w.dtpStart->setDate(today.addDays(-365));
    w.cmbAutdit->setCurrentIndex(1);
    w.cmbUserID->setEditText(QStringLiteral("制单2"));
    QAction* find = w.ToolButton(QStringLiteral("FindOrder"));
    const int page = mdlGridEx::QueryRows::kPageSize;
    const QString from = today.addDays(-365).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    const QString to = today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
    // The bare side binds its values too, as a careful program would: one prepared statement. It
    // lists the rows in the program's order, undated ones first (PostgreSQL puts them last unless
    // told), so both read the same rows through the same plan.
    const QString bareSql =
        pg ? QStringLiteral("SELECT * FROM JXC_IOCK WHERE OrderType=$1 AND BillDate>=$2 AND BillDate<=$3 AND "
                            "CheckFlag>0 AND BillMan=$4 AND FlagE>-1 ORDER BY BillDate NULLS FIRST, ID LIMIT %1")
                 .arg(page)
           : QStringLiteral("SELECT * FROM JXC_IOCK WHERE OrderType=? AND BillDate>=? AND BillDate<=? AND "
                            "CheckFlag>0 AND BillMan=? AND FlagE>-1 ORDER BY BillDate, ID LIMIT %1")
                 .arg(page);
    const QVector<QByteArray> bareParams{"41", from.toUtf8(), to.toUtf8(), QStringLiteral("制单2").toUtf8()};
    // The same visible work bare: the page into a plain table of the grid's size, shown.
    vrbench::BareTableModel model;
    QTableView view;
    vrbench::ShowTable(view, model, w.grdPage->size());
    vrbench::RunPaired(
        state, 5,
        [&] {
            const double ms = vrbench::TimedMs(
                [&] { find->trigger(); }, [&] { return w.grdPage->Rows() - w.grdPage->FixedRows() >= page; });
            vgrid::FlexGrid* g = w.grdPage;
            // Untimed: the list's worker counts the rows on a connection of its own; the bare
            // side is timed only once that count is in and the server is quiet again.
            auto* rows = dynamic_cast<mdlGridEx::QueryRows*>(g->DataSource());
            QElapsedTimer quiet;
            quiet.start();
            while (rows && !rows->CountKnown() && quiet.elapsed() < 60000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                QThread::usleep(500);
            }
            QCoreApplication::processEvents();
            return ms;
        },
        [&] {
            return vrbench::TimedMs([&] {
                QList<QList<QByteArray>> rows;
                bare->rows(bareSql, bareParams, [&](const QList<QByteArray>& r) { rows << r; });
                model.Reset(std::move(rows));
                return model.rowCount() == page;
            });
        },
        "first_page",
        QStringLiteral("order search, first page (%1, %2 headers)")
            .arg(QLatin1String(vrbench::EngineName(e)))
            .arg(n));
    w.close();
}

void registerAll() {
    vrbench::RegisterPerEngine("BM_OrderSearchFirstPage",
                               vrbench::SizesFromEnv("VR_BENCH_ORDER_ROWS", {1000000}), searchRun,
                               vrbench::PerEngineOrder::SizesFirst);
}

const bool registered = (registerAll(), true);

} // namespace
