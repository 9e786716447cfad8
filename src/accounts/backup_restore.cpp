#include "accounts/backup_restore.h"

#include "accounts/account_set_open.h"
#include "accounts/account_set_release.h"
#include "accounts/accounts_links.h"
#include "accounts/dlg_back_restore.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_log.h"
#include "core/file_paths.h"
#include "core/msg_box.h"
#include "platform/db/database_switch.h"
#include "platform/db/db_file_copy.h"
#include "platform/db/vollex11_conn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

namespace mdlSystem {

namespace {

QString uniqueSuffix() {
    return QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// The log, shared index and journal an SQLite file leaves beside it.
void removeSidecars(const QString& file) {
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

void removeSqliteFiles(const QString& file) {
    QFile::remove(file);
    removeSidecars(file);
}

// The copy opens as a database of this program: its Sys_DBInfo is a table and reads.
QString verifyDatabase(Vollex11Conn& c) {
    if (!c.IsOpen() && !c.Open()) return c.LastError();
    // A file cut short can still open and read its first pages.
    if (!c.CheckIntegrity()) return c.LastError();
    if (!c.IsExistTable(QStringLiteral("Sys_DBInfo")))
        return c.IsExistView(QStringLiteral("Sys_DBInfo"))
                   ? QStringLiteral("备份中有本程序不会建立的对象，不能恢复：视图 Sys_DBInfo")
                   : QStringLiteral("备份中没有本程序的数据库信息表 Sys_DBInfo");
    RecordsetPtr rs = c.OpenRecordset(QStringLiteral("Select * From Sys_DBInfo"));
    if (!rs) return c.LastError();
    rs.reset();
    c.Close();
    return QString();
}

// The reason a user reads: the first line of what failed. The lines after it are the statements
// and context a server tool quotes; the whole text goes to the log.
QString reasonForUser(const QString& error) {
    for (const QString& line : error.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) return line.trimmed();
    return QString();
}

void dropDatabase(Vollex11Conn& server, const QString& name) {
    if (!server.DropDatabase(name))
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("DBRestoreDatabase"), name, server.LastError());
}

QString restoreOnServer(const QString& backupFile, const QString& database, bool replace, bool* notOurs) {
    if (!vdb::IsSafeDatabaseName(database)) return QStringLiteral("数据库名称无效：") + database;
    if (!QFileInfo(backupFile).isFile())
        return QStringLiteral("文件【") + backupFile + QStringLiteral("】不存在");
    Vollex11Conn server;
    server.DBType = 1;
    server.DataSource = gSession.DBSource;
    server.User = gSession.DBUser;
    server.Password = gSession.DBPwd;
    server.Database = QStringLiteral("master");
    if (!server.Open()) return server.LastError();
    if (server.IsSystemDatabase(database)) return QStringLiteral("数据库名称无效：") + database;
    const QString existing = server.DatabaseName(database);
    if (existing.isEmpty() && !server.LastError().isEmpty()) return server.LastError();
    if (!existing.isEmpty() && !replace) return QStringLiteral("数据库已经存在!");
    const QString target = existing.isEmpty() ? database.toLower() : existing;

    // The dump goes into a database of its own first; the live one is untouched until it has been read.
    const QString staging = vdb::StagedDatabaseName(target);
    if (!server.CreateDatabase(staging)) return server.LastError();
    // Read on the restore's own connection, with no more rights than the restore had.
    bool verified = true;
    QString error = server.RestoreDatabase(backupFile, staging,
                                           [&](Vollex11Conn& staged) {
                                               const QString why = verifyDatabase(staged);
                                               verified = why.isEmpty();
                                               return why;
                                           })
                        ? QString()
                        : server.LastError();
    if (!verified && notOurs) *notOurs = true;
    if (!error.isEmpty()) {
        dropDatabase(server, staging);
        return error;
    }

    // The live database steps aside and the restored one takes its name in one step: a program or
    // server session cut off between the two would leave no account set under the name.
    const QString old = vdb::RetiredDatabaseName(target);
    const QList<QPair<QString, QString>> renames =
        existing.isEmpty() ? QList<QPair<QString, QString>>{{staging, target}}
                           : QList<QPair<QString, QString>>{{existing, old}, {staging, target}};
    if (!server.RenameDatabases(renames)) {
        error = server.LastError();
        dropDatabase(server, staging);
        return error;
    }
    if (!existing.isEmpty()) dropDatabase(server, old);
    return QString();
}

QString backupOnServer(const QString& backupFile, const QString& database, Vollex11Conn& conn) {
    if (!vdb::IsSafeDatabaseName(database)) return QStringLiteral("数据库名称无效：") + database;
    Vollex11Conn db;
    db.ConfigureLike(conn, database);
    if (!db.Open()) return db.LastError();
    if (db.IsSystemDatabase(database)) return QStringLiteral("数据库名称无效：") + database;
    return db.DumpDatabase(database, backupFile) ? QString() : db.LastError();
}

} // namespace

QString BackupDbFile(const QString& sourceFile, const QString& backupFile) {
    if (!QFileInfo(sourceFile).isFile()) return QStringLiteral("所选择的库不存在，请重新选择！");
    Vollex11Conn c;
    c.DBType = 0;
    c.DataSource = sourceFile;
    if (!c.Open()) return c.LastError();
    return c.DumpDatabase(QString(), backupFile) ? QString() : c.LastError();
}

FileRestoreResult RestoreDbFile(const QString& backupFile, const QString& targetFile) {
    FileRestoreResult r;
    if (!QFileInfo(backupFile).isFile()) {
        r.error = QStringLiteral("所选择的库不存在，请重新选择！");
        return r;
    }
    const QString staging = targetFile + QStringLiteral(".") + uniqueSuffix() + QStringLiteral(".restore");
    if (!mdlFile::CopyPrivate(backupFile, staging, &r.error)) return r;
    // A copy broken off within its last page opens and passes every check of the engine, which
    // reads the missing bytes as zeros.
    r.error = vdb::SqliteFileSizeFault(staging);
    if (r.error.isEmpty()) {
        Vollex11Conn check;
        check.DBType = 0;
        check.DataSource = staging;
        r.error = verifyDatabase(check);
    }
    if (r.error.isEmpty() && QFileInfo::exists(targetFile)) {
        // Written into the account set through a connection under the engine's locks, never by
        // swapping the file: a connection that opened the old file, even one that has read nothing
        // yet, would write its pages back over the restore.
        Vollex11Conn live;
        live.DBType = 0;
        live.DataSource = targetFile;
        if (!live.Open() || !live.OverwriteFrom(staging)) {
            r.inUse = vdb::IsBusy(live.LastFailure());
            r.error = live.LastError();
        }
    } else if (r.error.isEmpty()) {
        // No file, so no connection on it: whatever log or journal still lies beside it belongs to a
        // file that is gone, and would be replayed over the restored one when it is next opened.
        removeSidecars(targetFile);
        r.error = vdb::ReplaceFile(staging, targetFile);
    }
    removeSqliteFiles(staging);
    return r;
}

QStringList ProgramDatabases(const Vollex11Conn& conn) {
    QStringList names;
    if (conn.DBType != 1) return names;
    Vollex11Conn server;
    server.ConfigureLike(conn, QStringLiteral("master"));
    if (!server.Open()) return names;
    QStringList wanted;
    if (gSession.DbMngConn && gSession.DbMngConn->IsOpen()) {
        if (RecordsetPtr rs =
                gSession.DbMngConn->OpenRecordset(QStringLiteral("Select DBName From DBList"))) {
            for (; !rs->EOF_(); rs->MoveNext())
                wanted << rs->Value(0).toString().trimmed();
        }
    }
    wanted << conn.Database;
    for (const QString& name : server.DatabaseNames()) {
        if (server.IsSystemDatabase(name) || !vdb::IsSafeDatabaseName(name)) continue;
        if (wanted.contains(name, Qt::CaseInsensitive)) names << name;
    }
    return names;
}

QString DBBackupDatabase(const QString& backupFile, const QString& database, Vollex11Conn& conn, bool) {
    const QString error = conn.DBType == 1 ? backupOnServer(backupFile, database, conn)
                                           : BackupDbFile(conn.DataSource, backupFile);
    if (!error.isEmpty())
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("DBBackupDatabase"), error, error);
    return reasonForUser(error);
}

QString DBRestoreDatabase(const QString& backupFile, const QString& database, const QString&, int,
                          bool replace, bool* notOurs) {
    if (notOurs) *notOurs = false;
    const QString error = restoreOnServer(backupFile, database, replace, notOurs);
    if (!error.isEmpty() && error != QStringLiteral("数据库已经存在!"))
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("DBRestoreDatabase"),
                               backupFile + QStringLiteral(" -> ") + database, error);
    return reasonForUser(error);
}

