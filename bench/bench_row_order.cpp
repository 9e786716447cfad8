// Storing a list's order: the last of 10,000 rows moved to the top with ProcGridMove, which
// renumbers and stores every row, against bare sqlite3 running the same 10,000 updates in one
// transaction. The ratio of the two is the cost of the grid move and the program's statements.
#include "data/grid_order.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kRows = 10000;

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
    for (auto _ : state) {
        g.Select(kRows, 1);
        mdlGridEx::ProcGridMove(&g, mdlGridEx::MoveType::Top, true, c, QStringLiteral("Item"));
        if (g.Row() != 1) state.SkipWithError("row not moved");
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_ProcGridMoveToTopStoresAllRows)->Unit(benchmark::kMillisecond);

void BM_Sqlite3StoreAllRows(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(orderFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    int shift = 0;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "UPDATE Item SET OrderNo=? WHERE ID=?", -1, &st, nullptr);
        ++shift;
        for (int i = 1; i <= kRows; ++i) {
            sqlite3_bind_int(st, 1, i);
            sqlite3_bind_int(st, 2, (i + shift) % kRows + 1);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_Sqlite3StoreAllRows)->Unit(benchmark::kMillisecond);

} // namespace
