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

// The values of one line by column, the session's user and computer beside it.
QList<QPair<QString, QVariant>> sysLogValues(const SysLogLine& line, const QDateTime& now) {
    QList<QPair<QString, QVariant>> v{{QStringLiteral("OccurTime"), now},
                                      {QStringLiteral("BillCode"), line.billCode},
                                      {QStringLiteral("Action"), line.action},
                                      {QStringLiteral("Operation"), line.operation},
                                      {QStringLiteral("LoginUserName"), gSession.UserName},
                                      {QStringLiteral("ComputerName"), gSession.PcName},
                                      {QStringLiteral("ComputerIP"), gSession.LocalIP},
                                      {QStringLiteral("ComputerUser"), gSession.WinUser}};
    if (gSession.DBVer > 12) {
        const QDate today = now.date();
        v << qMakePair(QStringLiteral("TJYear"), QVariant(today.year()))
          << qMakePair(QStringLiteral("TJMonth"), QVariant(today.month()));
        if (line.action == QLatin1String("Login") || line.action == QStringLiteral("登陆"))
            v << qMakePair(QStringLiteral("FlagL"), QVariant(1));
        else if (line.action != QLatin1String("LoginOut") && line.action != QStringLiteral("退出"))
            v << qMakePair(QStringLiteral("FlagO"), QVariant(1));
    }
    return v;
}

} // namespace

void AppendSysLog(const QString& billCode, const QString& operation, const QString& action) {
    AppendSysLogs({SysLogLine{billCode, operation, action}});
}

void AppendSysLogs(const QList<SysLogLine>& lines) {
    if (lines.isEmpty()) return;
    Vollex11Conn* conn = gSession.DbConn.get();
    if (!conn) vb::Err().Raise(vb::ErrNo::OperationClosed, QStringLiteral("no account set is open"));
    // Only the columns the table has: an older Sys_Log without some still gets its rows.
    const QHash<QString, vdb::ColumnTypes::Kind> kinds = conn->ColumnKinds(QStringLiteral("Sys_Log"));
    if (kinds.isEmpty()) vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("Sys_Log 表不存在或无法读取"));
    const bool keyed = kinds.contains(QStringLiteral("id"));
    const QDateTime now = QDateTime::currentDateTime();
    QStringList columns;
    QList<QVariantList> rows;
    for (const SysLogLine& line : lines) {
        QVariantList values;
        const QList<QPair<QString, QVariant>> all = sysLogValues(line, now);
        for (const auto& [column, value] : all)
            if (kinds.contains(column.toLower())) {
                if (rows.isEmpty()) columns << column;
                values << value;
            }
        rows << values;
    }
    if (keyed) columns.prepend(QStringLiteral("ID"));
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("Insert Into Sys_Log (") + columns.join(QLatin1Char(',')) +
                           QStringLiteral(") Values (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    // One statement for every row, its values bound; a failing row fails the batch.
    auto insertAll = [&](int firstID) {
        for (int i = 0; i < rows.size(); ++i)
            if (!conn->ExecuteP(insert, keyed ? QVariantList{firstID + i} + rows[i] : rows[i])) return false;
        return true;
    };
    if (!keyed) {
        vdb::TransGuard level(*conn);
        if (!level.Begun() || !insertAll(0) || !level.Commit()) vdb::RaiseDbError(*conn);
        return;
    }
    // Many sessions log at once, often inside a caller's transaction: the keys are taken under the
    // table's new-key lock (the first is max plus one, the rest follow it), and a collision undoes
    // only this batch's attempt.
    mdlIndex::InsertWithNewIDs(*conn, QStringLiteral("Sys_Log"), QStringLiteral("ID"), int(rows.size()),
                               insertAll);
}

void WriteSysLog(const QString& billCode, const QString& operation, const QString& action, int force) {
    if (force == 0 && gSettings.AutoLog == 0) return;
    ErrorBlock("mdlJXC", "WriteSysLog", {}, [&] { AppendSysLog(billCode, operation, action); });
}

void AddLogInfoEx() {
    ErrorBlock("mdlJXC", "AddLogInfoEx", {},
               [&] { WriteSysLog(gSession.LoginTime, QStringLiteral("登陆"), QStringLiteral("Login"), 0); });
}

} // namespace mdlJxc
