// PostgreSQL's catalogue, databases, sessions, and its dump and restore tools.
#include "db_admin.h"
#include "vollex11_conn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <memory>
#include <mutex>

namespace vdb {
namespace {

QString toolPath(const QString& name) {
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) return found;
    // Debian keeps the versioned tools outside PATH; the newest can read every older server.
    QDir base(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions) {
        const QString p = base.filePath(v + QStringLiteral("/bin/") + name);
        if (QFileInfo(p).isExecutable()) return p;
    }
    return QString();
}

// Runs a server tool; the password travels in the environment, never on the command line.
QString runTool(const QString& name, const QStringList& args, const ConnSettings& s) {
    const QString program = toolPath(name);
    if (program.isEmpty()) return name + QStringLiteral(" 未安装");
    const ServerAddress a = SplitServer(s.dataSource);
    QStringList conn{QStringLiteral("--host=") + a.host};
    if (!a.port.isEmpty()) conn << QStringLiteral("--port=") + a.port;
    if (!s.user.isEmpty()) conn << QStringLiteral("--username=") + s.user;
    conn << QStringLiteral("--no-password");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), s.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("15"));
    p.setProcessEnvironment(env);
    p.start(program, conn + args);
    if (!p.waitForStarted(30000)) return name + QStringLiteral(": ") + p.errorString();
    if (!p.waitForFinished(6 * 3600 * 1000)) {
        p.kill();
        p.waitForFinished(5000);
        return name + QStringLiteral(": 超时");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return err.isEmpty() ? name + QStringLiteral(" 失败 (%1)").arg(p.exitCode()) : err;
    }
    return QString();
}

// A database name as it stands, quoted (the stored name may differ in case from a typed one).
QString ident(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

bool checkName(const QString& name, QString* error) {
    if (IsSafeDatabaseName(name)) return true;
    if (error) *error = QStringLiteral("数据库名称无效：") + name;
    return false;
}


// ---- what a restored database may hold ----
// Besides tables, indexes and views, a database of this program holds its own functions as its
// function text makes them, the key triggers that call one of them, and expressions (views,
// defaults, checks, index and trigger conditions) that call only those or built-in functions that
// write nothing. Anything else in a dump would run, sooner or later, with the rights of whoever
// reads or writes the table: it is refused.

const char* const kSystemSchemas = "('pg_catalog', 'information_schema')";

// One text per function that says everything that decides what it does.
QString functionsSql() {
    return QStringLiteral(
               "SELECT p.oid::text, n.nspname || '.' || p.proname, concat_ws(E'\\x1f', n.nspname, p.proname, "
               "pg_get_function_identity_arguments(p.oid), pg_get_function_result(p.oid), p.prosrc, "
               "l.lanname, p.prokind, p.prosecdef, coalesce(array_to_string(p.proconfig, ','), ''), "
               "p.provolatile, p.proisstrict, p.proleakproof) "
               "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
               "JOIN pg_language l ON l.oid = p.prolang WHERE n.nspname NOT IN %1 "
               "AND NOT EXISTS (SELECT 1 FROM pg_depend e WHERE e.classid = 'pg_proc'::regclass "
               "AND e.objid = p.oid AND e.deptype = 'e') ORDER BY 2")
        .arg(QLatin1String(kSystemSchemas));
}

// A connection to `database` of the server `s` names, with its login.
void pointAt(Vollex11Conn& c, const ConnSettings& s, const QString& database) {
    c.DBType = 1;
    c.DataSource = s.dataSource;
    c.User = s.user;
    c.Password = s.password;
    c.Database = database;
}

bool readFunctions(DbDriver& d, QueryResult* r, QString* error) {
    return d.exec(functionsSql(), {}, r, error, 600);
}

// The functions the program's own function text makes, read from a database made for the purpose
// once per server and run.
QSet<QString> ownFunctions(DbDriver& server, const ConnSettings& s, QString* error) {
    static std::mutex lock;
    static QHash<QString, QSet<QString>> known; // by server
    std::lock_guard<std::mutex> guard(lock);
    const auto it = known.constFind(s.dataSource);
    if (it != known.constEnd()) return *it;
    const QString name = QStringLiteral("vr_ref_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    if (!server.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(name), {}, nullptr, error, 600))
        return {};
    QSet<QString> found;
    {
        Vollex11Conn ref;
        pointAt(ref, s, name);
        QueryResult r;
        if (!ref.Open() || !InstallPgFunctions(ref)) {
            if (error) *error = ref.LastError();
        } else if (readFunctions(*ref.Driver(), &r, error)) {
            for (const auto& row : r.rows)
                found.insert(row[2].toString());
        }
    }
    QString ignored;
    server.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name), {}, nullptr, &ignored, 600);
    if (!found.isEmpty()) known.insert(s.dataSource, found);
    return found;
}

