#pragma once
// What the benchmarks share: an SQLite file with an equipment table of n rows, and the bare sqlite3
// read of all its rows that the program's own paths are measured against.
#include "platform/db/vollex11_conn.h"

#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace vrbench {

// Columns ID, Code, Name, Price, BuyDate; made once per row count for the run.
inline const QString& EquipFile(int rows) {
    static QTemporaryDir dir;
    static QHash<int, QString> files;
    auto it = files.find(rows);
    if (it != files.end()) return *it;
    const QString p = dir.filePath(QStringLiteral("equip%1.sys").arg(rows));
    Vollex11Conn c;
    c.DataSource = p;
    c.CreateIfMissing = true;
    c.Open();
    c.ExecuteScript(
        QStringLiteral("CREATE TABLE Equip (ID INTEGER PRIMARY KEY, Code TEXT COLLATE NOCASE, "
                       "Name TEXT COLLATE NOCASE, Price DOUBLE, BuyDate DATETEXT);"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO Equip SELECT i, 'E' || i, '设备' || i, i * 1.5, "
                       "'2024-01-01 00:00:00' FROM n;")
            .arg(rows));
    return *files.insert(rows, p);
}

constexpr int kEquipFields = 5;

// Every row of the table stepped and every field read as text, as a grid shows them.
inline void ReadAllRowsBare(benchmark::State& state, const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Equip ORDER BY ID", -1, &st, nullptr);
        long long n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int f = 0; f < kEquipFields; ++f)
                benchmark::DoNotOptimize(sqlite3_column_text(st, f));
            ++n;
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_close(db);
}

} // namespace vrbench
