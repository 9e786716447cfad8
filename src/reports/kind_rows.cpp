#include "reports/kind_rows.h"

#include "app/session.h"
#include "data/type_lists.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

namespace mdlRpt {

std::shared_ptr<vdb::Recordset> OpenKindRows(long kind, long recordID) {
    if (!gDbSys || !gSession.DbConn) return nullptr;
    auto list = gDbSys->OpenRecordsetP(QStringLiteral("Select * From DBTblList where ID=?"), {qlonglong(kind)});
    if (!list || list->EOF_()) return nullptr;
    QString table = mdlControl::ValueText(list->Value(QStringLiteral("TableView"))).trimmed();
    if (table.isEmpty()) table = mdlControl::ValueText(list->Value(QStringLiteral("TblName"))).trimmed();
    if (!mdlSystem::IsPlainName(table)) return nullptr;
    return gSession.DbConn->OpenRecordsetP(QStringLiteral("Select * From ") + table + QStringLiteral(" where ObjID=?"),
                                           {qlonglong(recordID)});
}

} // namespace mdlRpt
