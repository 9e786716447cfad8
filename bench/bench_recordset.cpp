// The record set against the bare engine doing the same work in the same run, on SQLite and on
// PostgreSQL (the server that test.sh starts, named by VR_PG_HOST, VR_PG_PORT, VR_PG_USER,
// VR_PG_PASSWORD; left out when none is). Each benchmark times both sides in turn and prints
// `ratio` = record set / bare engine.
//
// Table sizes: VR_BENCH_ROWS, a comma list (default 10000; the figures of the README come from
// "10000,1000000,5000000"). The walk reads every field of 1,000,000 rows (or of the largest table
// when that is smaller) and prints the peak of the heap during it for both sides.
#include "bench_bare.h"
#include "platform/db/db_driver.h"
#include "platform/db/schema_def.h"
#include "platform/db/vollex11_conn.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#include <libpq-fe.h>
#include <malloc.h>
#include <memory>
#include <sqlite3.h>

namespace {

using vdb::Engine;
constexpr int kPage = 300;
constexpr int kWalkRows = 1000000;

QString env(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}
bool pgConfigured() {
    return !env("VR_PG_HOST").isEmpty() && !env("VR_PG_PORT").isEmpty();
}
QString pgDatabase() {
    return QStringLiteral("vrbench_%1").arg(QCoreApplication::applicationPid());
}

// One database per engine with an Equip table of each size: ID the key, Code indexed (Null on every
// thousandth row), Name and Price without index, BuyDate a date.
struct Fixture {
    Engine engine;
    QTemporaryDir dir;
    std::unique_ptr<Vollex11Conn> conn;
    QString file;
    QHash<int, QString> tables;

    explicit Fixture(Engine e) : engine(e) {
        conn = std::make_unique<Vollex11Conn>();
        if (e == Engine::SQLite) {
            file = dir.filePath(QStringLiteral("bench.sys"));
            conn->DataSource = file;
            conn->CreateIfMissing = true;
        } else {
            Vollex11Conn server;
            server.DBType = 1;
            server.DataSource = env("VR_PG_HOST") + QLatin1Char(':') + env("VR_PG_PORT");
            server.User = env("VR_PG_USER");
            server.Password = env("VR_PG_PASSWORD");
            server.Database = QStringLiteral("postgres");
            if (!server.Open() || !server.Execute(QStringLiteral("CREATE DATABASE %1").arg(pgDatabase())))
                qFatal("bench: no server database: %s", qPrintable(server.LastError()));
            conn->ConfigureLike(server, pgDatabase());
        }
        if (!conn->Open()) qFatal("bench: %s", qPrintable(conn->LastError()));
        if (e == Engine::PostgreSQL) vdb::InstallPgFunctions(*conn);
    }
    ~Fixture() {
        conn.reset();
        if (engine == Engine::PostgreSQL) {
            Vollex11Conn server;
            server.DBType = 1;
            server.DataSource = env("VR_PG_HOST") + QLatin1Char(':') + env("VR_PG_PORT");
            server.User = env("VR_PG_USER");
            server.Password = env("VR_PG_PASSWORD");
            server.Database = QStringLiteral("postgres");
            if (server.Open())
                server.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgDatabase()));
        }
    }

    vrbench::Bare bare() const {
        if (engine == Engine::SQLite) return vrbench::Bare(engine, file);
        return vrbench::Bare(engine, QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=%5")
                                         .arg(env("VR_PG_HOST"), env("VR_PG_PORT"), env("VR_PG_USER"),
                                              env("VR_PG_PASSWORD"), pgDatabase()));
    }

    const QString& table(int rows) {
        auto it = tables.find(rows);
        if (it != tables.end()) return *it;
        vdb::TableDef t;
        t.name = QStringLiteral("Equip%1").arg(rows);
        t.columns = {{QStringLiteral("ID"), QStringLiteral("long"), 0, {}, true, true},
                     {QStringLiteral("Code"), QStringLiteral("text"), 0, {}, false, false},
                     {QStringLiteral("Name"), QStringLiteral("text"), 0, {}, false, false},
                     {QStringLiteral("Price"), QStringLiteral("double"), 0, {}, false, false},
                     {QStringLiteral("BuyDate"), QStringLiteral("date"), 0, {}, false, false}};
        QStringList sql = vdb::CreateTableSql(t, engine);
        // Rows first, indexes after, as a bulk load would.
        QStringList indexes;
        while (sql.last().startsWith(QLatin1String("CREATE INDEX")))
            indexes.prepend(sql.takeLast());
        const QString name = vdb::QuoteName(t.name, engine);
        const QString code =
            QStringLiteral("CASE WHEN i % 1000 = 0 THEN NULL ELSE 'E' || (%1 * 7919 % %2) END")
                .arg(engine == Engine::PostgreSQL ? QStringLiteral("i::bigint") : QStringLiteral("i"))
                .arg(rows);
        if (engine == Engine::PostgreSQL)
            sql << QStringLiteral("INSERT INTO %1 SELECT i, %2, '设备' || i, i * 1.5, "
                                  "timestamp '2015-01-01' + (i % 3650) * interval '1 day' + (i % 86400) * "
                                  "interval '1 second' "
                                  "FROM generate_series(1, %3) AS i")
                       .arg(name, code)
                       .arg(rows);
        else
            sql << QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %3) "
                       "INSERT INTO %1 SELECT i, %2, '设备' || i, i * 1.5, "
                       "datetime('2015-01-01', '+' || (i % 3650) || ' days', '+' || (i % 86400) || ' "
                       "seconds') FROM n")
                       .arg(name, code)
                       .arg(rows);
        sql << indexes;
        if (engine == Engine::PostgreSQL)
            sql << QStringLiteral("ANALYZE %1").arg(name);
        else
            sql << QStringLiteral("ANALYZE");
        if (!conn->ExecuteScript(sql.join(QStringLiteral(";\n"))))
            qFatal("bench: %s", qPrintable(conn->LastError()));
        return *tables.insert(rows, t.name);
    }
};

