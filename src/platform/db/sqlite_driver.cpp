// SQLite engine: one sqlite3 handle per connection, Jet functions registered on open,
// WAL journal so that readers and the writer do not block each other.
#include "db_driver.h"
#include "sql_functions.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace vdb {
namespace {

int adoTypeFromDecl(const char* decl, int storage) {
    if (decl) {
        const QByteArray d = QByteArray(decl).toUpper();
        if (d.startsWith("INTEGER") || d == "LONG" || d == "INT") return 3;
        if (d.startsWith("SMALLINT")) return 2;
        if (d.startsWith("BOOLINT")) return 11;
        if (d.startsWith("MEMOTEXT")) return 203;
        if (d.startsWith("TEXT") || d.contains("CHAR")) return 202;
        if (d.startsWith("DOUBLE") || d.startsWith("REAL") || d.startsWith("FLOAT")) return 5;
        if (d.startsWith("MONEYREAL")) return 6;
        if (d.startsWith("DECIMALREAL") || d.startsWith("NUMERIC") || d.startsWith("DECIMAL")) return 131;
        if (d.startsWith("DATETEXT") || d.startsWith("DATE") || d.startsWith("TIMESTAMP")) return 7;
        if (d.startsWith("BLOB")) return 205;
        if (d.startsWith("BIGINT")) return 20;
    }
    switch (storage) {
    case SQLITE_INTEGER:
        return 3;
    case SQLITE_FLOAT:
        return 5;
    case SQLITE_BLOB:
        return 205;
    default:
        return 202;
    }
}

class SqliteDriver final : public DbDriver {
public:
    ~SqliteDriver() override { close(); }
    Engine engine() const override { return Engine::SQLite; }

    bool open(const ConnSettings& s, QString* error) override {
        close();
        const QString path = s.dataSource;
        if (path.isEmpty()) {
            if (error) *error = QStringLiteral("未指定数据库文件");
            return false;
        }
        if (!s.createIfMissing && path != QLatin1String(":memory:") && !QFileInfo::exists(path)) {
            if (error) *error = QStringLiteral("数据库文件不存在：%1").arg(path);
            return false;
        }
        // A connection is used by one thread at a time: no per-call locking.
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
        if (s.createIfMissing) flags |= SQLITE_OPEN_CREATE;
        const bool made = s.createIfMissing && path != QLatin1String(":memory:") && !QFileInfo::exists(path);
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
        if (rc != SQLITE_OK) {
            if (error) *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
            sqlite3_close(db);
            return false;
        }
        m_db = db;
        // A new database file is its owner's only; its journal files take the same mode.
        if (made) QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, 10000);
        // A file that is not a database shows itself on the first read.
        QString err;
        if (!execScript(QStringLiteral(
                            "PRAGMA foreign_keys=OFF; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"),
                        &err)) {
            if (error) *error = err;
            close();
            return false;
        }
        RegisterJetFunctions(m_db);
        return true;
    }

    void close() override {
        if (m_db) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
        m_keys.clear();
    }
    bool isOpen() const override { return m_db != nullptr; }

