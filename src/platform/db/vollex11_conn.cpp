/*
 * Runs statements against a PostgreSQL server or an SQLite file through one connection object.
 * Open builds a driver, then an admin on top of it, then a catalogue on top of that. A statement
 * is translated to the engine's dialect with the help of column kinds from the catalogue, then
 * handed to the driver. Statement methods first clear the last failure through reset() and report
 * a new one through fail(); the OrRaise forms turn that state into an exception. Transactions are
 * counted in m_transDepth, where level one is the engine's own transaction and deeper levels are
 * savepoints.
 */
#include "vollex11_conn.h"
#include "db_file_copy.h"

#include "db_admin.h"
#include "db_driver.h"
#include "db_values.h"
#include "engine_reads.h"
#include "open_hook.h"
#include "platform/vb/vb_error.h"
#include "recordset_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <array>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <utility>

namespace vdb {

// Defined elsewhere; InstallPgFunctions runs it after the domains have been created.
extern const char* const kPgFunctionsSql;

// The kinds of the columns of the tables statements name, read from the engine's catalogue once per
// table and forgotten when the tables may have changed.
class Vollex11Conn::Catalog final : public ColumnTypes {
public:
    // Keeps a reference, so the admin must outlive the catalogue; Close drops the catalogue first
    // for that reason.
    explicit Catalog(DbAdmin& admin) : m_admin(admin) {}
    // Looks through the tables in turn and gives the kind they agree on. A column found in two
    // tables as the same kind keeps that kind; found as two different kinds, or in none of them,
    // it is Unknown.
    Kind KindOf(const QStringList& tables, const QString& column) override {
        Kind found = Unknown;
        bool seen = false;
        for (const QString& t : tables) {
            // Keyed in lower case, so that Orders and ORDERS share one entry and one read of the
            // engine's catalogue.
            auto it = m_tables.find(t.toLower());
            if (it == m_tables.end()) {
                QString error;
                auto kinds = m_admin.columnKinds(t, &error);
                // Not kept: the statement fails and the next one asks again.
                if (!error.isEmpty()) {
                    // The first failure is the one kept. The search goes on with the other tables,
                    // and translate() later refuses the statement because of it.
                    if (m_readError.isEmpty()) m_readError = error;
                    continue;
                }
                it = m_tables.insert(t.toLower(), std::move(kinds));
            }
            // The lookup is in lower case, so columnKinds must hand back its column names in lower
            // case too.
            auto c = it->constFind(column.toLower());
            if (c == it->constEnd()) continue;
            if (seen && *c != found) return Unknown; // the tables disagree
            found = *c;
            seen = true;
        }
        return found;
    }
    // The three are emptied together: m_recent points into m_translations, and the translations
    // were made from the kinds in m_tables.
    void Forget() {
        m_tables.clear();
        m_translations.clear();
        m_recent.fill({});
    }

    // The translation kept for the statement, or null. Only a statement that changes no table's
    // columns is ever kept, so one found needs no further look.
    const SqlTranslation* Kept(const QString& sql, unsigned schemaChanges) {
        // The driver's counter has moved since these entries were made, so tables may have
        // changed: everything goes, and the caller translates afresh.
        if (schemaChanges != m_schemaChanges) {
            Forget();
            m_schemaChanges = schemaChanges;
            return nullptr;
        }
        // A text handed in lately (a batch runs a few statements in turn): found without hashing it.
        // Each entry holds its text, so that the same place means the same text.
        for (const Recent& r : m_recent)
            if (r.translation && sql.constData() == r.sql.constData() && sql.size() == r.sql.size())
                return r.translation;
        // The slower way, by hash and full comparison. It finds an equal text held in another
        // buffer, which the address check above cannot.
        auto it = m_translations.constFind(sql);
        if (it == m_translations.constEnd()) return nullptr;
        // A string over a literal or raw data reports capacity 0 and does not own its text.
        // Keeping a copy would not keep the buffer, so the same address could later hold another
        // text and match wrongly; such strings are left to the hash lookup.
        if (sql.capacity() > 0) {
            m_recent[size_t(m_nextRecent)] = {sql, &*it};
            // The entries are used in a ring: after place 7 comes place 0, and the oldest entry is
            // overwritten.
            m_nextRecent = (m_nextRecent + 1) % int(m_recent.size());
        }
        return &*it;
    }

    // A statement's translation, made once while the tables stay as they were: windows open the same
    // statements again and again.
    SqlTranslation Translated(const QString& sql, unsigned schemaChanges,
                              const std::function<SqlTranslation()>& translate) {
        // Checked here as well as in Kept, so that the result does not depend on Kept having been
        // called first with the same counter.
        if (schemaChanges != m_schemaChanges) {
            Forget();
            m_schemaChanges = schemaChanges;
        }
        auto it = m_translations.constFind(sql);
        if (it != m_translations.constEnd()) return *it;
        // This calls back into KindOf, which may fill m_tables and set m_readError.
        SqlTranslation t = translate();
        // Made with some column kinds missing, so it is handed back but not kept; translate() then
        // fails the statement, and the next try reads the columns again.
        if (!m_readError.isEmpty()) return t;
        // At 512 kept translations the whole store is emptied before the next one goes in. The
        // pointers in m_recent are cleared just below, before anything could use them.
        if (m_translations.size() >= kKeptTranslations) m_translations.clear();
        m_recent.fill({}); // an insert may move the kept translations
        m_translations.insert(sql, t);
        return t;
    }

