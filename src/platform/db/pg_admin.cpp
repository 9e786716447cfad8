// PostgreSQL's catalogue, databases, sessions, and its dump and restore tools.
#include "db_admin.h"
#include "vollex11_conn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <memory>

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

    QHash<QString, ColumnTypes::Kind> columnKinds(const QString& table, QString* error) override {
        QHash<QString, ColumnTypes::Kind> kinds;
        QueryResult r;
        if (!m_d.exec(QStringLiteral(
                          "SELECT a.attname, coalesce(b.typname, t.typname) FROM pg_attribute a "
                          "JOIN pg_type t ON t.oid = a.atttypid LEFT JOIN pg_type b ON b.oid = t.typbasetype "
                          "WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped"),
                      {m_d.quoteName(table)}, &r, error, 60))
            return kinds;
        for (const auto& row : r.rows) {
            const QString type = row[1].toString();
            ColumnTypes::Kind k = ColumnTypes::Number;
            if (type.startsWith(QLatin1String("timestamp")) || type == QLatin1String("date"))
                k = ColumnTypes::Date;
            else if (type == QLatin1String("citext") || type == QLatin1String("text") ||
                     type == QLatin1String("varchar") || type == QLatin1String("bpchar"))
                k = ColumnTypes::Text;
            else if (type == QLatin1String("bytea"))
                k = ColumnTypes::Unknown;
            kinds.insert(row[0].toString().toLower(), k);
        }
        return kinds;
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
        if (!checkName(from, error) || !checkName(to, error)) return false;
        const QString stored = databaseName(from, error);
        if (stored.isEmpty()) {
            if (error && error->isEmpty()) *error = QStringLiteral("数据库不存在：") + from;
            return false;
        }
        // Sessions that come back between ending them and the rename make it fail: a few more tries.
        for (int attempt = 0; attempt < 10; ++attempt) {
            QString ignored;
            endOtherSessions(stored, &ignored);
            if (run(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(ident(stored), ident(to.toLower())),
                    error))
                return true;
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
    // only the target database. Afterwards the login takes the database and its objects back and the
    // role is dropped.
    bool restoreDatabase(const QString& file, const QString& database, QString* error) override {
        if (!checkName(database, error)) return false;
        if (!QFileInfo(file).isFile())
            return fail(error, QStringLiteral("文件【") + file + QStringLiteral("】不存在"));
        const QString stored = databaseName(database, error);
        if (stored.isEmpty())
            return fail(error,
                        error && !error->isEmpty() ? *error : QStringLiteral("数据库不存在：") + database);
        const QString role =
            QStringLiteral("vr_restore_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // Hex digits only, so the literal below cannot be anything else.
        const QString password =
            QUuid::createUuid().toString(QUuid::Id128) + QUuid::createUuid().toString(QUuid::Id128);
        QString e;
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
        }
        const QString cleanup = dropRestoreRole(stored, role);
        if (!e.isEmpty()) return fail(error, e);
        return cleanup.isEmpty() || fail(error, cleanup);
    }

    bool checkpoint(QString*) override { return true; } // the server keeps its own log
    bool checkIntegrity(QString*) override { return true; }

private:
    DbDriver& m_d;
    ConnSettings m_s;

    // Gives the database and what the restore role made in it to the login, then drops the role.
    // The empty text when all went well.
    QString dropRestoreRole(const QString& database, const QString& role) {
        QString e;
        run(QStringLiteral("ALTER DATABASE %1 OWNER TO CURRENT_USER").arg(ident(database)), &e);
        std::shared_ptr<DbDriver> inside = MakePgDriver();
        ConnSettings s = m_s;
        s.database = database;
        QString ignored;
        if (inside->open(s, &ignored)) {
            inside->exec(QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER").arg(ident(role)), {}, nullptr,
                         &ignored, 600);
            inside->exec(QStringLiteral("DROP OWNED BY %1").arg(ident(role)), {}, nullptr, &ignored, 600);
            inside->close();
        }
        QString dropError;
        if (!run(QStringLiteral("DROP ROLE IF EXISTS %1").arg(ident(role)), &dropError))
            return QStringLiteral("无法删除恢复用的数据库角色 ") + role + QStringLiteral("：") + dropError;
        return e.isEmpty() ? QString() : e;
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
