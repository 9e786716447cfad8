// An own-SQL report of the report window over 1,000,000 stock lines, on each engine, beside the bare
// engine reading the same first page (LIMIT 300) on the same database in the same run:
//   first_ratio  time from the report's run until its first page is in the grid / the bare first page;
//   shown_ratio  the same time / a bare program that reads the page into a plain table view of the
//                grid's size and paints it (the same visible work);
//   count_ms     until the page line names the count (read by the worker meanwhile);
//   block_ms     the longest single turn of the window's event loop from the run until the count
//                arrived, against the budget of two frames (33 ms);
//   total_*      the same report with its total row: the first page (against the bare page read, and
//                against it shown), and until the sums of all 1,000,000 lines are in the total row (the
//                event loop's turns count in block_ms).
// The window runs on a copy of the shipped configuration file with its settings in it, as after a login;
// each measure is the median of 11 pairs.
// PostgreSQL runs where the test server is configured (VR_PG_HOST, VR_PG_PORT), else it is skipped.
#include "app/session.h"
#include "bench_bare.h"
#include "bench_bare_view.h"
#include "core/app_info.h"
#include "core/settings_store.h"
#include "data/grid_disp.h"
#include "data/grid_source.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "reports/browser/frm_report.h"
#include "security/perm_cache.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 1000000;
constexpr double kFrameBudgetMs = 33;
// Pairs timed per measure: the first paint is short, so a median of a few is at the mercy of one slow turn.
constexpr int kRuns = 11;
const char* const kBareFirstPage = "SELECT * FROM StockLine ORDER BY ID LIMIT 300";

std::unique_ptr<vrtest::TempDatabase> stockDb(vdb::Engine engine) {
    auto db = std::make_unique<vrtest::TempDatabase>(engine);
    if (!db->ok()) return db;
    Vollex11Conn& c = *db->conn;
    const bool pg = engine == vdb::Engine::PostgreSQL;
    c.Execute(QStringLiteral("Create Table StockLine (ID integer primary key, CLCode text, CLName text, Amount "
                             "double precision, Price double precision, BillDate timestamp)"));
    c.ExecuteScript((pg ? QStringLiteral("INSERT INTO StockLine SELECT i, 'G' || (i % 5000), '物料' || (i % 5000), "
                                         "i % 17, i * 0.5, timestamp '2024-01-01 00:00:00' FROM "
                                         "generate_series(1, %1) i; ANALYZE StockLine;")
                        : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                         "%1) INSERT INTO StockLine SELECT i, 'G' || (i % 5000), '物料' || (i % "
                                         "5000), i % 17, i * 0.5, '2024-01-01 00:00:00' FROM n;"))
                        .arg(kLines));
    return db;
}

