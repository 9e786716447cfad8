#pragma once
// What a query reads, as its engine tells without running it: SQLite's authorizer while the
// statement is prepared, PostgreSQL's plan. Views are expanded by the engine, so a name a view's
// text seems to give never stands in for what it reads.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

struct sqlite3;

namespace vdb {

class DbDriver;

struct ReadRelation {
    QString schema; // SQLite: the database ("main", "temp" …); PostgreSQL: the schema
    QString name;   // as the engine keeps it
    // One of the database's own tables or views (SQLite) or ordinary tables (PostgreSQL): not the
    // engine's catalogue, a temporary, virtual or foreign table, a materialised view, nor one of
    // another schema or database.
    bool own = false;
};

struct EngineReads {
    QVector<ReadRelation> relations; // every table read, at any depth
    QStringList functions;           // every function called, lower case, without its schema
    bool onlyReads = false;          // one statement that reads and does nothing else
    // PostgreSQL: what the statement calls, at any depth of its views, that is neither the engine's
    // nor the program's, whatever its name: a function, an operator, a domain whose check runs. When
    // any is found the statement is not planned (planning may already run a function).
    QStringList strangers;
};

// The engines' readers, for their drivers. False with *error when the engine cannot tell (the
// statement does not prepare or plan).
bool ReadSqliteStatement(sqlite3* db, const QString& sql, EngineReads* out, QString* error);
// Makes the session's probe view once, outside any transaction: a statement's probe then only
// replaces its text, which keeps the catalogue reader's kept plan.
bool MakePgReadProbe(DbDriver& driver, QString* error);
bool ReadPgStatement(DbDriver& driver, const QString& sql, const QVariantList& params, EngineReads* out,
                     QString* error);
// One catalogue query giving how many functions of the program's script the connection's schema
// lacks as the script makes them (the guard's own test of them): 0 when all are current.
const QString& PgProgramFunctionsMissingSql();

} // namespace vdb
