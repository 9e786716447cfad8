/*
 * Tests and stores the server login for the settings windows. Both functions take plain texts,
 * keep their exceptions to themselves and clear the shared error object at the end, so a caller
 * needs no error handling around them. The test uses a connection of its own and leaves the
 * session alone; the save writes the file first and then refreshes the session from it.
 */
#include "accounts/server_settings.h"

#include "app/run_info.h"
#include "app/session.h"
#include "core/app_info.h"
#include "core/ini_file.h"
#include "core/msg_box.h"
#include "core/password_text.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

namespace mdlSystem {

void TestServerConnection(const QString& server, const QString& user, const QString& password,
                          const QString& database, bool restartNote) {
    // The test reports by its messages only; nothing it meets reaches the caller.
    try {
        vdb::Vollex11Conn conn;
        conn.DBType = 1;
        conn.Password = password;
        conn.User = user.trimmed();
        conn.DataSource = server;
        // Connects to master instead of the typed database, so that a missing database can be told
        // apart from a server or login that fails. IsExistDB then looks for the typed name.
        conn.Database = QStringLiteral("master");
        if (!conn.Open()) {
            MsgBox(
                QStringLiteral(
                    "连接服务器错误，请确定PostgreSQL数据库服务器是否开启以及网络连接是否正确!错误信息：") +
                    conn.LastError(),
                vbExclamation, mdlApp::AppTitle());
        } else if (conn.IsExistDB(database.trimmed())) {
            MsgBox(QStringLiteral("连接服务器和数据库成功!") +
                       (restartNote ? QStringLiteral("如果要应用新的连接设置，则必须重新启动程序！") : QString()),
                   vbInformation, mdlApp::AppTitle());
        } else {
            MsgBox(QStringLiteral("连接服务器成功，但是数据库") + database +
                       QStringLiteral("并不存在，建议先创建数据库！"),
                   vbInformation, mdlApp::AppTitle());
        }
        conn.Close();
    } catch (...) {
    }
    vb::Err().Clear();
}

void SaveServerSettings(const QString& server, const QString& user, const QString& password,
                        const QString& database) {
    try {
        // Without an open settings file the writes are skipped, but the session is still re-read
        // below.
        if (gSysIni) {
            const QString section = QStringLiteral("DBSet");
            gSysIni->WriteString(section, QStringLiteral("DBSource"), server.trimmed());
            gSysIni->WriteString(section, QStringLiteral("DBUser"), user.trimmed());
            // Trimmed before encoding, since afterwards the outer spaces would be part of the
            // encoded text.
            gSysIni->WriteString(section, QStringLiteral("DBPwd"), mdlString::EncodeText(password.trimmed()));
            gSysIni->WriteString(section, QStringLiteral("DBProj"), database.trimmed());
        }
        // Must follow the writes, or the session would keep the old values. A write that throws
        // skips this step too.
        ReadDbConfig();
    } catch (...) {
    }
    vb::Err().Clear();
}

} // namespace mdlSystem
