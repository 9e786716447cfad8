#pragma once
// The engine behind a connection. Everything that differs between SQLite and PostgreSQL lives
// behind this interface; the connection and the record set speak only to it.
#include "db_values.h"
#include "row_block.h"
#include "sql_translate.h"

#include <QHash>
#include <QIODevice>
#include <QString>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace vdb {

class RecordsetShapes;
struct EngineReads;

struct ColumnMeta {
    QString name;
    int adoType = 202;
    QString baseTable;  // the engine's name of the base table, empty for an expression
    QString baseColumn; // the engine's name of the base column
    bool isKey = false;
    bool noDefault = false; // the base column is known to have no default: left out of an insert, it is Null
};

struct QueryResult {
    QVector<ColumnMeta> columns;
    QVector<QVector<QVariant>> rows;
    long long rowsAffected = 0;
};

// One row's values where the engine holds them, for a reader that takes them straight into its own
// fields (no variant per value); valid only while the row is visited.
class RowCells {
public:
    virtual ~RowCells() = default;
    // The value as a row set gives it (a date column's date text as a date).
    virtual QVariant value(int c) const = 0;
    virtual bool isNull(int c) const = 0;
    // A value stored as a number, as that number (a money column's to four decimals); false for any
    // other kind.
    virtual bool number(int c, double* out) const = 0;
    // A text value, not of a date column, as its text; false for any other kind.
    virtual bool text(int c, QString* out) const = 0;
};

struct ConnSettings {
    QString dataSource;
    QString database;
    QString user;
    QString password;
    bool createIfMissing = false;
};

// A query read forward in blocks without running it again from the start. A cursor the engine had
// to give up (a write on the connection, the end of a transaction) says so and fetches nothing.
class DbCursor {
public:
    virtual ~DbCursor() = default;
    virtual bool valid() const = 0;
    // Appends up to n rows (a block of the cursor's columns); false with *error on failure. Fewer
    // than n rows: the end.
    virtual bool fetch(int n, RowBlock* rows, QString* error) = 0;
};

