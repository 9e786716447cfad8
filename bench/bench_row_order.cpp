// Storing a list's order: the last of 10,000 rows moved to the top with ProcGridMove, which
// renumbers and stores every row, against bare sqlite3 running the same 10,000 updates in one
// transaction on a connection with the program's settings (WAL, synchronous=NORMAL). The two run
// in turn in one run; the medians and their ratio are printed.
#include "bench_support.h"
#include "data/grid_order.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kRows = 10000;
constexpr int kRuns = 15;

const QString& orderFile() {
    static QTemporaryDir dir;
    static QString file;
    if (!file.isEmpty()) return file;
    file = dir.filePath(QStringLiteral("order.sys"));
    Vollex11Conn c;
    c.DataSource = file;
    c.CreateIfMissing = true;
    c.Open();
    c.ExecuteScript(
        QStringLiteral("CREATE TABLE Item (ID INTEGER PRIMARY KEY, OrderNo INTEGER, Code TEXT);"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO Item SELECT i, i, 'C' || i FROM n;")
            .arg(kRows));
    return file;
}

void BM_ProcGridMoveToTopStoresAllRows(benchmark::State& state) {
    Vollex11Conn c;
    c.DataSource = orderFile();
    c.Open();
    FlexGrid g;
    g.resize(800, 600);
    g.SetCols(3);
    g.SetRows(kRows + 1);
    g.SetColKey(1, QStringLiteral("ID"));
    g.SetColKey(2, QStringLiteral("Code"));
    for (int r = 1; r <= kRows; ++r) {
        g.SetTextMatrix(r, 1, QString::number(r));
        g.SetTextMatrix(r, 2, QStringLiteral("C%1").arg(r));
    }
    g.show();

    sqlite3* db = vrbench::OpenBareSqlite(orderFile());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE Item SET OrderNo=? WHERE ID=?", -1, &st, nullptr);
    int shift = 0;
    vrbench::Paired p;
    for (auto _ : state) {
        const bool ok = vrbench::Interleave(
            p, kRuns,
            [&] {
                QElapsedTimer t;
                t.start();
                g.Select(kRows, 1);
                mdlGridEx::ProcGridMove(&g, mdlGridEx::MoveType::Top, true, c, QStringLiteral("Item"));
                const double ms = t.nsecsElapsed() / 1e6;
                return g.Row() == 1 ? ms : -1;
            },
            [&] {
                QElapsedTimer t;
                t.start();
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                ++shift;
                for (int i = 1; i <= kRows; ++i) {
                    sqlite3_bind_int(st, 1, i);
                    sqlite3_bind_int(st, 2, (i + shift) % kRows + 1);
                    sqlite3_step(st);
                    sqlite3_reset(st);
                }
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                return t.nsecsElapsed() / 1e6;
            });
        if (!ok) state.SkipWithError("row not moved");
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.counters["rows"] = kRows;
    p.Report(state, "order", "10,000 rows renumbered and stored (bare: the updates in one transaction)");
}
BENCHMARK(BM_ProcGridMoveToTopStoresAllRows)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
