/*
 * Looks up record kinds in DBTblList of the system database and opens their rows in the account
 * database. Both functions take the name of the view or table from the same helper and accept it
 * only as a plain name; opening rows also asks the table guard for permission and a row filter.
 */
#include "reports/kind_rows.h"

#include "app/session.h"
#include "data/type_lists.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "reports/template_access.h"

namespace mdlRpt {

namespace {

// The view of the kind at the record set's row, else its table.
QString KindRowsTable(vdb::Recordset& list) {
    // A view made up of blanks counts as none, because the name is trimmed before the test.
    QString table = mdlControl::ValueText(list.Value(QStringLiteral("TableView"))).trimmed();
    if (table.isEmpty()) table = mdlControl::ValueText(list.Value(QStringLiteral("TblName"))).trimmed();
    return table;
}

} // namespace

std::vector<vrpt::RptKindSource> ReportKindSources() {
    std::vector<vrpt::RptKindSource> out;
    if (!gDbSys) return out;
    auto list = gDbSys->OpenRecordsetP(QStringLiteral("Select ID, Name, TableView, TblName From DBTblList Order By ID"), {});
    for (; list && !list->EOF_(); list->MoveNext()) {
        const QString table = KindRowsTable(*list);
        // A kind with any other name is left out of the list, not reported.
        if (mdlSystem::IsPlainName(table))
            out.push_back({list->Value(QStringLiteral("ID")).toInt(), mdlControl::ValueText(list->Value(QStringLiteral("Name"))), table});
    }
    return out;
}

std::shared_ptr<vdb::Recordset> OpenKindRows(long kind, long recordID, QString* refused) {
    if (!gDbSys || !gSession.DbConn) return nullptr;
    auto list = gDbSys->OpenRecordsetP(QStringLiteral("Select * From DBTblList where ID=?"), {qlonglong(kind)});
    if (!list || list->EOF_()) return nullptr;
    const QString table = KindRowsTable(*list);
    // A table name cannot be bound as a parameter and is joined into the SQL text below, so
    // anything but a plain name stops here.
    if (!mdlSystem::IsPlainName(table)) return nullptr;
    // The rows a template reads are those the user could see in the kind's list.
    QString scope, why;
    if (!TemplateTableAllowed(table, &scope, &why)) {
        if (refused) *refused = why;
        return nullptr;
    }
    QString sql = QStringLiteral("Select * From ") + table + QStringLiteral(" where ObjID=?");
    // The brackets keep an Or inside the scope from undoing the ObjID condition: without them
    // "ObjID=? And a Or b" would also return rows of other owners.
    if (!scope.isEmpty()) sql += QStringLiteral(" And (") + scope + u')';
    return gSession.DbConn->OpenRecordsetP(sql, {qlonglong(recordID)});
}

} // namespace mdlRpt