    bool exec(const QString& sql, const QVariantList& params, QueryResult* out, QString* error,
              int timeoutSeconds) override {
        if (!m_db) {
            if (error) *error = QStringLiteral("连接未打开");
            return false;
        }
        if (injectFailure(error)) return false;
        if (!CheckBoundTexts(params, error)) return false;
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, &tail);
        if (rc != SQLITE_OK) {
            if (error) *error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
        if (tail && QByteArray(tail).trimmed().size() > 0) {
            // One statement per call: a second one joined to the text never runs.
            sqlite3_finalize(st);
            if (error) *error = QStringLiteral("一次只能执行一条语句");
            return false;
        }
        if (!st) { // empty text
            if (out) *out = QueryResult();
            return true;
        }
        struct Finalizer {
            sqlite3_stmt* s;
            ~Finalizer() { sqlite3_finalize(s); }
        } fin{st};
        if (sqlite3_bind_parameter_count(st) != params.size()) {
            if (error)
                *error = QStringLiteral("参数个数不符：语句需要 %1 个，给了 %2 个")
                             .arg(sqlite3_bind_parameter_count(st))
                             .arg(params.size());
            return false;
        }
        for (int i = 0; i < params.size(); ++i)
            bindValue(st, i + 1, params[i]);

        Deadline deadline{timeoutSeconds};
        sqlite3_progress_handler(m_db, 20000, &SqliteDriver::progress, &deadline);
        QueryResult local;
        QueryResult& r = out ? *out : local;
        r = QueryResult();
        const int ncol = sqlite3_column_count(st);
        bool metaDone = false;
        auto makeMeta = [&](bool haveRow) {
            r.columns.resize(ncol);
            for (int c = 0; c < ncol; ++c) {
                ColumnMeta& m = r.columns[c];
                m.name = QString::fromUtf8(sqlite3_column_name(st, c));
                const char* table = sqlite3_column_table_name(st, c);
                const char* origin = sqlite3_column_origin_name(st, c);
                m.adoType = adoTypeFromDecl(sqlite3_column_decltype(st, c),
                                            haveRow ? sqlite3_column_type(st, c) : SQLITE_NULL);
                if (table && origin) {
                    m.baseTable = QString::fromUtf8(table);
                    m.baseColumn = QString::fromUtf8(origin);
                    m.isKey = primaryKey(m.baseTable).contains(m.baseColumn, Qt::CaseInsensitive);
                    // The declared case of a column named as declared.
                    if (m.name.compare(m.baseColumn, Qt::CaseInsensitive) == 0) m.name = m.baseColumn;
                }
            }
            metaDone = true;
        };
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (!metaDone) makeMeta(true);
            QVector<QVariant> row(ncol);
            for (int c = 0; c < ncol; ++c)
                row[c] = columnValue(st, c, r.columns[c].adoType);
            r.rows.push_back(std::move(row));
        }
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        if (rc != SQLITE_DONE) {
            if (error) {
                *error = deadline.expired ? QStringLiteral("执行超时（%1 秒）").arg(timeoutSeconds)
                                          : QString::fromUtf8(sqlite3_errmsg(m_db));
            }
            return false;
        }
        if (!metaDone && ncol > 0) makeMeta(false);
        r.rowsAffected = ncol > 0 ? 0 : sqlite3_changes64(m_db);
        return true;
    }

    bool execScript(const QString& script, QString* error) override {
        if (!m_db) {
            if (error) *error = QStringLiteral("连接未打开");
            return false;
        }
        if (injectFailure(error)) return false;
        char* msg = nullptr;
        if (sqlite3_exec(m_db, script.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
            if (error) *error = QString::fromUtf8(msg ? msg : sqlite3_errmsg(m_db));
            sqlite3_free(msg);
            return false;
        }
        m_keys.clear(); // the script may have changed tables
        return true;
    }

    QStringList primaryKey(const QString& table) override {
        auto it = m_keys.constFind(table.toLower());
        if (it != m_keys.constEnd()) return *it;
        QStringList keys;
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = "SELECT name, pk FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk";
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray t = table.toUtf8();
            sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW)
                keys << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        m_keys.insert(table.toLower(), keys);
        return keys;
    }

    QString quoteName(const QString& name) const override {
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
               QLatin1Char('"');
    }
    QString placeholder(int) const override { return QStringLiteral("?"); }

private:
    sqlite3* m_db = nullptr;
    QHash<QString, QStringList> m_keys;

    struct Deadline {
        int seconds;
        QElapsedTimer timer{};
        bool expired = false;
        Deadline(int s) : seconds(s) { timer.start(); }
    };
    static int progress(void* p) {
        auto* d = static_cast<Deadline*>(p);
        if (d->seconds > 0 && d->timer.elapsed() > qint64(d->seconds) * 1000) {
            d->expired = true;
            return 1;
        }
        return 0;
    }

    static void bindValue(sqlite3_stmt* st, int i, const QVariant& v) {
        if (!v.isValid() || v.isNull()) {
            sqlite3_bind_null(st, i);
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
            sqlite3_bind_int(st, i, v.toBool() ? -1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::UShort:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            sqlite3_bind_int64(st, i, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(st, i, v.toDouble());
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate: {
            const QByteArray t = DateToText(v).toUtf8();
            sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        }
    }

    static QVariant columnValue(sqlite3_stmt* st, int c, int adoType) {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(st, c);
            if (adoType == 5 || adoType == 4 || adoType == 6 || adoType == 131) return double(v);
            if (v >= INT32_MIN && v <= INT32_MAX) return int(v);
            return QVariant::fromValue<qlonglong>(v);
        }
        case SQLITE_FLOAT:
            return sqlite3_column_double(st, c);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)),
                              sqlite3_column_bytes(st, c));
        default: {
            const QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                sqlite3_column_bytes(st, c));
            // Date texts become dates when a caller reads them (Recordset::Value).
            return t;
        }
        }
    }
};

} // namespace

std::shared_ptr<DbDriver> MakeSqliteDriver() {
    return std::make_shared<SqliteDriver>();
}

} // namespace vdb
