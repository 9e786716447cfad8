#include "records/equip/equip_scrap.h"

#include "core/error_block.h"
#include "core/msg_box.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QSet>
#include <QStringList>

namespace mdlDoc {

namespace {

QStringList columnsOf(vdb::Vollex11Conn& conn, const QString& table) {
    vdb::RecordsetPtr rs = conn.OpenOrRaise(QStringLiteral("Select * From %1 Where 1=0").arg(table));
    QStringList out;
    for (int i = 0; i < rs->FieldCount(); ++i) out << rs->FieldAt(i).Name;
    return out;
}

} // namespace

bool FileEquipScrapCopy(vdb::Vollex11Conn& conn, long equipID) {
    const bool done = ErrorBlock("mdlDoc", "ProcEquipScrap", equipID, false, [&] {
        QSet<QString> target;
        for (const QString& c : columnsOf(conn, QStringLiteral("Equip_BF"))) target.insert(c.toLower());
        QStringList common;
        for (const QString& c : columnsOf(conn, QStringLiteral("EquipMent")))
            if (target.contains(c.toLower())) common << c;
        const QString list = common.join(QLatin1Char(','));
        vdb::RunInTransaction(conn, [&] {
            conn.ExecuteOrRaise(QStringLiteral("Delete From Equip_BF Where ID=?"), {qlonglong(equipID)});
            conn.ExecuteOrRaise(QStringLiteral("Insert Into Equip_BF (%1) Select %1 From EquipMent Where ID=?").arg(list),
                                {qlonglong(equipID)});
            if (conn.RowsAffected() != 1)
                vb::Err().Raise(vb::ErrNo::NoCurrentRecord, QStringLiteral("no equipment %1").arg(equipID));
        });
        return true;
    });
    if (!done) MsgBox(QStringLiteral("资产清理记录没有保存，原有的清理记录保持不变！"), vbExclamation);
    return done;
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
