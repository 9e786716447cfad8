// The custody branches of the after-save rules: an item's use state after its latest in/out
// record, its department, keeper, place, team and project after its latest transfer, a transfer
// order's approval columns, a handover's new names, and the flag of the rows a voucher covers.
#include "app/kind_tables.h"
#include "app/session.h"
#include "core/dates.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "records/rules/equip_rules.h"
#include "records/rules/rel_dispatch.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace mdlControl {

namespace {

// The item's use state from its latest movement: 出库 and 借出 as they stand, anything else 正常.
void custodyInOut(const RelDataCall& c) {
    auto rs = RelLatestRow(QStringLiteral("Equip_IO"), c.objID, QStringLiteral("JCDate"));
    if (rs->EOF_()) return;
    const QString kind = RelText(*rs, QStringLiteral("ZCIOType"));
    const QString state =
        kind == QStringLiteral("出库") || kind == QStringLiteral("借出") ? kind : QStringLiteral("正常");
    RelConn().ExecuteOrRaise(QStringLiteral("Update EquipMent Set UseState =? Where ID=?"), {state, c.objID});
}

// The item follows its latest transfer, whichever transfer record was saved.
void custodyTransfer(const RelDataCall& c) {
    auto rs = RelLatestRow(QStringLiteral("EQUIP_DBGL"), c.objID, QStringLiteral("DBDate"));
    if (rs->EOF_()) return;
    vdb::Vollex11Conn& conn = RelConn();
    conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set UseDepartment =? ,BGMan=?,Address=? Where ID=?"),
                        {RelText(*rs, QStringLiteral("NewDepartment")),
                         RelText(*rs, QStringLiteral("NewBGMan")), RelText(*rs, QStringLiteral("NewAddress")),
                         c.objID});
    conn.ExecuteOrRaise(
        QStringLiteral("Update EquipMent Set UseTeam =? ,ProjName=? Where ID=?"),
        {RelText(*rs, QStringLiteral("NewTeam")), RelText(*rs, QStringLiteral("NewProjName")), c.objID});
}

// The transfer order takes the state of its approval row with the highest step; when and by whom
// are the saving's.
void custodyTransferAuth(const RelDataCall& c) {
    const QDateTime now = mdlSystem::Now();
    auto rs = RelConn().OpenOrRaise(QStringLiteral("Select Top 1 * From ") + c.tableName +
                                        QStringLiteral(" Where ObjID=? Order By FlowCurNo Desc"),
                                    {c.objID});
    if (rs->EOF_()) return;
    const double step = std::nearbyint(RelNumber(*rs, QStringLiteral("FlowCurNo"))); // a half to even
    vdb::Vollex11Conn& conn = RelConn();
    conn.ExecuteOrRaise(
        QStringLiteral(
            "Update Equip_DBM Set AuthResult=?, FlowState =?,FlowCurStep =? ,FlowCurNo =? Where ID=?"),
        {RelText(*rs, QStringLiteral("AuthResult")), RelText(*rs, QStringLiteral("FlowState")),
         RelText(*rs, QStringLiteral("FlowCurStep")), qlonglong(step), c.objID});
    conn.ExecuteOrRaise(
        QStringLiteral("Update Equip_DBM Set AuthDate=?, AuthMan=?, AuthManList=?  Where ID=?"),
        {now, gSession.UserName, RelText(*rs, QStringLiteral("AuthManList")), c.objID});
}

// Every row carrying the old name gets the new one. An empty old name stands for the rows without
// a maker (or keeper), empty or Null alike.
void custodyHandover(const RelDataCall& c) {
    auto rs = RelConn().OpenOrRaise(QStringLiteral("Select * From Equip_ZCJJ Where ID=?"), {c.recordID});
    if (rs->EOF_()) return;
    vdb::Vollex11Conn& conn = RelConn();
    const auto rename = [&](const char* table, const char* column, const char* newField,
                            const char* oldField) {
        const QString col = QString::fromLatin1(column);
        const QString oldName = RelText(*rs, QString::fromLatin1(oldField));
        QString sql = QStringLiteral("Update ") + QString::fromLatin1(table) + QStringLiteral(" Set ") + col +
                      QStringLiteral("=? Where ") + col + QStringLiteral("=?");
        if (oldName.isEmpty()) sql += QStringLiteral(" Or ") + col + QStringLiteral(" Is Null");
        conn.ExecuteOrRaise(sql, {RelText(*rs, QString::fromLatin1(newField)), oldName});
    };
    rename("EquipMent", "BillMan", "NewBillMan", "OldBillMan");
    rename("EquipMent", "BGMan", "NewBGMan", "OldBGMan");
    rename("Equip_ZCIO", "BillMan", "NewBillMan", "OldBillMan");
    rename("Equip_ZCCZ", "BillMan", "NewBillMan", "OldBillMan");
    rename("Equip_ZCBG", "BillMan", "NewBillMan", "OldBillMan");
}

// Whether the table is the table of an equipment record kind (kinds 5001 to 6999).
bool custodyIsEquipKindTable(const QString& table) {
    if (!gDbSys || !gDbSys->IsOpen()) return false;
    auto rs =
        gDbSys->OpenOrRaise(QStringLiteral("Select Count(*) From ") + mdlKind::RecordKindTables().list +
                                QStringLiteral(" Where tblName=? And GridType>=5001 And GridType<=6999"),
                            {table});
    return !rs->EOF_() && rs->Value(0).toLongLong() > 0;
}

// The rows the voucher covers are marked open (CWFlag 1). The list and the table come from the
// voucher row: only whole numbers in the list and the table of an equipment kind are taken, the
// IDs bound; anything else writes nothing.
void custodyVoucher(const RelDataCall& c) {
    auto rs = RelConn().OpenOrRaise(QStringLiteral("Select * From Equip_LSM Where ID=?"), {c.recordID});
    if (rs->EOF_()) return;
    const QString table = RelText(*rs, QStringLiteral("tblName")).trimmed();
    const QStringList parts = RelText(*rs, QStringLiteral("ObjIDList")).split(QLatin1Char(','));
    static const QRegularExpression whole(QStringLiteral("\\A\\s*-?\\d{1,10}\\s*\\z"));
    QVariantList ids;
    QStringList marks;
    for (const QString& p : parts) {
        if (!whole.match(p).hasMatch()) return;
        ids << p.trimmed().toLongLong();
        marks << QStringLiteral("?");
    }
    if (ids.isEmpty() || !custodyIsEquipKindTable(table)) return;
    if (!RelTableHas(table, {QStringLiteral("ID"), QStringLiteral("CWFlag")})) return;
    RelConn().ExecuteOrRaise(QStringLiteral("Update ") + table +
                                 QStringLiteral(" Set CWFlag=1 Where ID In (") +
                                 marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                             ids);
}

} // namespace

void installEquipCustodyBranches() {
    RegisterRelBranch({QStringLiteral("EQUIP_IO")}, custodyInOut);
    RegisterRelBranch({QStringLiteral("EQUIP_DBGL")}, custodyTransfer);
    RegisterRelBranch({QStringLiteral("EQUIP_DBAUTH")}, custodyTransferAuth);
    RegisterRelBranch({QStringLiteral("EQUIP_ZCJJ")}, custodyHandover);
    RegisterRelBranch({QStringLiteral("EQUIP_LSM")}, custodyVoucher);
}

} // namespace mdlControl