    // Why a read of a table's columns failed since the last call, or empty.
    QString TakeReadError() { return std::exchange(m_readError, QString()); }

private:
    static constexpr int kKeptTranslations = 512;
    // Set by KindOf and taken by translate(), which is how a failed catalogue read gets out
    // through the translator in between.
    QString m_readError;
    DbAdmin& m_admin;
    // Table name to column name to kind, both names in lower case.
    QHash<QString, QHash<QString, Kind>> m_tables;
    // Keyed by the exact text: two statements that differ in case or spacing are translated and
    // kept separately.
    QHash<QString, SqlTranslation> m_translations;
    // The pointer leads into m_translations and is good until that hash is next inserted into or
    // cleared; each place that does so must empty m_recent too.
    struct Recent {
        QString sql;
        const SqlTranslation* translation = nullptr;
    };
    std::array<Recent, 8> m_recent;
    int m_nextRecent = 0;
    unsigned m_schemaChanges = 0;
};

Vollex11Conn::Vollex11Conn() = default;
// Record sets may still share the driver, so destroying the members alone would not cut them off;
// Close does it explicitly.
Vollex11Conn::~Vollex11Conn() {
    Close();
}

// Parts a data source into host and port. The last colon counts, and a comma is looked for when
// there is no colon: "dbhost,5433" gives host dbhost and port 5433, and plain "dbhost" leaves the
// port empty.
ServerAddress SplitServer(const QString& dataSource) {
    ServerAddress a;
    a.host = dataSource.trimmed();
    int sep = a.host.lastIndexOf(QLatin1Char(':'));
    if (sep < 0) sep = a.host.lastIndexOf(QLatin1Char(','));
    // A separator in first place leaves no host before it, so the text is not split then.
    if (sep > 0) {
        a.port = a.host.mid(sep + 1).trimmed();
        a.host = a.host.left(sep).trimmed();
    }
    // Done after the split, so that "(local),5433" also becomes the loopback address and keeps its
    // port.
    if (a.host.isEmpty() || a.host == QLatin1String("(local)") || a.host == QLatin1String("."))
        a.host = QStringLiteral("127.0.0.1");
    return a;
}

// Throws whatever the connection last recorded, so it must be called before another method of the
// connection resets that state. The message falls back to LastError and then to a fixed text, so
// it is not empty.
void RaiseDbError(const Vollex11Conn& conn) {
    DbFailure f = conn.LastFailure();
    if (f.message.isEmpty())
        f.message = conn.LastError().isEmpty() ? QStringLiteral("未知错误") : conn.LastError();
    throw DbError(std::move(f));
}

// Takes 1 to 63 ASCII letters, digits and underscores, not starting with a digit; 63 bytes is
// PostgreSQL's usual limit for a name. The \z anchor matters: $ would also accept a name followed
// by a line break.
bool IsSafeDatabaseName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_]{0,62}\\z"));
    return re.match(name).hasMatch();
}

// Gives an empty string on success and the system's message otherwise. std::filesystem::rename
// replaces an existing target, which QFile::rename refuses to do.
QString ReplaceFile(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    return ec ? QString::fromLocal8Bit(ec.message().c_str()) : QString();
}

// Returns an empty string on success, else the reason. A file in write-ahead-log mode is dumped
// through a connection, since committed pages may still be in its -wal file; another file is
// copied as it is. The size check is left out while a -wal file exists, because the main file can
// then lag behind the database's real content.
QString CopyDatabaseFile(const QString& source, const QString& target) {
    // A file cut short reads as zeros past its end, in a snapshot as in a plain copy.
    if (!QFileInfo::exists(source + QStringLiteral("-wal")))
        if (QString fault = SqliteFileSizeFault(source); !fault.isEmpty()) return fault;
    // Twenty bytes just reach offsets 18 and 19. A file that cannot be opened gives an empty
    // array, fails the tests below and ends in the plain copy, whose error is then reported.
    QFile head(source);
    const QByteArray first = head.open(QIODevice::ReadOnly) ? head.read(20) : QByteArray();
    head.close();
    // Bytes 18 and 19 of the header: 2 for a file in write-ahead-log mode.
    if (first.startsWith(QByteArray("SQLite format 3\0", 16)) && first.size() == 20 && first.at(18) == 2 &&
        first.at(19) == 2) {
        Vollex11Conn live;
        live.DBType = 0;
        live.DataSource = source;
        // Once the file is open, the dump's result is final. If it cannot be opened, control falls
        // through to the plain copy.
        if (live.Open()) return live.DumpDatabase(QString(), target) ? QString() : live.LastError();
    }
    // The copy is made beside the target under a random name: a rename within one folder stays on
    // one file system, two copies running at once do not share a part file, and the target is not
    // touched until the copy is complete.
    const QString part = target + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128).left(8) +
                         QStringLiteral(".part");
    QFile f(source);
    if (!f.copy(part)) return f.errorString();
    // QFile::copy carries the source's permissions over, so a read-only source would leave a copy
    // that cannot be written. This makes it readable and writable for its owner.
    QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString e = ReplaceFile(part, target);
    if (!e.isEmpty()) QFile::remove(part);
    return e;
}

// Takes over the settings but neither the open state nor CreateIfMissing. They are read by Open,
// so a connection already open goes on with its old ones until it is opened again.
void Vollex11Conn::ConfigureLike(const Vollex11Conn& other, const QString& database) {
    DBType = other.DBType;
    DataSource = other.DataSource;
    User = other.User;
    Password = other.Password;
    Database = database;
}

// A description without the password; Open does not use it. The values go in through a single arg
// call, so a percent sign inside one is not taken for a placeholder.
QString Vollex11Conn::ConnectionString() const {
    if (DBType == 1)
        return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2;User ID=%3")
            .arg(DataSource, Database, User);
    return QStringLiteral("Provider=SQLite;Data Source=%1").arg(DataSource);
}

QString Vollex11Conn::LastError() const {
    return m_lastError;
}

// Starts a new call: the old failure goes, and the statement is noted for fail() to attach. A
// method that calls another one which resets must save or re-report an error it still needs.
void Vollex11Conn::reset(const QString& statement) {
    m_lastError.clear();
    m_failure = DbFailure();
    m_statement = statement;
    if (m_driver) m_driver->lastCode.clear();
}

