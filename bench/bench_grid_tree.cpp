// The first level of an outline grid over a group table of 100,000 rows (a top level of kTop groups,
// the rest spread below them) shown through LoadGridIndex, beside a bare program doing the same
// visible work: one query of the level in stored order with, for each group, whether it has
// sub-groups (sqlite3, and libpq with a prepared statement where the test server is configured:
// VR_PG_HOST, VR_PG_PORT; skipped otherwise), its rows put into a plain QTreeWidget in one batch,
// each with its expand sign or none, and painted.
//
// Both sides are timed right after a grid window was made and shown, as a window loads its first
// level, and in turn, so that both meet the machine equally busy: the making of a window leaves the
// processor's caches cold for whatever runs next, and bare work repeated back to back (the "hot"
// figure printed beside) runs 2-4 times faster than the same work run after it. Each side prints
// the median of its runs, in the thread's processor time (which the other work of a busy machine
// does not lengthen) and in wall time.
#include "data/grid_tree.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "support/db_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <libpq-fe.h>
#include <map>
#include <sqlite3.h>
#include <time.h>
#include <vector>


namespace {

constexpr int kGroups = 100000;
// The top level's size: VR_BENCH_TOP_GROUPS, else 200.
const int kTop = [] {
    const int n = qEnvironmentVariableIntValue("VR_BENCH_TOP_GROUPS");
    return n > 0 ? n : 200;
}();
constexpr int kFields = 6; // the table's five and the sub-group test
// The bare program's query of the first level, in each engine's dialect.
// SQLite: membership in the ParentID index, cheaper there than a correlated EXISTS per row.
const char* const kSqliteLevel = "SELECT G.*, G.ID IN (SELECT ParentID FROM Grp) AS vr_SubGroups "
                                 "FROM Grp G WHERE G.ParentID = ? ORDER BY G.OrderNo, G.ID";
const char* const kPgLevel = "SELECT G.*, EXISTS (SELECT 1 FROM Grp C WHERE C.ParentID = G.ID) AS vr_SubGroups "
                             "FROM Grp G WHERE G.ParentID = $1 ORDER BY G.OrderNo NULLS FIRST, G.ID";

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs per side: processor and wall time of each.
struct Runs {
    std::vector<double> cpu, wall;
    void add(double c, double w) { cpu.push_back(c), wall.push_back(w); }
};
std::map<std::string, Runs> gRuns;

// The group tables, made once per engine and dropped at the end of main.
std::unique_ptr<vrtest::TempDatabase> gDb[2];

vrtest::TempDatabase* groupDb(vdb::Engine engine) {
    auto& db = gDb[engine == vdb::Engine::PostgreSQL ? 1 : 0];
    if (db) return db->ok() ? db.get() : nullptr;
    db = std::make_unique<vrtest::TempDatabase>(engine);
    if (!db->ok()) return nullptr;
    const bool pg = engine == vdb::Engine::PostgreSQL;
    // Top-level groups 1..kTop in reverse OrderNo; the rest hang under them.
    const QString rows = pg ? QStringLiteral("generate_series(1, %1) i").arg(kGroups)
                            : QStringLiteral("n");
    const QString with = pg ? QString()
                            : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                             "WHERE i < %1) ")
                                  .arg(kGroups);
    const bool made = db->conn->ExecuteScript(
        QStringLiteral("CREATE TABLE Grp (ID INTEGER PRIMARY KEY, ParentID INTEGER, OrderNo INTEGER, "
                       "Code VARCHAR(50), Name VARCHAR(50));"
                       "CREATE INDEX Grp_Parent ON Grp (ParentID);"
                       "%1INSERT INTO Grp SELECT i, CASE WHEN i <= %3 THEN 0 ELSE (i - 1) % %3 + 1 END, "
                       "%2 - i, 'G' || i, '分组' || i FROM %4;%5")
            .arg(with)
            .arg(kGroups)
            .arg(kTop)
            .arg(rows, pg ? QStringLiteral("ANALYZE Grp;") : QString()));
    if (!made) db->error = db->conn->LastError();
    return made ? db.get() : nullptr;
}

// A grid as a window makes it, shown: made before each timed run of either side.
std::unique_ptr<FlexGrid> shownGrid() {
    auto g = std::make_unique<FlexGrid>();
    g->resize(800, 600);
    g->SetCols(4);
    g->SetFixedCols(1);
    g->SetRows(1);
    g->SetFixedRows(1);
    g->SetColKey(1, QStringLiteral("Code"));
    g->SetColKey(2, QStringLiteral("Name"));
    g->SetColKey(3, QStringLiteral("ID"));
    g->show();
    QCoreApplication::processEvents();
    return g;
}

// A plain tree view as the bare program shows the level in: the grid's columns, shown.
std::unique_ptr<QTreeWidget> shownTree() {
    auto t = std::make_unique<QTreeWidget>();
    t->resize(800, 600);
    t->setColumnCount(3);
    t->setHeaderLabels({QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("ID")});
    t->setUniformRowHeights(true);
    t->show();
    QCoreApplication::processEvents();
    return t;
}

// The level's rows (ID, ParentID, OrderNo, Code, Name, sub-groups) into the tree in one batch, painted.
template <class Field> int showLevel(QTreeWidget* tree, int n, Field field) {
    QList<QTreeWidgetItem*> items;
    items.reserve(n);
    for (int row = 0; row < n; ++row) {
        auto* item = new QTreeWidgetItem(QStringList{field(row, 3), field(row, 4), field(row, 0)});
        item->setChildIndicatorPolicy(field(row, 5) == QLatin1String("0") || field(row, 5) == QLatin1String("f")
                                          ? QTreeWidgetItem::DontShowIndicator
                                          : QTreeWidgetItem::ShowIndicator);
        items << item;
    }
    tree->addTopLevelItems(items);
    tree->repaint();
    return n;
}

