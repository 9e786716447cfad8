#pragma once
// The side tables kept in step with the records that take part in approval flows:
// - OA_FlowAuthList, the overview: one row per record and flow (ObjID, DBID, FlowID) copying where
//   the record stands, with its code, name, maker and date, for the records of every kind (the
//   approval lists "待我审批" and "我提交的" read it);
// - HT_Auth, the approved-record list: one row per record (OrderID, OrderType) of a kind that needs
//   approval, with its caption, table, maker, date, contract, project and attached file.
// Both read the record from the caller's record set (positioned on the row just written). Columns
// the record lacks are passed over. Each runs as one unit inside the caller's transaction, if any.
#include <QString>

namespace vdb {
class Recordset;
}

namespace mdlDoc {

// Writes the record's overview row for the flow: a new row (new ID, keys, FlowSDate now) or the
// existing one (keys, ID and FlowSDate kept). Code comes from BillCode when the record has it, else
// Code; Name from Title, else Name; FlowEDate is now when the record's AuthStatus is "办理审结",
// Null otherwise; authEdManList is the acted list just written to the record. tableName is not
// used. True when written; False after a failure (logged, nothing written).
bool AddEditOAAuth(vdb::Recordset& record, const QString& caption, int kind, int flowID,
                   const QString& tableName, const QString& authEdManList);
// Writes the record's HT_Auth row: OrderType = kind, OrderCaption = caption, TableName, OrderID =
// the record's ID, and Cont, BillMan, HTCode, ProjName, BillCode, FileName, RelPath, FilePath,
// FileExt, BillDate (now when empty), ObjID and FileLength from the record's columns of those
// names. A new row takes a new ID; an existing row keeps its ID. True when written; False after a
// failure (logged, nothing written). Called by the record input window after each save of a
// record of a kind that needs approval.
bool AddEditAuthList(int kind, const QString& caption, const QString& tableName, vdb::Recordset& record);

} // namespace mdlDoc