// Records the failure and returns false, so that callers can end with "return fail(err)". The code
// comes from the driver's last call, so fail() has to run before another driver call or reset()
// replaces it.
bool Vollex11Conn::fail(const QString& message) {
    m_lastError = message.isEmpty() ? QStringLiteral("未知错误") : message;
    m_failure.message = m_lastError;
    m_failure.code = m_driver ? m_driver->lastCode : QString();
    m_failure.statement = m_statement;
    // Both engines report a stopped statement as interrupted; only a Cancel makes it the user's doing.
    const bool interrupted = m_failure.code == QLatin1String("57014") || m_failure.code == QLatin1String("9");
    // The exchange stands first in the condition, so the request is used up by this failure
    // whatever its code, and a later one is not taken for the same Cancel.
    m_failure.cancelled = m_cancelAsked.exchange(false) && interrupted;
    return false;
}

void Vollex11Conn::Cancel() {
    // The flag goes up before the driver is told: the stopped statement may reach fail() before
    // cancel() has returned, and would otherwise not be marked as cancelled.
    m_cancelAsked = true;
    // The local shared pointer keeps the driver alive for the length of the call.
    if (const std::shared_ptr<DbDriver> d = m_driver) d->cancel();
}

RecordsetPtr Vollex11Conn::OpenOrRaise(const QString& sql, const QVariantList& params, int pageSize) {
    RecordsetPtr rs = OpenRecordsetP(sql, params, pageSize);
    if (!rs) RaiseDbError(*this);
    return rs;
}

void Vollex11Conn::ExecuteOrRaise(const QString& sql, const QVariantList& params, int timeout) {
    if (!ExecuteP(sql, params, timeout)) RaiseDbError(*this);
}

// Closes first, so opening again starts from nothing. On failure the driver is dropped and IsOpen
// stays false. DBType 1 is PostgreSQL; other values open an SQLite file.
bool Vollex11Conn::Open() {
    Close();
    reset(QString());
    FixLocalZone();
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
    // Built in the order of their dependence: the admin on the driver, the catalogue on the admin.
    // Close takes them down the other way round.
    m_admin = DBType == 1 ? MakePgAdmin(*m_driver, s) : MakeSqliteAdmin(*m_driver, s);
    m_catalog = std::make_unique<Catalog>(*m_admin);
    return true;
}

bool Vollex11Conn::IsOpen() const {
    return m_driver && m_driver->isOpen();
}

void Vollex11Conn::Close() {
    m_catalog.reset();
    m_admin.reset();
    if (m_driver) {
        // Record sets keep the driver alive; closing it here cuts them off the database too.
        m_driver->close();
        m_driver.reset();
    }
    // The next BeginTrans has to open an outer transaction, not a savepoint in one that went with
    // the old driver.
    m_transDepth = 0;
}

// The function holds a share of the driver, so it stays usable after Close has let go of m_driver.
// It must be made while the connection is open, because the driver is called without a check for
// null.
NullableColumn Vollex11Conn::nullableColumn() const {
    std::shared_ptr<DbDriver> driver = m_driver;
    return [driver](const QString& table, const QString& column) { return driver->nullable(table, column); };
}

// The three unnamed numbers are accepted and not used; just the page size has an effect.
RecordsetPtr Vollex11Conn::OpenRecordset(const QString& sql, int, int, int, int pageSize) {
    return OpenRecordsetP(sql, {}, pageSize);
}

namespace {
// Lets openRecordset pass without taking the mutex while no hook is set.
std::atomic<bool> gOpenHooked{false};
std::mutex gOpenHookMutex;
std::function<void(const QString&)> gOpenHook;
} // namespace

// An empty function removes the hook. The hook is run with this mutex held, so it must not open a
// record set or call SetOpenHook itself: the mutex is not recursive.
void SetOpenHook(std::function<void(const QString&)> hook) {
    std::lock_guard<std::mutex> lock(gOpenHookMutex);
    gOpenHooked = bool(hook);
    gOpenHook = std::move(hook);
}

