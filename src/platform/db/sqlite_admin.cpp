// SQLite's catalogue; its databases are files, named absolute or beside the connection's own file.
#include "db_admin.h"
#include "vollex11_conn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <unistd.h>

namespace vdb {
namespace {

// SQLite finds these files by adding the suffix to the database's path, so they have to be moved
// or deleted together with it.
const char* const kSidecars[] = {"-wal", "-shm", "-journal"};

// Answers catalogue questions through the open driver and handles whole databases as files. Names
// become paths in file(), and errors of its own go through fail(). Backups and restores are built
// in a .part file beside the target and take its name only once complete, so a failure before that
// step leaves the old file in place.
class SqliteAdmin final : public DbAdmin {
public:
    SqliteAdmin(DbDriver& d, const ConnSettings& s) : m_d(d), m_s(s) {}

    // Takes the write lock at once: two writers never deadlock upgrading their read locks.
    QString beginSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }

    // Gives 1 when found, 0 when not and -1 when the query itself failed, so the result must not
    // be used as a plain bool. NOCASE folds ASCII letters only.
    int exists(Kind kind, const QString& name, QString* error) override {
        QString sql;
        switch (kind) {
        case Kind::Table:
            sql = QStringLiteral(
                "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
            break;
        case Kind::TableOrTemp:
            // SQLite lists temporary tables in a catalogue of their own, so both lists are joined
            // before the filter applies to them.
            sql = QStringLiteral("SELECT 1 FROM (SELECT name, type FROM sqlite_master UNION ALL "
                                 "SELECT name, type FROM sqlite_temp_master) "
                                 "WHERE type = 'table' AND name = ? COLLATE NOCASE");
            break;
        case Kind::View:
            sql =
                QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'view' AND name = ? COLLATE NOCASE");
            break;
        }
        QueryResult r;
        if (!m_d.exec(sql, {name}, &r, error, 60)) return -1;
        return r.rows.isEmpty() ? 0 : 1;
    }

    QHash<QString, ColumnTypes::Kind> columnKinds(const QString& table, QString* error) override {
        QHash<QString, ColumnTypes::Kind> kinds;
        QueryResult r;
        if (!m_d.exec(QStringLiteral("SELECT name, upper(type) FROM pragma_table_info(?)"), {table}, &r,
                      error, 60))
            return kinds;
        for (const auto& row : r.rows) {
            const QString type = row[1].toString();
            // Number is what remains when no test below matches: INTEGER, BOOLINT and MONEYREAL
            // end here. DATETEXT becomes Date by its prefix, MEMOTEXT becomes Text, and a column
            // declared without a type is Unknown.
            ColumnTypes::Kind k = ColumnTypes::Number;
            if (type.startsWith(QLatin1String("DATE")) || type.startsWith(QLatin1String("TIMESTAMP")))
                k = ColumnTypes::Date;
            else if (type.startsWith(QLatin1String("TEXT")) || type.startsWith(QLatin1String("MEMO")) ||
                     type.contains(QLatin1String("CHAR")) || type.isEmpty())
                k = type.isEmpty() ? ColumnTypes::Unknown : ColumnTypes::Text;
            else if (type.startsWith(QLatin1String("BLOB")))
                k = ColumnTypes::Unknown;
            kinds.insert(row[0].toString().toLower(), k);
        }
        return kinds;
    }

    // The transaction began IMMEDIATE and holds the file's only write lock already.
    bool lockForNewId(const QString&, QString*) override { return true; }

    // Reuses the CREATE TABLE text that SQLite stores, with a new name in front. Rows are not
    // copied, nor are indexes made by CREATE INDEX, which have catalogue entries of their own.
    bool copyTableShape(const QString& source, const QString& target, QString* error) override {
        QueryResult r;
        if (!m_d.exec(QStringLiteral(
                          "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                      {source}, &r, error, 60))
            return false;
        if (r.rows.isEmpty()) return fail(error, QStringLiteral("找不到表：%1").arg(source));
        const QString def = r.rows[0][0].toString();
        // Everything from the first parenthesis on is kept, so a stored CREATE TABLE a (id
        // INTEGER) supplies (id INTEGER) for the new table.
        const int paren = def.indexOf(QLatin1Char('('));
        if (paren < 0) return fail(error, QStringLiteral("表定义无法读取：%1").arg(source));
        return m_d.exec(QStringLiteral("CREATE TABLE %1 ").arg(m_d.quoteName(target)) + def.mid(paren), {},
                        nullptr, error, 600);
    }

    bool createDatabase(const QString& name, QString* error) override {
        const QString path = file(name);
        if (QFileInfo::exists(path)) return fail(error, QStringLiteral("数据库已经存在：") + path);
        auto d = MakeSqliteDriver();
        ConnSettings s;
        s.dataSource = path;
        // Opening with this flag is what makes the file; no tables are added here.
        s.createIfMissing = true;
        if (!d->open(s, error)) return false;
        d->close();
        return true;
    }

    bool dropDatabase(const QString& name, QString* error) override {
        const QString path = file(name);
        // A file that is already gone is no error, so dropping twice succeeds and leftover
        // sidecars are still cleared away. A log left behind could otherwise be taken for that of
        // a new database with the same name.
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return fail(error, QStringLiteral("无法删除文件 ") + path);
        for (const char* s : kSidecars)
            QFile::remove(path + QLatin1String(s));
        return true;
    }

    bool renameDatabase(const QString& from, const QString& to, QString* error) override {
        const QString a = file(from), b = file(to);
        if (!QFileInfo::exists(a)) return fail(error, QStringLiteral("数据库不存在：") + a);
        if (QFileInfo::exists(b)) return fail(error, QStringLiteral("数据库已经存在：") + b);
        if (!QFile::rename(a, b)) return fail(error, QStringLiteral("无法改名：") + a);
        // A log may hold committed pages that the main file lacks, so it must follow the new name:
        // a.db-wal becomes b.db-wal.
        for (const char* s : kSidecars)
            if (QFileInfo::exists(a + QLatin1String(s)))
                QFile::rename(a + QLatin1String(s), b + QLatin1String(s));
        return true;
    }

    // Files are renamed one by one; a failure puts back those already renamed.
    bool renameDatabases(const QList<QPair<QString, QString>>& renames, QString* error) override {
        for (qsizetype i = 0; i < renames.size(); ++i) {
            if (renameDatabase(renames[i].first, renames[i].second, error)) continue;
            // Undone last to first, because a later rename may have taken a name that an earlier
            // one freed. After A to B and C to A, A must go back to C before B can become A again,
            // since renameDatabase refuses a name in use.
            for (qsizetype j = i - 1; j >= 0; --j) {
                // Keeps the message of the rename that failed from being overwritten by one from
                // the undoing.
                QString ignored;
                renameDatabase(renames[j].second, renames[j].first, &ignored);
            }
            return false;
        }
        return true;
    }

    // Gives the absolute path of an existing file, or an empty string. The error is cleared first,
    // so a missing database can be told from a failure.
    QString databaseName(const QString& name, QString* error) override {
        if (error) error->clear();
        const QFileInfo fi(file(name));
        return fi.isFile() ? fi.absoluteFilePath() : QString();
    }

    QStringList databaseNames(QString*) override { return {}; } // files are found by their folders
    QStringList databasesStartingWith(const QString&, QString*) override { return {}; }

    bool isSystemDatabase(const QString&) const override { return false; }

    int otherSessions(const QString&, QString* error) override {
        fail(error, QStringLiteral("单机版的账套是文件，不能统计其他连接"));
        // Not 0, which would claim that nobody else is connected.
        return -1;
    }
    bool endOtherSessions(const QString&, QString* error) override {
        return fail(error, QStringLiteral("单机版的账套是文件，不能断开其他连接"));
    }

    // An empty name means the connection's own database.
    bool dumpDatabase(const QString& database, const QString& target, QString* error) override {
        const QString source = database.isEmpty() ? m_s.dataSource : file(database);
        if (!QFileInfo(source).isFile()) return fail(error, QStringLiteral("所选择的库不存在，请重新选择！"));
        const QFileInfo fi(target);
        if (!QDir().mkpath(fi.absolutePath()))
            return fail(error, QStringLiteral("无法创建文件夹：") + fi.absolutePath());
        // Lies in the target's folder, so the final move stays within one directory. Eight hex
        // digits of a random UUID keep two runs apart, as in backup.db.1a2b3c4d.part.
        const QString part = target + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128).left(8) +
                             QStringLiteral(".part");
        const QString e = copyLive(source, part);
        if (!e.isEmpty()) {
            // The copy may have been opened for its check, which can leave sidecars beside it.
            removeWithSidecars(part);
            return fail(error, e);
        }
        const QString moved = ReplaceFile(part, target);
        if (!moved.isEmpty()) removeWithSidecars(part);
        // An empty text means success; otherwise fail() stores it and supplies the false.
        return moved.isEmpty() || fail(error, moved);
    }

    bool restoreDatabase(const QString& dump, const QString& database, const RestoreCheck& check,
                         QString* error) override {
        if (!QFileInfo(dump).isFile()) return fail(error, QStringLiteral("所选择的库不存在，请重新选择！"));
        const QString target = file(database);
        const QString part = target + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128).left(8) +
                             QStringLiteral(".part");
        QFile f(dump);
        // QFile::copy does not overwrite, so an existing file of that name makes this fail.
        if (!f.copy(part)) return fail(error, f.errorString());
        // A backup or a restored account set is its owner's only.
        QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QString e;
        // The check sees the copy and not the target, so a refused dump leaves the database as it
        // was. The block ends the staged connection's life before the file is moved.
        if (check) {
            Vollex11Conn staged;
            staged.DBType = 0;
            staged.DataSource = part;
            e = check(staged);
        }
        if (e.isEmpty()) e = ReplaceFile(part, target);
        if (!e.isEmpty()) QFile::remove(part);
        return e.isEmpty() || fail(error, e);
    }

    // When it completes, TRUNCATE has moved the log's pages into the main file and cut the log to
    // zero length.
    bool checkpoint(QString* error) override {
        return m_d.execScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"), error);
    }

    bool checkIntegrity(QString* error) override {
        QueryResult r;
        // The full check: a quick one passes a file whose indexes no longer match their tables.
        if (!m_d.exec(QStringLiteral("PRAGMA integrity_check"), {}, &r, error, 0)) return false;
        // A sound database gives the single row "ok"; otherwise the rows name the problems, and
        // the first one becomes the error text.
        const QString check = r.rows.isEmpty() ? QString() : r.rows[0][0].toString();
        if (check == QLatin1String("ok")) return true;
        return fail(error, check.isEmpty() ? QStringLiteral("数据库文件已损坏") : check);
    }

private:
    DbDriver& m_d;
    ConnSettings m_s;

    static void removeWithSidecars(const QString& path) {
        QFile::remove(path);
        for (const char* s : kSidecars)
            QFile::remove(path + QLatin1String(s));
    }

    // A copy of everything committed in source, the pages still in its write-ahead log among them,
    // read in one snapshot while other connections go on writing; the copy must open and pass the
    // full check. Copying the file alone leaves out what the log has not yet given back to it.
    QString copyLive(const QString& source, const QString& part) {
        {
            // A backup is its owner's only from its first byte: the engine writes into this empty file.
            QFile f(part);
            // NewOnly refuses an existing file. The block closes the file again before VACUUM
            // INTO, which accepts a target only if it is missing or empty.
            if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                return f.errorString();
        }
        std::shared_ptr<DbDriver> own;
        DbDriver* from = &m_d;
        // Compares locations and not spellings, so a relative and an absolute path to one file
        // match and the open connection is reused.
        if (QFileInfo(source) != QFileInfo(m_s.dataSource)) {
            own = MakeSqliteDriver();
            ConnSettings s;
            s.dataSource = source;
            QString e;
            if (!own->open(s, &e)) return e;
            from = own.get();
        }
        QString e;
        // SQLite refuses VACUUM inside a transaction, so the connection must have none open.
        if (!from->exec(QStringLiteral("VACUUM INTO ?"), {part}, nullptr, &e, 0)) return e;
        // Closes the extra connection, if there was one; from may point into it and must not be
        // used after this.
        own.reset();
        {
            // On the disk before it takes the backup's name.
            QFile f(part);
            // ReadWrite keeps the contents, whereas WriteOnly alone would truncate the finished
            // copy.
            if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0)
                return QStringLiteral("无法写入文件：") + part;
        }
        Vollex11Conn copy;
        copy.DBType = 0;
        copy.DataSource = part;
        if (!copy.Open() || !copy.CheckIntegrity()) return copy.LastError();
        return QString();
    }

    // The result is false in every case, so callers can store the text and leave in one statement.
    // A null error is allowed.
    static bool fail(QString* error, const QString& text) {
        if (error) *error = text;
        return false;
    }
    // With the connection on /data/main.db, "a.db" becomes /data/a.db, while an absolute name
    // stays as it is. Without a data source, a relative name depends on the process's working
    // directory.
    QString file(const QString& name) const {
        QFileInfo fi(name);
        if (fi.isRelative() && !m_s.dataSource.isEmpty())
            fi = QFileInfo(QFileInfo(m_s.dataSource).dir(), name);
        return fi.filePath();
    }
};

} // namespace

// The driver is kept by reference and must outlive the result; the settings are copied.
std::unique_ptr<DbAdmin> MakeSqliteAdmin(DbDriver& driver, const ConnSettings& settings) {
    return std::make_unique<SqliteAdmin>(driver, settings);
}

} // namespace vdb
