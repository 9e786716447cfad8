// 100,000 rows of an SQLite table into a grid through LoadGridBySQL, then to the last row: as the
// loader does it (virtual rows for a large result), forced record by record, and beside them the
// same rows read with bare sqlite3. The ratio of the first to the last is the loader's overhead.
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

void loadToLastRow(benchmark::State& state, int virtualThreshold) {
    const int old = mdlGridEx::SetVirtualLoadThreshold(virtualThreshold);
    Vollex11Conn c;
    c.DataSource = benchFile();
    c.Open();
    for (auto _ : state) {
        FlexGrid g;
        prepareGrid(g);
        mdlGridEx::LoadGridBySQL(&g, c, kQuery);
        // A large list learns its count and pages while the window goes on.
        QElapsedTimer waited;
        waited.start();
        while (g.Rows() != kRows + 1 && waited.elapsed() < 60000)
            QCoreApplication::processEvents();
        g.ShowCell(g.Rows() - 1, 1);
        while (g.TextMatrix(g.Rows() - 1, 1).isEmpty() && waited.elapsed() < 60000)
            QCoreApplication::processEvents();
        g.repaint();
        if (g.Rows() != kRows + 1 || g.TextMatrix(g.Rows() - 1, 1).isEmpty())
            state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(g.TextMatrix(g.Rows() - 1, 2));
    }
    mdlGridEx::SetVirtualLoadThreshold(old);
    state.counters["rows"] = kRows;
}

void BM_LoadGridBySQLToLastRow(benchmark::State& state) {
    loadToLastRow(state, 5000);
}
BENCHMARK(BM_LoadGridBySQLToLastRow)->Unit(benchmark::kMillisecond);

void BM_LoadGridBySQLRowByRowToLastRow(benchmark::State& state) {
    loadToLastRow(state, 0);
}
BENCHMARK(BM_LoadGridBySQLRowByRowToLastRow)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Sqlite3ReadRows(benchmark::State& state) {
    vrbench::ReadAllRowsBare(state, benchFile());
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_Sqlite3ReadRows)->Unit(benchmark::kMillisecond);

} // namespace
