#pragma once
// Backing up and restoring an account set: a copy of the file in the single-user edition, the
// server's own dump and restore tools in the network edition. A restore never touches the live
// account set before the new copy is complete and has been opened and read.
#include <QString>
#include <QStringList>
#include <functional>

namespace vdb {
class Vollex11Conn;
}

namespace mdlSystem {

// Opens the shared backup and restore dialog on the session's account set: operType 0 backup,
// 1 restore (asks first, then closes the document windows and the account set); modal 1 shows
// it modally, 0 modeless. Owned by the main window.
void ShowBackRestore(int operType, int modal);

// Backs up one database to a file: on a server with the server's dump tool, for a file database
// (conn.DBType 0) a copy of conn's file. The file is written whole or left as it was. append is
// accepted for the callers' sake: a dump file holds one backup, so the file is always replaced.
// Returns the empty text on success, otherwise why it failed (without the statements a server tool
// quotes; those go to the log only).
QString DBBackupDatabase(const QString& backupFile, const QString& database, vdb::Vollex11Conn& conn,
                         bool append = false);

// Restores a server database from a dump made by DBBackupDatabase, with the session's server
// settings (gSession.DBSource, DBUser, DBPwd). The dump goes into a new database first, which must
// open and read; only then is it put in the place of the named one. dataFolder and fileNo are
// accepted for the callers' sake. Returns the empty text on success, "数据库已经存在!" when the
// database exists and replace is false, otherwise why it failed; a failure leaves the database as it was.
// *notOurs is set when the dump restored but is no account set of this program (no Sys_DBInfo).
QString DBRestoreDatabase(const QString& backupFile, const QString& database,
                          const QString& dataFolder = QString(), int fileNo = 1, bool replace = true,
                          bool* notOurs = nullptr);

// The file edition: copies everything committed in the account-set file, also what its write-ahead
// log still holds, to the backup file, which is checked before it takes its name (written whole or
// not at all). The account set may stay open and in use meanwhile.
QString BackupDbFile(const QString& sourceFile, const QString& backupFile);
// Copies the backup beside the account-set file, opens it and reads Sys_DBInfo, then writes it over
// the account-set file through the engine's own locks, in one transaction (a missing file is put in
// place by a rename). Connections open on the file read the restored content next; a write that
// goes on elsewhere past the wait refuses the restore (inUse).
struct FileRestoreResult {
    QString error; // empty on success
    bool inUse = false;
};
FileRestoreResult RestoreDbFile(const QString& backupFile, const QString& targetFile);

// The account sets of this program on the server that conn points at: the databases listed in the
// manager's DBList (gSession.DbMngConn) and conn's own database, those that exist, never the server's.
QStringList ProgramDatabases(const vdb::Vollex11Conn& conn);

} // namespace mdlSystem
