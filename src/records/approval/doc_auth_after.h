#pragma once
// What the final approval of a record means for the data around it, applied by the action that
// concludes its flow (doc_auth.h), inside that action's transaction:
// - 5101 (an equipment record): EquipMent.AmountDJ = Amount;
// - 5105 (a record referring to equipment by ObjID): that equipment's SumP = Amount * Price;
// - 5106 (a record with Equip_FS lines): the SumP of the equipment of each line;
// - 5301 (a registration of items): its Equip_MX items are "完成" and "入库";
// - 5302 and 5303 (an entry, issue or transfer of listed items): the items of the record's owner
//   (ObjID) listed in MXList get CKName = InCK and Address (5303 also LYType), and DBState "完成";
//   an empty list changes nothing (logged);
// - 4249 (a contract payment): the contract's figures are recomputed (RecordsLinks::updateHTLR);
// - then a record of the order tables "JXC_Order" and "JXC_IOCK" (exact names) is audited (CheckFlag 1),
//   its goods lines (JXC_OrderCJB, JXC_IOCKCJB) with it.
// Nothing undoes the effects when a concluded flow is started again.
#include <QString>

namespace mdlDoc {

// True when every effect was applied; False after a failure (logged), the caller then rolls back.
bool SaveAuthInfoOneAfter(int kind, const QString& tableName, int recordID);

} // namespace mdlDoc
