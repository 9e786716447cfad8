// Reminder marks of the report tree: a reminder report is marked while its query returns a row.
// Each report is probed with its own query limited to one row; the query runs read-only.
#include "reports/browser/frm_report.h"

#include "app/session.h"
#include "app/sys_db.h"
#include "data/tree_index.h"
#include "platform/db/vollex11_conn.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace mdlRpt {

QHash<QString, QString>& gTipDic() {
    static QHash<QString, QString> dic;
    return dic;
}

namespace {

// Whether the query returns a row; a query that cannot be opened counts as none, and so does one
// that would write: a count runs unasked and changes nothing.
bool probeHasRows(const QString& sql) {
    if (!gSession.DbConn || sql.isEmpty() || !ReadOnlyRefusal(sql).isEmpty()) return false;
    QString probe = sql;
    probe.replace(u'*', QStringLiteral("Top 1 * "));
    vdb::RowsRead read;
    if (ReadOnlyRefusal(probe).isEmpty() && gSession.DbConn->ReadRows(probe, {}, &read))
        return !read.rows.isEmpty();
    // "Count(*)" or "a.*" broken by the probe: the query as it stands decides.
    return gSession.DbConn->ReadRows(sql, {}, &read) && !read.rows.isEmpty();
}

void calcLevel(long parentID, const QString& idList, int depth) {
    if (!gDbSys || depth > 32) return; // a loop in the definitions ends here
    QString sql = QStringLiteral("Select ID, IsTip, SQLQuery From AnlyList Where ParentID = ?");
    QVariantList params{qlonglong(parentID)};
    if (parentID == 0 && !idList.trimmed().isEmpty()) {
        QStringList marks;
        for (const QString& part : idList.split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const qlonglong id = part.trimmed().toLongLong(&ok);
            if (!ok) continue;
            marks << QStringLiteral("?");
            params << id;
        }
        sql += marks.isEmpty() ? QStringLiteral(" And 1=0")
                               : QStringLiteral(" And ID In (%1)").arg(marks.join(u','));
    }
    vdb::RowsRead read;
    if (!gDbSys->ReadRows(sql + QStringLiteral(" Order By OrderNo, ID"), params, &read))
        vdb::RaiseDbError(*gDbSys);
    for (const auto& r : read.rows) {
        const long id = long(r.value(0).toLongLong());
        if (r.value(1).toDouble() == 1) {
            const QString key = QString::number(id) + u'K';
            gTipDic().remove(key);
            if (probeHasRows(r.value(2).toString())) gTipDic().insert(key, QStringLiteral("*"));
        }
        calcLevel(id, idList, depth + 1);
    }
}

} // namespace

void CalcTipCount(long parentID, const QString& idList) {
    calcLevel(parentID, idList, 0);
}

void ShowTipCount(QTreeWidget* tree) {
    if (!tree) return;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QString key = mdlIndex::NodeKey(*it);
        if (key.isEmpty()) key = QString::number((*it)->data(0, Qt::UserRole).toLongLong()) + u'K';
        if (const auto mark = gTipDic().constFind(key); mark != gTipDic().cend())
            (*it)->setText(0, (*it)->text(0) + u'[' + *mark + u']');
    }
}

} // namespace mdlRpt
