// The first level of an outline grid over a group table of 100,000 rows (a top level of kTop groups,
// the rest spread below them) through LoadGridIndex, beside the bare sqlite3 query of that level
// read field by field. The ratio of the two is printed at the end, in wall time and in the thread's
// processor time (which the other work of a busy machine does not lengthen).
#include "data/grid_tree.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>
#include <time.h>

#ifndef TOP_GROUPS
#define TOP_GROUPS 200
#endif

namespace {

constexpr int kGroups = 100000;
constexpr int kTop = TOP_GROUPS;
double gOutlineMs = 0, gBareMs = 0, gOutlineCpuMs = 0, gBareCpuMs = 0;

double threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

const QString& groupFile() {
    static QTemporaryDir dir;
    static QString file;
    if (!file.isEmpty()) return file;
    file = dir.filePath(QStringLiteral("groups.sys"));
    Vollex11Conn c;
    c.DataSource = file;
    c.CreateIfMissing = true;
    c.Open();
    // Top-level groups 1..kTop in reverse OrderNo; the rest hang under them.
    c.ExecuteScript(
        QStringLiteral("CREATE TABLE Grp (ID INTEGER PRIMARY KEY, ParentID INTEGER, OrderNo INTEGER, "
                       "Code TEXT COLLATE NOCASE, Name TEXT COLLATE NOCASE);"
                       "CREATE INDEX Grp_Parent ON Grp (ParentID);"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO Grp SELECT i, CASE WHEN i <= %2 THEN 0 ELSE (i - 1) % %2 + 1 END, "
                       "%1 - i, 'G' || i, '分组' || i FROM n;")
            .arg(kGroups)
            .arg(kTop));
    return file;
}

void BM_OutlineFirstLevel(benchmark::State& state) {
    Vollex11Conn c;
    c.DataSource = groupFile();
    c.Open();
    QElapsedTimer t;
    qint64 ns = 0;
    double cpuNs = 0;
    for (auto _ : state) {
        FlexGrid g;
        g.resize(800, 600);
        g.SetCols(4);
        g.SetFixedCols(1);
        g.SetRows(1);
        g.SetFixedRows(1);
        g.SetColKey(1, QStringLiteral("Code"));
        g.SetColKey(2, QStringLiteral("Name"));
        g.SetColKey(3, QStringLiteral("ID"));
        g.show();
        t.start();
        const double cpu = threadCpuNs();
        mdlGridEx::LoadGridIndex(&g, c, QStringLiteral("Grp"));
        g.repaint();
        ns += t.nsecsElapsed();
        cpuNs += threadCpuNs() - cpu;
        if (g.Rows() != 1 + 2 * kTop) state.SkipWithError("rows missing");
    }
    gOutlineMs = double(ns) / 1e6 / double(state.iterations());
    gOutlineCpuMs = cpuNs / 1e6 / double(state.iterations());
    state.counters["rows"] = kTop;
}
BENCHMARK(BM_OutlineFirstLevel)->Unit(benchmark::kMillisecond);

void BM_Sqlite3FirstLevel(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(groupFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QElapsedTimer t;
    qint64 ns = 0;
    double cpuNs = 0;
    for (auto _ : state) {
        t.start();
        const double cpu = threadCpuNs();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Grp WHERE ParentID = 0 ORDER BY OrderNo", -1, &st, nullptr);
        long long n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int f = 0; f < 5; ++f)
                benchmark::DoNotOptimize(sqlite3_column_text(st, f));
            ++n;
        }
        sqlite3_finalize(st);
        ns += t.nsecsElapsed();
        cpuNs += threadCpuNs() - cpu;
        if (n != kTop) state.SkipWithError("rows missing");
    }
    sqlite3_close(db);
    gBareMs = double(ns) / 1e6 / double(state.iterations());
    gBareCpuMs = cpuNs / 1e6 / double(state.iterations());
    state.counters["rows"] = kTop;
}
BENCHMARK(BM_Sqlite3FirstLevel)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gOutlineMs > 0 && gBareMs > 0)
        std::printf("outline first level %.2f ms, bare query %.2f ms, ratio %.2f; processor time %.3f ms "
                    "against %.3f ms, ratio %.2f\n",
                    gOutlineMs, gBareMs, gOutlineMs / gBareMs, gOutlineCpuMs, gBareCpuMs,
                    gOutlineCpuMs / gBareCpuMs);
    return 0;
}