RecordsetPtr Vollex11Conn::OpenForAddingOrRaise(const QString& table) {
    // Joined into the text as it stands: only a plain name is taken.
    if (!IsPlainName(table)) {
        fail(QStringLiteral("无效的表名：") + table);
        RaiseDbError(*this);
    }
    // The condition is false for each row, so the set opens with the table's columns and no rows,
    // ready for adding.
    RecordsetPtr rs = openRecordset(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=2"), {}, 300, true);
    if (!rs) RaiseDbError(*this);
    return rs;
}

RecordsetPtr Vollex11Conn::OpenRecordsetP(const QString& sql, const QVariantList& params, int pageSize) {
    return openRecordset(sql, params, pageSize, false);
}

RecordsetPtr Vollex11Conn::openRecordset(const QString& sql, const QVariantList& params, int pageSize,
                                         bool givesNoRow) {
    if (gOpenHooked.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> lock(gOpenHookMutex);
        // Looked at again under the lock, since the hook may have been removed after the flag was
        // read.
        if (gOpenHook) gOpenHook(sql);
    }
    reset(sql);
    SqlTranslation t;
    if (!translateReading(sql, &t)) return nullptr;
    auto data = std::make_shared<RecordsetData>();
    data->driver = m_driver;
    data->source = sql;
    data->engineSql = t.sql;
    data->params = params;
    data->pageable = t.pageable;
    data->givesNoRow = givesNoRow;
    // A size of zero or less falls back to blocks of 300 rows.
    data->blockSize = pageSize > 0 ? pageSize : 300;
    QString err;
    if (!data->init(&err)) {
        fail(err);
        return nullptr;
    }
    return std::make_shared<Recordset>(data);
}

// Ignores case. When two columns share a name the first one is found; -1 means there is none.
int RowsRead::FieldIndex(const QString& name) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Reads the whole result into memory. The output is emptied at the start and filled after the
// statement has succeeded, so a failure leaves it empty.
bool Vollex11Conn::ReadRows(const QString& sql, const QVariantList& params, RowsRead* out, int timeout) {
    reset(sql);
    *out = RowsRead();
    SqlTranslation t;
    if (!translateReading(sql, &t)) return false;
    QueryResult r;
    QString err;
    if (!m_driver->exec(t.sql, params, &r, &err, timeout)) return fail(err);
    QVector<int> dates;
    out->fields.reserve(r.columns.size());
    for (int i = 0; i < r.columns.size(); ++i) {
        out->fields << r.columns[i].name;
        if (FieldType::IsDate(r.columns[i].adoType)) dates << i;
    }
    // Dates of date columns may arrive as text; a record set hands them out as dates.
    for (int i : dates)
        for (QVector<QVariant>& row : r.rows)
            if (row[i].typeId() == QMetaType::QString) {
                QVariant date = DateFromText(row[i].toString());
                // Text that is not a date stays as it is, so no stored value is lost.
                if (date.isValid()) row[i] = std::move(date);
            }
    out->rows = std::move(r.rows);
    return true;
}

namespace {

// A row read at once, handed out as an engine's own reader would.
class HeldCells final : public RowCells {
public:
    // Holds references to the columns and the row, so it must not outlive them. In DbDriver::visit
    // it exists for one call of the callback, which therefore must not keep its address.
    HeldCells(const QVector<ColumnMeta>& meta, const QVector<QVariant>& row) : m_meta(meta), m_row(row) {}
    QVariant value(int c) const override {
        const QVariant& v = m_row[c];
        if (FieldType::IsDate(m_meta[c].adoType) && v.typeId() == QMetaType::QString) {
            QVariant date = DateFromText(v.toString());
            if (date.isValid()) return date;
        }
        return v;
    }
    bool isNull(int c) const override { return m_row[c].isNull(); }
    bool number(int c, double* out) const override { return StoredNumber(m_row[c], out); }
    bool text(int c, QString* out) const override {
        const QVariant& v = m_row[c];
        // A date column is refused here even when its value is stored as text, because value() is
        // what turns such text into a date.
        if (v.typeId() != QMetaType::QString || FieldType::IsDate(m_meta[c].adoType)) return false;
        *out = v.toString();
        return true;
    }

private:
    const QVector<ColumnMeta>& m_meta;
    const QVector<QVariant>& m_row;
};

} // namespace

// Reads all rows through exec and then plays them back one by one, so on failure neither callback
// has run. The columns are told once, before the first row, and not at all when the result is
// empty. The columns callback may be empty; the row callback may not.
bool DbDriver::visit(const QString& sql, const QVariantList& params,
                     const std::function<void(const QVector<ColumnMeta>&)>& columns,
                     const std::function<void(const RowCells&)>& row, QString* error, int timeoutSeconds) {
    QueryResult r;
    if (!exec(sql, params, &r, error, timeoutSeconds)) return false;
    if (!r.rows.isEmpty() && columns) columns(r.columns);
    for (const QVector<QVariant>& values : std::as_const(r.rows))
        row(HeldCells(r.columns, values));
    return true;
}

bool Vollex11Conn::VisitRows(const QString& sql, const QVariantList& params,
                             const std::function<void(const QStringList&)>& fields,
                             const std::function<void(const RowCells&)>& row, int timeout) {
    reset(sql);
    SqlTranslation t;
    if (!translateReading(sql, &t)) return false;
    QString err;
    const auto named = [&](const QVector<ColumnMeta>& columns) {
        QStringList names;
        names.reserve(columns.size());
        for (const ColumnMeta& c : columns)
            names << c.name;
        if (fields) fields(names);
    };
    if (!m_driver->visit(t.sql, params, named, row, &err, timeout)) return fail(err);
    return true;
}

// Counts with PostgreSQL's parallel workers switched off for the session, and switches them back
// after. If the setting is refused the count still runs; on SQLite this is a plain CountRows.
int Vollex11Conn::CountRowsSingly(const QString& sql, const QVariantList& params,
                                  const std::function<void()>& started) {
    const bool limited =
        GetEngine() == Engine::PostgreSQL && Execute(QStringLiteral("SET max_parallel_workers_per_gather = 0"));
    if (started) started();
    const int n = CountRows(sql, params);
    if (limited) {
        // The caller reads the count's failure, not the reset's outcome.
        const QString error = m_lastError;
        // The Execute below begins with reset(), which would wipe both records of why the count
        // failed; they are put back when the count is -1.
        const DbFailure failure = m_failure;
        Execute(QStringLiteral("RESET max_parallel_workers_per_gather"));
        if (n < 0) {
            m_lastError = error;
            m_failure = failure;
        }
    }
    return n;
}

// Gives -1 on failure, so zero means a query without rows. Only statements the translator marks as
// pageable are counted.
int Vollex11Conn::CountRows(const QString& sql, const QVariantList& params, int timeout) {
    reset(sql);
    const auto failed = [this](const QString& why) {
        fail(why);
        return -1;
    };
    if (!IsOpen()) return failed(QStringLiteral("连接未打开"));
    SqlTranslation t;
    if (!translate(sql, &t)) return -1;
    if (!t.pageable) return failed(QStringLiteral("该语句不能计数"));
    // The statement a record set of the query counts with, so that both give the same number.
    RecordsetData data;
    // This data is not initialised and opens nothing; it serves to build the counting statement.
    data.driver = m_driver;
    data.engineSql = t.sql;
    data.params = params;
    QueryResult r;
    QString err;
    if (!m_driver->exec(data.countSql(), params, &r, &err, timeout)) return failed(err);
    if (r.rows.isEmpty() || r.rows[0].isEmpty()) return failed(QStringLiteral("计数语句未返回结果"));
    return r.rows[0][0].toInt();
}

bool Vollex11Conn::Execute(const QString& sql, int timeout) {
    return ExecuteP(sql, {}, timeout);
}

bool Vollex11Conn::ExecuteP(const QString& sql, const QVariantList& params, int timeout) {
    reset(sql);
    // Cleared at the start, so a failed statement does not leave the count of the one before.
    m_rowsAffected = 0;
    if (!IsOpen()) return fail(QStringLiteral("连接未打开"));
    SqlTranslation t;
    return translate(sql, &t) && executeTranslated(t, params, timeout);
}

bool Vollex11Conn::CopyRows(const QString& table, const QStringList& columns, const QVariantList& params,
                            int timeout) {
    reset(QStringLiteral("COPY ") + table);
    m_rowsAffected = 0;
    if (!IsOpen()) return fail(QStringLiteral("连接未打开"));
    QString err;
    if (!m_driver->copyRows(table, columns, params, &err, timeout)) return fail(err);
    // The values are one flat list: 12 values for 3 columns make 4 rows. The lower limit of 1
    // avoids dividing by zero when no columns are named.
    m_rowsAffected = params.size() / std::max<qsizetype>(1, columns.size());
    return true;
}

// Translates a statement that must give rows. Select Into and dropping a database are refused,
// since those are carried out by executeTranslated and give none.
bool Vollex11Conn::translateReading(const QString& sql, SqlTranslation* out) {
    if (!IsOpen()) return fail(QStringLiteral("连接未打开"));
    if (!translate(sql, out)) return false;
    return (out->intoTable.isEmpty() && out->dropDatabase.isEmpty()) || fail(QStringLiteral("该语句不返回记录"));
}

bool Vollex11Conn::translate(const QString& sql, SqlTranslation* out) {
    // Throws away an error left by an earlier translation, so that the one read below belongs to
    // this statement. The catalogue exists while the connection is open, so callers check IsOpen
    // first.
    m_catalog->TakeReadError();
    *out = translateWith(sql);
    // Columns of unknown kind would change what the statement means (a text join read as a sum):
    // a statement whose tables could not be looked at is not run.
    const QString readError = m_catalog->TakeReadError();
    return readError.isEmpty() || fail(readError);
}

SqlTranslation Vollex11Conn::translateWith(const QString& sql) {
    // A statement run before is found without looking through its text again.
    if (const SqlTranslation* kept = m_catalog->Kept(sql, m_driver->schemaChanges)) return *kept;
    // A statement that may change a table's columns makes the kinds read so far stale.
    const QStringView head = QStringView(sql).trimmed().left(6);
    // The test for "into" is deliberately broad: a select with the word in a column name or a text
    // matches too. That costs a fresh translation each time and does not change the result.
    if (head.compare(QLatin1String("create"), Qt::CaseInsensitive) == 0 ||
        head.left(5).compare(QLatin1String("alter"), Qt::CaseInsensitive) == 0 ||
        head.left(4).compare(QLatin1String("drop"), Qt::CaseInsensitive) == 0 ||
        (head.compare(QLatin1String("select"), Qt::CaseInsensitive) == 0 &&
         sql.contains(QLatin1String("into"), Qt::CaseInsensitive))) {
        m_catalog->Forget();
        return TranslateSql(sql, GetEngine(), m_catalog.get(), nullableColumn());
    }
    return m_catalog->Translated(sql, m_driver->schemaChanges, [&] {
        return TranslateSql(sql, GetEngine(), m_catalog.get(), nullableColumn());
    });
}

// Chooses by what the translator found: dropping a database goes to the admin, Select Into has its
// own steps, and the rest goes straight to the driver.
bool Vollex11Conn::executeTranslated(const SqlTranslation& t, const QVariantList& params, int timeout) {
    QString err;
    if (!t.dropDatabase.isEmpty()) {
        if (DBType != 1) return fail(QStringLiteral("单机版的账套是文件，不能用语句删除"));
        return DropDatabase(t.dropDatabase);
    }
    if (!t.intoTable.isEmpty()) return selectInto(t, params, timeout);
    QueryResult r;
    if (!m_driver->exec(t.sql, params, &r, &err, timeout)) return fail(err);
    m_rowsAffected = r.rowsAffected;
    return true;
}

// Select … Into: the copy keeps the source's column types, collation and defaults when it copies one table.
bool Vollex11Conn::selectInto(const SqlTranslation& t, const QVariantList& params, int timeout) {
    // Creating and filling the table form one transaction level, a savepoint if a transaction is
    // already open, so a failed fill does not leave an empty table behind.
    QString err;
    const QString target = m_driver->quoteName(t.intoTable);
    const QString statement = m_statement;
    if (!BeginTrans()) return false;
    m_statement = statement;
    // Both values go in with one arg call, so a pattern such as '%1' inside the SQL text is left
    // alone.
    QString fill = QStringLiteral("CREATE TABLE %1 AS %2").arg(target, t.sql);
    if (!t.intoSource.isEmpty()) {
        if (!m_admin->copyTableShape(t.intoSource, t.intoTable, &err)) {
            // Rolled back before fail(): RollbackTrans clears the last error as it starts, so the
            // other order would lose the message.
            RollbackTrans();
            return fail(err);
        }
        // No column list is given, so the values are matched by position with the columns of the
        // copied shape.
        fill = QStringLiteral("INSERT INTO %1 %2").arg(target, t.sql);
    }
    QueryResult r;
    if (!m_driver->exec(fill, params, &r, &err, timeout)) {
        RollbackTrans();
        return fail(err);
    }
    if (!CommitTrans()) return false;
    m_rowsAffected = r.rowsAffected;
    return true;
}

long long Vollex11Conn::RowsAffected() const {
    return m_rowsAffected;
}

// An invalid value stands for a failed query as well as for one without rows; LastError tells them
// apart. A page size of 1 is asked for because just the first row is used.
QVariant Vollex11Conn::Scalar(const QString& sql, const QVariantList& params) {
    RecordsetPtr rs = OpenRecordsetP(sql, params, 1);
    if (!rs || rs->EOF_() || rs->FieldCount() == 0) return {};
    return rs->Value(0);
}

QStringList Vollex11Conn::QueryPlan(const QString& sql, const QVariantList& params, bool engineText) {
    reset(sql);
    if (!IsOpen()) {
        fail(QStringLiteral("连接未打开"));
        return {};
    }
    SqlTranslation t;
    // With engineText the statement is already in the engine's own dialect and goes to it
    // untouched.
    if (!engineText && !translate(sql, &t)) return {};
    const QString text = engineText ? sql : t.sql;
    const QString explain =
        GetEngine() == Engine::SQLite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ");
    QueryResult r;
    QString err;
    if (!m_driver->exec(explain + text, params, &r, &err, 600)) {
        fail(err);
        return {};
    }
    // Each engine gives a step per row, its words in the last column.
    QStringList steps;
    for (const QVector<QVariant>& row : r.rows)
        if (!row.isEmpty()) steps << row.last().toString();
    return steps;
}

bool Vollex11Conn::ReadsOf(const QString& sql, const QVariantList& params, EngineReads* out) {
    *out = EngineReads();
    reset(sql);
    SqlTranslation t;
    if (!translateReading(sql, &t)) return false;
    // The server is asked in a transaction level of its own, undone after: its probe view goes, and a
    // plan it refuses does not spoil an open transaction.
    const bool level = GetEngine() == Engine::PostgreSQL;
    // Made outside the level that is rolled back below, or it would be undone with it. The flag on
    // the driver spares later calls the work, and a new driver starts without it.
    if (level && !InTransaction() && !m_driver->readProbeMade) {
        QString err;
        if (!MakePgReadProbe(*m_driver, &err)) return fail(err);
        m_driver->readProbeMade = true;
    }
    if (level && !BeginTrans()) return false;
    QString err;
    const bool read = m_driver->reads(t.sql, params, out, &err);
    // Rolled back after success as well as failure. It runs before the read's error is reported,
    // because it clears the last error; if it fails itself, the result is emptied and its own
    // error stands.
    if (level && !RollbackTrans()) {
        *out = EngineReads();
        return false;
    }
    return read || fail(err);
}

bool Vollex11Conn::WriteBlob(const QString& table, const QString& column, const QString& keyColumn,
                             const QVariant& key, QIODevice& source, qint64 length, int piece) {
    reset(QString());
    if (!IsOpen()) return fail(QStringLiteral("连接未打开"));
    QString err;
    if (!m_driver->writeBlob(table, column, keyColumn, key, source, length, piece, &err)) return fail(err);
    return true;
}

bool Vollex11Conn::ClearTable(const QString& name, int timeout) {
    reset(QString());
    if (!IsOpen()) return fail(QStringLiteral("连接未打开"));
    QueryResult r;
    QString err;
    if (!m_driver->exec(QStringLiteral("DELETE FROM %1").arg(m_driver->quoteName(name)), {}, &r, &err,
                        timeout))
        return fail(err);
    m_rowsAffected = r.rowsAffected;
    return true;
}

// SQLite is left alone and reported as done. An empty name refreshes the whole database.
bool Vollex11Conn::RefreshStatistics(const QString& name) {
    reset(QString());
    if (!IsOpen()) return fail(QStringLiteral("连接未打开"));
    if (GetEngine() != Engine::PostgreSQL) return true;
    QueryResult r;
    QString err;
    const QString sql = name.isEmpty() ? QStringLiteral("ANALYZE")
                                       : QStringLiteral("ANALYZE %1").arg(m_driver->quoteName(name));
    if (!m_driver->exec(sql, {}, &r, &err, 600)) return fail(err);
    return true;
}

// Also clears the last failure, so the admin calls below start clean without a reset of their own.
// Null means the failure has already been recorded.
DbAdmin* Vollex11Conn::admin() {
    reset(QString());
    if (!IsOpen() || !m_admin) {
        fail(QStringLiteral("连接未打开"));
        return nullptr;
    }
    return m_admin.get();
}

bool Vollex11Conn::catalogHas(int kind, const QString& name) {
    DbAdmin* a = admin();
    if (!a) return false;
    QString err;
    // Three answers: below zero the lookup failed, zero is absent, above zero is present. The
    // caller sees false for the first two and has LastError to tell them apart.
    const int found = a->exists(DbAdmin::Kind(kind), name, &err);
    if (found < 0) return fail(err);
    return found > 0;
}

bool Vollex11Conn::IsExistTable(const QString& name) {
    return catalogHas(int(DbAdmin::Kind::Table), name);
}

QStringList Vollex11Conn::TableNames() {
    const QString sql =
        DBType == 1 ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                     "current_schema() AND table_type = 'BASE TABLE' ORDER BY 1")
                    : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY 1");
    RowsRead rows;
    if (!ReadRows(sql, {}, &rows)) return {};
    QStringList names;
    // Leaves out SQLite's internal tables, such as sqlite_sequence.
    for (const auto& row : rows.rows)
        if (!row.value(0).toString().startsWith(QLatin1String("sqlite_"))) names << row.value(0).toString();
    return names;
}

