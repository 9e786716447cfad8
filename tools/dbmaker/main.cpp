// vrdbmaker: makes a database from the schema text and default rows in schema/.
//   vrdbmaker sqlite <schema-dir> <db> <out-file> [<Table>,<Table>…]
//     (with a table list: only those tables of the schema, empty, without views or rows)
//   vrdbmaker pg <schema-dir> <db> <host[:port]> <user> <dbname>   (password from VR_PG_PASSWORD)
//     (a database that holds tables already is left as it is: it is the user's, and the program
//     upgrades it when it opens it)
#include "platform/db/schema_def.h"
#include "platform/db/vollex11_conn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <filesystem>

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "vrdbmaker: %s\n", message.toLocal8Bit().constData());
    return 1;
}

void RemoveSqliteFiles(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// Only the named tables of the schema, empty: the template of the files that carry some of a
// database's rows elsewhere.
bool MakeTables(Vollex11Conn& conn, const QString& schemaDir, const QString& db, const QString& tableList,
                QString* error) {
    vdb::SchemaDef schema;
    if (!vdb::ParseSchemaFile(QDir(schemaDir).filePath(db + QStringLiteral(".schema")), &schema, error))
        return false;
    vdb::SchemaDef part;
    part.database = schema.database;
    for (const QString& name : tableList.split(u',', Qt::SkipEmptyParts)) {
        const vdb::TableDef* t = schema.table(name.trimmed());
        if (!t) {
            *error = QStringLiteral("no table %1 in %2.schema").arg(name.trimmed(), db);
            return false;
        }
        part.tables.append(*t);
    }
    return vdb::CreateSchema(conn, part, error);
}

int MakeSqlite(const QString& schemaDir, const QString& db, const QString& outFile,
               const QString& tableList = QString()) {
    const QFileInfo out(outFile);
    if (!QDir().mkpath(out.absolutePath()))
        return Fail(QStringLiteral("cannot make folder %1").arg(out.absolutePath()));
    const QString target = out.absoluteFilePath();
    const QString temp = target + QStringLiteral(".part");
    RemoveSqliteFiles(temp);
    QString error;
    bool ok = false;
    {
        Vollex11Conn conn;
        conn.DBType = 0;
        conn.DataSource = temp;
        conn.CreateIfMissing = true;
        if (!conn.Open()) {
            error = QStringLiteral("cannot open %1: %2").arg(temp, conn.LastError());
        } else if (tableList.isEmpty() ? vdb::MakeDatabase(conn, schemaDir, db, &error)
                                       : MakeTables(conn, schemaDir, db, tableList, &error)) {
            // A shipped file stands alone: no write-ahead log beside it.
            ok = conn.ExecuteScript(QStringLiteral("PRAGMA journal_mode=DELETE"));
            if (!ok) error = conn.LastError();
        }
        conn.Close();
    }
    if (!ok) {
        RemoveSqliteFiles(temp);
        return Fail(error);
    }
    RemoveSqliteFiles(target + QStringLiteral("-wal")); // a stale log must not be applied to the new file
    QFile::remove(target + QStringLiteral("-shm"));
    std::error_code ec;
    std::filesystem::rename(temp.toStdString(), target.toStdString(), ec);
    if (ec) {
        RemoveSqliteFiles(temp);
        return Fail(QStringLiteral("cannot rename %1 to %2: %3")
                        .arg(temp, target, QString::fromStdString(ec.message())));
    }
    return 0;
}

// True when the database holds a table of the schema (false with *error when the schema cannot be read).
bool HoldsTables(Vollex11Conn& conn, const QString& schemaDir, const QString& db, QString* error) {
    vdb::SchemaDef schema;
    if (!vdb::ParseSchemaFile(QDir(schemaDir).filePath(db + QStringLiteral(".schema")), &schema, error))
        return false;
    for (const vdb::TableDef& t : schema.tables)
        if (conn.IsExistTable(t.name)) return true;
    return false;
}

int MakePg(const QString& schemaDir, const QString& db, const QString& server, const QString& user,
           const QString& dbName) {
    static const QRegularExpression nameRe(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!nameRe.match(dbName).hasMatch())
        return Fail(QStringLiteral("database name \"%1\" must be letters, digits and _").arg(dbName));
    const QString name = dbName.toLower(); // the server folds unquoted names
    const QString password = qEnvironmentVariable("VR_PG_PASSWORD");

    Vollex11Conn master;
    master.DBType = 1;
    master.DataSource = server;
    master.Database = QStringLiteral("master");
    master.User = user;
    master.Password = password;
    if (!master.Open())
        return Fail(QStringLiteral("cannot connect to %1: %2").arg(server, master.LastError()));
    bool created = false;
    if (!master.IsExistDB(name)) {
        if (!master.ExecuteScript(
                QStringLiteral("CREATE DATABASE %1").arg(vdb::QuoteName(name, vdb::Engine::PostgreSQL))))
            return Fail(QStringLiteral("cannot create database %1: %2").arg(name, master.LastError()));
        created = true;
    }

    QString error;
    bool ok = false;
    {
        Vollex11Conn conn;
        conn.DBType = 1;
        conn.DataSource = server;
        conn.Database = name;
        conn.User = user;
        conn.Password = password;
        if (!conn.Open()) {
            error = QStringLiteral("cannot open database %1: %2").arg(name, conn.LastError());
        } else if (!created && HoldsTables(conn, schemaDir, db, &error)) {
            std::fprintf(stderr, "vrdbmaker: database %s holds tables already; left as it is\n",
                         name.toLocal8Bit().constData());
            return 0;
        } else if (error.isEmpty() && !vdb::InstallPgFunctions(conn)) {
            error = QStringLiteral("cannot install the functions in %1: %2").arg(name, conn.LastError());
        } else if (error.isEmpty()) {
            ok = vdb::MakeDatabase(conn, schemaDir, db, &error);
        }
        conn.Close();
    }
    if (!ok) {
        // Leave no half-made database behind; one that existed before is left alone.
        if (created)
            master.ExecuteScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                                     .arg(vdb::QuoteName(name, vdb::Engine::PostgreSQL)));
        return Fail(error);
    }
    return 0;
}

int Usage() {
    std::fprintf(stderr, "usage: vrdbmaker sqlite <schema-dir> <db> <out-file> [<Table>,<Table>...]\n"
                         "       vrdbmaker pg <schema-dir> <db> <host[:port]> <user> <dbname>\n"
                         "       (the PostgreSQL password is read from VR_PG_PASSWORD)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if ((args.size() == 5 || args.size() == 6) && args[1] == QLatin1String("sqlite"))
        return MakeSqlite(args[2], args[3], args[4], args.size() == 6 ? args[5] : QString());
    if (args.size() == 7 && args[1] == QLatin1String("pg"))
        return MakePg(args[2], args[3], args[4], args[5], args[6]);
    return Usage();
}
