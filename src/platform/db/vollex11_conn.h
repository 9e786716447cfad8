#pragma once
// One connection to one database: an SQLite file (DBType 0) or a PostgreSQL database (DBType 1).
// SQL is written in the Jet dialect and translated for the engine. Failures never throw: they set
// LastError and the operation returns false (or no record set).
#include "recordset.h"
#include "sql_translate.h"

#include "db_error.h"

#include <QHash>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <algorithm>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>

namespace vdb {

class DbDriver;
class RowCells;
struct EngineReads;
class DbAdmin;

// The rows of a query read at once (Vollex11Conn::ReadRows).
struct RowsRead {
    QStringList fields;              // as the query names them
    QVector<QVector<QVariant>> rows; // values as a record set gives them
    // The field of that name without regard to case (the first of equal names); -1 when missing.
    int FieldIndex(const QString& name) const;
};

class Vollex11Conn {
public:
    Vollex11Conn();
    ~Vollex11Conn();
    Vollex11Conn(const Vollex11Conn&) = delete;
    Vollex11Conn& operator=(const Vollex11Conn&) = delete;

    // Set before Open.
    int DBType = 0;     // 0 = SQLite file, 1 = PostgreSQL server
    QString DataSource; // the file, or the server: host, host:port or host,port
    QString Database;   // the server database; "master" means the server's maintenance database
    QString User;
    QString Password;             // a file password is not used by SQLite and is ignored
    bool CreateIfMissing = false; // SQLite: make the file when it does not exist

    // Takes the engine, server and login of another connection, for another database on the same
    // server ("master" for the server's own); nothing is opened.
    void ConfigureLike(const Vollex11Conn& other, const QString& database);

    QString ConnectionString() const; // never holds the password
    QString LastError() const;
    const DbFailure& LastFailure() const { return m_failure; }
    // Stops the statement this connection runs now, from another thread (a Cancel button); the
    // statement fails with LastFailure().cancelled set.
    void Cancel();
    // Forgets a Cancel that stopped nothing (it came as no statement ran): for a connection handed
    // on to other work, whose failures must not be taken for that stop. Only while no one else can
    // cancel on this connection.
    void ForgetCancel() { m_cancelAsked = false; }
    Engine GetEngine() const { return DBType == 1 ? Engine::PostgreSQL : Engine::SQLite; }

    bool Open();
    bool IsOpen() const;
    void Close();

    // Opens a record set; nullptr on failure (LastError tells why). The cursor arguments are kept
    // for the callers' sake; pageSize is the record set's page size.
    RecordsetPtr OpenRecordset(const QString& sql, int cursorType = 2, int lockType = 3,
                               int cursorLocation = 3, int pageSize = 300);
    // The same with values bound to the '?' placeholders of the text.
    RecordsetPtr OpenRecordsetP(const QString& sql, const QVariantList& params, int pageSize = 300);

    // The same, raising the failure (DbError) instead of returning it: for code inside an error block.
    RecordsetPtr OpenOrRaise(const QString& sql, const QVariantList& params = {}, int pageSize = 300);
    // A record set of every column of a table and no row, for adding rows: once the connection read
    // the table's columns (and changed no table since), it is made without a statement. The name is
    // the program's own table name. Raises on failure.
    RecordsetPtr OpenForAddingOrRaise(const QString& table);
    void ExecuteOrRaise(const QString& sql, const QVariantList& params = {}, int timeout = 600);
    // Every row of a query at once, read forward without a record set: for a caller that shows the
    // rows once and neither moves, pages nor writes. False with LastError on failure.
    bool ReadRows(const QString& sql, const QVariantList& params, RowsRead* out, int timeout = 600);
    // The same rows handed one by one to `row` as they are read, nothing kept: for a caller that takes
    // the values straight into its own fields. `fields` runs once, before the first row, with the
    // query's names. An exception from either goes on to the caller. False with LastError on failure.
    bool VisitRows(const QString& sql, const QVariantList& params, const std::function<void(const QStringList&)>& fields,
                   const std::function<void(const RowCells&)>& row, int timeout = 600);
    // How many rows a query gives, counted on the engine by the statement a record set of it would
    // count with (its order left out, the cheapest of the same meaning): for a caller that counts
    // on one connection while it reads the rows on another. -1 with LastError on failure.
    int CountRows(const QString& sql, const QVariantList& params = {}, int timeout = 600);
    // The same count in one server process: on PostgreSQL without the parallel workers its plan
    // would take, which would take every core of a server that shares them with the program and
    // leave other sessions' short reads waiting. started runs just before the count statement.
    int CountRowsSingly(const QString& sql, const QVariantList& params = {},
                        const std::function<void()>& started = {});

