#include "db_test_support.h"

#include "platform/db/schema_def.h"
#include "support/test_dirs.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <ctime>
#include <unistd.h>

namespace vrtest {

namespace {
QString env(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}
} // namespace

bool PgConfigured() {
    return !env("VR_PG_HOST").isEmpty() && !env("VR_PG_PORT").isEmpty();
}

namespace {
QSet<QString>& EngineAwareSuites() {
    static QSet<QString> suites;
    return suites;
}

// A test of a suite instantiated per engine: its name ends in the engine's (EngineName).
bool PerEngine(const testing::TestInfo& test) {
    const std::string name = test.name();
    auto endsWith = [&](const std::string& tail) {
        return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    return endsWith("/pg") || endsWith("/sqlite");
}

bool EngineAware(const testing::TestInfo& test) {
    return PerEngine(test) || EngineAwareSuites().contains(QString::fromUtf8(test.test_suite_name()));
}
} // namespace

bool RegisterEngineAwareSuite(const char* suite) {
    EngineAwareSuites().insert(QString::fromUtf8(suite));
    return true;
}

void SkipEngineFreeTests() {
    if (env("VR_ENGINE_FREE_TESTS") != QLatin1String("skip")) return;
    std::string left;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const testing::TestInfo& test = *suite.GetTestInfo(j);
            if (EngineAware(test)) continue;
            left += (left.empty() ? "" : ":") + std::string(suite.name()) + "." + test.name();
        }
    }
    if (left.empty()) return;
    std::string filter = GTEST_FLAG_GET(filter);
    filter += (filter.find('-') == std::string::npos ? "-" : ":") + left;
    GTEST_FLAG_SET(filter, filter);
}

std::vector<vdb::Engine> TestEngines() {
    // A test that asks outside a per-engine suite must run in the server's runs too, which leave out
    // the tests of suites not marked so.
    if (const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info(); test && !EngineAware(*test))
        ADD_FAILURE() << "mark the suite " << test->test_suite_name()
                      << " with VR_ENGINE_AWARE_SUITE: it asks which engines the run has";
    const QString which =
        env("VR_TEST_ENGINES").isEmpty() ? QStringLiteral("sqlite") : env("VR_TEST_ENGINES");
    std::vector<vdb::Engine> engines;
    for (const QString& e : which.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (e.trimmed() == QLatin1String("sqlite")) engines.push_back(vdb::Engine::SQLite);
        if (e.trimmed() == QLatin1String("pg")) engines.push_back(vdb::Engine::PostgreSQL);
    }
    return engines;
}

std::string EngineName(const testing::TestParamInfo<vdb::Engine>& info) {
    return info.param == vdb::Engine::PostgreSQL ? "pg" : "sqlite";
}

void ConfigureServer(Vollex11Conn& c) {
    c.DBType = 1;
    c.DataSource = env("VR_PG_HOST") + QLatin1Char(':') + env("VR_PG_PORT");
    c.Database = QStringLiteral("master");
    c.User = env("VR_PG_USER");
    c.Password = env("VR_PG_PASSWORD");
}

