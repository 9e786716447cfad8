/*
 * Builds the text of a list's main statement together with the values bound to it. The select head
 * comes from the table, the view or the group join; the condition is gathered in steps from the
 * caller or the tree nodes, the extra condition and the user filters; the order is put last.
 * Nothing is executed here, and no state is kept between calls.
 */
#include "records/list/list_query.h"

#include "data/data_scope.h"
#include "data/grid_marks.h"

namespace mdlDoc {

bool IsGroupScopedView(const QString& view) {
    static const char* const views[] = {"v_pub_customer", "v_equipmentex",   "v_member",  "v_htb",
                                        "v_rs_employee",  "v_rs_employeeex", "v_pub_cjb", "v_equipment",
                                        "v_rs_dab",       "v_ht_gcb"};
    const QString v = view.toLower();
    for (const char* name : views)
        if (v == QLatin1String(name)) return true;
    return false;
}

MainListSql BuildMainListSql(const MainListSource& src, const ListCond& callerCond, int top) {
    MainListSql out;
    const QString source = src.viewName.isEmpty() ? src.tableName : src.viewName;
    const QString topText = top > 0 ? QStringLiteral("Top ") + QString::number(top) : QString();

    QString head;
    // A kind whose records name no group field has nothing to join its groups by: its table.
    if (!src.tableGroup.isEmpty() && src.viewName.isEmpty() && !src.tgField.isEmpty()) {
        out.alias = QStringLiteral("M");
        const bool obj = src.tgField == QLatin1String("ObjID");
        const QString codes =
            obj ? QStringLiteral("Select G.Code As ObjCode,G.Name As ObjName, M.* From ")
                : QStringLiteral("Select G.Code As GroupCode,G.Name As GroupName, M.* From ");
        // Every record with its group, if any: driven by the records, so a page in their order is
        // read by an index of theirs.
        head = codes + src.tableName + QStringLiteral(" As M Left Join ") + src.tableGroup +
               QStringLiteral(" As G On G.ID=M.") + src.tgField + QStringLiteral(" ");
    } else {
        head = QStringLiteral("Select ") + topText + QStringLiteral(" *") + QStringLiteral(" From ") + source;
    }

    // A condition of blanks counts as none: it would leave nothing after " Where ".
    QString cond;
    // The caller's condition replaces the tree's node condition; the two are not combined.
    if (!callerCond.IsEmpty()) {
        const QString t = callerCond.text.trimmed();
        cond = t.left(3) == QLatin1String("and") ? QStringLiteral(" 1=1 ") + t : t;
        out.values = callerCond.values;
    } else if (!src.nodeIndexs.isEmpty()) {
        cond = src.parentKey + QStringLiteral(" In (") + src.nodeIndexs + QStringLiteral(")");
    } else {
        cond = QStringLiteral("1=1");
    }

    if (!src.sqlCont.IsEmpty()) {
        if (cond.isEmpty()) cond = QStringLiteral(" 1=1 ");
        cond += QStringLiteral(" and ") + src.sqlCont.text;
        // Values follow the same order as their conditions in the text: the caller's first, then
        // these.
        out.values += src.sqlCont.values;
    }

    // Kind 6082 takes its own filter in place of the group filter, whatever authState is; for the
    // others authState 1 turns the group filter off.
    if (src.gridType == 6082) {
        const QString f = mdlSystem::GetBillManFilter(src.gridType, src.msgID);
        if (!f.isEmpty()) cond += QStringLiteral(" and ") + f;
    } else if (src.authState != 1 && IsGroupScopedView(src.viewName)) {
        const QString f =
            mdlSystem::GetGroupFilter(src.tableGroup, QStringLiteral("GroupID"), 0, src.msgID, 0);
        if (!f.isEmpty()) cond += QStringLiteral(" and ") + f;
    }
    out.cond = cond;

    // Only the condition is used here, so head, Where and order are all left out. The caller's
    // text was trimmed above, so leading blanks do not hide the word.
    if (cond.left(6).toUpper() == QLatin1String("SELECT")) {
        out.sql = cond; // the caller's whole statement
        return out;
    }
    // With top 20, view V, parentKey P and nodes 3,5 this gives Select Top 20 * From V Where P In
    // (3,5), followed by Order By ID desc.
    out.sql = head + QStringLiteral(" Where ") + cond;
    // The joined group table has an ID as well, so a bare ID would be ambiguous there and the
    // alias is needed.
    if (top > 0)
        out.sql += out.alias.isEmpty()
                       ? QStringLiteral(" Order By ID desc")
                       : QStringLiteral(" Order By ") + out.alias + QStringLiteral(".ID desc");
    else
        out.sql += mdlGridEx::GetGridSortSQL(src.gridType, true, out.alias);
    return out;
}

} // namespace mdlDoc
