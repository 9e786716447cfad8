#include "accounts/backup_restore.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "accounts/account_set_open.h"
#include "accounts/dlg_back_restore.h"
#include "core/error_log.h"
#include "core/file_paths.h"
#include "core/msg_box.h"
#include "platform/db/vollex11_conn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <filesystem>
#include <system_error>

namespace mdlSystem {

namespace {

std::function<void()>& closeActiveChildHook() {
    static std::function<void()> hook;
    return hook;
}

QString uniqueSuffix() {
    return QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// Replaces to with from in one step; the old file at to disappears only when the new one is there.
QString replaceFile(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    return ec ? QString::fromLocal8Bit(ec.message().c_str()) : QString();
}

void removeSqliteFiles(const QString& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

// Moves what the write-ahead log holds into the file; true when no other connection keeps it open.
bool checkpointFile(const QString& file, QString* error) {
    {
        Vollex11Conn c;
        c.DBType = 0;
        c.DataSource = file;
        if (!c.Open()) {
            *error = c.LastError();
            return false;
        }
        if (!c.ExecuteScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"))) {
            *error = c.LastError();
            return false;
        }
    }
    // The last connection to close removes the log; one left behind belongs to another connection.
    return !QFileInfo::exists(file + QStringLiteral("-wal"));
}

// The copy opens as a database of this program: its Sys_DBInfo reads.
QString verifyDatabase(Vollex11Conn& c) {
    if (!c.Open()) return c.LastError();
    if (c.DBType == 0) {
        // A file cut short can still open and read its first pages.
        const QString check = c.Scalar(QStringLiteral("PRAGMA quick_check")).toString();
        if (check != QLatin1String("ok")) return check.isEmpty() ? c.LastError() : check;
    }
    RecordsetPtr rs = c.OpenRecordset(QStringLiteral("Select * From Sys_DBInfo"));
    if (!rs) return c.LastError();
    rs.reset();
    c.Close();
    return QString();
}

// ---- server tools ----

QString toolPath(const QString& name) {
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) return found;
    // Debian keeps the versioned tools outside PATH; the newest can read every older server.
    QDir base(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions) {
        const QString p = base.filePath(v + QStringLiteral("/bin/") + name);
        if (QFileInfo(p).isExecutable()) return p;
    }
    return QString();
}

// Runs a server tool; the password travels in the environment, never on the command line.
QString runTool(const QString& name, QStringList args, const QString& source, const QString& user,
                const QString& password) {
    const QString program = toolPath(name);
    if (program.isEmpty()) return name + QStringLiteral(" 未安装");
    const vdb::ServerAddress a = vdb::SplitServer(source);
    QStringList conn{QStringLiteral("--host=") + a.host};
    if (!a.port.isEmpty()) conn << QStringLiteral("--port=") + a.port;
    if (!user.isEmpty()) conn << QStringLiteral("--username=") + user;
    conn << QStringLiteral("--no-password");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("15"));
    p.setProcessEnvironment(env);
    p.start(program, conn + args);
    if (!p.waitForStarted(30000)) return name + QStringLiteral(": ") + p.errorString();
    if (!p.waitForFinished(6 * 3600 * 1000)) {
        p.kill();
        p.waitForFinished(5000);
        return name + QStringLiteral(": 超时");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return err.isEmpty() ? name + QStringLiteral(" 失败 (%1)").arg(p.exitCode()) : err;
    }
    return QString();
}

bool isServerOwnDatabase(const QString& name) {
    static const QStringList own{QStringLiteral("postgres"), QStringLiteral("template0"),
                                 QStringLiteral("template1"), QStringLiteral("master")};
    return own.contains(name.toLower());
}

// A name checked by IsSafeDatabaseName, as an identifier.
QString ident(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The name as the server stores it, empty when there is no such database.
QString serverName(Vollex11Conn& server, const QString& name) {
    return server
        .Scalar(QStringLiteral("Select datname From pg_database Where lower(datname)=lower(?)"), {name})
        .toString();
}

// Ends the other sessions on a database and keeps new ones out while it is renamed.
void closeSessions(Vollex11Conn& server, const QString& name) {
    server.OpenRecordsetP(QStringLiteral("Select pg_terminate_backend(pid) From pg_stat_activity "
                                         "Where datname=? And pid<>pg_backend_pid()"),
                          {name});
}

bool renameDatabase(Vollex11Conn& server, const QString& from, const QString& to) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        closeSessions(server, from);
        if (server.ExecuteScript(
                QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(ident(from), ident(to))))
            return true;
        QThread::msleep(200);
    }
    return false;
}

void dropDatabase(Vollex11Conn& server, const QString& name) {
    if (!server.ExecuteScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(ident(name))))
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("DBRestoreDatabase"), name, server.LastError());
}