// The first row's first column of a query, empty when it gives none; false on failure.
bool firstOf(DbDriver& d, const QString& sql, QString* value, QString* error) {
    QueryResult r;
    if (!d.exec(sql, {}, &r, error, 600)) return false;
    *value = r.rows.isEmpty() ? QString() : r.rows[0][0].toString();
    return true;
}

// Built-in functions that write but are what a default of the program's tables may call; and
// built-in ones that read whole tables or run a query given as text.
bool builtinAllowed(const QString& name, const QString& volatility) {
    static const QSet<QString> writing{QStringLiteral("nextval"), QStringLiteral("random"),
                                       QStringLiteral("clock_timestamp"), QStringLiteral("timeofday"),
                                       QStringLiteral("gen_random_uuid")};
    if (name.contains(QLatin1String("to_xml")) || name.startsWith(QLatin1String("pg_"))) return false;
    return volatility != QLatin1String("v") || writing.contains(name);
}

// Names the first thing in the database that the program's schema never makes; empty when there is
// none. *error is set when the catalogue could not be read.
QString foreignObject(DbDriver& d, const QSet<QString>& own, QString* error) {
    const QString sys = QLatin1String(kSystemSchemas);
    const struct {
        const char* what;
        QString sql;
    } simple[] = {
        {"扩展", QStringLiteral("SELECT extname FROM pg_extension WHERE extname NOT IN ('plpgsql', 'citext')")},
        {"模式", QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname NOT IN %1 AND nspname <> 'public' "
                                "AND nspname !~ '^pg_(toast|temp_|toast_temp_)'")
                     .arg(sys)},
        {"事件触发器", QStringLiteral("SELECT evtname FROM pg_event_trigger")},
        {"规则", QStringLiteral("SELECT r.rulename || ' (' || c.relname || ')' FROM pg_rewrite r "
                                "JOIN pg_class c ON c.oid = r.ev_class JOIN pg_namespace n ON n.oid = c.relnamespace "
                                "WHERE n.nspname NOT IN %1 AND NOT (r.rulename = '_RETURN' AND c.relkind = 'v')")
                     .arg(sys)},
        {"对象", QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                "WHERE n.nspname NOT IN %1 AND c.relkind IN ('m', 'f')")
                     .arg(sys)},
        {"行安全策略", QStringLiteral("SELECT polname FROM pg_policy")},
        {"运算符", QStringLiteral("SELECT o.oprname FROM pg_operator o JOIN pg_namespace n ON n.oid = o.oprnamespace "
                                  "WHERE n.nspname NOT IN %1 AND NOT EXISTS (SELECT 1 FROM pg_depend e WHERE "
                                  "e.classid = 'pg_operator'::regclass AND e.objid = o.oid AND e.deptype = 'e')")
                       .arg(sys)},
        {"类型转换", QStringLiteral("SELECT c.castsource::regtype || ' -> ' || c.casttarget::regtype FROM pg_cast c "
                                    "WHERE c.oid >= 16384 AND NOT EXISTS (SELECT 1 FROM pg_depend e WHERE "
                                    "e.classid = 'pg_cast'::regclass AND e.objid = c.oid AND e.deptype = 'e')")},
    };
    for (const auto& check : simple) {
        QString name;
        if (!firstOf(d, check.sql, &name, error)) return QString();
        if (!name.isEmpty()) return QString::fromUtf8(check.what) + QLatin1Char(' ') + name;
    }

    QueryResult fr;
    if (!readFunctions(d, &fr, error)) return QString();
    QSet<QString> ownOids;
    for (const auto& row : fr.rows) {
        if (!own.contains(row[2].toString())) return QStringLiteral("函数 ") + row[1].toString();
        ownOids.insert(row[0].toString());
    }

    // Only the program's key triggers: before each inserted row, calling its own function.
    QString trigger;
    if (!firstOf(d,
                 QStringLiteral("SELECT t.tgname || ' (' || c.relname || ')' FROM pg_trigger t "
                                "JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_proc p ON p.oid = t.tgfoid "
                                "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE NOT t.tgisinternal AND NOT "
                                "(n.nspname = 'public' AND p.proname = 'vr_next_id' AND t.tgtype = 7)"),
                 &trigger, error))
        return QString();
    if (!trigger.isEmpty()) return QStringLiteral("触发器 ") + trigger;

    // Every stored expression, with the functions it calls.
    QueryResult er;
    if (!d.exec(QStringLiteral(
                    "SELECT '视图 ' || c.relname, r.ev_action::text || coalesce(r.ev_qual::text, '') "
                    "FROM pg_rewrite r JOIN pg_class c ON c.oid = r.ev_class JOIN pg_namespace n "
                    "ON n.oid = c.relnamespace WHERE n.nspname NOT IN %1 "
                    "UNION ALL SELECT '列默认值 ' || c.relname || '.' || a.attname, d.adbin::text FROM pg_attrdef d "
                    "JOIN pg_class c ON c.oid = d.adrelid JOIN pg_attribute a ON a.attrelid = d.adrelid "
                    "AND a.attnum = d.adnum "
                    "UNION ALL SELECT '约束 ' || k.conname, k.conbin::text FROM pg_constraint k "
                    "JOIN pg_namespace n ON n.oid = k.connamespace WHERE k.conbin IS NOT NULL AND n.nspname NOT IN %1 "
                    "UNION ALL SELECT '索引 ' || i.indexrelid::regclass::text, coalesce(i.indexprs::text, '') || "
                    "coalesce(i.indpred::text, '') FROM pg_index i WHERE i.indexprs IS NOT NULL OR i.indpred IS NOT NULL "
                    "UNION ALL SELECT '触发器 ' || t.tgname, t.tgqual::text FROM pg_trigger t WHERE t.tgqual IS NOT NULL")
                    .arg(sys),
                {}, &er, error, 600))
        return QString();
    static const QRegularExpression call(QStringLiteral(":(?:funcid|opfuncid|aggfnoid|winfnoid) (\\d+)"));
    QHash<QString, QString> callers; // function oid -> the first object calling it
    for (const auto& row : er.rows) {
        for (auto it = call.globalMatch(row[1].toString()); it.hasNext();) {
            const QString oid = it.next().captured(1);
            if (oid != QLatin1String("0") && !ownOids.contains(oid) && !callers.contains(oid))
                callers.insert(oid, row[0].toString());
        }
    }
    if (callers.isEmpty()) return QString();
    QueryResult cr;
    if (!d.exec(QStringLiteral("SELECT p.oid::text, p.proname, n.nspname, p.provolatile, EXISTS (SELECT 1 FROM "
                               "pg_depend e WHERE e.classid = 'pg_proc'::regclass AND e.objid = p.oid AND "
                               "e.deptype = 'e') FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                               "WHERE p.oid = ANY($1::oid[])"),
                {QStringLiteral("{") + QStringList(callers.keys()).join(QLatin1Char(',')) + QStringLiteral("}")},
                &cr, error, 600))
        return QString();
    for (const auto& row : cr.rows) {
        const bool fromExtension = row[4].toBool();
        const bool builtin = row[2].toString() == QLatin1String("pg_catalog");
        if (fromExtension || (builtin && builtinAllowed(row[1].toString(), row[3].toString()))) continue;
        return callers.value(row[0].toString()) + QStringLiteral(" 调用的函数 ") + row[1].toString();
    }
    return QString();
}

