/*
 * Brings an existing account set into the list, from a database file or, when gSession.DBType is
 * 1, from a backup restored on the server. The chosen file passes through a check, a free code and
 * a copy or restore, and the row that results is added to DBList last. A file is checked before it
 * is copied, whereas a backup is judged during its restore. Codes and list access come from the
 * helpers shared with account-set creation, so the manager connection must be open.
 */
#include "accounts/account_set_import.h"

#include "accounts/backup_restore.h"
#include "app/busy_cursor.h"
#include "app/long_work.h"

#include "app/session.h"
#include "app/sys_db.h"
#include "core/error_block.h"
#include "core/file_dialogs.h"
#include "core/msg_box.h"
#include "core/file_paths.h"
#include "platform/db/db_file_copy.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

namespace mdlAccountSet {

namespace {

const char kSource[] = "dlgWzdFile";

QString notOurs() {
    return QStringLiteral("数据库 不是") + gSoftName + QStringLiteral("系列的数据库！请检查后再导入！");
}

void warnExists(const QString& what) {
    MsgBox(QStringLiteral("帐套") + what + QStringLiteral(" 已经存在,请重新输入!"), vbExclamation);
}

// A file of this program opens as a database and holds Sys_DBInfo.
bool validateFile(const QString& file) {
    // A connection of its own, so that testing a stranger's file leaves gSession.DbConn and the
    // set open on it alone.
    vdb::Vollex11Conn conn;
    conn.DBType = gSession.DBType;
    conn.DataSource = file;
    conn.User = gSession.DBUser;
    conn.Password = mdlSystem::DataDbPassword();
    if (!conn.Open()) {
        MsgBox(QStringLiteral("数据库 不是一个有效的数据库！请检查后再导入！"), vbExclamation);
        return false;
    }
    // Only the success of the query counts, so an empty Sys_DBInfo passes too. The recordset dies
    // with this statement and no longer holds the connection when it is closed.
    const bool ours = conn.OpenRecordset(QStringLiteral("Select * From Sys_DBInfo")) != nullptr;
    conn.Close();
    if (!ours) MsgBox(notOurs(), vbExclamation);
    return ours;
}

std::optional<DbListRow> importFile(const QString& chosen) {
    int counter = detail::CounterPastListed();
    QString code, target;
    const QString chosenPath = QFileInfo(chosen).absoluteFilePath();
    // Stops at the first free target, or at the chosen file itself if it already sits in the work
    // folder under the code being tried. With the counter at 2, choosing app2.sys there gives code
    // app2 and registers the file in place.
    do {
        code = CodeStem() + QString::number(counter++);
        target = AccountFilePath(code);
    } while (QFileInfo(target).absoluteFilePath() != chosenPath && QFileInfo::exists(target));
    // After the loop an existing target can only be the chosen file, which must not be copied onto
    // itself.
    if (!QFileInfo::exists(target)) {
        QDir().mkpath(QFileInfo(target).absolutePath());
        // The chosen file may be in use: what its log holds is copied too.
        if (const QString why = vdb::CopyDatabaseFile(chosen, target); !why.isEmpty())
            vb::Err().Raise(vb::ErrNo::InvalidArgument,
                            QStringLiteral("无法复制文件到 ") + target + QStringLiteral("\r\n") + why);
    }
    // A listed code is refused after the copy: the copy stays, unlisted.
    if (detail::IsListed(code)) {
        // Reached when the listed numbers have gaps. With app0 and app5 listed the counter starts
        // at 2; if app2.sys to app4.sys exist but app5.sys does not, the loop settles on app5.
        warnExists(target);
        return std::nullopt;
    }
    return DbListRow{code, QString(), target, QDateTime::currentDateTime()};
}

std::optional<DbListRow> importBackup(const QString& listTitle, const QString& backup) {
    vdb::Vollex11Conn& mng = detail::Manager();
    int counter = detail::CounterPastListed();
    QString code;
    do {
        code = CodeStem() + QString::number(counter++);
    } while (mng.IsExistDB(code));
    QString name;
    // An empty code is not tested here as in createServer; it is left to CheckAccountCode.
    if (!detail::AskCodeAndName(listTitle + QStringLiteral("导入"), code, name)) return std::nullopt;
    if (!CheckAccountCode(code)) return std::nullopt;
    code = detail::ServerCode(code);
    // The typed code may differ from the proposal, so the server is asked again. A database
    // already there is refused, not offered for listing, because this name is the restore's
    // target.
    if (mng.IsExistDB(code)) {
        warnExists(code);
        return std::nullopt;
    }
    QString error;
    bool restored = false;
    bool valid = false;
    {
        BusyCursor busy;
        // Restored into a copy of its own and checked before it takes the code's name.
        bool foreign = false;
        error = mdlLongWork::Run(QStringLiteral("正在导入帐套"), [&] {
            return mdlSystem::DBRestoreDatabase(backup, code, QString(), 1, false, &foreign);
        });
        // Three outcomes are told apart. No error sets both flags; an error with foreign set means
        // the backup belongs to another program, so only restored is true; an error alone clears
        // both and is logged below.
        restored = error.isEmpty() || foreign;
        valid = error.isEmpty();
    }
    if (!restored) {
        mdlFile::WriteErrorLog(kSource, QStringLiteral("ProcImportDB"), code, error);
        MsgBox(QStringLiteral("导入数据库失败 失败原因!"), vbExclamation);
        return std::nullopt;
    }
    if (!valid) {
        MsgBox(notOurs(), vbExclamation);
        return std::nullopt;
    }
    // A listed code is refused after the restore (the target path of a server row is empty): the
    // restored database stays, unlisted.
    if (detail::IsListed(code)) {
        warnExists(QString());
        return std::nullopt;
    }
    // DBSource stays empty for an imported server row, and deleteRow then keeps the server of the
    // connection settings.
    return DbListRow{code, name, QString(), QDateTime::currentDateTime()};
}

} // namespace

std::optional<DbListRow> ImportAccountSet(const QString& listTitle) {
    const bool server = gSession.DBType == 1;
    const QString chosen =
        mdlFile::ShowOpenFileDialog(QString(), server ? QStringLiteral("bak") : QStringLiteral("sys"));
    if (chosen.isEmpty()) return std::nullopt;
    // Runs outside the ErrorBlock and shows its own message, so a refused file does not bring up
    // the import-failed box as well.
    if (!server && !validateFile(chosen)) return std::nullopt;
    ErrOptions options;
    // Given to ErrorBlock for raised errors, such as a failed copy or list insert. Refusals return
    // nullopt after their own warning and do not raise.
    options.after = [](int, const QString& description) {
        MsgBox(QStringLiteral("导入数据库失败 失败原因[") + description + QStringLiteral("]"), vbExclamation);
    };
    return ErrorBlock(
        kSource, "ProcImportDB", {}, std::optional<DbListRow>(),
        [&]() -> std::optional<DbListRow> {
            std::optional<DbListRow> row = server ? importBackup(listTitle, chosen) : importFile(chosen);
            if (row) detail::AddListRow(*row);
            return row;
        },
        options);
}

} // namespace mdlAccountSet