bool Vollex11Conn::IsExistTableEx(const QString& name) {
    // Temporary tables count too.
    return catalogHas(int(DbAdmin::Kind::TableOrTemp), name);
}

bool Vollex11Conn::IsExistView(const QString& name) {
    return catalogHas(int(DbAdmin::Kind::View), name);
}

// Asks the engine each time instead of the catalogue's kept kinds. On failure LastError is set.
QHash<QString, ColumnTypes::Kind> Vollex11Conn::ColumnKinds(const QString& table) {
    DbAdmin* a = admin();
    if (!a) return {};
    QString err;
    auto kinds = a->columnKinds(table, &err);
    if (!err.isEmpty()) fail(err);
    return kinds;
}

bool Vollex11Conn::IsExistDB(const QString& name) {
    reset(QString());
    if (DBType != 1) {
        // A file database: the name is a file, absolute or beside this connection's file.
        QFileInfo fi(name);
        // With DataSource /data/a.db, the name b.db means /data/b.db. No open connection is needed
        // for this branch.
        if (fi.isRelative() && !DataSource.isEmpty()) fi = QFileInfo(QFileInfo(DataSource).dir(), name);
        return fi.isFile();
    }
    return !DatabaseName(name).isEmpty();
}

// Runs one piece of the engine's work that reports through *error; false sets LastError.
#define VR_ADMIN(call)                                                                                       \
    DbAdmin* a = admin();                                                                                    \
    if (!a) return false;                                                                                    \
    QString err;                                                                                             \
    return a->call || fail(err)

