#pragma once
// Databases for tests: a fresh, empty database per test on SQLite (a temporary file) or on the
// private PostgreSQL server named by VR_PG_HOST, VR_PG_PORT, VR_PG_USER, VR_PG_PASSWORD.
// VR_TEST_ENGINES ("sqlite" or "pg") chooses the engine of the run.
#include "platform/db/db_driver.h"
#include "platform/db/vollex11_conn.h"

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <condition_variable>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vrtest {

// The engines of this run; the PostgreSQL run skips its tests when no server is configured.
std::vector<vdb::Engine> TestEngines();
std::string EngineName(const testing::TestParamInfo<vdb::Engine>& info);
bool PgConfigured();

// A suite of tests not parameterized by engine that still ask TestEngines() which engines the run
// has (and so must run in the server's runs too); see VR_ENGINE_AWARE_SUITE.
bool RegisterEngineAwareSuite(const char* suite);
// VR_ENGINE_FREE_TESTS=skip (the server runs of ctest): tests that are neither run per engine nor
// of an engine-aware suite are left out, as the program's SQLite run has them already.
void SkipEngineFreeTests();

// A new empty database, dropped (or its file removed) when the object goes.
class TempDatabase {
public:
    // shipped: made as a copy of that shipped database (see MakeShipped), not empty; withRows false:
    // of its tables and views only (see CreateShippedSchema).
    explicit TempDatabase(vdb::Engine engine, const QString& shipped = QString(), bool withRows = true);
    ~TempDatabase();
    vdb::Engine engine;
    std::shared_ptr<Vollex11Conn> conn; // open on the database
    QString error;                      // why it could not be made
    bool ok() const { return conn && conn->IsOpen(); }
    // The settings for another connection to the same database.
    void Configure(Vollex11Conn& c) const;
    std::shared_ptr<Vollex11Conn> OpenAnother() const;
    QString dbName; // server database name, or the file path

private:
    QTemporaryDir m_dir;
};

// Another user's session on the same database, in a thread of its own: it opens its own connection,
// begins a transaction, runs work (which may take locks and write), keeps the transaction open and
// commits. WaitStarted returns once work has run, so the test's own session acts while the other
// transaction is still open; the destructor waits for the commit. The transaction stays open until
// the test's session waits on one of its locks (seen on the server), Finish is called, or holdMs
// pass (the file engine shows no waiters: a test that blocks there waits holdMs).
class OtherSession {
public:
    OtherSession(const TempDatabase& db, std::function<void(Vollex11Conn&)> work, int holdMs = 700);
    ~OtherSession();
    OtherSession(const OtherSession&) = delete;
    OtherSession& operator=(const OtherSession&) = delete;
    void WaitStarted();
    // Lets the transaction commit and waits for it; the first failure of the session, empty when
    // it committed.
    QString Finish();

private:
    // Keeps the transaction open until another session waits on it, Finish, or holdMs.
    void hold(Vollex11Conn& conn, int holdMs);
    std::thread m_thread;
    std::promise<void> m_started;
    std::shared_future<void> m_startedFuture;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_finishing = false;
    QString m_error;
    bool m_joined = false;
};

// Makes the tables and views of a shipped database ("vrcfg", "tmpvr", "dbmng", "vrLan") from its
// schema text, without its default rows; false with *error when that fails.
bool CreateShippedSchema(Vollex11Conn& conn, const char* database, QString* error);

// Fills conn's fresh, empty test database with a shipped database ("vrcfg", "tmpvr", …): its tables,
// views and default rows, as vdb::MakeDatabase makes them. The first call of a program makes the
// database once; every later one copies it (a file copy, or a server database made from it as a
// template), which is far cheaper than making it again. conn is closed and opened again, unless its
// database was made as that copy already (TempDatabase's shipped).
bool MakeShipped(Vollex11Conn& conn, const QString& database, QString* error);

// Whether a plan of Vollex11Conn::QueryPlan sorts every row the query reads before its first row
// comes: SQLite's temporary B-tree for the whole order, a PostgreSQL Sort node (an incremental sort
// only sorts rows of equal leading keys).
bool PlanSortsAll(const QStringList& plan, vdb::Engine engine);
// Whether a plan reads a whole table: an SQLite SCAN step (SEARCH uses an index), a PostgreSQL
// sequential scan.
bool PlanScansAll(const QStringList& plan, vdb::Engine engine);
// Makes the PostgreSQL planner of this connection choose as it does for large tables, whatever the
// test's few rows: a sort or a sequential scan only where no index serves (nothing to do on
// SQLite, whose planner assumes large tables until they are analysed).
void PlanAsForLargeTables(Vollex11Conn& conn);

// Drops the template database the PostgreSQL test databases of this program are copied from;
// the entry of a program that makes test databases calls it before it returns. Templates shared
// by the programs of a run (VR_PG_SHARED_TEMPLATES=1) are kept: they go with the run's server.
void DropPgTemplate();

// Server-level settings (the maintenance database), for tests that make or drop databases.
void ConfigureServer(Vollex11Conn& c);

// A fixture parameterized by engine; SetUp makes the database or skips when the engine is absent.
class DbTest : public testing::TestWithParam<vdb::Engine> {
protected:
    void SetUp() override;
    void TearDown() override { db.reset(); }
    std::unique_ptr<TempDatabase> db;
    // Set before SetUp: the test's database is made as a copy of this shipped database.
    QString shipped;
    // Or of this shipped database's tables and views only, as CreateShippedSchema makes them (which
    // then has nothing left to do): no empty database made first and replaced.
    QString shippedTables;
    Vollex11Conn& conn() { return *db->conn; }
    bool isPg() const { return GetParam() == vdb::Engine::PostgreSQL; }
    // Makes the tables of a schema text in the test's database; a fatal failure when it cannot
    // (call through ASSERT_NO_FATAL_FAILURE).
    void MakeSchema(const char* text);
};

// How many statements the work sent on conn (counted by the driver's failure countdown, which the
// work must not set itself).
inline int StatementsSent(vdb::Vollex11Conn& conn, const std::function<void()>& work) {
    auto driver = conn.Driver();
    driver->failAfter = 1000000;
    work();
    const int n = 1000000 - driver->failAfter;
    driver->failAfter = 0;
    return n;
}

// The environment of a worker process a test starts from its own program: the shard of a sharded
// run, or the server run's leaving out of engine-free tests, would hide the worker's test.
inline QProcessEnvironment WorkerEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    env.remove(QStringLiteral("VR_ENGINE_FREE_TESTS"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Processor time spent on a task: this process's threads and, when the connection is a
// session on a server of this machine, its server process. Bounds on it hold on a busy machine,
// where a bound on wall time fails for want of a core.
class WorkClock {
public:
    explicit WorkClock(Vollex11Conn* conn = nullptr);
    void restart();
    qint64 elapsedMs() const;

private:
    qint64 nowMs() const;
    qint64 m_serverPid = 0;
    qint64 m_start = 0;
};

#define VR_INSTANTIATE_DB_TEST(Fixture)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Engines, Fixture, testing::ValuesIn(vrtest::TestEngines()), vrtest::EngineName)

#define VR_ENGINE_AWARE_SUITE(Suite)                                                                         \
    [[maybe_unused]] static const bool vr_engine_aware_##Suite = vrtest::RegisterEngineAwareSuite(#Suite)

} // namespace vrtest