void ShowBackRestore(int operType, int modal) {
    static QPointer<dlgBackRestore> shared;
    if (!shared) shared = new dlgBackRestore(mdlMainWnd::Owner());
    dlgBackRestore& dlg = *shared;
    if (!gSession.DbConn) gSession.DbConn = std::make_shared<Vollex11Conn>();
    dlg.Init(gSession.DbConn, operType == 1 ? 1 : 0);
    // A restore closes the account set; when no restore ended the program, it is opened again.
    std::shared_ptr<Vollex11Conn> closed;
    if (operType == 1) {
        if (MsgBox(QStringLiteral("恢复必须关掉当前窗口,是否继续恢复？"), vbYesNo) != vbYes) return;
        // Every window on the account set goes first, while it can still save its work: a list
        // left open keeps the file in use and the restore would be refused.
        if (!CloseAccountSetWindows()) {
            MsgBox(QStringLiteral("还有窗口未关闭，无法恢复，请先保存并关闭所有窗口再进行恢复操作！"),
                   vbExclamation);
            return;
        }
        if (gSession.DbConn->IsOpen()) closed = gSession.DbConn;
        gSession.DbConn->Close();
    }
    const auto reopen = [closed] {
        if (closed && !closed->IsOpen() && !closed->Open())
            mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("ShowBackRestore"), closed->DataSource,
                                   closed->LastError());
    };
    if (modal == 1) {
        RunModal(dlg);
        reopen();
    } else {
        dlg.setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(&dlg, &QDialog::finished, &dlg, reopen, Qt::SingleShotConnection);
        dlg.show();
    }
}

} // namespace mdlSystem
