#pragma once
// What the benchmarks share: an SQLite file with an equipment table of n rows, a bare sqlite3
// connection set up as the program sets up its own, a row read in the columns' own types, and the
// interleaved timing of the program's side and the bare side with the median of each.
#include "platform/db/vollex11_conn.h"

#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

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

// A bare connection with the engine settings of the program's own (WAL, synchronous=NORMAL), so
// that neither side pays for durability the other does not.
inline sqlite3* OpenBareSqlite(const QString& file, bool readOnly = false) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db,
                    (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX, nullptr);
    if (!readOnly) sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    return db;
}

// One row's fields read as a careful program reads them: each in its stored type (a number as a
// number, not made into text first).
inline void ReadRowTyped(sqlite3_stmt* st, int cols) {
    for (int c = 0; c < cols; ++c) {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, c)); break;
        case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, c)); break;
        case SQLITE_TEXT:
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
            break;
        case SQLITE_BLOB: benchmark::DoNotOptimize(sqlite3_column_blob(st, c)); break;
        default: break;
        }
    }
}

// Runs a prepared statement to its end reading every row typed; the number of rows.
inline long long StepAll(sqlite3_stmt* st) {
    const int cols = sqlite3_column_count(st);
    long long n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ReadRowTyped(st, cols);
        ++n;
    }
    sqlite3_reset(st);
    return n;
}

// Every row of the table stepped and every field read, as a grid copying every row reads them.
inline void ReadAllRowsBare(benchmark::State& state, const QString& file) {
    sqlite3* db = OpenBareSqlite(file, true);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Equip ORDER BY ID", -1, &st, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(StepAll(st));
    sqlite3_finalize(st);
    sqlite3_close(db);
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The two sides' times of one measure, taken in turn in the same run.
struct Paired {
    std::vector<double> ours, bare;
    double OursMs() const { return Median(ours); }
    double BareMs() const { return Median(bare); }
    double Ratio() const { return BareMs() > 0 ? OursMs() / BareMs() : 0; }
    // Counters "<name>_ms", "<name>_bare_ms", "<name>_ratio" and one line of the README's table.
    void Report(benchmark::State& state, const char* name, const char* title) const {
        state.counters[std::string(name) + "_ms"] = OursMs();
        state.counters[std::string(name) + "_bare_ms"] = BareMs();
        state.counters[std::string(name) + "_ratio"] = Ratio();
        std::printf("| %s | %.3f ms | %.3f ms | %.1f |\n", title, OursMs(), BareMs(), Ratio());
        std::fflush(stdout);
    }
};

// Times `ours` and `bare` alternately `runs` times (which goes first alternates too), each in
// milliseconds of wall time; a side returns false when it did not do its work.
inline bool Interleave(Paired& p, int runs, const std::function<double()>& ours,
                       const std::function<double()>& bare) {
    for (int i = 0; i < runs; ++i) {
        double a, b;
        if (i % 2 == 0) {
            a = ours();
            b = bare();
        } else {
            b = bare();
            a = ours();
        }
        if (a < 0 || b < 0) return false;
        p.ours.push_back(a);
        p.bare.push_back(b);
    }
    return true;
}

// Two bare ways of the same work (row by row with prepared statements, and set-wise), each timed in
// turn with the program's side (the order turns round every run): p.bare is then the times of the
// faster way by its median, which *chosen names; both ways' medians go to stderr.
inline bool InterleaveFaster(Paired& p, int runs, const std::function<double()>& ours, const char* nameA,
                             const std::function<double()>& bareA, const char* nameB,
                             const std::function<double()>& bareB, const char** chosen = nullptr) {
    std::vector<double> a, b;
    const std::function<double()>* sides[] = {&ours, &bareA, &bareB};
    for (int i = 0; i < runs; ++i) {
        double t[3];
        for (int k = 0; k < 3; ++k) {
            const int side = (i + k) % 3;
            t[side] = (*sides[side])();
        }
        if (t[0] < 0 || t[1] < 0 || t[2] < 0) return false;
        p.ours.push_back(t[0]);
        a.push_back(t[1]);
        b.push_back(t[2]);
    }
    const bool firstFaster = Median(a) <= Median(b);
    std::fprintf(stderr, "bare %s %.3f ms, %s %.3f ms\n", nameA, Median(a), nameB, Median(b));
    p.bare.insert(p.bare.end(), (firstFaster ? a : b).begin(), (firstFaster ? a : b).end());
    if (chosen) *chosen = firstFaster ? nameA : nameB;
    return true;
}

} // namespace vrbench
