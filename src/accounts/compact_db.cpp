/*
 * Closes the windows on an account set, gives up its connection and compacts its file, telling the
 * user the outcome in a message box.
 */
#include "accounts/compact_db.h"

#include "accounts/account_set_release.h"

#include "core/error_log.h"
#include "core/msg_box.h"
#include "platform/db/vollex11_conn.h"

namespace mdlSystem {

bool CompactDatabase(std::shared_ptr<vdb::Vollex11Conn>& conn) {
    // A list left open would keep reading a file that is rewritten under it, on a closed connection.
    if (!CloseAccountSetWindows()) {
        MsgBox(QStringLiteral("还有窗口未关闭，无法压缩，请先保存并关闭所有窗口再压缩数据库！"),
               vbExclamation);
        return false;
    }
    Vollex11Compact compactor;
    compactor.DBType = 0;
    // Taken before conn is emptied below; a null conn counts as no file database and ends in the
    // error branch.
    const bool fileDatabase = conn && conn->DBType == 0;
    compactor.DataSource = conn ? conn->DataSource : QString();
    compactor.Password = QString();
    // From here the caller's pointer is empty on success and failure alike, so it needs a new
    // connection to go on.
    if (conn) conn->Close();
    conn.reset();

    QString error;
    if (!fileDatabase)
        error = QStringLiteral("只能压缩单机版数据库");
    else if (!compactor.Compact(compactor.DataSource, true))
        error = compactor.LastError();
    if (!error.isEmpty()) {
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("CompactDatabase"), compactor.DataSource, error);
        MsgBox(QStringLiteral("压缩数据库失败！"), vbCritical);
        return false;
    }
    MsgBox(QStringLiteral("已经成功压缩数据库了！"), vbInformation);
    return true;
}

} // namespace mdlSystem