// Runs of the outline and of the bare program taken in turn, so that both meet the machine as busy.
template <class Bare> void firstLevel(benchmark::State& state, vdb::Engine engine, const std::string& name, Bare bare) {
    vrtest::TempDatabase* db = groupDb(engine);
    Runs& outline = gRuns["outline " + name];
    Runs& cold = gRuns["bare " + name];
    Runs& hot = gRuns["bare " + name + " hot"];
    QElapsedTimer t;
    for (auto _ : state) {
        {
            auto g = shownGrid();
            t.start();
            const double cpu = threadCpuMs();
            mdlGridEx::LoadGridIndex(g.get(), *db->conn, QStringLiteral("Grp"));
            g->repaint();
            const double wall = t.nsecsElapsed() / 1e6;
            outline.add(threadCpuMs() - cpu, wall);
            state.SetIterationTime(wall / 1000);
            if (g->Rows() != 1 + 2 * kTop) state.SkipWithError("rows missing");
        }
        auto tree = shownTree();
        t.start();
        double cpu = threadCpuMs();
        const int n = bare(tree.get());
        cold.add(threadCpuMs() - cpu, t.nsecsElapsed() / 1e6);
        auto again = shownTree();
        t.start();
        cpu = threadCpuMs();
        bare(again.get());
        hot.add(threadCpuMs() - cpu, t.nsecsElapsed() / 1e6);
        if (n != kTop) state.SkipWithError("rows missing");
    }
    state.counters["cpu_ms"] = median(outline.cpu);
    state.counters["bare_cpu_ms"] = median(cold.cpu);
    state.counters["ratio"] = median(outline.cpu) / median(cold.cpu);
}

void BM_FirstLevel_SQLite(benchmark::State& state) {
    vrtest::TempDatabase* db = groupDb(vdb::Engine::SQLite);
    if (!db) {
        state.SkipWithError("no database for the groups");
        return;
    }
    sqlite3* s = nullptr;
    sqlite3_open_v2(db->dbName.toUtf8().constData(), &s, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(s, kSqliteLevel, -1, &st, nullptr);
    firstLevel(state, vdb::Engine::SQLite, "SQLite", [&](QTreeWidget* tree) {
        sqlite3_bind_int64(st, 1, 0);
        std::vector<std::array<QString, kFields>> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto& r = rows.emplace_back();
            for (int f = 0; f < kFields; ++f)
                r[size_t(f)] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, f)),
                                                 sqlite3_column_bytes(st, f));
        }
        sqlite3_reset(st);
        return showLevel(tree, int(rows.size()), [&](int row, int f) { return rows[size_t(row)][size_t(f)]; });
    });
    sqlite3_finalize(st);
    sqlite3_close(s);
}
BENCHMARK(BM_FirstLevel_SQLite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

void BM_FirstLevel_PostgreSQL(benchmark::State& state) {
    vrtest::TempDatabase* db = vrtest::PgConfigured() ? groupDb(vdb::Engine::PostgreSQL) : nullptr;
    if (!db) {
        state.SkipWithError("no PostgreSQL server configured (VR_PG_HOST, VR_PG_PORT)");
        return;
    }
    Vollex11Conn settings;
    db->Configure(settings);
    const vdb::ServerAddress a = vdb::SplitServer(settings.DataSource);
    const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                .arg(a.host, a.port, settings.Database, settings.User, settings.Password)
                                .toUtf8();
    PGconn* pg = PQconnectdb(info.constData());
    PQclear(PQprepare(pg, "level", kPgLevel, 1, nullptr));
    firstLevel(state, vdb::Engine::PostgreSQL, "PostgreSQL", [&](QTreeWidget* tree) {
        const char* parent = "0";
        PGresult* r = PQexecPrepared(pg, "level", 1, &parent, nullptr, nullptr, 0);
        const int n = showLevel(tree, PQntuples(r), [&](int row, int f) {
            return QString::fromUtf8(PQgetvalue(r, row, f), PQgetlength(r, row, f));
        });
        PQclear(r);
        return n;
    });
    PQfinish(pg);
}
BENCHMARK(BM_FirstLevel_PostgreSQL)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

void printRatio(const char* engine) {
    const Runs& outline = gRuns[std::string("outline ") + engine];
    const Runs& bare = gRuns[std::string("bare ") + engine];
    const Runs& hot = gRuns[std::string("bare ") + engine + " hot"];
    if (outline.cpu.empty() || bare.cpu.empty()) return;
    const double oc = median(outline.cpu), bc = median(bare.cpu), hc = median(hot.cpu);
    const double ow = median(outline.wall), bw = median(bare.wall);
    std::printf("%s: outline first level %.3f ms, bare %.3f ms, ratio %.2f (processor time; wall "
                "time %.3f / %.3f ms, ratio %.2f); bare hot %.3f ms, ratio %.2f\n",
                engine, oc, bc, oc / bc, ow, bw, ow / bw, hc, oc / hc);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatio("SQLite");
    printRatio("PostgreSQL");
    // The server databases go while the client library is still there.
    for (auto& db : gDb)
        db.reset();
    vrtest::DropPgTemplate();
    return 0;
}