namespace {
// How the server copies a test database: file by file by default (a checkpoint, but no log of every
// page); VR_PG_COPY_STRATEGY=WAL_LOG logs the pages instead.
QString copyStrategy() {
    const QString s = env("VR_PG_COPY_STRATEGY");
    return s == QLatin1String("WAL_LOG") ? s : QStringLiteral("FILE_COPY");
}

// How many objects a database holds beyond the server's own: a copy of a template that still has
// the template's number was left as it came.
QString UserObjects(Vollex11Conn& c) {
    return c.Scalar(QStringLiteral("Select (Select count(*) From pg_class Where oid >= 16384) || '/' || "
                                   "(Select count(*) From pg_proc Where oid >= 16384) || '/' || "
                                   "(Select count(*) From pg_type Where oid >= 16384) || '/' || "
                                   "(Select count(*) From pg_namespace Where oid >= 16384) || '/' || "
                                   "(Select count(*) From pg_largeobject_metadata)"))
        .toString();
}

// VR_PG_SHARED_TEMPLATES=1 (test.sh, whose server lives for one run of one build): the template
// databases are made once for the whole run, by the first program that needs each, and kept for
// the others; otherwise each program makes and drops its own.
bool SharedTemplates() {
    return env("VR_PG_SHARED_TEMPLATES") == QLatin1String("1");
}

bool OnServer(const std::function<bool(Vollex11Conn&)>& work, QString* error, bool close = false);

// The comment of a server database, empty when it has none or is not there.
QString DatabaseComment(Vollex11Conn& server, const QString& name) {
    return server
        .Scalar(QStringLiteral("Select shobj_description(oid, 'pg_database') From pg_database Where datname = ?"),
                {name})
        .toString();
}

// Makes a template database shared by the programs of the run, or finds it made: name's comment
// says it is complete (fill made it and returned its comment), which a program that stopped half
// way never wrote. Programs make them one at a time under a server-wide lock. Their own template
// copies need no session in the database, which may not be copied while one is open.
bool MakeShared(const QString& name, const std::function<bool(QString* comment)>& make, QString* comment,
                QString* error) {
    // Made already, as it is for every program but the first: the comment is written last, so it
    // is read over the kept connection without the lock (a session of its own costs the server a
    // process start and end).
    QString made;
    OnServer(
        [&](Vollex11Conn& server) {
            made = DatabaseComment(server, name);
            return true;
        },
        nullptr);
    if (!made.isEmpty()) {
        *comment = made;
        return true;
    }
    Vollex11Conn server;
    ConfigureServer(server);
    if (!server.Open() || !server.Execute(QStringLiteral("Select pg_advisory_lock(734100)"))) {
        *error = server.LastError();
        return false;
    }
    const QString done = DatabaseComment(server, name);
    bool ok = true;
    if (!done.isEmpty()) {
        *comment = done;
    } else {
        ok = server.Execute(QStringLiteral("Drop Database If Exists %1").arg(name)) && make(comment) &&
             server.Execute(QStringLiteral("Comment On Database %1 Is '%2'").arg(name, *comment));
        if (!ok && error->isEmpty()) *error = server.LastError();
    }
    server.Execute(QStringLiteral("Select pg_advisory_unlock(734100)"));
    return ok;
}

// The extension, domains and functions of the program, installed once per test program in a
// template database; each test's database is a copy of it, which is much cheaper than installing
// them again. Each program has its own template unless they are shared: a template may not be
// copied while another session is in it, and programs run side by side.
class PgTemplate {
public:
    PgTemplate() {
        if (SharedTemplates()) {
            name = QStringLiteral("vrt_shared_tpl");
            if (!MakeShared(name, [this](QString* comment) { return make(comment); }, &objects, &error))
                name.clear();
            return;
        }
        name = QStringLiteral("vrt_tpl_%1_%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
        if (!make(&objects)) name.clear();
    }
    static void Drop(const QString& database) {
        if (database.isEmpty() || SharedTemplates()) return;
        Vollex11Conn server;
        ConfigureServer(server);
        if (server.Open()) server.Execute(QStringLiteral("Drop Database %1").arg(database));
    }
    QString name;    // empty when it could not be made
    QString error;   // why not
    QString objects; // its UserObjects

private:
    bool make(QString* userObjects) {
        Vollex11Conn server;
        ConfigureServer(server);
        if (!server.Open() || !server.Execute(QStringLiteral("CREATE DATABASE %1").arg(name))) {
            error = server.LastError();
            return false;
        }
        Vollex11Conn c;
        ConfigureServer(c);
        c.Database = name;
        if (!c.Open() || !vdb::InstallPgFunctions(c)) {
            error = c.LastError();
            return false;
        }
        *userObjects = UserObjects(c);
        return true;
    }
};

// Made on first use; dropped by DropPgTemplate, not by a destructor at exit, when Qt's own
// statics that the connection needs may already be gone.
std::unique_ptr<PgTemplate>& TemplateSlot() {
    static std::unique_ptr<PgTemplate> t;
    return t;
}

const PgTemplate& Template() {
    auto& t = TemplateSlot();
    if (!t) t = std::make_unique<PgTemplate>();
    return *t;
}

// Drops the server databases of finished tests on a thread of its own: the server takes a while
// to remove a database's files, and the next test need not wait for that.
class PgDropper {
public:
    void Add(const QString& name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
        m_queue.push_back(name);
        m_wake.notify_one();
    }
    // Returns once every database handed over is dropped.
    void Finish() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable()) m_thread.join();
        m_stop = false;
    }

private:
    void run() {
        Vollex11Conn server;
        ConfigureServer(server);
        bool open = false;
        for (;;) {
            QString name;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                if (m_queue.empty()) break;
                name = m_queue.front();
                m_queue.pop_front();
            }
            if (!open) open = server.Open();
            if (open) server.Execute(QStringLiteral("Drop Database %1").arg(name));
        }
        server.Close();
    }
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QString> m_queue;
    bool m_stop = false;
};