    // Runs one statement; the time-out is in seconds (0: none).
    bool Execute(const QString& sql, int timeout = 600);
    bool ExecuteP(const QString& sql, const QVariantList& params, int timeout = 600);
    // Rows into a table's named columns (their own names, not translated), params holding them one
    // after another: by the server's bulk load where the table takes it (COPY), else by one
    // multi-row INSERT. A refusal fails the whole call, as one statement's would.
    bool CopyRows(const QString& table, const QStringList& columns, const QVariantList& params, int timeout = 600);
    // Rows changed by the last successful Execute.
    long long RowsAffected() const;
    // Runs a query and gives the first column of the first row (invalid when no row or on failure).
    QVariant Scalar(const QString& sql, const QVariantList& params = {});

    // How the engine would run a query: its plan, a step per line, in the engine's own words; empty
    // with LastError on failure. engineText: sql is in the engine's dialect already (a record set's
    // BlockStatement), else it is translated first.
    QStringList QueryPlan(const QString& sql, const QVariantList& params = {}, bool engineText = false);
    // What a query reads, as the engine tells without running it (engine_reads.h): every table and
    // function at any depth, views expanded. False with LastError when the engine cannot tell (the
    // statement does not prepare or plan, it gives no rows, a parameter's value is missing).
    bool ReadsOf(const QString& sql, const QVariantList& params, EngineReads* out);

    bool ClearTable(const QString& name, int timeout = 600);
    // Fills a binary column of the row whose keyColumn is key with `length` bytes of the source, read
    // `piece` bytes at a time and never held whole in memory. False with LastError on failure.
    bool WriteBlob(const QString& table, const QString& column, const QString& keyColumn, const QVariant& key,
                   QIODevice& source, qint64 length, int piece);
    // After a bulk change (an import, a clear, a restore): the server's statistics of the table (every
    // table when name is empty) brought up to date, so its plans fit the rows as they are now. The file
    // engine keeps none: nothing to do there.
    bool RefreshStatistics(const QString& name = QString());
    bool IsExistTable(const QString& name);
    bool IsExistTableEx(const QString& name);
    bool IsExistView(const QString& name);
    bool IsExistDB(const QString& name);
    // The names of the database's own tables (the engine's catalog left out), by name; empty with
    // LastError on failure.
    QStringList TableNames();
    // The kinds of a table's columns as the engine stores them, by lower-case name (empty when
    // there is no such table or on failure).
    QHash<QString, ColumnTypes::Kind> ColumnKinds(const QString& table);

    // Several rows that must land together. A nested BeginTrans opens a savepoint inside the open
    // transaction: its RollbackTrans undoes the work since that BeginTrans only, its CommitTrans keeps
    // it for the outer level to commit or roll back; only the outermost CommitTrans makes it lasting.
    bool BeginTrans();
    bool CommitTrans();
    // The outermost CommitTrans followed by a read (the rows just saved, as a list shows them): on a
    // server both go in one exchange. False when the commit failed (LastError says why); the read's
    // record set goes to *read, null when it could not be read.
    bool CommitTransAndRead(const QString& sql, const QVariantList& params, RecordsetPtr* read);
    bool RollbackTrans();
    bool InTransaction() const;
    int TransLevel() const; // 0 outside a transaction
    // Inside a transaction: until it ends, other connections that lock the same table for new IDs wait,
    // so that "largest ID plus one" read after the lock is still free when it is written.
    bool LockForNewID(const QString& table);

