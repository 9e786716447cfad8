/*
 * Applies what a concluded approval changes in other tables, in two stages: a switch on the record
 * kind, then an audit step that depends on the table name alone. Both stages work on the
 * connection from AccountSet and open no transaction here, so the caller must hold one and roll it
 * back on false. The OrRaise calls leave the block at the first failing statement, so later
 * effects never run after a failed one. Two effects are handed to other modules through the
 * Records() links, which may be unset.
 */
#include "records/approval/doc_auth_after.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/text_helpers.h"
#include "records/approval/approval_support.h"
#include "records/records_links.h"

namespace mdlDoc {

using detail::AccountSet;
using detail::FieldText;
using detail::PlainName;

namespace {

// The listed items of the record's owner get the record's warehouse and place (and, for issues and
// transfers, its movement kind) and count as done. Item IDs are rebuilt as whole numbers.
void updateListedItems(vdb::Vollex11Conn& conn, int kind, const QString& table, int recordID,
                       bool withMovement) {
    vdb::RecordsetPtr rec = conn.OpenOrRaise(
        QStringLiteral("Select * From ") + PlainName(table) + QStringLiteral(" Where ID=?"), {recordID});
    if (rec->EOF_()) return;
    const int owner = detail::FieldValue(*rec, QStringLiteral("ObjID")).toInt();
    const QString ids = mdlString::IdList(FieldText(*rec, QStringLiteral("MXList")));
    // An empty list would build "ID In ()", which is not valid SQL. Returning normally lets the
    // approval still conclude.
    if (ids.isEmpty()) {
        mdlFile::WriteInfoLog("mdlDoc", QStringLiteral("SaveAuthInfoOneAfter"),
                              QString::number(kind) + QLatin1Char(' ') + QString::number(recordID),
                              QStringLiteral("明细清单为空，未更新任何资产明细"));
        return;
    }
    QString sql = QStringLiteral("Update Equip_MX Set CKName=?, Address=?");
    QVariantList params{FieldText(*rec, QStringLiteral("InCK")), FieldText(*rec, QStringLiteral("Address"))};
    if (withMovement) {
        sql += QStringLiteral(", LYType=?");
        params << FieldText(*rec, QStringLiteral("LYType"));
    }
    // The owner's placeholder follows the optional LYType one, so its value is appended last: kind
    // 5302 binds InCK, Address, ObjID, and 5303 binds InCK, Address, LYType, ObjID. The ObjID
    // condition leaves a listed ID that belongs to another owner untouched.
    sql += QStringLiteral(", DBState='完成' Where ObjID=? And ID In (") + ids + QStringLiteral(")");
    params << owner;
    conn.ExecuteOrRaise(sql, params);
}

} // namespace

// A kind without a case, or a row that no longer exists, counts as success; false is left for
// errors.
bool SaveAuthInfoOneAfter(int kind, const QString& tableName, int recordID) {
    return ErrorBlock("mdlDoc", "SaveAuthInfoOneAfter", recordID, false, [&] {
        vdb::Vollex11Conn& conn = AccountSet();
        switch (kind) {
        case 5101:
            // Here the approved record is the equipment row itself, so recordID is used directly
            // as its ID.
            conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set AmountDJ=Amount Where ID=?"),
                                {recordID});
            break;
        case 5105: {
            vdb::RecordsetPtr rec = conn.OpenOrRaise(QStringLiteral("Select * From ") + PlainName(tableName) +
                                                         QStringLiteral(" Where ID=?"),
                                                     {recordID});
            // The approved record only points to the equipment, hence the read before the update.
            if (!rec->EOF_())
                conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set SumP=Amount*Price Where ID=?"),
                                    {detail::FieldValue(*rec, QStringLiteral("ObjID")).toInt()});
            break;
        }
        case 5106:
            // The sum is recomputed, not added to: an Amount of 3 at a Price of 20 gives 60
            // however often this runs or however many lines name the equipment.
            conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set SumP=Amount*Price Where ID In "
                                               "(Select ObjID From Equip_FS Where PID=?)"),
                                {recordID});
            break;
        case 5301:
            // Takes all items whose owner is this record, with no MXList involved.
            conn.ExecuteOrRaise(
                QStringLiteral("Update Equip_MX Set DBState='完成', LYType='入库' Where ObjID=?"),
                {recordID});
            break;
        case 5302:
            updateListedItems(conn, kind, tableName, recordID, false);
            break;
        case 5303:
            updateListedItems(conn, kind, tableName, recordID, true);
            break;
        case 4249: {
            vdb::RecordsetPtr pay =
                conn.OpenOrRaise(QStringLiteral("Select ObjID From HT_FKB Where ID=?"), {recordID});
            const int contract = pay->EOF_() ? 0 : pay->Value(0).toInt();
            const auto& roll = mdlLinks::Records().updateHTLR;
            // An unset link is logged and does not fail the approval.
            if (roll)
                roll(QStringLiteral("HTB"), contract, QStringLiteral("HT_FKB"), recordID);
            else
                mdlFile::WriteInfoLog("mdlDoc", QStringLiteral("SaveAuthInfoOneAfter"),
                                      QString::number(recordID),
                                      QStringLiteral("合同金额重算暂未提供，合同的付款合计未更新"));
            break;
        }
        default:
            break;
        }
        // An order audited already (by its audit command, or by an earlier conclusion of a flow
        // started again) is not audited twice: no second advance bill.
        bool audited = false;
        if (tableName == QLatin1String("JXC_Order") || tableName == QLatin1String("JXC_IOCK")) {
            // The Null test is needed because Null<>1 is not true in SQL, so a row never flagged
            // would be skipped.
            conn.ExecuteOrRaise(
                QStringLiteral("Update ") + tableName +
                    QStringLiteral(" Set CheckFlag=1 Where ID=? And (CheckFlag Is Null Or CheckFlag<>1)"),
                {recordID});
            // Must be read before the next statement replaces the count; 0 means the record was
            // already audited or is gone.
            audited = conn.RowsAffected() > 0;
            // The goods lines follow their bill's audit state, as the audit command leaves them.
            if (audited && conn.IsExistTable(tableName + QStringLiteral("CJB")))
                conn.ExecuteOrRaise(
                    QStringLiteral("Update ") + tableName +
                        QStringLiteral("CJB Set CheckFlag=1 Where BillCode In (Select Code From ") +
                        tableName + QStringLiteral(" Where ID=?)"),
                    {recordID});
        }
        // Runs after the goods lines are flagged, and for JXC_Order only; a JXC_IOCK record ends
        // with its flags.
        if (audited && tableName == QLatin1String("JXC_Order") && mdlLinks::Records().orderAudited)
            mdlLinks::Records().orderAudited(recordID);
        return true;
    });
}

} // namespace mdlDoc