PgDropper& Dropper() {
    static PgDropper d;
    return d;
}

// Runs server-level work over one connection kept for the program: each new one costs the server a
// session of its own.
bool OnServer(const std::function<bool(Vollex11Conn&)>& work, QString* error, bool close) {
    static std::mutex mutex;
    static Vollex11Conn server;
    std::lock_guard<std::mutex> lock(mutex);
    if (close) {
        server.Close();
        return true;
    }
    if (!server.IsOpen()) {
        ConfigureServer(server);
        if (!server.Open()) {
            if (error) *error = server.LastError();
            return false;
        }
    }
    if (work(server)) return true;
    if (error) *error = server.LastError();
    return false;
}

// A server-level statement over the kept connection; close: closes it instead.
bool ServerExecute(const QString& sql, QString* error, bool close = false) {
    return OnServer([&](Vollex11Conn& server) { return server.Execute(sql); }, error, close);
}

// A new server database name of this program's test databases.
QString NewTestDatabaseName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("vrt_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(counter++)
        .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
}

// Test databases made ahead on a thread of their own, one per source database a test took a copy
// of: a copy waits for the server's checkpoints, and the running test need not wait with it.
class PgPool {
public:
    // A new database copied from source: the one made ahead, or one made now; another is begun.
    QString Take(const QString& source, QString* error) {
        QString name;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
            // One being made from this source is waited for: it comes sooner than a new one.
            m_done.wait(lock, [&] { return m_making != source; });
            if (!m_ready.value(source).isEmpty()) name = m_ready[source].takeFirst();
            if (!m_wanted.contains(source)) m_wanted.append(source);
            m_wake.notify_one();
        }
        if (!name.isEmpty()) return name;
        name = NewTestDatabaseName();
        if (!ServerExecute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY %3").arg(name, source, copyStrategy()),
                           error))
            return QString();
        return name;
    }
    // A database as a new copy of source would be, for a later Take.
    void Give(const QString& source, const QString& name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ready[source].append(name);
    }
    // Stops making them; those not taken are handed to the dropper.
    void Finish() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable()) m_thread.join();
        for (const QStringList& names : std::as_const(m_ready))
            for (const QString& name : names)
                Dropper().Add(name);
        m_ready.clear();
        m_wanted.clear();
        m_stop = false;
    }