    // ---- databases and sessions: on the server this connection reaches, or, for the file engine,
    // files named absolute or beside this connection's file. Names are checked by IsSafeDatabaseName
    // on the server. Failures return false (or -1, or nothing) with LastError.
    bool CreateDatabase(const QString& name);
    // Ends the sessions on the database as well; a database that is not there is no failure.
    bool DropDatabase(const QString& name);
    // Ends the other sessions on from first.
    bool RenameDatabase(const QString& from, const QString& to);
    // Several renames in order that land together or not at all (on the server in one transaction);
    // each to-name stands as given. Ends the other sessions on each from-name first.
    bool RenameDatabases(const QList<QPair<QString, QString>>& renames);
    // The name as the engine stores it (case may differ), empty when there is no such database.
    QString DatabaseName(const QString& name);
    // Every database of the server (none for the file engine).
    QStringList DatabaseNames();
    // The server's databases whose names begin with prefix (in any case), the newest first.
    QStringList DatabasesStartingWith(const QString& prefix);
    // The engine's own databases ("postgres", the templates …), never an account set (asked of an open
    // connection).
    bool IsSystemDatabase(const QString& name);
    // Sessions on a database other than this one; -1 when they cannot be counted.
    int OtherSessions(const QString& name);
    bool EndOtherSessions(const QString& name);
    // Writes a whole database to one file (replaced whole or left as it was); the file engine copies
    // its file (empty database: this connection's own).
    bool DumpDatabase(const QString& database, const QString& file);
    // Reads a dump of DumpDatabase into a database: on the server an existing empty one, for the
    // file engine the file, replaced in one step. On the server, a dump holding what the program's
    // own schema never makes (functions, triggers, rules …) is refused. check, when given, reads the
    // restored database first, on a connection with no more rights than the restore had.
    bool RestoreDatabase(const QString& file, const QString& database,
                         const std::function<QString(Vollex11Conn&)>& check = {});
    // File engine: the whole of the database file `file` takes the place of this connection's
    // database, written through this connection under the engine's locks in one transaction. Other
    // connections on it read the new content on their next read and none can write the old back; one
    // inside a read keeps what it read until that ends. Waits for another writer as a write does;
    // refused while that goes on (LastFailure IsBusy). The database keeps its page size and log mode
    // (`file`, the caller's own copy, is rebuilt to that page size when it differs); a file in another
    // text encoding is refused.
    bool OverwriteFrom(const QString& file);
    // Writes what the write-ahead log holds into the database file (nothing to do on the server).
    bool Checkpoint();
    // The engine's check that the database is whole; false with LastError naming the fault.
    bool CheckIntegrity();

    // Runs a script of several statements separated by ';' at line ends, untranslated (schema making).
    bool ExecuteScript(const QString& script);

    // Test hook: fail the Nth statement sent to the engine from now on (1 = the next one); 0 turns it off.
    void SetFailAfter(int n);

    // Changes whenever a statement that may write rows runs on this connection, or the connection is
    // opened again (never 0 while open): a reader that kept rows keeps them while it stays the same.
    quint64 WriteMark() const;

