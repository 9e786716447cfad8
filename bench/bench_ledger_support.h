#pragma once
// The shipped configuration for the window benchmarks: an account set of the shipped schema with n
// equipment records (the kind 设备台账, its view v_EquipMent) on SQLite or on the PostgreSQL server
// of scripts/pg.sh (VR_PG_HOST, VR_PG_PORT, VR_PG_USER, VR_PG_PASSWORD), the shipped configuration
// database, and a session logged in as the administrator, as the program has them when a user opens
// the ledger. The SQLite account set is made once per size and schema text and kept in
// build/bench-data; each run works on a copy of it.
#include "app/session.h"
#include "app/ui_setup.h"
#include "bench_bare.h"
#include "core/app_info.h"
#include "core/settings_store.h"
#include "data/data_links.h"
#include "data/grid_disp.h"
#include "data/grid_source.h"
#include "platform/grid/flex_grid.h"
#include "platform/db/vollex11_conn.h"
#include "security/perm_cache.h"
#include "security/user_permissions.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace vrbench {

// Installs the program's links for the windows a Ledger's session opens (set by benchmarks linked
// with them; the engine benchmarks sharing this header run without).
inline void (*InstallLinks)() = nullptr;

// The groups of the ledger: ten top groups as a small plant has them.
constexpr int kLedgerGroups = 10;

// The equipment rows: codes that sort as their IDs do, a group, a price, a date, the usual texts.
inline QString LedgerRowsSql(vdb::Engine e, int rows) {
    const bool pg = e == vdb::Engine::PostgreSQL;
    const QString select = QStringLiteral(
        "SELECT i, 'E' || %1, '设备' || i, 1 + i % %2, i * 1.5, i * 2.0, '在用', %3, '生产部', '机加工', "
        "'型号' || (i % 50), 'Admin', '厂家' || (i % 20), '固定资产', %3");
    const QString code = pg ? QStringLiteral("lpad(i::text, 7, '0')") : QStringLiteral("substr('0000000' || i, -7)");
    const QString date = pg ? QStringLiteral("timestamp '2015-01-01' + (i % 3650) * interval '1 day'")
                            : QStringLiteral("datetime('2015-01-01', '+' || (i % 3650) || ' days')");
    const QString cols = QStringLiteral(
        "INSERT INTO EquipMent (ID, Code, Name, GroupID, Price, OriginValue, UseState, BuyDate, Department, "
        "UseDepartment, XHType, BillMan, Factory, EquipType, BeginDate) ");
    const QString body = select.arg(code).arg(kLedgerGroups).arg(date);
    if (pg) return cols + body + QStringLiteral(" FROM generate_series(1, %1) AS i").arg(rows);
    return cols + QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                      .arg(rows) +
           body + QStringLiteral(" FROM n");
}

inline QString LedgerGroupsSql() {
    QStringList values;
    for (int i = 1; i <= kLedgerGroups; ++i)
        values << QStringLiteral("(%1,0,%1,'%2','设备组%1',0)").arg(i).arg(i, 2, 10, QLatin1Char('0'));
    return QStringLiteral("INSERT INTO Equip_Group (ID,ParentID,OrderNo,Code,Name,IsHide) VALUES ") +
           values.join(QLatin1Char(','));
}

// The account set's schema and rows in one transaction; false with *error.
inline bool FillLedger(Vollex11Conn& c, vdb::Engine e, int rows, QString* error) {
    if (!vrtest::CreateShippedSchema(c, "tmpvr", error)) return false;
    const QString script = QStringLiteral("BEGIN;") + LedgerGroupsSql() + QStringLiteral(";") +
                           LedgerRowsSql(e, rows) + QStringLiteral(";COMMIT;") +
                           (e == vdb::Engine::PostgreSQL ? QStringLiteral("ANALYZE;") : QStringLiteral("ANALYZE;"));
    if (!c.ExecuteScript(script)) {
        *error = c.LastError();
        return false;
    }
    return true;
}

