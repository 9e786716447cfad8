#include "security/sys_log.h"

#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "data/record_ids.h"
#include "platform/db/vollex11_conn.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

namespace mdlJxc {

namespace {

// Sets a column the table has; an older Sys_Log without it still gets the row.
void setIfPresent(Recordset& rs, const QString& name, const QVariant& value) {
    if (rs.HasField(name)) rs.SetValue(name, value);
}

} // namespace

void AppendSysLog(const QString& billCode, const QString& operation, const QString& action) {
    Vollex11Conn* conn = gSession.DbConn.get();
    if (!conn) vb::Err().Raise(vb::ErrNo::OperationClosed, QStringLiteral("no account set is open"));
    RecordsetPtr rs = conn->OpenRecordset(QStringLiteral("Select * From Sys_Log Where 1=2"));
    if (!rs) vb::Err().Raise(vb::ErrNo::DbFailure, conn->LastError());
    rs->AddNew();
    setIfPresent(*rs, QStringLiteral("OccurTime"), QDateTime::currentDateTime());
    setIfPresent(*rs, QStringLiteral("BillCode"), billCode);
    setIfPresent(*rs, QStringLiteral("Action"), action);
    setIfPresent(*rs, QStringLiteral("Operation"), operation);
    setIfPresent(*rs, QStringLiteral("LoginUserName"), gSession.UserName);
    setIfPresent(*rs, QStringLiteral("ComputerName"), gSession.PcName);
    setIfPresent(*rs, QStringLiteral("ComputerIP"), gSession.LocalIP);
    setIfPresent(*rs, QStringLiteral("ComputerUser"), gSession.WinUser);
    if (gSession.DBVer > 12) {
        const QDate today = QDate::currentDate();
        setIfPresent(*rs, QStringLiteral("TJYear"), today.year());
        setIfPresent(*rs, QStringLiteral("TJMonth"), today.month());
        if (action == QLatin1String("Login") || action == QStringLiteral("登陆")) {
            setIfPresent(*rs, QStringLiteral("FlagL"), 1);
        } else if (action != QLatin1String("LoginOut") && action != QStringLiteral("退出")) {
            setIfPresent(*rs, QStringLiteral("FlagO"), 1);
        }
    }
    if (!rs->HasField(QStringLiteral("ID"))) {
        if (!rs->Update()) vb::Err().Raise(vb::ErrNo::DbFailure, rs->LastError());
        return;
    }
    // Many sessions log at once, often inside a caller's transaction: the key is taken under the
    // table's new-key lock, and a collision undoes only its own attempt.
    mdlIndex::InsertWithNewID(*conn, QStringLiteral("Sys_Log"), QStringLiteral("ID"), [&](int id) {
        rs->SetValue(QStringLiteral("ID"), id);
        return rs->Update();
    });
}

void WriteSysLog(const QString& billCode, const QString& operation, const QString& action, int force) {
    if (force == 0 && gSettings.AutoLog == 0) return;
    ErrorBlock("mdlJXC", "WriteSysLog", {}, [&] { AppendSysLog(billCode, operation, action); });
}

void AddLogInfoEx() {
    ErrorBlock("mdlJXC", "AddLogInfoEx", {},
               [&] { WriteSysLog(gSession.LoginTime, QStringLiteral("登陆"), QStringLiteral("Login"), 0); });
}

QString SysLogShownText(const QString& stored) {
    static const QHash<QString, QString> shown{{QStringLiteral("Login"), QStringLiteral("登录")},
                                               {QStringLiteral("LoginOut"), QStringLiteral("退出登录")}};
    return shown.value(stored, stored);
}

} // namespace mdlJxc