class DbDriver {
public:
    virtual ~DbDriver() = default;
    virtual Engine engine() const = 0;
    virtual bool open(const ConnSettings& s, QString* error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Runs one statement in the engine's own dialect, '?' (SQLite) or $n (PostgreSQL) placeholders.
    // Rows, when the statement gives any, go to *out (may be null). With `typedDates`, a date column's
    // values come as dates (the form a record set keeps) instead of their text.
    virtual bool exec(const QString& sql, const QVariantList& params, QueryResult* out, QString* error,
                      int timeoutSeconds, bool typedDates = false) = 0;
    // Runs a query and hands each row to `row` as it is read, nothing kept; `columns` runs once, before
    // the first row. An exception from either ends the statement and goes on to the caller. Engines
    // without a reader of their own read the rows at once and hand them out.
    virtual bool visit(const QString& sql, const QVariantList& params,
                       const std::function<void(const QVector<ColumnMeta>&)>& columns,
                       const std::function<void(const RowCells&)>& row, QString* error, int timeoutSeconds);
    // The columns a query would give (names, base tables, keys), without running it.
    virtual bool describe(const QString& sql, QVector<ColumnMeta>* out, QString* error) = 0;
    // What a query reads, as the engine tells without running it (engine_reads.h).
    virtual bool reads(const QString& sql, const QVariantList& params, EngineReads* out, QString* error) = 0;
    // A cursor over the rows of a query from the given offset on, the values typed by `columns` (dates
    // of date columns as dates, not texts); `toEnd`: the caller means to read every row.
    // Null where the engine keeps none (the caller then reads by LIMIT and OFFSET).
    virtual std::unique_ptr<DbCursor> openCursor(const QString& sql, const QVariantList& params,
                                                 long long offset, const QVector<ColumnMeta>& columns,
                                                 int timeoutSeconds, bool toEnd = false) {
        return nullptr;
    }
    // Runs an INSERT (engine text without RETURNING) and gives, in out->rows, the row it made as the
    // table keeps it: the columns of `back` (a quoted list) of that row.
    virtual bool insertReturning(const QString& table, const QString& insertSql, const QString& back,
                                 const QVariantList& params, QueryResult* out, QString* error,
                                 int timeoutSeconds) {
        return exec(insertSql + QStringLiteral(" RETURNING ") + back, params, out, error, timeoutSeconds);
    }
    // The same rows by the engine's bulk load where it has one (the server's COPY).
    virtual bool copyRows(const QString& table, const QStringList& columns, const QVariantList& params,
                          QString* error, int timeoutSeconds) {
        return insertRows(table, columns, params, error, timeoutSeconds);
    }
    // Inserts rows into the named columns (the table's and the columns' own names) by one statement:
    // params holds the rows one after another, as many values a row as there are columns.
    virtual bool insertRows(const QString& table, const QStringList& columns, const QVariantList& params,
                            QString* error, int timeoutSeconds) {
        QStringList quoted;
        for (const QString& c : columns)
            quoted << quoteName(c);
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                          .arg(quoteName(table), quoted.join(QStringLiteral(", ")));
        const qsizetype width = std::max<qsizetype>(1, columns.size());
        for (qsizetype at = 0; at < params.size(); at += width) {
            sql += at == 0 ? QStringLiteral("(") : QStringLiteral(",(");
            for (qsizetype c = 0; c < width; ++c) {
                if (c > 0) sql += QLatin1Char(',');
                sql += placeholder(int(at + c) + 1);
            }
            sql += QLatin1Char(')');
        }
        QueryResult r;
        return exec(sql, params, &r, error, timeoutSeconds);
    }
    // True when the engine stores a row given every column of its table, none of them Null, exactly
    // as bound (no defaults, no triggers): such a row need not be read back. `toReadForm` turns a
    // value into what a read of it would give back; bound in that form it is stored the same.
    virtual bool storesAsBound() const { return false; }
    virtual void toReadForm(QVariant*) const {}
    // Can this column of this table hold Null? (engine names; true when unknown)
    virtual bool nullable(const QString& table, const QString& column) { return true; }
    // A cheaper statement counting the rows of `select` (engine text without an order), or empty when
    // the engine is best left to count it as it stands.
    virtual QString cheaperCount(const QString& select) { return {}; }
    // Fills a binary column of the rows whose keyColumn equals key with `length` bytes read from
    // `source`, piece by piece (at most `piece` bytes read at a time): the value is never held whole
    // in memory. Names are the configuration's (quoted here). False with *error when no row has the
    // key, the source runs short or the engine refuses.
    virtual bool writeBlob(const QString& table, const QString& column, const QString& keyColumn,
                           const QVariant& key, QIODevice& source, qint64 length, int piece, QString* error) = 0;
    // Several statements in one text, untranslated and without parameters.
    virtual bool execScript(const QString& script, QString* error) = 0;
    // The whole of the database file `file` in the place of this connection's database, written
    // through this connection under the engine's locks (sqlite_online_copy.h); the file engine only.
    virtual bool overwriteFrom(const QString& file, QString* error) {
        if (error) *error = QStringLiteral("只有单机版的账套可以这样恢复");
        return false;
    }
    // The primary-key columns of a table (engine names).
    virtual QStringList primaryKey(const QString& table) = 0;
    // The kinds of a table's columns by lower-case name (empty when there is no such table), for an
    // engine that keeps what it read of its tables here; the others' admin reads them itself.
    virtual QHash<QString, ColumnTypes::Kind> columnKinds(const QString& table, QString* error) { return {}; }
    // Quotes an identifier for this engine.
    virtual QString quoteName(const QString& name) const = 0;
    virtual QString placeholder(int index) const = 0; // 1-based
    // Stops the statement running now; may be called from another thread.
    virtual void cancel() {}
    // The engine's code of the last failure (SQLSTATE, or SQLite's extended result code); set by exec
    // and execScript when they fail.
    QString lastCode;
    // Counts the statements and scripts that may have changed tables, so that what was learnt about
    // the tables before can be dropped.
    unsigned schemaChanges = 0;
    // What record sets learnt of their statements on this connection (recordset_shape.h).
    std::shared_ptr<RecordsetShapes> shapes;
    // True when a failed statement has spoilt the open transaction, so that only a rollback is left.
    virtual bool transactionFailed() const { return false; }
    // The BEGIN of a transaction: an engine across a network may hold it back and send it with the
    // transaction's first statement, in the same exchange. False: not held, the caller sends it now.
    virtual bool holdBegin(const QString& sql) { return false; }
    // Forgets a BEGIN still held back. True when there was one: the transaction never reached the
    // engine, so its end sends nothing.
    virtual bool dropHeldBegin() { return false; }
    // The COMMIT of the open transaction: an engine across a network may hold it back and send it
    // ahead of the next statement, a read, in the same exchange. False: not held, the caller sends it.
    virtual bool holdCommit() { return false; }
    // What became of a COMMIT held back: still held (nothing was sent since), landed, or failed
    // (*error says why; the transaction is then undone).
    enum class HeldCommit { Held, Landed, Failed };
    virtual HeldCommit takeHeldCommit(QString* error) { return HeldCommit::Held; }

    // The tables whose new-key lock the open transaction holds, with the nesting level that took it:
    // a lock is held to the end of the transaction, or until that level is rolled back, so asking again
    // meanwhile sends nothing.
    QHash<QString, int> newIdLocks;

    // Test hook: the Nth statement from now fails (0: off).
    int failAfter = 0;
    // The server's probe view for telling what a statement reads is kept for the session (MakePgReadProbe).
    bool readProbeMade = false;

    // A number no other driver has had, taken afresh whenever a statement that may write rows runs
    // here: while it stays, what was read through this connection is still what is stored (as far as
    // this connection's own work goes).
    quint64 writeMark = nextWriteMark();
    void noteWrite() { writeMark = nextWriteMark(); }
    static quint64 nextWriteMark() {
        static std::atomic<quint64> last{0};
        return ++last;
    }

protected:
    // True when the test hook says this statement must fail.
    bool injectFailure(QString* error) {
        if (failAfter > 0 && --failAfter == 0) {
            if (error) *error = QStringLiteral("injected failure");
            return true;
        }
        return false;
    }
};

std::shared_ptr<DbDriver> MakeSqliteDriver();
std::shared_ptr<DbDriver> MakePgDriver();

} // namespace vdb
