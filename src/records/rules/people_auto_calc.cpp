#include "records/rules/people_auto_calc.h"

#include "app/busy_cursor.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "records/records_links.h"

#include <QDateTime>
#include <QStringList>

namespace {

struct RecalcStatement {
    QString sql;
    QVariantList params;
};

// The statements of the employee run, in their order: service only for employees in post, the
// year-month texts from the month counts written just before them. Versions up to 18 have the
// year counts alone.
// The day counted to is the program's today, bound, so that the run and its day marker agree.
QList<RecalcStatement> employeeAgeStatements(int dbVer) {
    const bool months = dbVer > 18;
    const QVariantList today{QDateTime(mdlSystem::Today(), QTime(0, 0))};
    QList<RecalcStatement> out;
    out << RecalcStatement{
        QStringLiteral("Update Rs_Employee Set WorkYears =DATEDIFF('yyyy',RZDate,?)  Where  ZZState= '在职'"), today};
    if (months) {
        out << RecalcStatement{
            QStringLiteral("Update Rs_Employee Set WorkMonths =DATEDIFF('m',RZDate,?)  Where  ZZState= '在职'"), today};
        out << RecalcStatement{QStringLiteral("Update Rs_Employee Set WorkYearMonth =cstr((WorkMonths- WorkMonths Mod "
                                              "12)/12) +'年:'+  cstr(WorkMonths Mod 12)+'月' Where  ZZState= '在职'"),
                               {}};
    }
    out << RecalcStatement{QStringLiteral("Update Rs_Employee Set Age =DATEDIFF('yyyy',birthday,?)"), today};
    if (months) {
        out << RecalcStatement{QStringLiteral("Update Rs_Employee Set AgeMonths =DATEDIFF('m',birthday,?)  "), today};
        out << RecalcStatement{QStringLiteral("Update Rs_Employee Set AgeYearMonth =cstr((AgeMonths- AgeMonths Mod "
                                              "12)/12) +'年:'+  cstr(AgeMonths Mod 12)+'月'  Where AgeMonths>0 "),
                               {}};
    }
    return out;
}

// Runs the statements in one transaction on the account set; false, logged with the statement
// that failed, when one did (the transaction is then rolled back whole).
bool runRecalcStatements(const char* procedure, const QList<RecalcStatement>& statements) {
    BusyCursor busy;
    QString current;
    return ErrorBlock("mdlSystem", procedure, [&] { return current; }, [&] {
        vdb::Vollex11Conn& conn = *gSession.DbConn;
        vdb::RunInTransaction(conn, [&] {
            for (const RecalcStatement& st : statements) {
                current = st.sql;
                conn.ExecuteOrRaise(st.sql, st.params);
            }
        });
    });
}

struct AutoCalcKind {
    const char* table;   // lower case
    const char* parmCode; // the day of the last run
    bool (*run)();
};

const AutoCalcKind kAutoCalcKinds[] = {
    {"rs_employee", "RSAutoCalcAge", mdlSystem::RSAutoCalcAge},
    {"ht_zwb", "HT_ZWBCalc", mdlSystem::HTZWAutoCalc},
};

} // namespace

namespace mdlSystem {

bool RSAutoCalcAge() {
    return runRecalcStatements("RSAutoCalcAge", employeeAgeStatements(gSession.DBVer));
}

bool HTZWAutoCalc() {
    // Every let or rented space becomes not let, then the spaces of lease-out contracts in force
    // (both bounds strict) are let again: one statement for all of them.
    const QDateTime now = mdlSystem::Now();
    return runRecalcStatements(
        "HTZWAutoCalc",
        {{QStringLiteral("Update HT_ZWB Set ZLState='未租' Where ZLState='出租' Or ZLState='承租'"), {}},
         {QStringLiteral("Update HT_ZWB Set ZLState='出租' Where Code In (Select zlcode From v_htzlb "
                         "Where ? >begindate And ? < enddate And Val(htsftype)=1)"),
          {now, now}}});
}

void AutoCalcParm(const QString& table, bool forced) {
    const QString lower = table.toLower();
    bool ok = true;
    for (const AutoCalcKind& kind : kAutoCalcKinds) {
        if (lower != QLatin1String(kind.table)) continue;
        const QString code = QString::fromLatin1(kind.parmCode);
        const QDate day = mdlSystem::Today();
        const QString today = day.toString(QStringLiteral("yyyy-MM-dd"));
        // First use records today without running; text that is no date never makes a run due.
        const QString stored = GetParmStr(code, today).trimmed();
        QDate last = QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!last.isValid()) last = QDate::fromString(stored, Qt::ISODate);
        const bool due = last.isValid() && last != day;
        if (forced || due) {
            // The day is recorded after the run, whether it succeeded or not (its failure is logged).
            ok = kind.run();
            if (!WriteParmValue(code, today))
                mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("AutoCalcParm"), code,
                                       QStringLiteral("未能记下本日日期"));
        }
        break;
    }
    if (!forced) return;
    if (ok)
        MsgBox(QStringLiteral("重算成功，请重新加载！\r注意：系统会每天自动计算一次，所以不必每次点击这个自动重算按钮！"),
               vbInformation);
    else
        MsgBox(QStringLiteral("重算失败，数据未做任何修改，详情请查看错误日志！"), vbExclamation);
}

void InstallAutoCalcLink() {
    mdlLinks::Records().autoCalc = [](const QString& table) { AutoCalcParm(table, true); };
}

} // namespace mdlSystem
