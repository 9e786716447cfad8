#include "records/equip/equip_scrap.h"

#include "app/cfg_import.h"
#include "core/error_block.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QStringList>

namespace mdlDoc {

bool FileEquipScrapCopy(vdb::Vollex11Conn& conn, long equipID) {
    // All or nothing, and, as each of its steps, without a word or a log line.
    return vdb::SkipFailure([&] {
        vdb::RunInTransaction(conn, [&] {
            conn.ExecuteOrRaise(QStringLiteral("Delete From Equip_BF Where ID=?"), {qlonglong(equipID)});
            vdb::RecordsetPtr source =
                conn.OpenOrRaise(QStringLiteral("Select * From EquipMent Where ID=?"), {qlonglong(equipID)});
            if (source->EOF_())
                vb::Err().Raise(vb::ErrNo::NoCurrentRecord, QStringLiteral("no equipment %1").arg(equipID));
            vdb::RecordsetPtr target =
                conn.OpenOrRaise(QStringLiteral("Select * From Equip_BF Where ID=?"), {qlonglong(equipID)});
            // Column by column by the class of its type: an empty text stays "", an empty number and
            // a text that is no date become Null, an empty yes/no False.
            const mdlSystem::CopyStats stats = mdlSystem::CopyRsByType(source, target);
            if (!stats.Ok() || stats.rows != 1)
                vb::Err().Raise(vb::ErrNo::DbFailure,
                                QStringLiteral("equipment %1: %2 values not copied").arg(equipID).arg(stats.failures));
        });
    });
}

QList<long> GetProjIODOutIDs(vdb::Vollex11Conn& conn, const QString& projName) {
    QList<long> ids;
    ErrorBlock("mdlDoc", "GetProjIODOutIDs", projName, [&] {
        vdb::RecordsetPtr rs =
            conn.OpenOrRaise(QStringLiteral("Select ObjID From v_Equip_IODOut Where ProjName=?"), {projName});
        for (; !rs->EOF_(); rs->MoveNext()) ids << long(rs->Value(0).toString().trimmed().toDouble());
    });
    return ids;
}

QString IDInCondition(const QList<long>& ids) {
    if (ids.isEmpty()) return QStringLiteral("1=0");
    QStringList parts;
    for (long id : ids) parts << QString::number(id);
    return QStringLiteral("ID In (") + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace mdlDoc