// The kept SQLite account set of that size, made when missing or when the schema text changed.
inline QString CachedLedgerFile(int rows, QString* error) {
    QFile schema(vrtest::SourcePath("/schema/tmpvr.schema"));
    schema.open(QIODevice::ReadOnly);
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(schema.readAll());
    h.addData(LedgerRowsSql(vdb::Engine::SQLite, rows).toUtf8());
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bench-data");
    QDir().mkpath(dir);
    const QString file =
        dir + QStringLiteral("/ledger-%1-%2.sys").arg(rows).arg(QString::fromLatin1(h.result().toHex().left(12)));
    if (QFile::exists(file)) return file;
    QElapsedTimer t;
    t.start();
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    {
        Vollex11Conn c;
        c.DataSource = part;
        c.CreateIfMissing = true;
        if (!c.Open() || !FillLedger(c, vdb::Engine::SQLite, rows, error)) {
            if (error->isEmpty()) *error = c.LastError();
            return QString();
        }
        c.Execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QFile::remove(part + QStringLiteral("-wal"));
    QFile::remove(part + QStringLiteral("-shm"));
    QFile::rename(part, file);
    std::fprintf(stderr, "made the account set of %d records in %.1f s: %s\n", rows, t.elapsed() / 1000.0,
                 qPrintable(file));
    return file;
}

// An account set of the shipped schema with `rows` equipment records on the engine, a copy of the
// shipped configuration, and the session set up on them as after the administrator's login.
struct Ledger {
    vdb::Engine engine;
    int rows = 0;
    QTemporaryDir dir;
    std::unique_ptr<vrtest::TempDatabase> pg;
    std::shared_ptr<Vollex11Conn> conn;
    QString file; // SQLite: the account set's file
    QString error;

    Ledger(vdb::Engine e, int n, bool withRows = true) : engine(e), rows(withRows ? n : 0) {
        QElapsedTimer t;
        t.start();
        if (e == vdb::Engine::SQLite) {
            file = dir.filePath(QStringLiteral("tmpvr.sys"));
            if (withRows) {
                const QString cached = CachedLedgerFile(n, &error);
                if (cached.isEmpty() || !QFile::copy(cached, file)) {
                    if (error.isEmpty()) error = QStringLiteral("no account set");
                    return;
                }
                QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
            }
            conn = std::make_shared<Vollex11Conn>();
            conn->DataSource = file;
            conn->CreateIfMissing = true;
            if (!conn->Open()) {
                error = conn->LastError();
                return;
            }
            if (!withRows && !vrtest::CreateShippedSchema(*conn, "tmpvr", &error)) conn.reset();
        } else {
            if (!vrtest::PgConfigured()) {
                error = QStringLiteral("no PostgreSQL server configured (VR_PG_HOST, VR_PG_PORT)");
                return;
            }
            pg = std::make_unique<vrtest::TempDatabase>(e);
            if (!pg->ok()) {
                error = pg->error;
                return;
            }
            conn = pg->conn;
            const bool ok = withRows ? FillLedger(*conn, e, n, &error)
                                     : vrtest::CreateShippedSchema(*conn, "tmpvr", &error);
            if (!ok) {
                conn.reset();
                return;
            }
        }
        if (withRows)
            std::fprintf(stderr, "account set of %d records ready on %s in %.1f s\n", n,
                         e == vdb::Engine::SQLite ? "SQLite" : "PostgreSQL", t.elapsed() / 1000.0);
        useSession();
    }
    ~Ledger() {
        // The lists' kept connections are closed before the account set's file goes: the last close
        // of a removed file frees its blocks, which on a later benchmark's thread held SQLite's
        // file lock table (and every read of another file) for tens of milliseconds.
        QElapsedTimer waited;
        waited.start();
        while (mdlGridEx::QueryRows::LiveWorkers() > 0 && waited.elapsed() < 120000) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        mdlGridEx::QueryRows::CloseIdleConnections();
        conn.reset();
        gPermCache.reset();
        gSession = SessionRecord();
        gDbSys.reset();
        gGridDispCache.Clear();
        mdlReg::ResetForTest();
        mdlReg::SetUserStorePath(QString());
        mdlApp::SetAppPath(QString());
    }
    bool ok() const { return conn && conn->IsOpen() && error.isEmpty(); }
    bool isPg() const { return engine == vdb::Engine::PostgreSQL; }

    // A bare connection to the same account set.
    std::unique_ptr<Bare> bare() const {
        if (!isPg()) return std::make_unique<Bare>(engine, file);
        Vollex11Conn settings;
        pg->Configure(settings);
        return std::make_unique<Bare>(engine, Bare::ConnInfo(settings));
    }

private:
    // As the program after the administrator's login: the shipped configuration, a settings store
    // and program folder of the run's own, every right.
    void useSession() {
        mdlUiSetup::UseStyle(); // the style as the program's start sets it up
        // The windows with every part the program gives them (property tabs), where the benchmark
        // is linked with the program's links.
        if (InstallLinks) InstallLinks();
        QDir(dir.path()).mkpath(QStringLiteral("bin/Log"));
        mdlApp::SetAppPath(dir.filePath(QStringLiteral("bin")));
        mdlReg::ResetForTest();
        mdlReg::SetUserStorePath(dir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Bench\\vrequip"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        // The user left the ledger on the group tree's root: it opens on every record (with nothing
        // saved it would open on the group with ID 2).
        mdlReg::SaveRegSetting(QStringLiteral("frmDocumentCurGroupIndex6020"), 0);
        const QString cfg = dir.filePath(QStringLiteral("vrcfg.sys"));
        if (!QFile::copy(vrtest::BinaryPath("/Data/template/vrcfg.sys"), cfg)) {
            error = QStringLiteral("no shipped configuration");
            return;
        }
        QFile::setPermissions(cfg, QFile::ReadOwner | QFile::WriteOwner);
        auto sys = std::make_shared<Vollex11Conn>();
        sys->DataSource = cfg;
        if (!sys->Open()) {
            error = sys->LastError();
            return;
        }
        gDbSys = sys;
        mdlReg::SetRegDB(sys);
        gSession = SessionRecord();
        gSession.SysVer = 15;
        gSession.DBType = isPg() ? 1 : 0;
        gSession.DbConn = conn;
        gSession.UserID = 2;
        gSession.UserName = QStringLiteral("Admin");
        gSession.IsAdmin = true;
        gSession.PermUserID = gSession.UserID;
        gSoftID = 106;
        gGridDispCache.Clear();
        mdlLinks::Data().permissions = mdlSecurity::UserPermissions();
        gPermCache = std::make_shared<PermDictionary>();
        gPermCache->Loaded = true;
    }
};

inline double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// VR_BENCH_TRACE_EVENTS=ms: the events and turns of the window's thread longer than that are printed
// (bench_gui_main's application and Turns); -1 when unset.
inline int TraceEventsMs() {
    static const int ms = qEnvironmentVariableIsSet("VR_BENCH_TRACE_EVENTS")
                              ? qEnvironmentVariableIntValue("VR_BENCH_TRACE_EVENTS")
                              : -1;
    return ms;
}

// A mark in that trace, with the monotonic time (seconds) a profile's samples can be matched with.
inline void TraceMark(const QString& what) {
    if (TraceEventsMs() >= 0)
        std::fprintf(stderr, "-- %s at %.6f\n", qPrintable(what), QDeadlineTimer::current().deadlineNSecs() / 1e9);
}

// The longest turn of the window's event loop: each step the window's thread takes (a handler run
// to its end, a turn of the loop) in wall time and in that thread's processor time.
struct Turns {
    double longest = 0, longestCpu = 0;
    // Runs one step and keeps its length.
    template <class F> void step(F f) {
        QElapsedTimer t;
        t.start();
        const double cpu = ThreadCpuMs();
        f();
        const double ms = t.nsecsElapsed() / 1e6, cpuMs = ThreadCpuMs() - cpu;
        longest = std::max(longest, ms);
        longestCpu = std::max(longestCpu, cpuMs);
        if (TraceEventsMs() >= 0 && ms >= TraceEventsMs()) std::fprintf(stderr, "turn  %7.2f ms (%.2f ms processor)\n", ms, cpuMs);
    }
    // Turns the event loop until done; false after the timeout.
    bool spinUntil(const std::function<bool()>& done, int timeoutMs = 120000) {
        QElapsedTimer all;
        all.start();
        while (!done()) {
            if (all.elapsed() > timeoutMs) return false;
            step([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
            QThread::usleep(100);
        }
        return true;
    }
};

// Benchmark sizes from an environment variable holding a comma list; fallback when unset or empty.
inline QList<int> SizesFromEnv(const char* variable, const QList<int>& fallback) {
    QList<int> out;
    for (const QString& s : QString::fromLocal8Bit(qgetenv(variable)).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (s.trimmed().toInt() > 0) out << s.trimmed().toInt();
    return out.isEmpty() ? fallback : out;
}

// The sizes of the window benchmarks: VR_BENCH_LEDGER_ROWS (default 100000,1000000).
inline QList<int> LedgerSizes() { return SizesFromEnv("VR_BENCH_LEDGER_ROWS", {100000, 1000000}); }

inline const char* EngineName(vdb::Engine e) {
    return e == vdb::Engine::SQLite ? "SQLite" : "PostgreSQL";
}

} // namespace vrbench
