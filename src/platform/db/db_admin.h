#pragma once
// Work of an engine beyond running statements: its catalogue, its databases, the sessions on them,
// dumps and restores. The connection asks these and never holds the engine's own SQL itself.
#include "db_driver.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vdb {

class Vollex11Conn;
// Reads a restored database before it is put in place: the empty text when it is fit, else why not.
using RestoreCheck = std::function<QString(Vollex11Conn&)>;

class DbAdmin {
public:
    virtual ~DbAdmin() = default;

    // The statement that begins a transaction that will write.
    virtual QString beginSql() const = 0;
    enum class Kind { Table, TableOrTemp, View };
    // 1 found, 0 not found, -1 failed (*error says why).
    virtual int exists(Kind kind, const QString& name, QString* error) = 0;
    // The kinds of a table's columns by lower-case name (empty when there is no such table).
    virtual QHash<QString, ColumnTypes::Kind> columnKinds(const QString& table, QString* error) = 0;
    // Inside a transaction: other writers that ask the same for the table wait until it ends.
    virtual bool lockForNewId(const QString& table, QString* error) = 0;
    // Makes target with the columns, types and defaults of source, empty.
    virtual bool copyTableShape(const QString& source, const QString& target, QString* error) = 0;

    // Databases: on the server, or files named absolute or beside the connection's own file.
    virtual bool createDatabase(const QString& name, QString* error) = 0;
    virtual bool dropDatabase(const QString& name, QString* error) = 0;
    virtual bool renameDatabase(const QString& from, const QString& to, QString* error) = 0;
    // Several renames, in order, that land together or not at all (on the server one transaction);
    // each to-name stands as given. Ends the other sessions on each from-name first.
    virtual bool renameDatabases(const QList<QPair<QString, QString>>& renames, QString* error) = 0;
    // The database as the engine stores it, empty when there is none (or on failure, with *error).
    virtual QString databaseName(const QString& name, QString* error) = 0;
    virtual QStringList databaseNames(QString* error) = 0;
    // The databases whose names begin with prefix (in any case), the newest first (none for files).
    virtual QStringList databasesStartingWith(const QString& prefix, QString* error) = 0;
    // A database that belongs to the engine itself, never to the program.
    virtual bool isSystemDatabase(const QString& name) const = 0;
    // Other sessions on a database: -1 when they cannot be counted.
    virtual int otherSessions(const QString& name, QString* error) = 0;
    virtual bool endOtherSessions(const QString& name, QString* error) = 0;
    // The whole of a database to one file, written whole or not at all.
    virtual bool dumpDatabase(const QString& database, const QString& file, QString* error) = 0;
    // A dump made by dumpDatabase into an existing, empty database. check, when given, reads the
    // result on a connection with no more rights than the restore had; its refusal fails the restore.
    virtual bool restoreDatabase(const QString& file, const QString& database, const RestoreCheck& check,
                                 QString* error) = 0;
    // Puts what a write-ahead log holds into the database itself.
    virtual bool checkpoint(QString* error) = 0;
    // The engine's own check that the database is whole; false with *error naming the fault.
    virtual bool checkIntegrity(QString* error) = 0;
};

std::unique_ptr<DbAdmin> MakeSqliteAdmin(DbDriver& driver, const ConnSettings& settings);
std::unique_ptr<DbAdmin> MakePgAdmin(DbDriver& driver, const ConnSettings& settings);

} // namespace vdb
