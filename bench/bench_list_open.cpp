// A 1,000,000-row list opened in a grid on each engine, as a window opens it (LoadGridBySQL), beside
// a bare query of the same first page on the same engine in the same run:
//   first_ratio  time until the grid has painted its first page / the bare first page;
//   last_ratio   time from a jump to the end until the last rows are painted / the bare first page;
//   block_ms     the longest the window's event loop was held by any one step (the load, a paint,
//                the handing over of the count or of a page), against the frame budget of 33 ms (two frames at 60 Hz):
//                the best run's, and block_worst_ms the worst run's (the spread);
//   block_cpu_ms the same in the window thread's processor time, which a busy machine lengthens less
//                (block_cpu_worst_ms the worst run's).
// PostgreSQL runs where the test server is configured (VR_PG_HOST, VR_PG_PORT), else it is skipped.
#include "data/grid_load.h"
#include "data/grid_source.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "support/db_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <time.h>

namespace {

constexpr int kRows = 1000000;
constexpr double kFrameBudgetMs = 33;
const QString kQuery = QStringLiteral("Select * From Equip Order By ID");
const char* const kBareFirstPage = "SELECT * FROM Equip ORDER BY ID LIMIT 300";

// The table of a million rows.
std::unique_ptr<vrtest::TempDatabase> equipDb(vdb::Engine engine) {
    auto db = std::make_unique<vrtest::TempDatabase>(engine);
    if (!db->ok()) return db;
    Vollex11Conn& c = *db->conn;
    const bool pg = engine == vdb::Engine::PostgreSQL;
    c.Execute(QStringLiteral("Create Table Equip (ID integer primary key, Code text, Name text, Price double "
                             "precision, BuyDate timestamp)"));
    c.ExecuteScript(
        (pg ? QStringLiteral("INSERT INTO Equip SELECT i, 'E' || i, '设备' || i, i * 1.5, "
                             "timestamp '2024-01-01 00:00:00' FROM generate_series(1, %1) i;"
                             "ANALYZE Equip;")
            : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "INSERT INTO Equip SELECT i, 'E' || i, '设备' || i, i * 1.5, "
                             "'2024-01-01 00:00:00' FROM n;"))
            .arg(kRows));
    return db;
}