private:
    void run() {
        Vollex11Conn server;
        ConfigureServer(server);
        bool open = false;
        for (;;) {
            QString source;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || !m_wanted.isEmpty(); });
                if (m_stop) break;
                source = m_wanted.takeFirst();
                if (!m_ready.value(source).isEmpty()) continue;
                m_making = source;
            }
            if (!open) open = server.Open();
            const QString name = NewTestDatabaseName();
            const bool made = open && server.Execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY %3")
                                                         .arg(name, source, copyStrategy()));
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (made) m_ready[source].append(name);
                m_making.clear();
            }
            m_done.notify_all();
        }
        server.Close();
    }
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    QMap<QString, QStringList> m_ready; // source -> databases made from it, not yet taken
    QStringList m_wanted;               // sources to make one of next
    QString m_making;                   // the source of the one being made
    bool m_stop = false;
};

PgPool& Pool() {
    static PgPool p;
    return p;
}

// The shipped databases made once per program: server template databases, or files in a folder of
// the program's own.
struct ShippedCopies {
    QMap<QString, QString> pg;     // database -> template database
    QMap<QString, QString> sqlite; // database -> file
    std::unique_ptr<QTemporaryDir> dir;
};

ShippedCopies& Shipped() {
    static ShippedCopies s;
    return s;
}
} // namespace

void DropPgTemplate() {
    Pool().Finish();
    Dropper().Finish();
    ServerExecute(QString(), nullptr, true);
    ShippedCopies& shipped = Shipped();
    for (const QString& name : std::as_const(shipped.pg))
        PgTemplate::Drop(name);
    shipped.pg.clear();
    shipped.sqlite.clear();
    shipped.dir.reset();
    auto& t = TemplateSlot();
    if (t) PgTemplate::Drop(t->name);
    t.reset();
}

namespace {

// The once-made copy of a shipped database for an engine: a file, or a server template database;
// empty with *error when it cannot be made. withRows false: its tables and views only.
QString ShippedSource(bool onServer, const QString& database, QString* error, bool withRows = true) {
    const QString dir = SourcePath("/schema");
    const QString key = withRows ? database : database + QStringLiteral("#tables");
    auto make = [&](Vollex11Conn& made) {
        return withRows ? vdb::MakeDatabase(made, dir, database, error)
                        : CreateShippedSchema(made, database.toLatin1().constData(), error);
    };
    ShippedCopies& shipped = Shipped();
    if (!onServer) {
        if (shipped.sqlite.contains(key)) return shipped.sqlite.value(key);
        if (!shipped.dir) shipped.dir = std::make_unique<QTemporaryDir>();
        const QString file =
            shipped.dir->filePath(database + (withRows ? QString() : QStringLiteral("_tables")) + QStringLiteral(".sys"));
        Vollex11Conn made;
        made.DBType = 0;
        made.DataSource = file;
        made.CreateIfMissing = true;
        if (!made.Open()) {
            *error = made.LastError();
            return QString();
        }
        const bool ok = make(made);
        made.Close(); // folds the log into the file
        if (!ok) return QString();
        shipped.sqlite.insert(key, file);
        return file;
    }
    if (shipped.pg.contains(key)) return shipped.pg.value(key);
    const PgTemplate& tpl = Template();
    if (!tpl.error.isEmpty()) {
        *error = tpl.error;
        return QString();
    }
    const QString name =
        tpl.name + QLatin1Char('_') + database.toLower() + (withRows ? QString() : QStringLiteral("_tables"));
    auto makeOnServer = [&]() {
        Vollex11Conn server;
        ConfigureServer(server);
        if (!server.Open() || !server.Execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY %3")
                                                  .arg(name, tpl.name, copyStrategy()))) {
            *error = server.LastError();
            return false;
        }
        Vollex11Conn made;
        ConfigureServer(made);
        made.Database = name;
        const bool ok = made.Open() && make(made);
        if (!ok && error->isEmpty()) *error = made.LastError();
        made.Close();
        return ok;
    };
    if (SharedTemplates()) {
        QString comment;
        if (!MakeShared(
                name,
                [&](QString* c) {
                    *c = QStringLiteral("made");
                    return makeOnServer();
                },
                &comment, error))
            return QString();
    } else if (!makeOnServer()) {
        PgTemplate::Drop(name);
        return QString();
    }
    shipped.pg.insert(key, name);
    return name;
}

