// The order list's search: "查找" over 1,000,000 stock-order headers of one kind until the first
// page of the month's valid, audited orders of one maker stands in the grid (the count and the other
// pages come from the worker), on SQLite and PostgreSQL, against the bare engine reading that page
// with the same conditions in the same order, the two timed in turn (wall time, medians).
// VR_BENCH_ORDER_ROWS sets the number of headers (default 1000000).
#include "bench_ledger_support.h"
#include "core/settings_store.h"
#include "data/grid_source.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_list/dlg_find_order.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;
using vrbench::Ledger;

// Headers of kinds 31 and 41 over 1,000 days back from today, a tenth of them void, half audited,
// five makers.
void fillOrders(vrbench::Bare& bare, bool pg, int n) {
    const QString rows =
        pg ? QStringLiteral(
                 "INSERT INTO JXC_IOCK (ID,Code,OrderType,BillDate,CheckFlag,FlagE,BillMan,Customer,TotalPrice) "
                 "SELECT i, 'XS' || lpad(i::text, 8, '0'), CASE WHEN i % 2 = 0 THEN 41 ELSE 31 END, "
                 "date_trunc('day', now()) - ((i % 1000) || ' days')::interval + ((i % 86400) || ' seconds')::interval, "
                 "(i / 2) % 2, CASE WHEN i % 10 = 0 THEN -1 ELSE 0 END, '制单' || (i % 5), '客户' || (i % 300), i * 0.1 "
                 "FROM generate_series(1, %1) i")
           : QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                 "INSERT INTO JXC_IOCK (ID,Code,OrderType,BillDate,CheckFlag,FlagE,BillMan,Customer,TotalPrice) "
                 "SELECT i, 'XS' || substr('00000000' || i, -8), CASE WHEN i % 2 = 0 THEN 41 ELSE 31 END, "
                 "datetime(date('now','localtime'), '-' || (i % 1000) || ' days', '+' || (i % 86400) || ' seconds'), "
                 "(i / 2) % 2, CASE WHEN i % 10 = 0 THEN -1 ELSE 0 END, '制单' || (i % 5), '客户' || (i % 300), i * 0.1 "
                 "FROM n");
    bare.run(rows.arg(n));
    bare.run(QStringLiteral("ANALYZE"));
}

void searchRun(benchmark::State& state, Engine e, int n) {
    Ledger ledger(e, 0, false);
    if (!ledger.ok()) {
        state.SkipWithError(qPrintable(ledger.error.isEmpty() ? ledger.conn->LastError() : ledger.error));
        return;
    }
    auto bare = ledger.bare();
    const bool pg = e == Engine::PostgreSQL;
    fillOrders(*bare, pg, n);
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
    vrbench::Paired firstPage;
    for (auto _ : state) {
        const bool ok = vrbench::Interleave(
            firstPage, 5,
            [&] {
                QElapsedTimer t;
                t.start();
                find->trigger();
                const double ms = t.nsecsElapsed() / 1e6;
                vgrid::FlexGrid* g = w.grdPage;
                const bool shown = g->Rows() - g->FixedRows() >= page;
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
                return shown ? ms : -1.0;
            },
            [&] {
                QElapsedTimer t;
                t.start();
                const long long got = bare->run(bareSql, bareParams);
                return got == page ? t.nsecsElapsed() / 1e6 : -1.0;
            });
        if (!ok) {
            state.SkipWithError("a side did not do its work");
            return;
        }
    }
    firstPage.Report(state, "first_page",
                     qPrintable(QStringLiteral("order search, first page (%1, %2 headers)")
                                    .arg(QLatin1String(vrbench::EngineName(e)))
                                    .arg(n)));
    w.close();
}

void registerAll() {
    for (const int n : vrbench::SizesFromEnv("VR_BENCH_ORDER_ROWS", {1000000}))
        for (const Engine e : {Engine::SQLite, Engine::PostgreSQL})
            benchmark::RegisterBenchmark(
                (std::string("BM_OrderSearchFirstPage_") + vrbench::EngineName(e) + "/" + std::to_string(n)).c_str(),
                [e, n](benchmark::State& s) { searchRun(s, e, n); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
}

const bool registered = (registerAll(), true);

} // namespace
