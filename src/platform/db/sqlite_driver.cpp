// SQLite engine: one sqlite3 handle per connection, Jet functions registered on open,
// WAL journal so that readers and the writer do not block each other.
#include "count_sql.h"
#include "db_driver.h"
#include "engine_reads.h"
#include "recordset.h"
#include "sql_functions.h"
#include "sqlite_online_copy.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <sqlite3.h>
#include <unordered_map>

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

// Statement and savepoint journals stay in memory: a batch with a savepoint per row otherwise
// writes each row's journal to a temporary file once it passes 64 KiB, which costs more than the
// rows. Never spilling, not a larger spill size: with the engine this runs on, a spill size above
// 128 KiB made a big copy inside a transaction fail as if the disk were full. A journal holds only
// the pages one statement changes. Takes effect only before the engine's first use in the process.
// The engine's memory statistics are off as well: kept, every allocation of every connection takes
// one process-wide lock, so a list's worker opening its connection (the schema read) stalls the
// window's own reads for milliseconds.
void keepStatementJournalsInMemory() {
    static const bool once = [] {
        sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, -1);
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)once;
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
        keepStatementJournalsInMemory();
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
        dropCursors();
        clearStatements();
        if (m_db) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
        m_keys.clear();
        m_counts.clear();
        m_rowids.clear();
        m_readBacks.clear();
        m_txOpen = m_txFailed = false;
    }
    bool isOpen() const override { return m_db != nullptr; }
    void cancel() override {
        if (m_db) sqlite3_interrupt(m_db);
    }

    bool exec(const QString& sql, const QVariantList& params, QueryResult* out, QString* error,
              int timeoutSeconds, bool typedDates = false) override {
        QueryResult local;
        QueryResult& r = out ? *out : local;
        r = QueryResult();
        return run(sql, params, error, timeoutSeconds, &r.columns, &r.rowsAffected,
                   [&](sqlite3_stmt* st, const ColumnMeta* meta, int ncol) {
                       QVector<QVariant> row(ncol);
                       for (int c = 0; c < ncol; ++c)
                           row[c] = columnValue(st, c, meta[c].adoType, typedDates);
                       r.rows.push_back(std::move(row));
                   });
    }

    bool visit(const QString& sql, const QVariantList& params,
               const std::function<void(const QVector<ColumnMeta>&)>& columns,
               const std::function<void(const RowCells&)>& row, QString* error, int timeoutSeconds) override {
        QVector<ColumnMeta> meta;
        long long affected = 0;
        bool first = true;
        return run(sql, params, error, timeoutSeconds, &meta, &affected,
                   [&](sqlite3_stmt* st, const ColumnMeta* cols, int) {
                       if (first && columns) columns(meta);
                       first = false;
                       row(Cells(st, cols));
                   });
    }

    // The values of the row a statement stands on, read where SQLite keeps them.
    class Cells final : public RowCells {
    public:
        Cells(sqlite3_stmt* st, const ColumnMeta* meta) : m_st(st), m_meta(meta) {}
        QVariant value(int c) const override {
            QVariant v = columnValue(m_st, c, m_meta[c].adoType);
            // As a row set reads them: a date column's date text is a date.
            if (FieldType::IsDate(m_meta[c].adoType) && v.typeId() == QMetaType::QString) {
                QVariant date = DateFromText(v.toString());
                if (date.isValid()) return date;
            }
            return v;
        }
        bool isNull(int c) const override { return sqlite3_column_type(m_st, c) == SQLITE_NULL; }
        bool number(int c, double* out) const override {
            switch (sqlite3_column_type(m_st, c)) {
            case SQLITE_INTEGER:
                *out = double(sqlite3_column_int64(m_st, c));
                return true;
            case SQLITE_FLOAT: {
                const double v = sqlite3_column_double(m_st, c);
                *out = m_meta[c].adoType == 6 ? FourDecimals(v) : v;
                return true;
            }
            default:
                return false;
            }
        }
        bool text(int c, QString* out) const override {
            if (sqlite3_column_type(m_st, c) != SQLITE_TEXT || FieldType::IsDate(m_meta[c].adoType)) return false;
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(m_st, c));
            *out = QString::fromUtf8(t, sqlite3_column_bytes(m_st, c));
            return true;
        }

    private:
        sqlite3_stmt* m_st;
        const ColumnMeta* m_meta;
    };

    // Runs one statement; each row it gives goes to `take` (the statement, the columns, their count).
    // An exception from `take` ends the statement cleanly and goes on.
    template <class Take>
    bool run(const QString& sql, const QVariantList& params, QString* error, int timeoutSeconds,
             QVector<ColumnMeta>* columns, long long* rowsAffected, Take&& take) {
        if (!m_db) {
            if (error) *error = QStringLiteral("连接未打开");
            return false;
        }
        if (!m_readingBack && injectFailure(error)) return false;
        bool handled = false;
        if (!m_readingBack && !admitInTransaction(sql, error, &handled)) return false;
        if (handled) return true;
        const bool rollbackTo = m_txFailed && isRollbackTo(sql);
        const auto ok = [&] { return afterStatement(true, rollbackTo); };
        const auto failed = [&] { return afterStatement(false, false); };
        bool empty = false;
        Cached* slot = nullptr;
        sqlite3_stmt* st = acquire(sql, error, &empty, &slot);
        if (empty) return true;
        if (!st) return failed();
        const int ncol = sqlite3_column_count(st);
        // A write or a transaction's end must not wait behind a kept reader: SQLite commits an
        // implicit transaction only once every statement of the connection is done.
        if (ncol == 0 || !sqlite3_stmt_readonly(st)) dropCursors();
        if (!sqlite3_stmt_readonly(st)) noteWrite();
        if (ncol == 0 && ChangesSchema(sql)) {
            m_meta.clear();
            m_keys.clear();
            m_rowids.clear();
            m_readBacks.clear();
            ++schemaChanges;
        }
        Bound bound; // outlives the statement's use below (released first)
        struct Release {
            SqliteDriver* d;
            const QString& sql;
            sqlite3_stmt* s;
            Cached* slot;
            ~Release() { d->release(sql, s, slot); }
        } rel{this, sql, st, slot};
        if (!bindAll(st, params, error, &bound)) return failed();

        Deadline deadline{timeoutSeconds};
        sqlite3_progress_handler(m_db, 20000, &SqliteDriver::progress, &deadline);
        int rc;
        bool metaDone = false;
        std::exception_ptr thrown;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (!metaDone) {
                // Counted again: a kept statement is made anew on its first step after a schema change.
                columnsOf(st, true, columns);
                metaDone = true;
            }
            // Shared with the kept columns: not copied.
            try {
                take(st, columns->constData(), int(columns->size()));
            } catch (...) {
                thrown = std::current_exception();
                break;
            }
        }
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        if (thrown) {
            ok();
            std::rethrow_exception(thrown);
        }
        if (rc != SQLITE_DONE) {
            lastCode = QString::number(sqlite3_extended_errcode(m_db));
            if (error) {
                *error = deadline.expired ? QStringLiteral("执行超时（%1 秒）").arg(timeoutSeconds)
                                          : QString::fromUtf8(sqlite3_errmsg(m_db));
            }
            return failed();
        }
        if (!metaDone && ncol > 0) columnsOf(st, false, columns);
        *rowsAffected = ncol > 0 ? 0 : sqlite3_changes64(m_db);
        return ok();
    }

    bool transactionFailed() const override {
        return m_txFailed || (m_txOpen && m_db && sqlite3_get_autocommit(m_db));
    }

    bool describe(const QString& sql, QVector<ColumnMeta>* out, QString* error) override {
        if (!m_db) {
            if (error) *error = QStringLiteral("连接未打开");
            return false;
        }
        // Prepared afresh: a kept statement learns of another connection's change to a table only
        // when it next runs, and would describe the table as it was.
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            lastCode = QString::number(sqlite3_extended_errcode(m_db));
            if (error) *error = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_finalize(st);
            return false;
        }
        if (!st) return true;
        makeMeta(st, false, out);
        sqlite3_finalize(st);
        return true;
    }

    bool reads(const QString& sql, const QVariantList&, EngineReads* out, QString* error) override {
        if (!m_db) {
            if (error) *error = QStringLiteral("连接未打开");
            return false;
        }
        QString err;
        if (ReadSqliteStatement(m_db, sql, out, &err)) return true;
        if (error) *error = err;
        return false;
    }

    std::unique_ptr<DbCursor> openCursor(const QString& sql, const QVariantList& params, long long offset,
                                         const QVector<ColumnMeta>& columns, int timeoutSeconds,
                                         bool) override {
        if (!m_db || failAfter > 0) return nullptr;
        const QString text = sql + QStringLiteral(" LIMIT -1 OFFSET ?");
        bool empty = false;
        QString err;
        sqlite3_stmt* st = acquire(text, &err, &empty);
        if (!st) return nullptr;
        QVariantList all = params;
        all << offset;
        if (!sqlite3_stmt_readonly(st) || sqlite3_column_count(st) != columns.size() ||
            !bindAll(st, all, &err)) {
            release(text, st);
            return nullptr;
        }
        // The statement belongs to the cursor until it ends.
        return makeCursor(text, st, columns, timeoutSeconds);
    }

    bool writeBlob(const QString& table, const QString& column, const QString& keyColumn, const QVariant& key,
                   QIODevice& source, qint64 length, int piece, QString* error) override {
        if (length < 0 || length > std::numeric_limits<int>::max()) {
            if (error) *error = QStringLiteral("文件太大，无法存入数据库（%1 字节）").arg(length);
            return false;
        }
        // The column gets its full size first, then the bytes are written into it in place.
        QueryResult r;
        if (!exec(QStringLiteral("UPDATE %1 SET %2=zeroblob(?) WHERE %3=?")
                      .arg(quoteName(table), quoteName(column), quoteName(keyColumn)),
                  {length, key}, &r, error, 600))
            return false;
        QueryResult ids;
        if (!exec(QStringLiteral("SELECT rowid FROM %1 WHERE %2=?").arg(quoteName(table), quoteName(keyColumn)),
                  {key}, &ids, error, 600))
            return false;
        if (ids.rows.isEmpty()) {
            if (error) *error = QStringLiteral("要写入的记录不存在");
            return false;
        }
        noteWrite();
        dropCursors();
        QByteArray buffer(std::max(1, piece), Qt::Uninitialized);
        for (const QVector<QVariant>& row : std::as_const(ids.rows)) {
            sqlite3_blob* blob = nullptr;
            if (sqlite3_blob_open(m_db, "main", table.toUtf8().constData(), column.toUtf8().constData(),
                                  row.value(0).toLongLong(), 1, &blob) != SQLITE_OK) {
                if (error) *error = QString::fromUtf8(sqlite3_errmsg(m_db));
                sqlite3_blob_close(blob);
                return false;
            }
            if (!source.seek(0) && source.pos() != 0) {
                sqlite3_blob_close(blob);
                if (error) *error = QStringLiteral("无法从头读取：") + source.errorString();
                return false;
            }
            qint64 done = 0;
            while (done < length) {
                const qint64 n = source.read(buffer.data(), std::min<qint64>(buffer.size(), length - done));
                if (n <= 0) {
                    sqlite3_blob_close(blob);
                    if (error) *error = QStringLiteral("读取中断：") + source.errorString();
                    return false;
                }
                if (sqlite3_blob_write(blob, buffer.constData(), int(n), int(done)) != SQLITE_OK) {
                    if (error) *error = QString::fromUtf8(sqlite3_errmsg(m_db));
                    sqlite3_blob_close(blob);
                    return false;
                }
                done += n;
            }
            if (sqlite3_blob_close(blob) != SQLITE_OK) {
                if (error) *error = QString::fromUtf8(sqlite3_errmsg(m_db));
                return false;
            }
        }
        return true;
    }

    bool execScript(const QString& script, QString* error) override {
        if (!m_db) {
            if (error) *error = QStringLiteral("连接未打开");
            return false;
        }
        if (injectFailure(error)) return false;
        bool handled = false;
        if (!admitInTransaction(script, error, &handled)) return false;
        if (handled) return true;
        dropCursors();
        clearStatements();
        noteWrite();
        char* msg = nullptr;
        if (sqlite3_exec(m_db, script.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
            lastCode = QString::number(sqlite3_extended_errcode(m_db));
            if (error) *error = QString::fromUtf8(msg ? msg : sqlite3_errmsg(m_db));
            sqlite3_free(msg);
            return afterStatement(false, false);
        }
        m_keys.clear();
        m_rowids.clear();
        m_readBacks.clear(); // the script may have changed tables
        ++schemaChanges;
        return afterStatement(true, false);
    }

    bool overwriteFrom(const QString& file, QString* error) override {
        if (!m_db || m_txOpen || !sqlite3_get_autocommit(m_db)) {
            if (error) *error = m_db ? QStringLiteral("事务未结束") : QStringLiteral("连接未打开");
            return false;
        }
        // A statement left running would keep this connection reading, and the copy needs it idle.
        dropCursors();
        clearStatements();
        noteWrite();
        QString why;
        int code = 0;
        const bool done = OverwriteFromFile(m_db, file, &why, &code);
        m_keys.clear();
        m_rowids.clear();
        m_readBacks.clear(); // every table may have changed
        ++schemaChanges;
        if (done) return true;
        lastCode = QString::number(code);
        if (error) *error = why;
        return false;
    }

    bool storesAsBound() const override { return true; }
    void toReadForm(QVariant* v) const override { asRead(v); }

    bool insertReturning(const QString& table, const QString& insertSql, const QString& back,
                         const QVariantList& params, QueryResult* out, QString* error,
                         int timeoutSeconds) override {
        QueryResult done;
        // SQLite gathers a RETURNING row in a temporary table made and dropped for every statement,
        // which costs more than the insert itself: within a transaction, a table with a rowid is read
        // back by it instead. Outside one, the read would be a transaction of its own, dearer still.
        if (sqlite3_get_autocommit(m_db) || !hasPlainRowid(table))
            return DbDriver::insertReturning(table, insertSql, back, params, out, error, timeoutSeconds);
        if (!exec(insertSql, params, &done, error, timeoutSeconds)) return false;
        if (done.rowsAffected != 1) {
            *out = QueryResult();
            return true;
        }
        QString& read = m_readBacks[insertSql];
        if (read.isEmpty())
            read = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(back, quoteName(table));
        // The read is part of the one insert: counted with it, and should it fail, the row goes again
        // so that a failed insert leaves nothing behind, as one statement would.
        const qint64 rowid = sqlite3_last_insert_rowid(m_db);
        m_readingBack = true;
        const bool ok = exec(read, {rowid}, out, error, timeoutSeconds);
        m_readingBack = false;
        if (!ok) {
            sqlite3_stmt* undo = nullptr;
            const QByteArray sql = "DELETE FROM " + quoteName(table).toUtf8() + " WHERE rowid = ?";
            if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &undo, nullptr) == SQLITE_OK) {
                sqlite3_bind_int64(undo, 1, rowid);
                sqlite3_step(undo);
            }
            sqlite3_finalize(undo);
        }
        return ok;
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

    QString cheaperCount(const QString& select) override {
        // SQLite walks a LEFT JOIN for each row of a count even where the join cannot add a row.
        if (!m_db) return {};
        // Worked out once per statement while the schema stays as it was (any connection's change to
        // it moves the version).
        const QStringList version = firstColumn("PRAGMA schema_version", QString());
        if (version.isEmpty() || version[0] != m_countsVersion || m_counts.size() > 256) {
            m_counts.clear();
            m_countsVersion = version.value(0);
        }
        if (auto it = m_counts.constFind(select); it != m_counts.constEnd()) return *it;
        CountCatalog catalog;
        catalog.viewText = [this](const QString& name) {
            const QStringList t =
                firstColumn("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ? "
                            "COLLATE NOCASE",
                            name);
            return t.isEmpty() ? QString() : t[0];
        };
        catalog.columns = [this](const QString& name) {
            return firstColumn("SELECT name FROM pragma_table_info(?)", name);
        };
        catalog.primaryKey = [this](const QString& name) {
            return firstColumn("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", name);
        };
        const QString cheaper = DrivingTableCount(select, catalog);
        m_counts.insert(select, cheaper);
        return cheaper;
    }

    QString quoteName(const QString& name) const override {
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
               QLatin1Char('"');
    }
    QString placeholder(int) const override { return QStringLiteral("?"); }