// The macro has to be the whole body: it returns by itself, and its argument uses the err that it
// declares.
bool Vollex11Conn::CreateDatabase(const QString& name) {
    VR_ADMIN(createDatabase(name, &err));
}
bool Vollex11Conn::DropDatabase(const QString& name) {
    VR_ADMIN(dropDatabase(name, &err));
}
bool Vollex11Conn::RenameDatabase(const QString& from, const QString& to) {
    VR_ADMIN(renameDatabase(from, to, &err));
}
bool Vollex11Conn::RenameDatabases(const QList<QPair<QString, QString>>& renames) {
    VR_ADMIN(renameDatabases(renames, &err));
}
bool Vollex11Conn::EndOtherSessions(const QString& name) {
    VR_ADMIN(endOtherSessions(name, &err));
}
bool Vollex11Conn::DumpDatabase(const QString& database, const QString& file) {
    VR_ADMIN(dumpDatabase(database, file, &err));
}
bool Vollex11Conn::RestoreDatabase(const QString& file, const QString& database,
                                   const std::function<QString(Vollex11Conn&)>& check) {
    VR_ADMIN(restoreDatabase(file, database, check, &err));
}
bool Vollex11Conn::Checkpoint() {
    VR_ADMIN(checkpoint(&err));
}
bool Vollex11Conn::CheckIntegrity() {
    VR_ADMIN(checkIntegrity(&err));
}
#undef VR_ADMIN