// Which shipped database each test database was made as, by file path or server database name.
QMap<QString, QString>& MadeAs() {
    static QMap<QString, QString> made;
    return made;
}

// The test databases made empty and not yet filled through these helpers.
QSet<QString>& MadeEmpty() {
    static QSet<QString> made;
    return made;
}

// Puts a copy of the shipped file at path (the old file and its logs gone first).
bool CopyShippedFile(const QString& source, const QString& path, QString* error) {
    for (const char* tail : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(tail));
    if (!QFile::copy(source, path) || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)) {
        *error = QStringLiteral("cannot copy %1 to %2").arg(source, path);
        return false;
    }
    return true;
}

// Makes conn's database a copy of the once-made shipped database (withRows false: its tables only);
// conn is closed and opened again.
bool CopyShippedInto(Vollex11Conn& conn, const QString& database, bool withRows, QString* error) {
    const bool server = conn.DBType != 0;
    const QString target = server ? conn.Database : conn.DataSource;
    const QString key = withRows ? database : database + QStringLiteral("#tables");
    if (MadeAs().value(target) == key) return true;
    const QString source = ShippedSource(server, database, error, withRows);
    if (source.isEmpty()) return false;
    // A test database still as its empty template made it serves the next test that wants one.
    const bool untouched = server && MadeEmpty().contains(target) && conn.IsOpen() && Template().error.isEmpty() &&
                           UserObjects(conn) == Template().objects;
    conn.Close();
    if (!server) {
        if (!CopyShippedFile(source, target, error)) return false;
    } else {
        // The old database is moved aside and dropped later: the copy need not wait for its removal.
        static std::atomic<int> moved{0};
        const QString aside =
            untouched ? NewTestDatabaseName() : QStringLiteral("%1_old%2").arg(target).arg(moved++);
        if (!ServerExecute(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(target, aside), error)) return false;
        if (untouched)
            Pool().Give(Template().name, aside);
        else
            Dropper().Add(aside);
        const QString made = Pool().Take(source, error);
        if (made.isEmpty()) return false;
        if (!ServerExecute(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(made, target), error)) {
            Dropper().Add(made);
            return false;
        }
    }
    // Only a test database's is kept: another file at the same path later is another database.
    if (MadeEmpty().remove(target) || MadeAs().contains(target)) MadeAs().insert(target, key);
    if (!conn.Open()) {
        *error = conn.LastError();
        return false;
    }
    return true;
}

} // namespace

bool MakeShipped(Vollex11Conn& conn, const QString& database, QString* error) {
    return CopyShippedInto(conn, database, true, error);
}

TempDatabase::TempDatabase(vdb::Engine e, const QString& shipped, bool withRows) : engine(e) {
    const QString key = withRows ? shipped : shipped + QStringLiteral("#tables");
    conn = std::make_shared<Vollex11Conn>();
    if (engine == vdb::Engine::SQLite) {
        dbName = m_dir.filePath(QStringLiteral("test.sys"));
        Configure(*conn);
        conn->CreateIfMissing = true;
        if (!shipped.isEmpty()) {
            const QString source = ShippedSource(false, shipped, &error, withRows);
            if (source.isEmpty() || !CopyShippedFile(source, dbName, &error)) return;
            MadeAs().insert(dbName, key);
        } else {
            MadeEmpty().insert(dbName);
        }
        if (!conn->Open()) error = conn->LastError();
        return;
    }
    if (!PgConfigured()) {
        error = QStringLiteral("no PostgreSQL server configured (VR_PG_HOST, VR_PG_PORT)");
        return;
    }
    const PgTemplate& tpl = Template();
    const QString source = shipped.isEmpty() ? tpl.name : ShippedSource(true, shipped, &error, withRows);
    if (!tpl.error.isEmpty() || source.isEmpty()) {
        if (error.isEmpty()) error = tpl.error;
        return;
    }
    dbName = Pool().Take(source, &error);
    if (dbName.isEmpty()) return;
    if (!shipped.isEmpty())
        MadeAs().insert(dbName, key);
    else
        MadeEmpty().insert(dbName);
    Configure(*conn);
    if (!conn->Open()) error = conn->LastError();
}

