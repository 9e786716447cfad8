/*
 * Fills a new account set with the goods of the default library. DBInitMtl clears the mobile
 * number and hands over to ImportDftMtl, which opens the library and the account set on separate
 * connections and copies two tables inside one transaction. Whether an account set is a file or a
 * server database is decided by gSession.DBType, not by the arguments.
 */
#include "app/account_prepare.h"

#include "app/busy_cursor.h"
#include "app/cfg_import.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/soft_parm.h"
#include "app/sys_db.h"
#include "core/error_block.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>

namespace mdlSystem {

namespace {

// Any DBType other than 0 in the session means the server. For a file, user and database are
// ignored and the password comes from DataDbPassword. The result of Open is not returned, so
// callers must check IsOpen before using the connection.
void openAccountSet(vdb::Vollex11Conn& conn, const QString& dataSource, const QString& user,
                    const QString& database) {
    if (gSession.DBType != 0) {
        conn.DBType = 1;
        conn.DataSource = dataSource;
        conn.Database = database;
        conn.User = user;
        conn.Password = gSession.DBPwd;
    } else {
        conn.DBType = 0;
        conn.DataSource = dataSource;
        conn.Password = DataDbPassword();
    }
    conn.Open();
}

// Reads the library table before emptying the target, so an unreadable source raises while the old
// rows are still there. It must run inside a transaction, since the delete is undone only by a
// rollback.
void copyTable(vdb::Vollex11Conn& library, vdb::Vollex11Conn& target, const QString& table,
               const QString& caption) {
    vdb::RecordsetPtr source = library.OpenOrRaise(QStringLiteral("Select * From ") + table);
    target.ExecuteOrRaise(QStringLiteral("Delete From ") + table + QStringLiteral(" Where 1=1"));
    // The condition 1=-1 matches no row: the recordset comes back empty, with just the table's
    // columns, ready to take the copied rows.
    vdb::RecordsetPtr dest =
        target.OpenOrRaise(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=-1"));
    mdlMainWnd::SetProgressOn(caption);
    const CopyStats stats = CopyRs(source, dest, QString());
    // Progress is turned off before the result is checked, so that raising the error does not
    // leave it on the screen. With 3 failures in Pub_CJB the error reads "Pub_CJB: 3 rows not
    // copied".
    mdlMainWnd::SetProgressOff();
    // Half a catalogue is worse than the template's: the whole import is undone.
    if (!stats.Ok())
        vb::Err().Raise(vb::ErrNo::DbFailure,
                        QStringLiteral("%1: %2 rows not copied").arg(table).arg(stats.failures));
}

} // namespace

// Joins the two parts without adding a separator. An empty file name yields just the data path,
// which is why ImportDftMtl tests the name itself.
QString DftMtlFilePath() {
    return DataPath() + gSoftParm.DftDBMtlFile;
}

void DBInitMtl(const QString& dataSource, const QString& user, const QString& database) {
    ErrorBlock("mdlSystem", "DBInitMtl", {}, [&] {
        vdb::Vollex11Conn conn;
        openAccountSet(conn, dataSource, user, database);
        if (!conn.IsOpen()) return;
        conn.ExecuteOrRaise(QStringLiteral("Update Sys_Info Set Cont='' Where Code='Mobile'"));
        // Closed first because ImportDftMtl opens its own connection to the same account set. Its
        // result is not used: the cleared number stays even when no goods are imported.
        conn.Close();
        ImportDftMtl(dataSource, user, database);
    });
}

bool ImportDftMtl(const QString& dataSource, const QString& user, const QString& database) {
    BusyCursor busy;
    // The false after the braces is what the caller gets when the body throws.
    return ErrorBlock("mdlSystem", "DBInitMtl", {}, false, [&] {
        const QString file = DftMtlFilePath();
        vdb::Vollex11Conn library;
        library.DBType = 0;
        library.DataSource = file;
        library.Password = DataDbPassword();
        // A folder or a missing name is no library; the file connection would refuse it anyway.
        if (gSoftParm.DftDBMtlFile.isEmpty() || !QFileInfo(file).isFile() || !library.Open()) return false;
        vdb::Vollex11Conn target;
        openAccountSet(target, dataSource, user, database);
        if (!target.IsOpen()) return false;
        // Selects no rows; it only checks that the library has the group table. This happens
        // before the transaction, so a wrong file leaves the account set untouched.
        if (!library.OpenRecordset(QStringLiteral("Select * From Pub_CJGroup Where 1=-1"))) {
            mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("DBInitMtl"),
                                   dataSource + QStringLiteral("无商品资料，不是一个正确的商品库"),
                                   library.LastError());
            return false;
        }
        // Groups and goods share one transaction, so a failure in the second table also brings
        // back the old groups.
        vdb::RunInTransaction(target, [&] {
            copyTable(library, target, QStringLiteral("Pub_CJGroup"), QStringLiteral("开始导入分组信息"));
            copyTable(library, target, QStringLiteral("Pub_CJB"), QStringLiteral("开始导入商品资料信息"));
        });
        return true;
    });
}

} // namespace mdlSystem