// The bare engine reading the first page, every field as text, on a connection of its own.
double bareFirstPageMs(vrtest::TempDatabase& db) {
    Vollex11Conn settings;
    db.Configure(settings);
    QElapsedTimer t;
    double best = 1e9;
    if (db.engine == vdb::Engine::SQLite) {
        sqlite3* s = nullptr;
        sqlite3_open_v2(settings.DataSource.toUtf8().constData(), &s, SQLITE_OPEN_READONLY, nullptr);
        for (int i = 0; i < 20; ++i) {
            t.start();
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(s, kBareFirstPage, -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int f = 0; f < 5; ++f)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, f));
            sqlite3_finalize(st);
            best = std::min(best, t.nsecsElapsed() / 1e6);
        }
        sqlite3_close(s);
        return best;
    }
    const vdb::ServerAddress a = vdb::SplitServer(settings.DataSource);
    const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                .arg(a.host, a.port, settings.Database, settings.User, settings.Password)
                                .toUtf8();
    PGconn* pg = PQconnectdb(info.constData());
    for (int i = 0; i < 20; ++i) {
        t.start();
        PGresult* r = PQexec(pg, kBareFirstPage);
        for (int row = 0; row < PQntuples(r); ++row)
            for (int f = 0; f < 5; ++f)
                benchmark::DoNotOptimize(PQgetvalue(r, row, f));
        PQclear(r);
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    PQfinish(pg);
    return best;
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Runs the event loop until done, keeping the longest single turn in wall time and in the window
// thread's own processor time (which the other work of a busy machine does not lengthen).
bool spinUntil(const std::function<bool()>& done, double* longestMs, double* longestCpuMs,
               int timeoutMs = 60000) {
    QElapsedTimer all, turn;
    all.start();
    while (!done()) {
        if (all.elapsed() > timeoutMs) return false;
        turn.start();
        const double cpu = threadCpuMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        *longestMs = std::max(*longestMs, turn.nsecsElapsed() / 1e6);
        *longestCpuMs = std::max(*longestCpuMs, threadCpuMs() - cpu);
        QThread::usleep(200);
    }
    return true;
}

void openList(benchmark::State& state, vdb::Engine engine) {
    const std::unique_ptr<vrtest::TempDatabase> db = equipDb(engine);
    if (!db->ok()) {
        state.SkipWithError(db->error.toStdString().c_str());
        return;
    }
    const double bare = bareFirstPageMs(*db);
    Vollex11Conn& conn = *db->conn;
    auto setUp = [](FlexGrid& g) {
        g.resize(800, 600);
        g.SetCols(6);
        g.SetRows(1);
        const char* keys[] = {"BuyDate", "Price", "Name", "Code", "ID"};
        for (int i = 0; i < 5; ++i)
            g.SetColKey(i + 1, QString::fromLatin1(keys[i]));
        g.show();
        QCoreApplication::processEvents(); // shown: its paints draw
    };
    {
        // Once before measuring: the engine's caches and the program's first-use work (the first
        // paint of a window fills the caches of fonts and of the glyphs of every column's text).
        FlexGrid warm;
        setUp(warm);
        mdlGridEx::LoadGridBySQL(&warm, conn, kQuery);
        warm.repaint();
    }
    // The best of the runs for the list, as for the bare query: a loaded machine only adds noise.
    double first = 1e9, last = 1e9, block = 1e9, blockCpu = 1e9, blockWorst = 0, blockCpuWorst = 0;
    for (auto _ : state) {
        FlexGrid g;
        setUp(g);

        QElapsedTimer t;
        t.start();
        double cpu = threadCpuMs();
        mdlGridEx::LoadGridBySQL(&g, conn, kQuery);
        g.repaint();
        const double firstMs = t.nsecsElapsed() / 1e6;
        double longest = firstMs, longestCpu = threadCpuMs() - cpu;
        const bool firstShown = g.TextMatrix(1, 4) == QStringLiteral("E1");
        // The count arrives while the window goes on; then the jump to the end.
        const bool counted = spinUntil([&] { return g.Rows() == kRows + 1; }, &longest, &longestCpu);
        t.start();
        cpu = threadCpuMs();
        g.ShowCell(g.Rows() - 1, 1);
        g.repaint();
        longest = std::max(longest, t.nsecsElapsed() / 1e6);
        longestCpu = std::max(longestCpu, threadCpuMs() - cpu);
        const QString lastCode = QStringLiteral("E%1").arg(kRows);
        const bool lastShown = spinUntil(
            [&] {
                if (g.TextMatrix(g.Rows() - 1, 4) != lastCode) return false;
                g.repaint();
                return true;
            },
            &longest, &longestCpu);
        const double lastMs = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(firstMs / 1000);
        if (!firstShown || !counted || !lastShown) {
            state.SkipWithError("the list did not show its rows");
            return;
        }
        first = std::min(first, firstMs);
        last = std::min(last, lastMs);
        block = std::min(block, longest);
        blockCpu = std::min(blockCpu, longestCpu);
        blockWorst = std::max(blockWorst, longest);
        blockCpuWorst = std::max(blockCpuWorst, longestCpu);
    }
    // The closed lists' workers end before their database goes.
    QElapsedTimer wait;
    wait.start();
    while (mdlGridEx::QueryRows::LiveWorkers() > 0 && wait.elapsed() < 30000)
        QThread::msleep(10);
    state.counters["bare_ms"] = bare;
    state.counters["first_ms"] = first;
    state.counters["last_ms"] = last;
    state.counters["first_ratio"] = first / bare;
    state.counters["last_ratio"] = last / bare;
    state.counters["block_ms"] = block;
    state.counters["block_cpu_ms"] = blockCpu;
    state.counters["block_worst_ms"] = blockWorst;
    state.counters["block_cpu_worst_ms"] = blockCpuWorst;
    state.counters["budget_ms"] = kFrameBudgetMs;
    // Wall time on a busy machine also counts the turns the scheduler gave to other programs.
    if (blockCpuWorst > kFrameBudgetMs)
        state.SetLabel("the window's work in one turn took longer than the frame budget");
    else if (block > kFrameBudgetMs)
        state.SetLabel("event loop held longer than the frame budget in every run");
}

void BM_OpenMillionRowList_SQLite(benchmark::State& state) {
    openList(state, vdb::Engine::SQLite);
}
BENCHMARK(BM_OpenMillionRowList_SQLite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenMillionRowList_PostgreSQL(benchmark::State& state) {
    if (!vrtest::PgConfigured()) {
        state.SkipWithError("no PostgreSQL server configured (VR_PG_HOST, VR_PG_PORT)");
        return;
    }
    openList(state, vdb::Engine::PostgreSQL);
}
BENCHMARK(BM_OpenMillionRowList_PostgreSQL)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