TempDatabase::~TempDatabase() {
    if (conn) conn->Close();
    MadeAs().remove(dbName);
    MadeEmpty().remove(dbName);
    if (engine == vdb::Engine::PostgreSQL && PgConfigured() && !dbName.isEmpty()) Dropper().Add(dbName);
}

bool PlanSortsAll(const QStringList& plan, vdb::Engine engine) {
    if (engine == vdb::Engine::SQLite) return plan.contains(QStringLiteral("USE TEMP B-TREE FOR ORDER BY"));
    // A Sort node takes every row of what lies under it before it gives one (an incremental sort
    // only rows of equal leading keys).
    static const QRegularExpression sort(QStringLiteral("^(->\\s*)?Sort\\s+\\("));
    return std::any_of(plan.begin(), plan.end(),
                       [](const QString& line) { return sort.match(line.trimmed()).hasMatch(); });
}

bool PlanScansAll(const QStringList& plan, vdb::Engine engine) {
    if (engine == vdb::Engine::SQLite)
        return std::any_of(plan.begin(), plan.end(),
                           [](const QString& line) { return line.trimmed().startsWith(QLatin1String("SCAN ")); });
    return std::any_of(plan.begin(), plan.end(),
                       [](const QString& line) { return line.contains(QLatin1String("Seq Scan")); });
}

void PlanAsForLargeTables(Vollex11Conn& conn) {
    if (conn.GetEngine() != vdb::Engine::PostgreSQL) return;
    // What a sort or a sequential scan would cost is put so high that the planner takes one only
    // where no index serves, as it does when tables are large.
    EXPECT_TRUE(conn.Execute(QStringLiteral("Set enable_sort = off"))) << conn.LastError().toStdString();
    EXPECT_TRUE(conn.Execute(QStringLiteral("Set enable_seqscan = off"))) << conn.LastError().toStdString();
}

bool CreateShippedSchema(Vollex11Conn& conn, const char* database, QString* error) {
    // A test's database still empty becomes a copy of the tables made once per program: far cheaper
    // than making them again.
    const QString target = conn.DBType != 0 ? conn.Database : conn.DataSource;
    // Made as that copy already (DbTest's shippedTables).
    if (MadeAs().value(target) == QString::fromLatin1(database) + QStringLiteral("#tables")) return true;
    if (MadeEmpty().contains(target) && conn.IsOpen() && conn.TableNames().isEmpty())
        return CopyShippedInto(conn, QString::fromLatin1(database), false, error);
    vdb::SchemaDef schema;
    const QString file = vrtest::SourcePath("/schema/%1.schema").arg(QString::fromLatin1(database));
    return vdb::ParseSchemaFile(file, &schema, error) && vdb::CreateSchema(conn, schema, error);
}

void TempDatabase::Configure(Vollex11Conn& c) const {
    if (engine == vdb::Engine::SQLite) {
        c.DBType = 0;
        c.DataSource = dbName;
        return;
    }
    ConfigureServer(c);
    c.Database = dbName;
}

std::shared_ptr<Vollex11Conn> TempDatabase::OpenAnother() const {
    auto c = std::make_shared<Vollex11Conn>();
    Configure(*c);
    c->Open();
    return c;
}

