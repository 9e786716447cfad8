// Opening the first 300-row page of a 1,000,000-row table: through Recordset, and by bare
// sqlite3 stepping of the same rows, side by side.
#include "bench_support.h"
#include "platform/db/vollex11_conn.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kRows = 1000000;
constexpr int kPage = 300;

const QString& benchFile() {
    return vrbench::EquipFile(kRows);
}

void BM_RecordsetFirstPage(benchmark::State& state) {
    Vollex11Conn c;
    c.DataSource = benchFile();
    c.Open();
    for (auto _ : state) {
        RecordsetPtr rs = c.OpenRecordset(QStringLiteral("Select * From Equip Order By ID"), 2, 3, 3, kPage);
        double sum = 0;
        for (int i = 0; i < kPage && !rs->EOF_(); ++i) {
            sum += rs->Value(3).toDouble();
            rs->MoveNext();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RecordsetFirstPage)->Unit(benchmark::kMicrosecond);

void BM_Sqlite3FirstPage(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(benchFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Equip ORDER BY ID", -1, &st, nullptr);
        double sum = 0;
        for (int i = 0; i < kPage && sqlite3_step(st) == SQLITE_ROW; ++i) {
            // Read every column as the record set does.
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            sum += sqlite3_column_double(st, 3);
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_Sqlite3FirstPage)->Unit(benchmark::kMicrosecond);

// Walking every row through the record set: blocks grow, so the walk stays linear.
void BM_RecordsetWalkAll(benchmark::State& state) {
    Vollex11Conn c;
    c.DataSource = benchFile();
    c.Open();
    for (auto _ : state) {
        RecordsetPtr rs = c.OpenRecordset(QStringLiteral("Select ID From Equip"), 2, 3, 3, kPage);
        long long n = 0;
        while (!rs->EOF_()) {
            ++n;
            rs->MoveNext();
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_RecordsetWalkAll)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
