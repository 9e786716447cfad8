/*
 * Picks the table names for order kinds by configuration version and for record kinds without one.
 */
#include "app/kind_tables.h"

#include "app/session.h"

namespace mdlKind {

KindTables OrderKindTables(int sysDBVer) {
    // Version 13 still gets OrderList; 14 already gets DBTblList.
    if (sysDBVer < kSharedKindTablesVersion)
        return {QStringLiteral("OrderList"), QStringLiteral("OrderField"), QStringLiteral("OrderDftRpt")};
    return RecordKindTables();
}

KindTables OrderKindTables() {
    return OrderKindTables(gSession.SysDBVer);
}

KindTables RecordKindTables() {
    return {QStringLiteral("DBTblList"), QStringLiteral("DBTblField"), QStringLiteral("DBTblDftRpt")};
}

} // namespace mdlKind