private:
    QHash<QString, QString> m_counts; // cheaperCount's answers under the schema version below
    QString m_countsVersion;

    // The first column of a catalog query's rows, its one parameter bound (when it has one).
    QStringList firstColumn(const char* sql, const QString& arg) {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray a = arg.toUtf8();
            if (sqlite3_bind_parameter_count(st) > 0)
                sqlite3_bind_text(st, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        return out;
    }

    // A transaction as the server keeps one: a failed statement spoils it, and so does SQLite ending it
    // by itself (an interrupt, a time-out, a full disk roll it back while the connection still counts
    // it open). Until a rollback ends it, or one to a savepoint mends it, nothing else of it runs:
    // otherwise the rest would run, and commit, as statements of their own.
    bool m_txOpen = false;   // a transaction was begun and not ended
    bool m_txFailed = false; // … and has failed
    static bool startsWithWord(const QString& sql, QLatin1String word) {
        const QStringView t = QStringView(sql).trimmed();
        return t.startsWith(word, Qt::CaseInsensitive) &&
               (t.size() == word.size() || !t.at(word.size()).isLetterOrNumber());
    }
    static bool isRollbackTo(const QString& sql) {
        return startsWithWord(sql, QLatin1String("rollback")) &&
               sql.contains(QLatin1String(" to "), Qt::CaseInsensitive);
    }
    // Whether a statement may run now; *handled when it was the end of a transaction SQLite had
    // already rolled back (nothing left to do).
    bool admitInTransaction(const QString& sql, QString* error, bool* handled) {
        if (m_txOpen && sqlite3_get_autocommit(m_db)) m_txFailed = true;
        if (!m_txFailed) return true;
        const bool gone = sqlite3_get_autocommit(m_db);
        if (startsWithWord(sql, QLatin1String("rollback")) && !isRollbackTo(sql)) {
            if (!gone) return true;
            m_txOpen = m_txFailed = false;
            *handled = true;
            return true;
        }
        if (isRollbackTo(sql) && !gone) return true;
        lastCode = QString::number(SQLITE_ABORT_ROLLBACK);
        if (error)
            *error = gone ? QStringLiteral("事务已被数据库撤销，其中的语句不再执行，须回滚后重做")
                          : QStringLiteral("事务中有语句失败，其后的语句不再执行，须回滚后重做");
        return false;
    }
    bool afterStatement(bool ok, bool rollbackTo) {
        const bool open = !sqlite3_get_autocommit(m_db);
        if (!ok) {
            if (m_txOpen || open) m_txFailed = true;
            return false;
        }
        if (rollbackTo) m_txFailed = false;
        if (!m_txFailed || !open) {
            m_txOpen = open;
            if (!open) m_txFailed = false;
        }
        return true;
    }
    void noteReadFailure() {
        if (m_txOpen || !sqlite3_get_autocommit(m_db)) m_txFailed = true;
    }

    class Cursor;
    struct Cached {
        sqlite3_stmt* stmt;
        quint64 used;
        bool busy; // running (or held by a cursor): a second run of the text gets a statement of its own
    };
    static constexpr int kKeptStatements = 64;
    sqlite3* m_db = nullptr;
    QHash<QString, QStringList> m_keys;
    bool m_readingBack = false;          // reading back an inserted row: not a statement of its own
    QHash<QString, bool> m_rowids;       // tables whose rows "rowid" names (no column of that name)
    QHash<QString, QString> m_readBacks; // an insert's text → the query that reads its row back
    // Prepared once, reused while they are not running; a node stays where it is until erased.
    std::unordered_map<QString, Cached> m_statements;
    // The ones used lately, found again without hashing their text when a caller hands in the same
    // text (a batch runs a few statements in turn, row after row). Each holds its text, so that the
    // same place means the same text.
    struct Recent {
        QString sql;
        Cached* slot = nullptr;
    };
    static constexpr int kRecent = 8;
    std::array<Recent, kRecent> m_recent;
    int m_nextRecent = 0;
    struct KeptMeta {
        QVector<ColumnMeta> columns;
        int made; // the statement's count of being made anew when they were read
    };
    QHash<sqlite3_stmt*, KeptMeta> m_meta;
    quint64 m_tick = 0;
    std::vector<Cursor*> m_cursors;

    // A prepared statement for the text: a kept one when it is free, else a new one. A kept statement
    // stays in its place while it runs, so a statement run again and again costs one look-up each way.
    // `slot`: where the statement is kept, for its release to find it without looking it up again.
    sqlite3_stmt* acquire(const QString& sql, QString* error, bool* empty, Cached** slot = nullptr) {
        Cached* kept = find(sql);
        if (kept && !kept->busy) {
            kept->busy = true;
            kept->used = ++m_tick;
            if (slot) *slot = kept;
            return kept->stmt;
        }
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st,
                               &tail) != SQLITE_OK) {
            lastCode = QString::number(sqlite3_extended_errcode(m_db));
            if (error) *error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return nullptr;
        }
        if (tail && QByteArray(tail).trimmed().size() > 0) {
            // One statement per call: a second one joined to the text never runs.
            sqlite3_finalize(st);
            if (error) *error = QStringLiteral("一次只能执行一条语句");
            return nullptr;
        }
        if (!st) *empty = true;
        if (st && !kept) keep(sql, st);
        return st;
    }

    Cached* find(const QString& sql) {
        // A text handed in lately (a record set's insert, row after row): its data is the same.
        for (const Recent& r : m_recent)
            if (r.slot && sql.constData() == r.sql.constData() && sql.size() == r.sql.size()) return r.slot;
        auto it = m_statements.find(sql);
        if (it == m_statements.end()) return nullptr;
        // The caller's own copy of the text, which it is likely to hand in again; only a text of its
        // own (capacity), never one over bytes somebody else may change (raw data).
        if (sql.capacity() > 0) {
            m_recent[size_t(m_nextRecent)] = {sql, &it->second};
            m_nextRecent = (m_nextRecent + 1) % kRecent;
        }
        return &it->second;
    }

    void forget(std::unordered_map<QString, Cached>::iterator it) {
        for (Recent& r : m_recent)
            if (r.slot == &it->second) r = Recent();
        finalize(it->second.stmt);
        m_statements.erase(it);
    }

    // Kept for later runs of the text, in place of the one used longest ago that is not running.
    void keep(const QString& sql, sqlite3_stmt* st) {
        if (m_statements.size() >= kKeptStatements) {
            auto oldest = m_statements.end();
            for (auto i = m_statements.begin(); i != m_statements.end(); ++i)
                if (!i->second.busy && (oldest == m_statements.end() || i->second.used < oldest->second.used))
                    oldest = i;
            if (oldest == m_statements.end()) return; // all running: this one goes when it is done
            forget(oldest);
        }
        m_statements.emplace(sql, Cached{st, ++m_tick, true});
    }

    void release(const QString& sql, sqlite3_stmt* st, Cached* slot = nullptr) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        Cached* kept = slot && slot->stmt == st ? slot : find(sql);
        if (kept && kept->stmt == st) {
            kept->busy = false;
            return;
        }
        finalize(st);
    }

    // Running statements stay: their run releases them.
    void clearStatements() {
        for (auto it = m_statements.begin(); it != m_statements.end();) {
            auto next = std::next(it);
            if (!it->second.busy) forget(it);
            it = next;
        }
        m_meta.clear();
    }

    static bool ChangesSchema(const QString& sql) {
        const QStringView t = QStringView(sql).trimmed();
        for (const char* w : {"create", "alter", "drop"})
            if (t.startsWith(QLatin1String(w), Qt::CaseInsensitive)) return true;
        return false;
    }

    void finalize(sqlite3_stmt* st) {
        m_meta.remove(st);
        sqlite3_finalize(st);
    }

    // The columns of a statement; kept with it when every column has a declared type, since the
    // others take their type from the first row's value.
    // A statement SQLite made anew (another connection changed a table) has its columns read again.
    void columnsOf(sqlite3_stmt* st, bool haveRow, QVector<ColumnMeta>* columns) {
        const int made = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
        auto it = m_meta.constFind(st);
        if (it != m_meta.constEnd() && it->made == made && it->columns.size() == sqlite3_column_count(st)) {
            *columns = it->columns;
            return;
        }
        makeMeta(st, haveRow, columns);
        for (int c = 0; c < columns->size(); ++c)
            if (!sqlite3_column_decltype(st, c)) return;
        m_meta.insert(st, KeptMeta{*columns, made});
    }

    // A table with a rowid that no column of its own hides.
    bool hasPlainRowid(const QString& table) {
        auto it = m_rowids.constFind(table.toLower());
        if (it != m_rowids.constEnd()) return *it;
        bool plain = false;
        sqlite3_stmt* st = nullptr;
        const QByteArray sql =
            "SELECT (SELECT wr = 0 AND type = 'table' FROM pragma_table_list WHERE name = ?1), "
            "NOT EXISTS (SELECT 1 FROM pragma_table_info(?1) WHERE lower(name) = 'rowid')";
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray t = table.toUtf8();
            sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                plain = sqlite3_column_int(st, 0) == 1 && sqlite3_column_int(st, 1) == 1;
        }
        sqlite3_finalize(st);
        m_rowids.insert(table.toLower(), plain);
        return plain;
    }

    void dropCursors();
    std::unique_ptr<DbCursor> makeCursor(const QString& sql, sqlite3_stmt* st,
                                         const QVector<ColumnMeta>& columns, int timeout);

    // Texts bound for one run of a statement, which SQLite reads in place instead of copying: their
    // UTF-8 side by side in one buffer, sized before the first is written so that none moves.
    struct Bound {
        QVarLengthArray<char, 1024> bytes;
        QVarLengthArray<QByteArray, 2> arrays; // blobs and rarer kinds, as made
    };

    // Binds the parameters; false (with the message) when their count is not the statement's or a
    // text holds a NUL. With `keep`, texts and blobs stay there and are not copied by SQLite, so they
    // must outlive the statement's run.
    bool bindAll(sqlite3_stmt* st, const QVariantList& params, QString* error, Bound* keep = nullptr) {
        if (sqlite3_bind_parameter_count(st) != params.size()) {
            if (error)
                *error = QStringLiteral("参数个数不符：语句需要 %1 个，给了 %2 个")
                             .arg(sqlite3_bind_parameter_count(st))
                             .arg(params.size());
            return false;
        }
        Bound local;
        Bound& b = keep ? *keep : local;
        const sqlite3_destructor_type how = keep ? SQLITE_STATIC : SQLITE_TRANSIENT;
        qsizetype room = 0;
        for (const QVariant& v : params)
            if (v.typeId() == QMetaType::QString) {
                const QString& t = *static_cast<const QString*>(v.constData());
                if (!CheckBoundText(t, error)) return false;
                room += 3 * t.size();
            }
        b.bytes.reserve(b.bytes.size() + room);
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            if (v.typeId() == QMetaType::QString) {
                char* at = b.bytes.data() + b.bytes.size();
                const qsizetype n = Utf8Into(at, *static_cast<const QString*>(v.constData()));
                b.bytes.resize(b.bytes.size() + n); // within the room reserved: nothing moves
                sqlite3_bind_text(st, i + 1, at, int(n), how);
            } else {
                bindValue(st, i + 1, v, &b, how);
            }
        }
        return true;
    }

    void makeMeta(sqlite3_stmt* st, bool haveRow, QVector<ColumnMeta>* columns) {
        const int ncol = sqlite3_column_count(st);
        columns->resize(ncol);
        for (int c = 0; c < ncol; ++c) {
            ColumnMeta& m = (*columns)[c];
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
    }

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

    // A bound value as a read of it gives it back: dates as their text, a NaN as Null (SQLite keeps
    // none), a text as its UTF-8 makes it again, booleans as -1 and 0.
    static void asRead(QVariant* v) {
        switch (v->typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Int:
        case QMetaType::LongLong:
            return;
        case QMetaType::Bool:
            *v = v->toBool() ? -1 : 0;
            return;
        case QMetaType::Double:
            if (std::isnan(*static_cast<const double*>(v->constData()))) *v = QVariant();
            return;
        case QMetaType::Float: {
            const double d = v->toDouble();
            *v = std::isnan(d) ? QVariant() : QVariant(d);
            return;
        }
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            *v = DateToText(*v);
            return;
        case QMetaType::QString: {
            const QString& t = *static_cast<const QString*>(v->constData());
            if (!t.isValidUtf16()) *v = QString::fromUtf8(t.toUtf8());
            return;
        }
        default:
            if (v->isNull()) *v = QVariant();
        }
    }

    static void bindValue(sqlite3_stmt* st, int i, const QVariant& v, Bound* keep,
                          sqlite3_destructor_type how) {
        auto bind = [&](QByteArray b, bool blob) {
            keep->arrays.push_back(std::move(b)); // a moved array keeps its bytes where they are
            const QByteArray& kept = keep->arrays.back();
            if (blob)
                sqlite3_bind_blob(st, i, kept.constData(), int(kept.size()), how);
            else
                sqlite3_bind_text(st, i, kept.constData(), int(kept.size()), how);
        };
        if (!v.isValid() || v.isNull()) {
            sqlite3_bind_null(st, i);
            return;
        }
        // The common kinds read in place (QVariant's conversions go through its type's interface).
        switch (v.typeId()) {
        case QMetaType::Bool:
            sqlite3_bind_int(st, i, v.toBool() ? -1 : 0);
            break;
        case QMetaType::Int:
            sqlite3_bind_int64(st, i, *static_cast<const int*>(v.constData()));
            break;
        case QMetaType::LongLong:
            sqlite3_bind_int64(st, i, *static_cast<const qlonglong*>(v.constData()));
            break;
        case QMetaType::Double:
            sqlite3_bind_double(st, i, *static_cast<const double*>(v.constData()));
            break;
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::UShort:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            sqlite3_bind_int64(st, i, v.toLongLong());
            break;
        case QMetaType::Float:
            sqlite3_bind_double(st, i, v.toDouble());
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            bind(DateToText(v).toUtf8(), false);
            break;
        case QMetaType::QByteArray:
            bind(v.toByteArray(), true);
            break;
        default:
            bind(v.toString().toUtf8(), false);
        }
    }

    // `typedDates`: a date text of a date column comes as a date (the form a record set keeps).
    static QVariant columnValue(sqlite3_stmt* st, int c, int adoType, bool typedDates = false) {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(st, c);
            if (adoType == 5 || adoType == 4 || adoType == 6 || adoType == 131) return double(v);
            if (v >= INT32_MIN && v <= INT32_MAX) return int(v);
            return QVariant::fromValue<qlonglong>(v);
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(st, c);
            // A money column holds four decimals: what arithmetic in binary left beyond them goes.
            if (adoType == 6) return FourDecimals(v);
            return v;
        }
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)),
                              sqlite3_column_bytes(st, c));
        default: {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            if (typedDates && FieldType::IsDate(adoType)) {
                QVariant date = DateFromUtf8(text, sqlite3_column_bytes(st, c));
                if (date.isValid()) return date;
            }
            const QString t = QString::fromUtf8(text, sqlite3_column_bytes(st, c));
            // Date texts become dates when a caller reads them (Recordset::Value).
            return t;
        }
        }
    }
};

