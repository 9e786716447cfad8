#include "vollex11_conn.h"

#include "db_driver.h"
#include "platform/vb/vb_error.h"
#include "recordset_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vdb {

extern const char* const kPgFunctionsSql;

Vollex11Conn::Vollex11Conn() = default;
Vollex11Conn::~Vollex11Conn() {
    Close();
}

ServerAddress SplitServer(const QString& dataSource) {
    ServerAddress a;
    a.host = dataSource.trimmed();
    int sep = a.host.lastIndexOf(QLatin1Char(':'));
    if (sep < 0) sep = a.host.lastIndexOf(QLatin1Char(','));
    if (sep > 0) {
        a.port = a.host.mid(sep + 1).trimmed();
        a.host = a.host.left(sep).trimmed();
    }
    if (a.host.isEmpty() || a.host == QLatin1String("(local)") || a.host == QLatin1String("."))
        a.host = QStringLiteral("127.0.0.1");
    return a;
}

void RaiseDbError(const Vollex11Conn& conn) {
    throw vb::VbError(vb::ErrNo::DbFailure, conn.LastError());
}

bool IsSafeDatabaseName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

void Vollex11Conn::ConfigureLike(const Vollex11Conn& other, const QString& database) {
    DBType = other.DBType;
    DataSource = other.DataSource;
    User = other.User;
    Password = other.Password;
    Database = database;
}

QString Vollex11Conn::ConnectionString() const {
    if (DBType == 1)
        return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2;User ID=%3")
            .arg(DataSource, Database, User);
    return QStringLiteral("Provider=SQLite;Data Source=%1").arg(DataSource);
}

QString Vollex11Conn::LastError() const {
    return m_lastError;
}

bool Vollex11Conn::fail(const QString& message) {
    m_lastError = message.isEmpty() ? QStringLiteral("未知错误") : message;
    return false;
}

bool Vollex11Conn::Open() {
    Close();
    m_lastError.clear();
    m_driver = DBType == 1 ? MakePgDriver() : MakeSqliteDriver();
    ConnSettings s;
    s.dataSource = DataSource;
    s.database = Database;
    s.user = User;
    s.password = Password;
    s.createIfMissing = CreateIfMissing;
    QString err;
    if (!m_driver->open(s, &err)) {
        m_driver.reset();
        return fail(err);
    }
    return true;
}

bool Vollex11Conn::IsOpen() const {
    return m_driver && m_driver->isOpen();
}

void Vollex11Conn::Close() {
    if (m_driver) {
        // Record sets keep the driver alive; closing it here cuts them off the database too.
        m_driver->close();
        m_driver.reset();
    }
    m_transDepth = 0;
}

RecordsetPtr Vollex11Conn::OpenRecordset(const QString& sql, int, int, int, int pageSize) {
    return OpenRecordsetP(sql, {}, pageSize);
}

RecordsetPtr Vollex11Conn::OpenRecordsetP(const QString& sql, const QVariantList& params, int pageSize) {
    m_lastError.clear();
    if (!IsOpen()) {
        fail(QStringLiteral("连接未打开"));
        return nullptr;
    }
    const SqlTranslation t = TranslateSql(sql, GetEngine());
    if (!t.intoTable.isEmpty() || !t.dropDatabase.isEmpty()) {
        fail(QStringLiteral("该语句不返回记录"));
        return nullptr;
    }
    auto data = std::make_shared<RecordsetData>();
    data->driver = m_driver;
    data->source = sql;
    data->engineSql = t.sql;
    data->params = params;
    data->pageable = t.pageable;
    data->blockSize = pageSize > 0 ? pageSize : 300;
    QString err;
    if (!data->init(&err)) {
        fail(err);
        return nullptr;
    }
    return std::make_shared<Recordset>(data);
}

bool Vollex11Conn::Execute(const QString& sql, int timeout) {
    return ExecuteP(sql, {}, timeout);
}

bool Vollex11Conn::ExecuteP(const QString& sql, const QVariantList& params, int timeout) {
    m_lastError.clear();
    m_rowsAffected = 0;
    if (!IsOpen()) return fail(QStringLiteral("连接未打开"));
    return executeTranslated(TranslateSql(sql, GetEngine()), params, timeout);
}