class PgAdmin final : public DbAdmin {
public:
    PgAdmin(DbDriver& d, const ConnSettings& s) : m_d(d), m_s(s) {}

    QString beginSql() const override { return QStringLiteral("BEGIN"); }

    int exists(Kind kind, const QString& name, QString* error) override {
        QString sql;
        switch (kind) {
        case Kind::Table:
            sql = QStringLiteral("SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                 "WHERE c.relkind IN ('r', 'p') AND c.relname = lower($1) "
                                 "AND n.nspname = current_schema()");
            break;
        case Kind::TableOrTemp:
            sql = QStringLiteral("SELECT 1 FROM pg_class c WHERE c.relkind IN ('r', 'p') "
                                 "AND c.relname = lower($1) AND pg_table_is_visible(c.oid)");
            break;
        case Kind::View:
            sql = QStringLiteral("SELECT 1 FROM pg_class c WHERE c.relkind IN ('v', 'm') "
                                 "AND c.relname = lower($1) AND pg_table_is_visible(c.oid)");
            break;
        }
        return rows(sql, {name}, error);
    }

    // Read with the rest of what the connection keeps of the table.
    QHash<QString, ColumnTypes::Kind> columnKinds(const QString& table, QString* error) override {
        return m_d.columnKinds(table, error);
    }