QString restoreOnServer(const QString& backupFile, const QString& database, bool replace, bool* notOurs) {
    if (!vdb::IsSafeDatabaseName(database) || isServerOwnDatabase(database))
        return QStringLiteral("数据库名称无效：") + database;
    if (!QFileInfo(backupFile).isFile())
        return QStringLiteral("文件【") + backupFile + QStringLiteral("】不存在");
    Vollex11Conn server;
    server.DBType = 1;
    server.DataSource = gSession.DBSource;
    server.User = gSession.DBUser;
    server.Password = gSession.DBPwd;
    server.Database = QStringLiteral("master");
    if (!server.Open()) return server.LastError();
    const QString existing = serverName(server, database);
    if (!existing.isEmpty() && !replace) return QStringLiteral("数据库已经存在!");
    const QString target = existing.isEmpty() ? database.toLower() : existing;

    // The dump goes into a database of its own first; the live one is untouched until it has been read.
    const QString staging = target.left(40) + QStringLiteral("_rs_") + uniqueSuffix().toLower();
    if (!server.ExecuteScript(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(ident(staging))))
        return server.LastError();
    QString error = runTool(QStringLiteral("pg_restore"),
                            {QStringLiteral("--dbname=") + staging, QStringLiteral("--no-owner"),
                             QStringLiteral("--no-privileges"), QStringLiteral("--exit-on-error"),
                             QStringLiteral("--single-transaction"), backupFile},
                            server.DataSource, server.User, server.Password);
    if (error.isEmpty()) {
        Vollex11Conn check;
        check.ConfigureLike(server, staging);
        error = verifyDatabase(check);
        if (!error.isEmpty() && notOurs) *notOurs = true;
    }
    if (!error.isEmpty()) {
        dropDatabase(server, staging);
        return error;
    }

    if (!existing.isEmpty()) {
        const QString old = target.left(40) + QStringLiteral("_old_") + uniqueSuffix().toLower();
        if (!renameDatabase(server, existing, old)) {
            error = server.LastError();
            dropDatabase(server, staging);
            return error;
        }
        if (!server.ExecuteScript(
                QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(ident(staging), ident(target)))) {
            error = server.LastError();
            renameDatabase(server, old, existing);
            dropDatabase(server, staging);
            return error;
        }
        dropDatabase(server, old);
        return QString();
    }
    if (!server.ExecuteScript(
            QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(ident(staging), ident(target)))) {
        error = server.LastError();
        dropDatabase(server, staging);
        return error;
    }
    return QString();
}

QString backupOnServer(const QString& backupFile, const QString& database, Vollex11Conn& conn) {
    if (!vdb::IsSafeDatabaseName(database) || isServerOwnDatabase(database))
        return QStringLiteral("数据库名称无效：") + database;
    const QFileInfo fi(backupFile);
    if (!QDir().mkpath(fi.absolutePath())) return QStringLiteral("无法创建文件夹：") + fi.absolutePath();
    // Written beside the target and renamed: an existing backup stays whole until the new one is.
    const QString part = backupFile + QStringLiteral(".") + uniqueSuffix() + QStringLiteral(".part");
    QString error = runTool(QStringLiteral("pg_dump"),
                            {QStringLiteral("--format=custom"), QStringLiteral("--file=") + part,
                             QStringLiteral("--dbname=") + database},
                            conn.DataSource, conn.User, conn.Password);
    if (error.isEmpty() && QFileInfo(part).size() == 0) error = QStringLiteral("备份文件为空");
    if (error.isEmpty()) error = replaceFile(part, backupFile);
    if (!error.isEmpty()) QFile::remove(part);
    return error;
}

} // namespace

