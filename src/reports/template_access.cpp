#include "reports/template_access.h"

#include "app/session.h"
#include "app/soft_parm.h"
#include "core/error_block.h"
#include "data/data_scope.h"
#include "data/type_lists.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/db/sql_tables.h"
#include "platform/db/own_relation.h"
#include "platform/db/sql_translate.h"
#include "platform/db/vollex11_conn.h"
#include "platform/report/rpt_query.h"
#include "records/list/list_query.h"
#include "security/perm_cache.h"
#include "security/perm_check.h"
#include "stock/order_kinds.h"

#include <QSet>

namespace mdlRpt {

namespace {

QString nameOf(vdb::Recordset& rs, const char* column) {
    return mdlControl::ValueText(rs.Value(QString::fromLatin1(column))).trimmed();
}

bool same(const QString& a, const QString& b) {
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

bool holds(long right) {
    return right > 0 && !mdlSystem::IsOperDenied(right, 1);
}

// The record kinds: the kind's table and view, its lines and its group table, under the right of
// its list window; the scope its list applies to the rows of its view or table.
bool kindAllows(const QString& table, QString* scope) {
    if (!gDbSys) return false;
    auto rs = gDbSys->OpenRecordsetP(QStringLiteral("Select * From DBTblList"), {});
    for (; rs && !rs->EOF_(); rs->MoveNext()) {
        const long kind = long(rs->Value(QStringLiteral("ID")).toDouble());
        const double msg = rs->Value(QStringLiteral("MsgID")).toDouble();
        const long right = msg > 0 ? long(msg) : mdlSystem::GetDocPermID(kind);
        const QString view = nameOf(*rs, "TableView"), group = nameOf(*rs, "TableGroup");
        const bool main =
            same(nameOf(*rs, "tblName"), table) || same(nameOf(*rs, "TableName"), table) || same(view, table);
        const bool lines = same(nameOf(*rs, "TableSub"), table) || same(nameOf(*rs, "TableSubView"), table);
        const bool groups = same(group, table);
        if ((!main && !lines && !groups) || !holds(right)) continue;
        scope->clear();
        if (main && kind == 6082) {
            *scope = mdlSystem::GetBillManFilter(int(kind), int(right));
        } else if (main && mdlDoc::IsGroupScopedView(view) && !group.isEmpty()) {
            *scope = mdlSystem::GetGroupFilter(group, QStringLiteral("GroupID"), 0, int(right), 0);
        } else if (groups) {
            *scope = mdlSystem::GetGroupFilter(group, QStringLiteral("ID"), 0, int(right), 0);
        }
        return true;
    }
    return false;
}

// The order kinds: headers and lines under the kind's place in the rights tree. A table several
// kinds share shows only the orders of the kinds held.
bool orderAllows(const QString& table, QString* scope) {
    if (!gDbSys) return false;
    auto rs = gDbSys->OpenRecordsetP(QStringLiteral("Select OrderType From OrderList"), {});
    QStringList held;
    bool any = false, header = false, allHeld = true;
    QString headerTable;
    for (; rs && !rs->EOF_(); rs->MoveNext()) {
        const long kind = long(rs->Value(QStringLiteral("OrderType")).toDouble());
        const QString head = mdlJxc::GetOrderTblName(kind), lines = mdlJxc::GetOrderDetailTblName(kind);
        const bool isHead = same(head, table);
        if (!isHead && !same(lines, table)) continue;
        any = true;
        header = isHead;
        headerTable = head;
        if (holds(mdlSystem::GetMsgIDByOrderType(int(kind))))
            held << QString::number(kind);
        else
            allHeld = false;
    }
    if (!any || held.isEmpty()) return false;
    scope->clear();
    if (!allHeld) {
        const QString kinds = QStringLiteral("OrderType In (") + held.join(u',') + u')';
        *scope = header ? kinds
                        : QStringLiteral("BillCode In (Select Code From ") + headerTable +
                              QStringLiteral(" Where ") + kinds + u')';
    }
    return true;
}

// The reports the user may run: the tables their statements read.
bool reportAllows(const QString& table) {
    if (!gDbSys || !gPermCache) return false;
    const clsPermPtr rights = gPermCache->Item(QString::number(gSession.PermUserID) + QLatin1Char('K') +
                                               QString::number(gSoftID + 100000));
    if (!rights) return false;
    auto rs = gDbSys->OpenRecordsetP(QStringLiteral("Select ID, TblName, SqlQuery From AnlyList"), {});
    for (; rs && !rs->EOF_(); rs->MoveNext()) {
        if (!rights->IsValidRpt(long(rs->Value(QStringLiteral("ID")).toDouble()))) continue;
        if (same(nameOf(*rs, "TblName"), table)) return true;
        QStringList read;
        if (vdb::TablesOfStatement(nameOf(*rs, "SqlQuery"), &read))
            for (const QString& t : read)
                if (same(t, table)) return true;
    }
    return false;
}

// A table or view of the account set itself: a plain name no engine keeps for its catalogue, found
// in the account set's own schema (no temporary table or other schema standing in for it). A view
// reads, as the engine expands it, only the program's tables, never the users, rights or settings,
// and calls only the functions a report may call: what its text seems to name is not trusted.
bool ownRelation(vdb::Vollex11Conn& conn, const QString& table) {
    if (!vdb::IsPlainName(table) || vrpt::IsReportSecretTable(table) ||
        table.startsWith(QLatin1String("pg_"), Qt::CaseInsensitive) ||
        table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return false;
    const std::optional<vdb::OwnRelation> own = vdb::ReadOwnRelation(conn, table);
    if (!own) return false;
    QString why;
    return !own->view ||
           vrpt::EngineReadAllowed(conn, QStringLiteral("Select * From ") + table, {}, table, &why);
}

} // namespace

bool TemplateTableAllowed(const QString& table, QString* scope, QString* why) {
    scope->clear();
    const QString refusal = QStringLiteral("您没有查看“%1”的权限，报表不能读取它的数据").arg(table);
    if (vrpt::IsReportSecretTable(table)) {
        *why = refusal;
        return false;
    }
    // A template is a file that travels: whoever prints it, it reads the program's tables only.
    bool own = false;
    if (gSession.DbConn)
        ErrorBlock("ExcelRpt", "TemplateTableAllowed", table,
                   [&] { own = ownRelation(*gSession.DbConn, table); });
    if (!own) {
        *why = refusal;
        return false;
    }
    bool allowed = gSession.IsAdmin;
    // A look-up that fails allows nothing.
    if (!allowed)
        ErrorBlock("ExcelRpt", "TemplateTableAllowed", table, [&] {
            allowed = kindAllows(table, scope) || orderAllows(table, scope) || reportAllows(table);
        });
    if (!allowed) {
        scope->clear();
        *why = refusal;
    }
    return allowed;
}

} // namespace mdlRpt