    bool lockForNewId(const QString& table, QString* error) override {
        // Held to the end of the transaction, so the key max+1 gave is written before the next writer reads.
        return m_d.exec(QStringLiteral("SELECT pg_advisory_xact_lock(20417, hashtext(lower($1)))"), {table},
                        nullptr, error, 600);
    }

    bool copyTableShape(const QString& source, const QString& target, QString* error) override {
        return run(QStringLiteral("CREATE TABLE %1 (LIKE %2 INCLUDING DEFAULTS INCLUDING COMMENTS)")
                       .arg(m_d.quoteName(target), m_d.quoteName(source)),
                   error);
    }

    bool createDatabase(const QString& name, QString* error) override {
        if (!checkName(name, error)) return false;
        // Made from the empty template: what a site added to its default template stays out.
        return run(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(ident(name.toLower())), error);
    }

    bool dropDatabase(const QString& name, QString* error) override {
        if (!checkName(name, error)) return false;
        QString stored = databaseName(name, error);
        if (stored.isEmpty()) return error ? error->isEmpty() : true;
        return run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(ident(stored)), error);
    }

    bool renameDatabase(const QString& from, const QString& to, QString* error) override {
        return renameDatabases({{from, to.toLower()}}, error);
    }

    bool renameDatabases(const QList<QPair<QString, QString>>& renames, QString* error) override {
        QList<QPair<QString, QString>> stored;
        for (const auto& [from, to] : renames) {
            if (!checkName(from, error) || !checkName(to, error)) return false;
            const QString name = databaseName(from, error);
            if (name.isEmpty()) {
                if (error && error->isEmpty()) *error = QStringLiteral("数据库不存在：") + from;
                return false;
            }
            stored.append({name, to});
        }
        // Sessions that come back between ending them and the rename make it fail: a few more tries.
        for (int attempt = 0; attempt < 10; ++attempt) {
            for (const auto& r : stored) {
                QString ignored;
                endOtherSessions(r.first, &ignored);
            }
            bool inUse = false;
            if (renameInOneTransaction(stored, &inUse, error)) return true;
            if (!inUse) return false;
            QThread::msleep(200);
        }
        return false;
    }

    QString databaseName(const QString& name, QString* error) override {
        if (error) error->clear();
        QueryResult r;
        if (!m_d.exec(QStringLiteral("SELECT datname FROM pg_database WHERE lower(datname) = lower($1)"),
                      {name}, &r, error, 60) ||
            r.rows.isEmpty())
            return QString();
        return r.rows[0][0].toString();
    }

    QStringList databaseNames(QString* error) override {
        QueryResult r;
        QStringList names;
        if (!m_d.exec(
                QStringLiteral("SELECT datname FROM pg_database WHERE NOT datistemplate ORDER BY datname"),
                {}, &r, error, 60))
            return names;
        for (const auto& row : r.rows)
            names << row[0].toString();
        return names;
    }

    QStringList databasesStartingWith(const QString& prefix, QString* error) override {
        QueryResult r;
        QStringList names;
        if (!m_d.exec(QStringLiteral("SELECT datname FROM pg_database WHERE NOT datistemplate AND "
                                     "left(lower(datname), length($1)) = lower($1) ORDER BY oid DESC"),
                      {prefix}, &r, error, 60))
            return names;
        for (const auto& row : r.rows)
            names << row[0].toString();
        return names;
    }

    bool isSystemDatabase(const QString& name) const override {
        static const QStringList own{QStringLiteral("postgres"), QStringLiteral("template0"),
                                     QStringLiteral("template1"), QStringLiteral("master")};
        return own.contains(name.toLower());
    }

    int otherSessions(const QString& name, QString* error) override {
        // A connection just closed by this program leaves its server process listed for a moment
        // while it exits: look again for up to a second before counting it as another user.
        int count = -1;
        for (int attempt = 0; attempt < 10; ++attempt) {
            QueryResult r;
            if (!m_d.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE lower(datname) = "
                                         "lower($1) AND pid <> pg_backend_pid()"),
                          {name}, &r, error, 60) ||
                r.rows.isEmpty())
                return -1;
            count = r.rows[0][0].toInt();
            if (count == 0) break;
            QThread::msleep(100);
        }
        return count;
    }

    bool endOtherSessions(const QString& name, QString* error) override {
        return m_d.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                       "WHERE lower(datname) = lower($1) AND pid <> pg_backend_pid()"),
                        {name}, nullptr, error, 60);
    }

    bool dumpDatabase(const QString& database, const QString& file, QString* error) override {
        if (!checkName(database, error)) return false;
        const QFileInfo fi(file);
        if (!QDir().mkpath(fi.absolutePath()))
            return fail(error, QStringLiteral("无法创建文件夹：") + fi.absolutePath());
        // Written beside the target and renamed: an existing dump stays whole until the new one is.
        const QString part = file + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128).left(8) +
                             QStringLiteral(".part");
        {
            // Made private before the dump tool writes into it: a backup is its owner's only.
            QFile made(part);
            if (!made.open(QIODevice::WriteOnly) ||
                !made.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                return fail(error, QStringLiteral("无法创建文件：") + part);
        }
        QString e = runTool(QStringLiteral("pg_dump"),
                            {QStringLiteral("--format=custom"), QStringLiteral("--file=") + part,
                             QStringLiteral("--dbname=") + database},
                            m_s);
        if (e.isEmpty() && QFileInfo(part).size() == 0) e = QStringLiteral("备份文件为空");
        if (e.isEmpty()) e = ReplaceFile(part, file);
        if (!e.isEmpty()) QFile::remove(part);
        return e.isEmpty() || fail(error, e);
    }

    // A dump is code as much as data (functions, checks, defaults run as it loads), so it never runs
    // with the login's rights: the restore connects as a role made for it, no superuser, that owns
    // only the target database. The result is read as that role too: what the program's schema never
    // makes refuses the dump, and then check. Only a database that passed is given to the login.
    bool restoreDatabase(const QString& file, const QString& database, const RestoreCheck& check,
                         QString* error) override {
        if (!checkName(database, error)) return false;
        if (!QFileInfo(file).isFile())
            return fail(error, QStringLiteral("文件【") + file + QStringLiteral("】不存在"));
        const QString stored = databaseName(database, error);
        if (stored.isEmpty())
            return fail(error,
                        error && !error->isEmpty() ? *error : QStringLiteral("数据库不存在：") + database);
        QString e;
        const QSet<QString> own = ownFunctions(m_d, m_s, &e);
        if (own.isEmpty())
            return fail(error, QStringLiteral("无法读取本程序的函数定义：") + e);
        const QString role =
            QStringLiteral("vr_restore_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // Hex digits only, so the literal below cannot be anything else.
        const QString password =
            QUuid::createUuid().toString(QUuid::Id128) + QUuid::createUuid().toString(QUuid::Id128);
        // INHERIT stays: the owner's right to create in the public schema comes through pg_database_owner.
        if (!run(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE INHERIT "
                                "NOREPLICATION NOBYPASSRLS CONNECTION LIMIT 2 PASSWORD '%2'")
                     .arg(ident(role), password),
                 &e))
            return fail(error, QStringLiteral("无法创建恢复用的数据库角色：") + e);
        if (run(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(ident(stored), ident(role)), &e)) {
            ConnSettings restricted = m_s;
            restricted.user = role;
            restricted.password = password;
            e = runTool(QStringLiteral("pg_restore"),
                        {QStringLiteral("--dbname=") + stored, QStringLiteral("--no-owner"),
                         QStringLiteral("--no-privileges"), QStringLiteral("--exit-on-error"),
                         QStringLiteral("--single-transaction"), file},
                        restricted);
            if (e.isEmpty()) e = readAs(restricted, stored, own, check);
        }
        const QString cleanup = dropRestoreRole(stored, role, e.isEmpty());
        if (!e.isEmpty()) return fail(error, e);
        return cleanup.isEmpty() || fail(error, cleanup);
    }

    bool checkpoint(QString*) override { return true; } // the server keeps its own log
    bool checkIntegrity(QString*) override { return true; }