    // Internal: the engine driver, shared with the record sets opened here.
    std::shared_ptr<DbDriver> Driver() const { return m_driver; }

private:
    std::shared_ptr<DbDriver> m_driver;
    std::unique_ptr<DbAdmin> m_admin;
    class Catalog;
    std::unique_ptr<Catalog> m_catalog; // column kinds for the translator, read once per table
    // False (the failure kept) when the tables' columns could not be looked at.
    bool translate(const QString& sql, SqlTranslation* out);
    // The same for a statement that must give rows, on an open connection.
    bool translateReading(const QString& sql, SqlTranslation* out);
    SqlTranslation translateWith(const QString& sql);
    RecordsetPtr openRecordset(const QString& sql, const QVariantList& params, int pageSize, bool givesNoRow);
    QString m_lastError;
    DbFailure m_failure;
    QString m_statement; // the caller's statement now running
    std::atomic<bool> m_cancelAsked{false};
    long long m_rowsAffected = 0;
    int m_transDepth = 0;
    bool fail(const QString& message);
    void reset(const QString& statement);
    bool executeTranslated(const SqlTranslation& t, const QVariantList& params, int timeout);
    bool selectInto(const SqlTranslation& t, const QVariantList& params, int timeout);
    NullableColumn nullableColumn() const;
    bool catalogHas(int kind, const QString& name);
    bool transStep(const QString& sql);
    bool sendCommit();
    bool commitRefused(const QString& why);
    DbAdmin* admin();
};

// The server of a connection's DataSource ("host", "host:port" or "host,port"; empty, "." or
// "(local)" mean this computer), as the server tools want it.
struct ServerAddress {
    QString host;
    QString port; // empty: the default port
};
ServerAddress SplitServer(const QString& dataSource);

// A database or account-set name the program makes and accepts: letters, digits and "_", not starting
// with a digit, at most 63 characters, so it is a plain identifier on the server and a plain file name.
bool IsSafeDatabaseName(const QString& name);

// Puts the file from in the place of to in one step: the old file disappears only when the new one is
// there. Returns why it failed, empty on success.
QString ReplaceFile(const QString& from, const QString& to);

// Raises the connection's last failure as a DbError, for code that runs inside an error block.
[[noreturn]] void RaiseDbError(const Vollex11Conn& conn);

// Begins a transaction and rolls it back when it goes out of scope without Commit, so that a
// save of several rows lands whole or not at all.
class TransGuard {
public:
    explicit TransGuard(Vollex11Conn& conn) : m_conn(conn), m_begun(conn.BeginTrans()) {}
    ~TransGuard() {
        if (m_begun && !m_done) m_conn.RollbackTrans();
    }
    TransGuard(const TransGuard&) = delete;
    TransGuard& operator=(const TransGuard&) = delete;
    bool Begun() const { return m_begun; }
    bool Commit() {
        if (m_done) return false;
        m_done = true;
        return m_begun && m_conn.CommitTrans();
    }
    bool CommitAndRead(const QString& sql, const QVariantList& params, RecordsetPtr* read) {
        *read = nullptr;
        if (m_done) return false;
        m_done = true;
        return m_begun && m_conn.CommitTransAndRead(sql, params, read);
    }
    // Undoes the work since the guard began, now rather than when it goes.
    bool Rollback() {
        if (m_done) return false;
        m_done = true;
        return m_begun && m_conn.RollbackTrans();
    }

private:
    Vollex11Conn& m_conn;
    bool m_begun;
    bool m_done = false;
};

// Runs body inside a transaction (a savepoint when one is open already) and commits it; a failure
// to begin or commit raises DbError, and anything body throws rolls the transaction back and goes on.
template <class F> decltype(auto) RunInTransaction(Vollex11Conn& conn, F&& body) {
    TransGuard guard(conn);
    if (!guard.Begun()) RaiseDbError(conn);
    if constexpr (std::is_void_v<decltype(body())>) {
        body();
        if (!guard.Commit()) RaiseDbError(conn);
    } else {
        auto result = body();
        if (!guard.Commit()) RaiseDbError(conn);
        return result;
    }
}

// Makes the functions, domains and extensions the program's SQL needs in a PostgreSQL database
// (does nothing for SQLite, whose functions are registered on every connection).
bool InstallPgFunctions(Vollex11Conn& conn);

// Compacts an SQLite file in place (VACUUM).
class Vollex11Compact {
public:
    int DBType = 0;
    QString DataSource;
    QString Password;
    bool Compact(const QString& file, bool replace = true);
    QString LastError() const { return m_lastError; }

private:
    QString m_lastError;
};

} // namespace vdb

using vdb::Vollex11Compact;
using vdb::Vollex11Conn;