// Empty both when there is no such database and when the lookup failed; LastError is set in the
// second case.
QString Vollex11Conn::DatabaseName(const QString& name) {
    DbAdmin* a = admin();
    if (!a) return QString();
    QString err;
    const QString stored = a->databaseName(name, &err);
    if (!err.isEmpty()) fail(err);
    return stored;
}

QStringList Vollex11Conn::DatabaseNames() {
    DbAdmin* a = admin();
    if (!a) return {};
    QString err;
    const QStringList names = a->databaseNames(&err);
    if (!err.isEmpty()) fail(err);
    return names;
}

QStringList Vollex11Conn::DatabasesStartingWith(const QString& prefix) {
    DbAdmin* a = admin();
    if (!a) return {};
    QString err;
    const QStringList names = a->databasesStartingWith(prefix, &err);
    if (!err.isEmpty()) fail(err);
    return names;
}

bool Vollex11Conn::IsSystemDatabase(const QString& name) {
    DbAdmin* a = admin();
    return a && a->isSystemDatabase(name);
}

int Vollex11Conn::OtherSessions(const QString& name) {
    DbAdmin* a = admin();
    if (!a) return -1;
    QString err;
    const int n = a->otherSessions(name, &err);
    if (n < 0) fail(err);
    return n;
}

// A nested level is a savepoint: its rollback undoes its own work only, and whatever follows still
// runs inside the outer transaction.
static QString savepointName(int level) {
    // The number is the depth outside the savepoint, so the first nested level is vr_level_1.
    return QStringLiteral("vr_level_%1").arg(level);
}

// The statements of a nested level, made once per level: a batch opens and ends one for each row.
struct LevelStatements {
    QString begin, release, rollbackTo;
};
static const LevelStatements& levelStatements(int level) {
    // One store per thread needs no lock. The returned reference points into the hash and must be
    // used before another level is asked for, since an insert may move the entries.
    static thread_local QHash<int, LevelStatements> made;
    auto it = made.constFind(level);
    if (it == made.constEnd()) {
        const QString name = savepointName(level);
        it = made.insert(level,
                         {QStringLiteral("SAVEPOINT ") + name, QStringLiteral("RELEASE SAVEPOINT ") + name,
                          QStringLiteral("ROLLBACK TO SAVEPOINT ") + name});
    }
    return *it;
}

// The new-key locks once the levels above depth ended: a committed level hands its locks to the one
// below, a rolled-back level gives them up.
static void endLocksAbove(DbDriver& d, int depth, bool committed) {
    // Each value is the level its lock was taken on. A lock from level 2 becomes a level 1 lock
    // when level 2 commits, and is dropped when it rolls back. At depth 0 the transaction is over,
    // so all go, committed or not.
    for (auto it = d.newIdLocks.begin(); it != d.newIdLocks.end();) {
        if (it.value() <= depth) {
            ++it;
        } else if (committed && depth > 0) {
            it.value() = depth;
            ++it;
        } else {
            it = d.newIdLocks.erase(it);
        }
    }
}

bool Vollex11Conn::transStep(const QString& sql) {
    QString err;
    return m_driver->exec(sql, {}, nullptr, &err, 600) || fail(err);
}

bool Vollex11Conn::BeginTrans() {
    reset(QString());
    if (!IsOpen()) return fail(QStringLiteral("连接未打开"));
    if (m_transDepth == 0) m_driver->newIdLocks.clear();
    // The outer begin may be held back by the driver; if it will not hold it, it is sent now. With
    // depth 1 this sends SAVEPOINT vr_level_1 and the depth becomes 2; ending that level first
    // lowers the depth to 1 and so names the same savepoint.
    const bool ok = m_transDepth == 0
                        ? m_driver->holdBegin(m_admin->beginSql()) || transStep(m_admin->beginSql())
                        : transStep(levelStatements(m_transDepth).begin);
    if (ok) ++m_transDepth;
    return ok;
}

bool Vollex11Conn::CommitTrans() {
    reset(QString());
    if (m_transDepth == 0) return fail(QStringLiteral("没有进行中的事务"));
    if (!IsOpen()) {
        m_transDepth = 0;
        return fail(QStringLiteral("连接未打开"));
    }
    // The depth goes down before the engine is asked, so the level counts as ended even if the
    // commit fails.
    endLocksAbove(*m_driver, --m_transDepth, true);
    if (m_transDepth > 0) return transStep(levelStatements(m_transDepth).release);
    // The server turns the commit of a transaction that a failed statement spoilt into a rollback.
    if (m_driver->transactionFailed()) {
        m_driver->noteWrite();
        // If the begin was still held, the engine has no transaction to roll back.
        if (!m_driver->dropHeldBegin()) transStep(QStringLiteral("ROLLBACK"));
        return fail(QStringLiteral("事务中有语句失败，已全部撤销"));
    }
    if (m_driver->dropHeldBegin()) return true; // nothing was sent: nothing to end
    return sendCommit();
}