void runReport(benchmark::State& state, vdb::Engine engine) {
    const std::unique_ptr<vrtest::TempDatabase> db = stockDb(engine);
    if (!db->ok()) {
        state.SkipWithError("no database");
        return;
    }
    // As the program runs: the shipped configuration file (its report tree, grid layouts and the
    // window settings table) and a program folder with its log, a few reports of the bench's own added.
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("bin/Log"));
    mdlApp::SetAppPath(home.filePath(QStringLiteral("bin")));
    mdlReg::ResetForTest();
    mdlReg::SetUserStorePath(home.filePath(QStringLiteral("user.ini")));
    mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Bench\\vrequip"), QStringLiteral("Postion"),
                        QStringLiteral("Setting"));
    const QString cfgFile = home.filePath(QStringLiteral("vrcfg.sys"));
    auto cfg = std::make_shared<Vollex11Conn>();
    cfg->DataSource = cfgFile;
    if (!QFile::copy(vrtest::BinaryPath("/Data/template/vrcfg.sys"), cfgFile) ||
        !QFile::setPermissions(cfgFile, QFile::ReadOwner | QFile::WriteOwner) || !cfg->Open()) {
        state.SkipWithError("no shipped configuration");
        return;
    }
    mdlReg::SetRegDB(cfg);
    cfg->Execute(QStringLiteral("Insert Into AnlyList (ID, ParentID, OrderNo, Name, GridType, BuildType, SqlQuery, "
                                "SqlConType, IsTip, TipDays, IsHide, ShowXJ, ShowZJ, ChartType) Values "
                                "(9901, 0, 99, '库存', 0, 0, Null, -1, 0, 0, 0, 0, 0, '0'), "
                                "(9902, 9901, 1, '出入库明细', 0, 0, 'Select * From StockLine Order By ID', -1, 0, 0, "
                                "0, 0, 0, '0'), "
                                "(9903, 9901, 2, '首行', 0, 0, 'Select ID From StockLine Where ID=1', -1, 0, 0, 0, 0, "
                                "0, '0'), "
                                "(9904, 9901, 3, '出入库合计', 0, 0, 'Select * From StockLine Order By ID', -1, 0, 0, "
                                "0, 0, 1, '0')"));
    gSoftID = 106;
    gGridDispCache.Clear();
    gPermCache = std::make_shared<PermDictionary>();
    gPermCache->Loaded = true;
    auto rights = std::make_shared<clsPerm>();
    rights->PermString = QStringLiteral("|9902|9903|9904|");
    gPermCache->Add(QStringLiteral("%1K%2").arg(gSession.PermUserID).arg(gSoftID + 100000), rights);
    gDbSys = cfg;
    gSession.DbConn = db->conn;
    Vollex11Conn settings;
    db->Configure(settings);
    vrbench::Bare bare(engine, engine == vdb::Engine::SQLite ? settings.DataSource : vrbench::Bare::ConnInfo(settings));

    frmReport w;
    w.resize(1000, 700);
    w.Init(-1, QStringLiteral("AnlyList"), QString(), true);
    w.SetClickSql();
    w.show();
    QCoreApplication::processEvents();
    double block = 0, countMs = 0, totalsMs = 0;
    bool ok = true;
    vrbench::Paired first;
    long report = 9902;
    auto ours = [&]() -> double {
        // Leaving the report and coming back runs it again, as a user does.
        w.ClickReport(9903);
        QElapsedTimer t;
        t.start();
        w.ClickReport(report);
        w.grdPage->repaint();
        const double firstMs = t.nsecsElapsed() / 1e6;
        const int idCol = w.grdPage->ColIndex(QStringLiteral("ID"));
        if (idCol < 0 || w.grdPage->Rows() < 2 || w.grdPage->TextMatrix(1, idCol) != QLatin1String("1")) ok = false;
        double longest = firstMs;
        QElapsedTimer turn;
        const bool total = report == 9904;
        while (!(w.ResultRows() && w.ResultRows()->CountKnown() && (!total || w.TotalsArrived())) &&
               t.elapsed() < 60000) {
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, turn.nsecsElapsed() / 1e6);
            QThread::usleep(200);
        }
        QCoreApplication::processEvents();
        if (!w.lblPageInfo->text().contains(QString::number(kLines))) ok = false;
        (total ? totalsMs : countMs) = t.nsecsElapsed() / 1e6;
        if (total && !w.TotalsArrived()) ok = false;
        block = std::max(block, longest);
        return ok ? firstMs : -1;
    };
    auto bareSide = [&] {
        QElapsedTimer t;
        t.start();
        return bare.run(QString::fromLatin1(kBareFirstPage)) == 300 ? t.nsecsElapsed() / 1e6 : -1.0;
    };
    vrbench::BareTableModel table;
    QTableView view;
    view.setModel(&table);
    view.resize(w.grdPage->size());
    vrbench::StockLook(view);
    view.show();
    auto bareShown = [&] {
        QElapsedTimer t;
        t.start();
        QList<QList<QByteArray>> rows;
        rows.reserve(300);
        bare.rows(QString::fromLatin1(kBareFirstPage), {}, [&](const QVector<QByteArray>& r) { rows << r; });
        table.Reset(std::move(rows));
        view.repaint();
        return table.rowCount() == 300 ? t.nsecsElapsed() / 1e6 : -1.0;
    };
    vrbench::Paired shown, totalled, totalShown;
    for (auto _ : state) {
        report = 9902;
        if (!vrbench::Interleave(first, kRuns, ours, bareSide) || !vrbench::Interleave(shown, kRuns, ours, bareShown)) {
            state.SkipWithError("the report did not show its first page and count");
            break;
        }
        report = 9904;
        if (!vrbench::Interleave(totalled, kRuns, ours, bareSide) || !vrbench::Interleave(totalShown, kRuns, ours, bareShown)) {
            state.SkipWithError("the report did not show its first page and total");
            break;
        }
        state.SetIterationTime(first.OursMs() / 1000);
    }
    w.close();
    QElapsedTimer wait;
    wait.start();
    while (mdlGridEx::QueryRows::LiveWorkers() > 0 && wait.elapsed() < 30000)
        QThread::msleep(10);
    // Each engine's line of the table says which engine it is.
    const std::string on = std::string(engine == vdb::Engine::SQLite ? " (SQLite, " : " (PostgreSQL, ") +
                           std::to_string(kLines) + " lines)";
    const auto title = [&](const char* what) { return std::string(what) + on; };
    first.Report(state, "first", title("report first page").c_str());
    shown.Report(state, "shown", title("report first page, bare shown in a table").c_str());
    totalled.Report(state, "total_first", title("report with total row, first page").c_str());
    totalShown.Report(state, "total_shown",
                      title("report with total row, first page, bare shown in a table").c_str());
    state.counters["count_ms"] = countMs;
    state.counters["total_ms"] = totalsMs;
    state.counters["block_ms"] = block;
    state.counters["budget_ms"] = kFrameBudgetMs;
    if (block > kFrameBudgetMs) state.SetLabel("event loop held longer than two frames");
    gDbSys.reset();
    gSession.DbConn.reset();
    gPermCache.reset();
    gGridDispCache.Clear();
    mdlReg::ResetForTest();
    mdlReg::SetUserStorePath(QString());
    mdlApp::SetAppPath(QString());
}

void BM_ReportMillionStockLines_SQLite(benchmark::State& state) {
    runReport(state, vdb::Engine::SQLite);
}
BENCHMARK(BM_ReportMillionStockLines_SQLite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReportMillionStockLines_PostgreSQL(benchmark::State& state) {
    if (!vrtest::PgConfigured()) {
        state.SkipWithError("no PostgreSQL server configured (VR_PG_HOST, VR_PG_PORT)");
        return;
    }
    runReport(state, vdb::Engine::PostgreSQL);
}
BENCHMARK(BM_ReportMillionStockLines_PostgreSQL)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