OtherSession::OtherSession(const TempDatabase& db, std::function<void(Vollex11Conn&)> work, int holdMs)
    : m_startedFuture(m_started.get_future().share()) {
    auto conn = std::make_shared<Vollex11Conn>();
    db.Configure(*conn);
    m_thread = std::thread([this, conn, work = std::move(work), holdMs] {
        bool signalled = false;
        auto fail = [&](const QString& why) {
            if (m_error.isEmpty()) m_error = why;
        };
        if (!conn->Open()) {
            fail(QStringLiteral("open: ") + conn->LastError());
        } else if (!conn->BeginTrans()) {
            fail(QStringLiteral("begin: ") + conn->LastError());
        } else {
            try {
                work(*conn);
            } catch (const std::exception& e) {
                fail(QString::fromUtf8(e.what()));
            }
            m_started.set_value();
            signalled = true;
            if (m_error.isEmpty()) hold(*conn, holdMs);
            if (!m_error.isEmpty())
                conn->RollbackTrans();
            else if (!conn->CommitTrans())
                fail(QStringLiteral("commit: ") + conn->LastError());
        }
        if (!signalled) m_started.set_value();
        conn->Close();
    });
}

void OtherSession::hold(Vollex11Conn& conn, int holdMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs);
    const bool server = conn.GetEngine() == vdb::Engine::PostgreSQL;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_finishing && std::chrono::steady_clock::now() < until) {
        if (server) {
            lock.unlock();
            // A session blocked by this one's locks has acted while the transaction was open.
            const int waiting =
                conn.Scalar(QStringLiteral("Select Count(*) From pg_stat_activity "
                                           "Where pg_backend_pid() = Any(pg_blocking_pids(pid))"))
                    .toInt();
            lock.lock();
            if (waiting > 0) return;
        }
        m_wake.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)),
                          [this] { return m_finishing; });
    }
}

OtherSession::~OtherSession() {
    Finish();
}

void OtherSession::WaitStarted() {
    m_startedFuture.wait();
}

QString OtherSession::Finish() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finishing = true;
    }
    m_wake.notify_all();
    if (!m_joined && m_thread.joinable()) m_thread.join();
    m_joined = true;
    return m_error;
}

void DbTest::SetUp() {
    if (GetParam() == vdb::Engine::PostgreSQL && !PgConfigured())
        GTEST_SKIP() << "no PostgreSQL server configured";
    ASSERT_TRUE(shipped.isEmpty() || shippedTables.isEmpty()) << "shipped or shippedTables, not both";
    db = shippedTables.isEmpty() ? std::make_unique<TempDatabase>(GetParam(), shipped)
                                 : std::make_unique<TempDatabase>(GetParam(), shippedTables, false);
    ASSERT_TRUE(db->ok()) << db->error.toStdString();
}

void DbTest::MakeSchema(const char* text) {
    vdb::SchemaDef schema;
    QString err;
    ASSERT_TRUE(vdb::ParseSchema(QString::fromUtf8(text), &schema, &err)) << err.toStdString();
    ASSERT_TRUE(vdb::CreateSchema(conn(), schema, &err)) << err.toStdString();
}

WorkClock::WorkClock(Vollex11Conn* conn) {
    // A server elsewhere cannot be measured here; its share then goes uncounted.
    const QString host = qEnvironmentVariable("VR_PG_HOST");
    if (conn && conn->GetEngine() == vdb::Engine::PostgreSQL &&
        (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host.startsWith(u'/')))
        m_serverPid = conn->Scalar(QStringLiteral("Select pg_backend_pid()")).toLongLong();
    restart();
}

void WorkClock::restart() {
    m_start = nowMs();
}

qint64 WorkClock::elapsedMs() const {
    return nowMs() - m_start;
}

qint64 WorkClock::nowMs() const {
    timespec own{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
    qint64 ms = qint64(own.tv_sec) * 1000 + own.tv_nsec / 1000000;
    if (m_serverPid > 0) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_serverPid));
        if (stat.open(QIODevice::ReadOnly)) {
            // Fields after the command's closing parenthesis; user and system time are the 12th and 13th.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (f.size() > 12) ms += (f[11].toLongLong() + f[12].toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
        }
    }
    return ms;
}

} // namespace vrtest
