#include "data/tree_index.h"

#include "app/session.h"
#include "platform/db/vollex11_conn.h"

#include <QSet>
#include <QStringList>

namespace mdlIndex {

QString GetParentChain(SessionRecord& session, int id, const QString& table) {
    QStringList chain;
    if (!session.DbConn) return QString();
    QSet<int> seen{id};
    int current = id;
    for (;;) {
        auto rs = session.DbConn->OpenRecordsetP(
            QStringLiteral("Select ParentID,Name From ") + table + QStringLiteral(" Where ID=?"), {current});
        if (!rs || rs->IsEmpty()) break;
        bool ok = false;
        const int parent = rs->Value(0).toInt(&ok);
        if (!ok || parent == 0 || seen.contains(parent)) break;
        chain << QString::number(parent);
        seen.insert(parent);
        current = parent;
    }
    return chain.join(QLatin1Char(','));
}

} // namespace mdlIndex