std::unique_ptr<Fixture> gFixtures[2];

Fixture* fixture(Engine e) {
    auto& p = gFixtures[e == Engine::PostgreSQL];
    if (!p) p = std::make_unique<Fixture>(e);
    return p.get();
}

// Memory in use, large blocks that the C library maps on their own included.
long long heapNow() {
    const struct mallinfo2 m = mallinfo2();
    return (long long)(m.uordblks + m.hblkhd);
}

// Seconds spent sampling the heap, left out of the timings: mallinfo2 walks every free chunk, which
// costs a fragmented heap far more than a tidy one and so would be charged to the side that holds
// more memory.
double gUntimed = 0;

// Seconds of this thread's processor time on SQLite, where the engine works in this thread (a busy
// machine then does not blur the ratio); wall-clock seconds on the server, which works elsewhere.
double clockNow(Engine e) {
    timespec ts;
    clock_gettime(e == Engine::SQLite ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Times the record set's side and the bare side in turn (which goes first alternates); the
// benchmark's time is the record set's, the ratio that of the two medians.
template <class Ours, class Bare> void paired(benchmark::State& state, Engine e, Ours ours, Bare bare) {
    std::vector<double> a, b;
    auto side = [&](auto& f, std::vector<double>& into) {
        gUntimed = 0;
        const double t = clockNow(e);
        f();
        into.push_back(clockNow(e) - t - gUntimed);
    };
    for (auto _ : state) {
        if (a.size() % 2 == 0) {
            side(ours, a);
            side(bare, b);
        } else {
            side(bare, b);
            side(ours, a);
        }
        state.SetIterationTime(a.back());
    }
    const double bareMedian = vrbench::Median(b);
    state.counters["bare_us"] = benchmark::Counter(bareMedian * 1e6);
    state.counters["ratio"] = bareMedian > 0 ? vrbench::Median(a) / bareMedian : 0;
}

// The engine's own text for a statement of the program, as the connection would send it.
QString engineText(Fixture* f, const QString& jet) {
    const Engine e = f->engine;
    std::shared_ptr<vdb::DbDriver> d = f->conn->Driver();
    const vdb::NullableColumn nullable = [d](const QString& t, const QString& c) {
        return d->nullable(t, c);
    };
    return vdb::TranslateSql(jet, e, nullptr, nullable).sql;
}

void firstPage(benchmark::State& state, Engine e, const QString& tail) {
    Fixture* f = fixture(e);
    const QString sql = QStringLiteral("Select * From %1 %2").arg(f->table(int(state.range(0))), tail);
    vrbench::Bare bare = f->bare();
    const QString bareSql = engineText(f, sql) + QStringLiteral(" LIMIT %1").arg(kPage);
    paired(
        state, e,
        [&] {
            RecordsetPtr rs = f->conn->OpenRecordset(sql, 2, 3, 3, kPage);
            if (!rs) qFatal("bench: %s", qPrintable(f->conn->LastError()));
            // The page's rows and no further: moving past the last would read the next block.
            const int n = rs->FieldCount();
            for (int i = 0; i < kPage && !rs->EOF_(); ++i) {
                for (int c = 0; c < n; ++c)
                    benchmark::DoNotOptimize(rs->Value(c));
                if (i + 1 < kPage) rs->MoveNext();
            }
        },
        [&] { bare.run(bareSql); });
}

void saveAddNew(benchmark::State& state, Engine e) {
    Fixture* f = fixture(e);
    const QString table = f->table(int(state.range(0)));
    RecordsetPtr rs =
        f->conn->OpenRecordset(QStringLiteral("Select * From %1 Order By ID").arg(table), 2, 3, 3, kPage);
    vrbench::Bare bare = f->bare();
    const QString ins =
        QStringLiteral("INSERT INTO %1 (id, code, name, price, buydate) VALUES (%2, %3, %4, %5, %6)")
            .arg(vdb::QuoteName(table, e), bare.placeholder(1), bare.placeholder(2), bare.placeholder(3),
                 bare.placeholder(4), bare.placeholder(5));
    int id = 100000000;
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
    paired(
        state, e,
        [&] {
            rs->AddNew();
            rs->SetValue(0, ++id);
            rs->SetValue(1, QLatin1Char('N') + QString::number(id));
            rs->SetValue(2, QStringLiteral("新设备"));
            rs->SetValue(3, 12.5);
            rs->SetValue(4, when);
            if (!rs->Update()) qFatal("bench: %s", qPrintable(rs->LastError()));
        },
        [&] {
            ++id;
            bare.run(ins, {QByteArray::number(id), "N" + QByteArray::number(id),
                           QStringLiteral("新设备").toUtf8(), "12.5", "2024-05-06 07:08:09"});
        });
    f->conn->Execute(QStringLiteral("Delete From %1 Where ID > 100000000").arg(table));
}

void saveEdit(benchmark::State& state, Engine e) {
    Fixture* f = fixture(e);
    const QString table = f->table(int(state.range(0)));
    RecordsetPtr rs =
        f->conn->OpenRecordset(QStringLiteral("Select * From %1 Order By ID").arg(table), 2, 3, 3, kPage);
    rs->Move(150);
    vrbench::Bare bare = f->bare();
    const QString upd = QStringLiteral("UPDATE %1 SET price = %2 WHERE id = %3")
                            .arg(vdb::QuoteName(table, e), bare.placeholder(1), bare.placeholder(2));
    double price = 0;
    paired(
        state, e,
        [&] {
            rs->SetValue(3, price += 1);
            if (!rs->Update()) qFatal("bench: %s", qPrintable(rs->LastError()));
        },
        [&] {
            bare.run(upd, {QByteArray::number(price += 1), "152"});
        });
}

// 100,000 rows added in one transaction, into an empty copy of the table.
void addManyInOneTransaction(benchmark::State& state, Engine e) {
    Fixture* f = fixture(e);
    const QString src = f->table(10000);
    const QString table = QStringLiteral("Bulk");
    f->conn->Execute(QStringLiteral("Drop Table %1").arg(table));
    if (!f->conn->Execute(QStringLiteral("Select * Into %1 From %2 Where ID < 0").arg(table, src)))
        qFatal("bench: %s", qPrintable(f->conn->LastError()));
    vrbench::Bare bare = f->bare();
    const QString ins =
        QStringLiteral("INSERT INTO %1 (id, code, name, price, buydate) VALUES (%2, %3, %4, %5, %6)")
            .arg(vdb::QuoteName(table, e), bare.placeholder(1), bare.placeholder(2), bare.placeholder(3),
                 bare.placeholder(4), bare.placeholder(5));
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
    constexpr int kBulk = 100000;
    paired(
        state, e,
        [&] {
            f->conn->Execute(QStringLiteral("Delete From %1").arg(table));
            RecordsetPtr rs = f->conn->OpenRecordset(QStringLiteral("Select * From %1").arg(table));
            vdb::TransGuard tx(*f->conn);
            for (int i = 1; i <= kBulk; ++i) {
                rs->AddNew();
                rs->SetValue(0, i);
                rs->SetValue(1, QLatin1Char('B') + QString::number(i)); // made as the bare side makes it
                rs->SetValue(2, QStringLiteral("批量"));
                rs->SetValue(3, i * 0.5);
                rs->SetValue(4, when);
                if (!rs->Update()) qFatal("bench: %s", qPrintable(rs->LastError()));
            }
            tx.Commit();
        },
        [&] {
            f->conn->Execute(QStringLiteral("Delete From %1").arg(table));
            bare.run(QStringLiteral("BEGIN"));
            for (int i = 1; i <= kBulk; ++i)
                bare.run(ins,
                         {QByteArray::number(i), "B" + QByteArray::number(i), QStringLiteral("批量").toUtf8(),
                          QByteArray::number(i * 0.5), "2024-05-06 07:08:09"});
            bare.run(QStringLiteral("COMMIT"));
        });
}

// The heap's size now; its sampling is not timed.
long long heapSample(Engine e) {
    const double t = clockNow(e);
    const long long h = heapNow();
    gUntimed += clockNow(e) - t;
    return h;
}

// Every field of every row, moving forward; the heap's peak above where it started, for both sides.
void walk(benchmark::State& state, Engine e, bool detached) {
    Fixture* f = fixture(e);
    const QString sql = QStringLiteral("Select * From %1").arg(f->table(int(state.range(0))));
    vrbench::Bare bare = f->bare();
    const QString bareSql = engineText(f, sql);
    long long oursPeak = 0, barePeak = 0, rows = 0;
    paired(
        state, e,
        [&] {
            const long long base = heapSample(e);
            RecordsetPtr rs = f->conn->OpenRecordset(sql, 2, 3, 3, kPage);
            if (detached) rs->Detach();
            const int n = rs->FieldCount();
            long long k = 0;
            for (; !rs->EOF_(); rs->MoveNext()) {
                for (int c = 0; c < n; ++c)
                    benchmark::DoNotOptimize(rs->Value(c));
                if ((++k & 8191) == 0) oursPeak = std::max(oursPeak, heapSample(e) - base);
            }
            oursPeak = std::max(oursPeak, heapSample(e) - base);
            rows = k;
        },
        [&] {
            const long long base = heapSample(e);
            bare.run(bareSql, {}, [&](long long k) {
                if ((k & 8191) == 0) barePeak = std::max(barePeak, heapSample(e) - base);
            });
        });
    state.counters["rows"] = double(rows);
    state.counters["peak_MB"] = oursPeak / 1048576.0;
    state.counters["bare_peak_MB"] = barePeak / 1048576.0;
}

QList<int> sizes() {
    QList<int> out;
    for (const QString& s : env("VR_BENCH_ROWS").split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (s.trimmed().toInt() > 0) out << s.trimmed().toInt();
    if (out.isEmpty()) out << 10000;
    return out;
}

void registerAll() {
    QList<Engine> engines{Engine::SQLite};
    if (pgConfigured()) engines << Engine::PostgreSQL;
    const QList<int> rows = sizes();
    int walkRows = 0;
    for (int r : rows)
        if (r <= kWalkRows) walkRows = std::max(walkRows, r);
    if (walkRows == 0) walkRows = rows.first();
    const struct {
        const char* name;
        const char* tail;
    } pages[] = {{"NoOrder", ""},
                 {"ByKey", "Order By ID"},
                 {"ByIndexed", "Order By Code"},
                 {"ByUnindexed", "Order By Name"},
                 {"Like", "Where Name Like '设备12%'"}};
    for (Engine e : engines) {
        const std::string tag = e == Engine::SQLite ? "Sqlite" : "Pg";
        for (const auto& p : pages) {
            auto* b = benchmark::RegisterBenchmark(
                ("FirstPage" + std::string(p.name) + "/" + tag).c_str(),
                [e, tail = QString::fromUtf8(p.tail)](benchmark::State& s) { firstPage(s, e, tail); });
            for (int r : rows)
                b->Arg(r);
            b->UseManualTime()->Unit(benchmark::kMicrosecond);
        }
        auto* add = benchmark::RegisterBenchmark(("SaveAddNew/" + tag).c_str(),
                                                 [e](benchmark::State& s) { saveAddNew(s, e); });
        auto* edit = benchmark::RegisterBenchmark(("SaveEdit/" + tag).c_str(),
                                                  [e](benchmark::State& s) { saveEdit(s, e); });
        for (int r : rows) {
            add->Arg(r);
            edit->Arg(r);
        }
        add->UseManualTime()->Unit(benchmark::kMicrosecond);
        edit->UseManualTime()->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Add100000InOneTransaction/" + tag).c_str(),
                                     [e](benchmark::State& s) { addManyInOneTransaction(s, e); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
        for (bool detached : {false, true})
            benchmark::RegisterBenchmark(((detached ? "WalkDetached/" : "Walk/") + tag).c_str(),
                                         [e, detached](benchmark::State& s) { walk(s, e, detached); })
                ->Arg(walkRows)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The server's database goes while the client library is still whole (not from a static at exit).
    for (auto& f : gFixtures)
        f.reset();
    return 0;
}