bool Vollex11Conn::executeTranslated(const SqlTranslation& t, const QVariantList& params, int timeout) {
    QString err;
    if (!t.dropDatabase.isEmpty()) {
        if (DBType != 1) return fail(QStringLiteral("单机版的账套是文件，不能用语句删除"));
        QueryResult r;
        if (!m_driver->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                                .arg(m_driver->quoteName(t.dropDatabase)),
                            {}, &r, &err, timeout))
            return fail(err);
        return true;
    }
    if (!t.intoTable.isEmpty()) return selectInto(t, params, timeout);
    QueryResult r;
    if (!m_driver->exec(t.sql, params, &r, &err, timeout)) return fail(err);
    m_rowsAffected = r.rowsAffected;
    return true;
}

// Select … Into: the copy keeps the source's column types, collation and defaults when it copies one table.
bool Vollex11Conn::selectInto(const SqlTranslation& t, const QVariantList& params, int timeout) {
    QString err;
    const QString target = m_driver->quoteName(t.intoTable);
    QVector<std::pair<QString, bool>> steps; // statement, takes the caller's parameters
    if (!t.intoSource.isEmpty()) {
        if (DBType == 1) {
            steps << std::pair{
                QStringLiteral("CREATE TABLE %1 (LIKE %2 INCLUDING DEFAULTS INCLUDING COMMENTS)")
                    .arg(target, m_driver->quoteName(t.intoSource)),
                false};
        } else {
            QueryResult r;
            if (!m_driver->exec(
                    QStringLiteral(
                        "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                    {t.intoSource}, &r, &err, timeout))
                return fail(err);
            if (r.rows.isEmpty()) return fail(QStringLiteral("找不到表：%1").arg(t.intoSource));
            const QString def = r.rows[0][0].toString();
            const int paren = def.indexOf(QLatin1Char('('));
            if (paren < 0) return fail(QStringLiteral("表定义无法读取：%1").arg(t.intoSource));
            steps << std::pair{QStringLiteral("CREATE TABLE %1 ").arg(target) + def.mid(paren), false};
        }
        steps << std::pair{QStringLiteral("INSERT INTO %1 %2").arg(target, t.sql), true};
    } else {
        steps << std::pair{QStringLiteral("CREATE TABLE %1 AS %2").arg(target, t.sql), true};
    }
    if (!BeginTrans()) return false;
    long long affected = 0;
    for (const auto& [s, withParams] : steps) {
        QueryResult r;
        if (!m_driver->exec(s, withParams ? params : QVariantList(), &r, &err, timeout)) {
            RollbackTrans();
            return fail(err);
        }
        affected += r.rowsAffected;
    }
    if (!CommitTrans()) return false;
    m_rowsAffected = affected;
    return true;
}

long long Vollex11Conn::RowsAffected() const {
    return m_rowsAffected;
}

QVariant Vollex11Conn::Scalar(const QString& sql, const QVariantList& params) {
    RecordsetPtr rs = OpenRecordsetP(sql, params, 1);
    if (!rs || rs->EOF_() || rs->FieldCount() == 0) return {};
    return rs->Value(0);
}

bool Vollex11Conn::ClearTable(const QString& name, int timeout) {
    m_lastError.clear();
    if (!IsOpen()) return fail(QStringLiteral("连接未打开"));
    QueryResult r;
    QString err;
    if (!m_driver->exec(QStringLiteral("DELETE FROM %1").arg(m_driver->quoteName(name)), {}, &r, &err,
                        timeout))
        return fail(err);
    m_rowsAffected = r.rowsAffected;
    return true;
}

bool Vollex11Conn::catalogHas(const QString& sqliteSql, const QString& pgSql, const QString& name) {
    m_lastError.clear();
    if (!IsOpen()) return fail(QStringLiteral("连接未打开"));
    QueryResult r;
    QString err;
    if (!m_driver->exec(DBType == 1 ? pgSql : sqliteSql, {name}, &r, &err, 60)) return fail(err);
    return !r.rows.isEmpty();
}

bool Vollex11Conn::IsExistTable(const QString& name) {
    return catalogHas(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
        QStringLiteral(
            "SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE c.relkind IN ('r', 'p') AND c.relname = lower($1) AND n.nspname = current_schema()"),
        name);
}

bool Vollex11Conn::IsExistTableEx(const QString& name) {
    // Temporary tables count too.
    return catalogHas(
        QStringLiteral(
            "SELECT 1 FROM (SELECT name, type FROM sqlite_master UNION ALL "
            "SELECT name, type FROM sqlite_temp_master) WHERE type = 'table' AND name = ? COLLATE NOCASE"),
        QStringLiteral("SELECT 1 FROM pg_class c WHERE c.relkind IN ('r', 'p') AND c.relname = lower($1) "
                       "AND pg_table_is_visible(c.oid)"),
        name);
}

bool Vollex11Conn::IsExistView(const QString& name) {
    return catalogHas(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'view' AND name = ? COLLATE NOCASE"),
        QStringLiteral("SELECT 1 FROM pg_class c WHERE c.relkind IN ('v', 'm') AND c.relname = lower($1) "
                       "AND pg_table_is_visible(c.oid)"),
        name);
}

bool Vollex11Conn::IsExistDB(const QString& name) {
    m_lastError.clear();
    if (DBType != 1) {
        // A file database: the name is a file, absolute or beside this connection's file.
        QFileInfo fi(name);
        if (fi.isRelative() && !DataSource.isEmpty()) fi = QFileInfo(QFileInfo(DataSource).dir(), name);
        return fi.isFile();
    }
    return catalogHas(QString(), QStringLiteral("SELECT 1 FROM pg_database WHERE lower(datname) = lower($1)"),
                      name);
}

bool Vollex11Conn::BeginTrans() {
    m_lastError.clear();
    if (!IsOpen()) return fail(QStringLiteral("连接未打开"));
    if (m_transDepth++ > 0) return true;
    QString err;
    if (!m_driver->exec(DBType == 1 ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"), {},
                        nullptr, &err, 600)) {
        m_transDepth = 0;
        return fail(err);
    }
    return true;
}

bool Vollex11Conn::CommitTrans() {
    m_lastError.clear();
    if (m_transDepth == 0) return fail(QStringLiteral("没有进行中的事务"));
    if (--m_transDepth > 0) return true;
    QString err;
    if (!m_driver->exec(QStringLiteral("COMMIT"), {}, nullptr, &err, 600)) {
        QString ignored;
        m_driver->exec(QStringLiteral("ROLLBACK"), {}, nullptr, &ignored, 600);
        return fail(err);
    }
    return true;
}

bool Vollex11Conn::RollbackTrans() {
    m_lastError.clear();
    if (m_transDepth == 0) return fail(QStringLiteral("没有进行中的事务"));
    m_transDepth = 0;
    QString err;
    if (!m_driver->exec(QStringLiteral("ROLLBACK"), {}, nullptr, &err, 600)) return fail(err);
    return true;
}

bool Vollex11Conn::InTransaction() const {
    return m_transDepth > 0;
}

bool Vollex11Conn::ExecuteScript(const QString& script) {
    m_lastError.clear();
    if (!IsOpen()) return fail(QStringLiteral("连接未打开"));
    QString err;
    if (!m_driver->execScript(script, &err)) return fail(err);
    return true;
}

void Vollex11Conn::SetFailAfter(int n) {
    if (m_driver) m_driver->failAfter = n;
}

bool InstallPgFunctions(Vollex11Conn& conn) {
    if (conn.DBType != 1) return true;
    // Domains let a column keep the program's type (yes/no, memo, money) while the engine stores a plain one.
    static const char* const domains = R"(
CREATE EXTENSION IF NOT EXISTS citext;
DO $vr$ BEGIN CREATE DOMAIN vr_bool AS integer; EXCEPTION WHEN duplicate_object THEN NULL; END $vr$;
DO $vr$ BEGIN CREATE DOMAIN vr_smallint AS integer; EXCEPTION WHEN duplicate_object THEN NULL; END $vr$;
DO $vr$ BEGIN CREATE DOMAIN vr_memo AS citext; EXCEPTION WHEN duplicate_object THEN NULL; END $vr$;
DO $vr$ BEGIN CREATE DOMAIN vr_money AS numeric(19,4); EXCEPTION WHEN duplicate_object THEN NULL; END $vr$;
)";
    return conn.ExecuteScript(QString::fromUtf8(domains)) &&
           conn.ExecuteScript(QString::fromUtf8(kPgFunctionsSql));
}

// ---- Vollex11Compact ----

bool Vollex11Compact::Compact(const QString& file, bool) {
    m_lastError.clear();
    const QString path = file.isEmpty() ? DataSource : file;
    if (!QFileInfo(path).isFile()) {
        m_lastError = QStringLiteral("数据库文件不存在：%1").arg(path);
        return false;
    }
    Vollex11Conn conn;
    conn.DBType = 0;
    conn.DataSource = path;
    if (!conn.Open()) {
        m_lastError = conn.LastError();
        return false;
    }
    // VACUUM rewrites the file through a journal: the file is whole before and after.
    if (!conn.ExecuteScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE); VACUUM;"))) {
        m_lastError = conn.LastError();
        return false;
    }
    return true;
}

} // namespace vdb