void SetCloseActiveChild(std::function<void()> closeActiveChild) {
    closeActiveChildHook() = std::move(closeActiveChild);
}

QString BackupDbFile(const QString& sourceFile, const QString& backupFile) {
    if (!QFileInfo(sourceFile).isFile()) return QStringLiteral("所选择的库不存在，请重新选择！");
    QString error;
    if (!checkpointFile(sourceFile, &error) && !error.isEmpty()) return error;
    const QFileInfo fi(backupFile);
    if (!QDir().mkpath(fi.absolutePath())) return QStringLiteral("无法创建文件夹：") + fi.absolutePath();
    const QString part = backupFile + QStringLiteral(".") + uniqueSuffix() + QStringLiteral(".part");
    QFile source(sourceFile);
    if (!source.copy(part)) return source.errorString();
    QFile::setPermissions(part, QFile::permissions(part) | QFileDevice::WriteOwner);
    error = replaceFile(part, backupFile);
    if (!error.isEmpty()) QFile::remove(part);
    return error;
}

FileRestoreResult RestoreDbFile(const QString& backupFile, const QString& targetFile) {
    FileRestoreResult r;
    if (!QFileInfo(backupFile).isFile()) {
        r.error = QStringLiteral("所选择的库不存在，请重新选择！");
        return r;
    }
    const QString staging = targetFile + QStringLiteral(".") + uniqueSuffix() + QStringLiteral(".restore");
    QFile source(backupFile);
    if (!source.copy(staging)) {
        r.error = source.errorString();
        return r;
    }
    QFile::setPermissions(staging, QFile::permissions(staging) | QFileDevice::WriteOwner);
    Vollex11Conn check;
    check.DBType = 0;
    check.DataSource = staging;
    r.error = verifyDatabase(check);
    if (r.error.isEmpty() && QFileInfo::exists(targetFile)) {
        QString error;
        // A log left by another connection would be replayed onto the new file: refuse while one is open.
        if (!checkpointFile(targetFile, &error)) {
            r.inUse = error.isEmpty();
            r.error = error.isEmpty() ? QStringLiteral("文件正在使用") : error;
        }
    }
    if (r.error.isEmpty()) r.error = replaceFile(staging, targetFile);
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
    RecordsetPtr rs =
        server.OpenRecordset(QStringLiteral("Select datname From pg_database Order By datname"));
    if (!rs) return names;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString name = rs->Value(0).toString();
        if (isServerOwnDatabase(name) || !vdb::IsSafeDatabaseName(name)) continue;
        if (wanted.contains(name, Qt::CaseInsensitive)) names << name;
    }
    return names;
}

QString DBBackupDatabase(const QString& backupFile, const QString& database, Vollex11Conn& conn, bool) {
    const QString error = conn.DBType == 1 ? backupOnServer(backupFile, database, conn)
                                           : BackupDbFile(conn.DataSource, backupFile);
    if (!error.isEmpty())
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("DBBackupDatabase"), error, error);
    return error;
}

QString DBRestoreDatabase(const QString& backupFile, const QString& database, const QString&, int,
                          bool replace, bool* notOurs) {
    if (notOurs) *notOurs = false;
    const QString error = restoreOnServer(backupFile, database, replace, notOurs);
    if (!error.isEmpty() && error != QStringLiteral("数据库已经存在!"))
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("DBRestoreDatabase"),
                               backupFile + QStringLiteral(" -> ") + database, error);
    return error;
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
        if (gSession.DbConn->IsOpen()) closed = gSession.DbConn;
        gSession.DbConn->Close();
        if (closeActiveChildHook()) closeActiveChildHook()();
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