bool Vollex11Conn::sendCommit() {
    return transStep(QStringLiteral("COMMIT")) || commitRefused(m_lastError);
}

// After a refused commit the engine may still have the transaction open, as SQLite does when it is
// busy, while m_transDepth is already lower. The rollback brings the two together; its own error
// is ignored, since there may be nothing left to undo.
bool Vollex11Conn::commitRefused(const QString& why) {
    m_driver->noteWrite();
    QString ignored;
    // Sent through the driver, not transStep: "why" may refer to m_lastError itself, and a failure
    // recorded here would overwrite the reason being reported.
    m_driver->exec(QStringLiteral("ROLLBACK"), {}, nullptr, &ignored, 600);
    return fail(why);
}

// Lets the commit of an outer transaction travel with the read that follows. The return value
// speaks for the commit alone: true with *read null means the work is saved but the read failed.
bool Vollex11Conn::CommitTransAndRead(const QString& sql, const QVariantList& params, RecordsetPtr* read) {
    *read = nullptr;
    // A nested level, a closed connection or a driver that will not hold the commit takes the
    // plain way, commit first and read after.
    if (m_transDepth != 1 || !IsOpen() || !m_driver->holdCommit()) {
        if (!CommitTrans()) return false;
        *read = OpenRecordsetP(sql, params);
        return true;
    }
    reset(QString());
    endLocksAbove(*m_driver, --m_transDepth, true);
    RecordsetPtr rs = OpenRecordsetP(sql, params); // the COMMIT goes ahead of it
    QString why;
    switch (m_driver->takeHeldCommit(&why)) {
    // The commit succeeded. The read may still have failed, in which case rs is null and LastError
    // says why.
    case DbDriver::HeldCommit::Landed:
        *read = std::move(rs);
        return true;
    case DbDriver::HeldCommit::Failed:
        return commitRefused(why);
    case DbDriver::HeldCommit::Held: // the read never reached the server
        break;
    }
    // The commit is still waiting, so it is sent by itself and the read is tried once more after
    // it.
    if (!sendCommit()) return false;
    *read = OpenRecordsetP(sql, params);
    return true;
}

bool Vollex11Conn::RollbackTrans() {
    reset(QString());
    if (m_transDepth == 0) return fail(QStringLiteral("没有进行中的事务"));
    if (!IsOpen()) {
        m_transDepth = 0;
        return fail(QStringLiteral("连接未打开"));
    }
    endLocksAbove(*m_driver, --m_transDepth, false);
    m_driver->noteWrite(); // rows read since the work undone may be gone again
    if (m_transDepth > 0) {
        const LevelStatements& level = levelStatements(m_transDepth);
        // Rolling back to a savepoint undoes the work but leaves the savepoint standing, so it is
        // released as well.
        return transStep(level.rollbackTo) && transStep(level.release);
    }
    if (m_driver->dropHeldBegin()) return true;
    return transStep(QStringLiteral("ROLLBACK"));
}

bool Vollex11Conn::LockForNewID(const QString& table) {
    DbAdmin* a = admin();
    if (!a) return false;
    if (m_transDepth == 0) return fail(QStringLiteral("新编号的锁只在事务中有效"));
    // Lower case, so that two spellings of a table share one lock. A lock already held in this
    // transaction is not asked for again; the level noted with it lets endLocksAbove drop it on
    // rollback.
    const QString key = table.toLower();
    if (m_driver->newIdLocks.contains(key)) return true;
    QString err;
    if (!a->lockForNewId(table, &err)) return fail(err);
    m_driver->newIdLocks.insert(key, m_transDepth);
    return true;
}

quint64 Vollex11Conn::WriteMark() const {
    return m_driver ? m_driver->writeMark : 0;
}

int Vollex11Conn::TransLevel() const {
    return m_transDepth;
}

bool Vollex11Conn::InTransaction() const {
    return m_transDepth > 0;
}

bool Vollex11Conn::ExecuteScript(const QString& script) {
    // The first 200 characters are enough to recognise the script in a failure.
    reset(script.left(200));
    if (!IsOpen()) return fail(QStringLiteral("连接未打开"));
    QString err;
    // The script goes to the engine untranslated and may change tables, so the kinds and
    // translations kept so far are dropped before it runs.
    m_catalog->Forget();
    if (!m_driver->execScript(script, &err)) return fail(err);
    return true;
}

bool Vollex11Conn::OverwriteFrom(const QString& file) {
    reset(QString());
    if (!IsOpen()) return fail(QStringLiteral("连接未打开"));
    // The new content may have other tables and columns, so nothing learnt from the old one is
    // kept.
    m_catalog->Forget();
    QString err;
    return m_driver->overwriteFrom(file, &err) || fail(err);
}

void Vollex11Conn::SetFailAfter(int n) {
    // The setting lives on the driver: it has no effect before Open and is gone after Close.
    if (m_driver) m_driver->failAfter = n;
}

// Can be run again on the same database: an existing extension is skipped and an existing domain's
// error is swallowed. The extension comes first because vr_memo is built on its citext type.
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
    // The functions are not sent if the first script failed, and LastError then belongs to that
    // script.
    return conn.ExecuteScript(QString::fromUtf8(domains)) &&
           conn.ExecuteScript(QString::fromUtf8(kPgFunctionsSql));
}

// ---- Vollex11Compact ----

bool Vollex11Compact::Compact(const QString& file, bool) {
    m_lastError.clear();
    // An empty name means the file set in DataSource.
    const QString path = file.isEmpty() ? DataSource : file;
    if (!QFileInfo(path).isFile()) {
        m_lastError = QStringLiteral("数据库文件不存在：%1").arg(path);
        return false;
    }
    // A connection of its own has no transaction open, which VACUUM requires. The checkpoint in
    // the script first moves the write-ahead log into the file and cuts the log to nothing.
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
