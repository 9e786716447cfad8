// 100,000 rows of an SQLite table into a grid through LoadGridBySQL, then to the last row, against
// a bare sqlite3 program doing the same visible work: the count, the rows in sight on the first
// page, and the rows in sight at the end (read from the end by the key). Both run in turn in one
// run on connections with the same settings; the medians and their ratio are printed. The load
// forced record by record is timed apart, for what the virtual mode saves.
#include "bench_support.h"
#include "data/grid_load.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kRows = 100000;
constexpr int kRuns = 15;
const char* const kKeys[] = {"ID", "Code", "Name", "Price", "BuyDate"};
constexpr int kFields = vrbench::kEquipFields;
const QString kQuery = QStringLiteral("Select * From Equip Order By ID");

const QString& benchFile() {
    return vrbench::EquipFile(kRows);
}

// Columns keyed by field name in reverse order, as a layout would give them.
void prepareGrid(FlexGrid& g) {
    g.resize(800, 600);
    g.SetCols(kFields + 1);
    g.SetRows(1);
    for (int i = 0; i < kFields; ++i)
        g.SetColKey(i + 1, QString::fromLatin1(kKeys[kFields - 1 - i]));
    g.show();
}

// The load to the last row painted, in ms; -1 when the rows did not arrive. *inSight: the rows the
// grid shows at the end.
double loadToLastRow(Vollex11Conn& c, int* inSight) {
    QElapsedTimer t;
    t.start();
    FlexGrid g;
    prepareGrid(g);
    mdlGridEx::LoadGridBySQL(&g, c, kQuery);
    // A large list learns its count and pages while the window goes on.
    while (g.Rows() != kRows + 1 && t.elapsed() < 60000)
        QCoreApplication::processEvents();
    g.ShowCell(g.Rows() - 1, 1);
    while (g.TextMatrix(g.Rows() - 1, 1).isEmpty() && t.elapsed() < 60000)
        QCoreApplication::processEvents();
    g.repaint();
    const double ms = t.nsecsElapsed() / 1e6;
    if (g.Rows() != kRows + 1 || g.TextMatrix(g.Rows() - 1, 1).isEmpty()) return -1;
    if (inSight) *inSight = g.BottomRow() - g.TopRow() + 1;
    return ms;
}

void BM_LoadGridBySQLToLastRow(benchmark::State& state) {
    const int old = mdlGridEx::SetVirtualLoadThreshold(5000);
    Vollex11Conn c;
    c.DataSource = benchFile();
    c.Open();
    int inSight = 0;
    loadToLastRow(c, &inSight); // warm: fonts, the engine's pages
    inSight = std::max(inSight, 1);

    sqlite3* db = vrbench::OpenBareSqlite(benchFile());
    sqlite3_stmt *count = nullptr, *first = nullptr, *last = nullptr;
    sqlite3_prepare_v2(db, "SELECT Count(*) FROM Equip", -1, &count, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM Equip ORDER BY ID LIMIT ?", -1, &first, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM Equip ORDER BY ID DESC LIMIT ?", -1, &last, nullptr);
    sqlite3_bind_int(first, 1, inSight);
    sqlite3_bind_int(last, 1, inSight);
    vrbench::Paired p;
    for (auto _ : state) {
        const bool ok = vrbench::Interleave(
            p, kRuns, [&] { return loadToLastRow(c, nullptr); },
            [&] {
                QElapsedTimer t;
                t.start();
                long long n = 0;
                if (sqlite3_step(count) == SQLITE_ROW) n = sqlite3_column_int64(count, 0);
                sqlite3_reset(count);
                benchmark::DoNotOptimize(n);
                vrbench::StepAll(first);
                vrbench::StepAll(last);
                return t.nsecsElapsed() / 1e6;
            });
        if (!ok) state.SkipWithError("rows missing");
    }
    sqlite3_finalize(count);
    sqlite3_finalize(first);
    sqlite3_finalize(last);
    sqlite3_close(db);
    mdlGridEx::SetVirtualLoadThreshold(old);
    state.counters["rows"] = kRows;
    state.counters["rows_in_sight"] = inSight;
    p.Report(state, "load", "grid load of 100,000 rows to the last row (bare: count + rows in sight twice)");
}
BENCHMARK(BM_LoadGridBySQLToLastRow)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every row put on the grid one by one: what the virtual mode saves (not a bare comparison).
void BM_LoadGridBySQLRowByRowToLastRow(benchmark::State& state) {
    const int old = mdlGridEx::SetVirtualLoadThreshold(0);
    Vollex11Conn c;
    c.DataSource = benchFile();
    c.Open();
    for (auto _ : state)
        if (loadToLastRow(c, nullptr) < 0) state.SkipWithError("rows missing");
    mdlGridEx::SetVirtualLoadThreshold(old);
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_LoadGridBySQLRowByRowToLastRow)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