private:
    DbDriver& m_d;
    ConnSettings m_s;

    // The restored database on a connection of the restore role: the empty text when it holds
    // nothing foreign and check accepts it.
    static QString readAs(const ConnSettings& restricted, const QString& database, const QSet<QString>& own,
                          const RestoreCheck& check) {
        Vollex11Conn staged;
        pointAt(staged, restricted, database);
        if (!staged.Open()) return staged.LastError();
        QString e;
        const QString foreign = foreignObject(*staged.Driver(), own, &e);
        if (!e.isEmpty()) return e;
        if (!foreign.isEmpty())
            return QStringLiteral("备份中有本程序不会建立的对象，不能恢复：") + foreign;
        // A dump carries no statistics: the restored tables are planned by their rows from the start.
        if (!staged.RefreshStatistics()) return staged.LastError();
        return check ? check(staged) : QString();
    }

    // Gives the database and, when keep is set, what the restore role made in it to the login, then
    // drops the role. What was refused is dropped with the role, never handed on. The empty text when
    // all went well.
    QString dropRestoreRole(const QString& database, const QString& role, bool keep) {
        QString e;
        run(QStringLiteral("ALTER DATABASE %1 OWNER TO CURRENT_USER").arg(ident(database)), &e);
        std::shared_ptr<DbDriver> inside = MakePgDriver();
        ConnSettings s = m_s;
        s.database = database;
        QString ignored;
        if (!inside->open(s, &ignored)) {
            if (keep && e.isEmpty()) e = ignored;
        } else {
            // A function that runs with its owner's rights would run with the login's once handed on.
            QueryResult definer;
            QString why;
            if (keep && e.isEmpty()) {
                if (!inside->exec(
                        QStringLiteral("SELECT 1 FROM pg_proc WHERE prosecdef AND proowner = to_regrole($1)"),
                        {role}, &definer, &why, 600))
                    e = why;
                else if (!definer.rows.isEmpty())
                    e = QStringLiteral("备份中有以所有者权限运行的函数，不能恢复");
                else if (!inside->exec(QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER").arg(ident(role)),
                                       {}, nullptr, &why, 600))
                    e = why;
            }
            inside->exec(QStringLiteral("DROP OWNED BY %1").arg(ident(role)), {}, nullptr, &ignored, 600);
            inside->close();
        }
        QString dropError;
        if (!run(QStringLiteral("DROP ROLE IF EXISTS %1").arg(ident(role)), &dropError))
            return QStringLiteral("无法删除恢复用的数据库角色 ") + role + QStringLiteral("：") + dropError;
        return e.isEmpty() ? QString() : e;
    }

    // The server renames databases inside a transaction: a program or session cut off before the
    // commit leaves every name as it was.
    // *inUse: a session on one of the databases stopped it.
    bool renameInOneTransaction(const QList<QPair<QString, QString>>& renames, bool* inUse, QString* error) {
        if (!run(QStringLiteral("BEGIN"), error)) return false;
        bool done = true;
        for (const auto& [from, to] : renames) {
            done = run(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(ident(from), ident(to)), error);
            if (!done) {
                *inUse = m_d.lastCode == QLatin1String("55006"); // object_in_use
                break;
            }
        }
        if (done && run(QStringLiteral("COMMIT"), error)) return true;
        QString ignored;
        run(QStringLiteral("ROLLBACK"), &ignored);
        return false;
    }

    static bool fail(QString* error, const QString& text) {
        if (error) *error = text;
        return false;
    }
    bool run(const QString& sql, QString* error) { return m_d.exec(sql, {}, nullptr, error, 600); }
    int rows(const QString& sql, const QVariantList& params, QString* error) {
        QueryResult r;
        if (!m_d.exec(sql, params, &r, error, 60)) return -1;
        return r.rows.isEmpty() ? 0 : 1;
    }
};

} // namespace

std::unique_ptr<DbAdmin> MakePgAdmin(DbDriver& driver, const ConnSettings& settings) {
    return std::make_unique<PgAdmin>(driver, settings);
}

} // namespace vdb
