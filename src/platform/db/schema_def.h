#pragma once
// Table definitions kept as text in schema/, and what each engine makes of them.
// Types: long (32-bit), int (small integer flag), bool (integer, True = -1), text, text(n), memo,
// double, money, decimal, date (date and time), blob. The file formats are described in schema/README.md.
#include "sql_translate.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace vdb {

class Vollex11Conn;

struct ColumnDef {
    QString name;
    QString type;         // one of the types above, lower case, "text" for text(n)
    int size = 0;         // n of text(n)
    QString defaultValue; // SQL literal, empty for none
    bool key = false;     // primary key (IDs are max + 1, never a serial)
    bool notNull = false;
    bool autoId = false; // a key the database fills with maximum + 1 when an insert leaves it out
};

struct TableDef {
    QString name;
    QVector<ColumnDef> columns;
    QStringList indexes; // column lists of plain indexes, e.g. "ObjID" or "ObjID,OrderNo"
    // Column lists of unique keys besides the primary key ("unique Code"). An upgrade adds one only
    // where the stored rows hold no two equal non-Null values, and names the others in its notes.
    QStringList uniques;
    // "match <Col>[,<Col>…]": the columns by which an upgrade tells whether the database holds a
    // shipped row already; a table without it takes no shipped rows when upgraded.
    QStringList match;
    const ColumnDef* column(const QString& name) const;
};

struct ViewDef {
    QString name;
    QString sql; // Jet SELECT text
};

struct SchemaDef {
    QString database; // e.g. "vrcfg"
    QVector<TableDef> tables;
    QVector<ViewDef> views;
    // "version <n> <Table>.<Column>": the schema's version and where a database keeps the version it
    // was made or upgraded to (0 and empty when the schema declares none).
    int version = 0;
    QString versionTable, versionColumn;
    const TableDef* table(const QString& name) const;
};

// Parses one schema file; false with *error ("file:line: message") on a malformed line.
bool ParseSchema(const QString& text, SchemaDef* out, QString* error, const QString& fileName = QString());
bool ParseSchemaFile(const QString& path, SchemaDef* out, QString* error);
// The version a schema file declares and where it is kept, read without parsing the rest (a database
// already at that version needs nothing more of the file); false when it declares none.
bool ReadSchemaVersion(const QString& path, SchemaDef* out);

// The engine's CREATE TABLE statement (and CREATE INDEX statements after it).
QStringList CreateTableSql(const TableDef& table, Engine engine);
// The engine's statement of a unique key ("Code" or "A,B") of the table.
QString UniqueKeySql(const TableDef& table, const QString& columns, Engine engine);
// The engine's column type for a schema type.
QString EngineType(const ColumnDef& column, Engine engine);

// Creates every table and view of the schema on an open connection, in one transaction.
bool CreateSchema(Vollex11Conn& conn, const SchemaDef& schema, QString* error);

// The schema version a database holds: the largest value of the schema's version column, 0 when
// that column is missing (a database made before versions), -1 when the version table is missing or
// has no row (a database that was not made from this schema).
int StoredSchemaVersion(Vollex11Conn& conn, const SchemaDef& schema);

// Brings a database made from an earlier text of the schema up to this one, in one transaction: adds
// the missing tables (with their indexes), the missing columns of the other tables (existing columns
// keep their types), the missing indexes, the missing unique keys where the stored values allow them
// (the values held twice are named in *notes instead), makes every view again and records the version. A column
// stored as a number that the schema keeps as text is converted, keeping its values (SQLite makes its
// table again); a text column the schema keeps as a number is converted when every stored value reads
// as one (blank text becoming Null), else left as it is and named in *notes, as is any other change
// whose values could be lost. Nothing is done when the stored version is current or the database is not one of the
// schema's (see StoredSchemaVersion). *changed tells whether the upgrade ran. Inside an open
// transaction it is a savepoint of it.
bool UpgradeSchema(Vollex11Conn& conn, const SchemaDef& schema, QString* error, bool* changed = nullptr,
                   QStringList* notes = nullptr);

// The rows of one rows file, each value converted to its column's type (an invalid QVariant is Null).
struct RowsData {
    QStringList columns; // as the table declares them, in the order of the file's header
    QVector<QVariantList> rows;
    QVector<int> lines; // the file line of each row
};
// Parses a rows file of a table; false with *error ("file:line: message") on a malformed line or value.
bool ParseRows(const QString& text, const TableDef& table, RowsData* out, QString* error,
               const QString& fileName = QString());
// Loads the default rows of a table from a rows file; in the caller's transaction.
bool LoadRowsFile(Vollex11Conn& conn, const TableDef& table, const QString& path, QString* error);

// The default rows of a database's tables: schemaDir/db/<Table>.rows, then the .rows files of a folder
// schemaDir/db/<Table>/ in name order (one per record kind or grid type, say); tables in schema order.
// False with *error for a file or folder that names no table of the schema.
struct RowsFile {
    const TableDef* table;
    QString path;
};
bool ListRowsFiles(const SchemaDef& schema, const QString& schemaDir, const QString& db,
                   QVector<RowsFile>* out, QString* error);
// Loads every default row of one table (its file, then its folder's files); in the caller's transaction.
bool LoadTableRows(Vollex11Conn& conn, const SchemaDef& schema, const QString& table,
                   const QString& schemaDir, const QString& db, QString* error);

// Brings into a database made from an earlier text of the schema the shipped rows it lacks, in the
// caller's transaction: for each table with a match line, a row of its rows files is added when no
// row of the table has its values in the match columns (so the rows of one match value, say a grid's
// columns, arrive together or not at all) and its key is free; an `auto` key is numbered on from the
// table's largest. Rows the database holds are never changed or removed. *notes names what was added.
bool MergeShippedRows(Vollex11Conn& conn, const SchemaDef& schema, const QString& schemaDir,
                      const QString& db, QStringList* notes, QString* error);

// Makes database db on an open, empty connection from schemaDir/db.schema and the rows files of
// ListRowsFiles: tables, indexes, views and rows in one transaction, so a failure
// leaves nothing behind. On PostgreSQL the caller installs the functions first (InstallPgFunctions).
bool MakeDatabase(Vollex11Conn& conn, const QString& schemaDir, const QString& db, QString* error);

} // namespace vdb