class SqliteDriver::Cursor final : public DbCursor {
public:
    Cursor(SqliteDriver* driver, QString sql, sqlite3_stmt* st, QVector<ColumnMeta> columns, int timeout)
        : m_driver(driver), m_sql(std::move(sql)), m_st(st), m_columns(std::move(columns)),
          m_timeout(timeout) {}
    ~Cursor() override {
        end();
        auto& list = m_driver->m_cursors;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    bool valid() const override { return m_st != nullptr; }
    void end() {
        if (m_st) m_driver->release(m_sql, m_st); // kept for the next long read of the same query
        m_st = nullptr;
    }
    bool fetch(int n, RowBlock* rows, QString* error) override {
        if (!m_st) return true;
        sqlite3* db = m_driver->m_db;
        Deadline deadline{m_timeout};
        sqlite3_progress_handler(db, 20000, &SqliteDriver::progress, &deadline);
        if (rows->isEmpty()) rows->reserve(n);
        const int ncol = std::min({int(m_columns.size()), sqlite3_column_count(m_st), rows->columnCount()});
        int rc = SQLITE_ROW;
        for (int k = 0; k < n && (rc = sqlite3_step(m_st)) == SQLITE_ROW; ++k) {
            const int r = rows->addRow();
            for (int c = 0; c < ncol; ++c) {
                const int type = sqlite3_column_type(m_st, c);
                if (type == SQLITE_NULL) continue;
                const int ado = m_columns[c].adoType;
                // A text goes straight into the block, without a string of its own on the way.
                if (type == SQLITE_TEXT && !FieldType::IsDate(ado)) {
                    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(m_st, c));
                    rows->setUtf8(r, c, text, sqlite3_column_bytes(m_st, c));
                } else {
                    rows->set(r, c, columnValue(m_st, c, ado, true));
                }
            }
        }
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        if (rc == SQLITE_ROW) return true;
        const bool ok = rc == SQLITE_DONE;
        if (!ok && error)
            *error = deadline.expired ? QStringLiteral("执行超时（%1 秒）").arg(m_timeout)
                                      : QString::fromUtf8(sqlite3_errmsg(db));
        if (!ok) m_driver->noteReadFailure();
        end();
        return ok;
    }

private:
    SqliteDriver* m_driver;
    QString m_sql;
    sqlite3_stmt* m_st;
    QVector<ColumnMeta> m_columns;
    int m_timeout;
};

std::unique_ptr<DbCursor> SqliteDriver::makeCursor(const QString& sql, sqlite3_stmt* st,
                                                   const QVector<ColumnMeta>& columns, int timeout) {
    auto c = std::make_unique<Cursor>(this, sql, st, columns, timeout);
    m_cursors.push_back(c.get());
    return c;
}

void SqliteDriver::dropCursors() {
    for (Cursor* c : m_cursors)
        c->end();
}

} // namespace

std::shared_ptr<DbDriver> MakeSqliteDriver() {
    return std::make_shared<SqliteDriver>();
}

} // namespace vdb
