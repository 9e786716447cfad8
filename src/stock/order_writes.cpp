/*
 * Writes order headers and what hangs on them: the partner's open totals, a vendor's last receipt
 * date and the operation log. Adding and editing share one routine, deleting and voiding another;
 * each runs its steps in one transaction, with the header changed first because the partner totals
 * are summed from the stored documents. Helpers that raise are meant to run inside a caller's
 * transaction, while the public commands catch the error in an error block and answer with a bool
 * and an optional fault. Nothing here recounts stock.
 */
#include "stock/order_writes.h"

#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "data/record_ids.h"
#include "data/row_guard.h"
#include "platform/db/db_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "security/sys_log.h"
#include "stock/order_header.h"
#include "stock/order_kinds.h"

namespace mdlJxc {

namespace {

vdb::Vollex11Conn& orderConn() {
    // Raises 91, the classic VB number for an object not set, so work without an open database
    // ends as an ordinary error in the caller's error block.
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
    return *gSession.DbConn;
}

// The partner side of a kind: its list, the view's column and the order's name.
struct PartnerSide {
    // The list and column are spliced into SQL as text, so they must stay fixed literals; only the
    // name, which comes from the order, is bound as a parameter.
    QString list, column, name;
};

// Returns false and leaves side untouched for a kind without partner totals. Kind 36 is one of
// these although it still dates its vendor, which is why callers handle the date apart from the
// totals.
bool partnerSideOf(long orderType, const QString& vender, const QString& customer, PartnerSide* side) {
    switch (orderType) {
    case 31:
    case 33:
    case 71:
    case 72:
        *side = {QStringLiteral("Pub_Vender"), QStringLiteral("Vender"), vender};
        return true;
    case 41:
    case 42:
    case 48:
    case 81:
    case 82:
    case -1:
        *side = {QStringLiteral("Pub_Customer"), QStringLiteral("Customer"), customer};
        return true;
    default:
        return false;
    }
}

// Does nothing for kinds other than 31 and 36. Inside a save, a BillDate that cannot be read
// raises here and takes the whole order back with it, rather than storing an empty date on the
// vendor.
void venderDateOrRaise(const clsOrder& order) {
    if (order.OrderType() != 31 && order.OrderType() != 36) return;
    const QVariant date = vdb::DateFromText(order.BillDate.trimmed());
    if (!date.isValid())
        vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("单据日期无效：%1").arg(order.BillDate));
    // The vendor is found by name and the row count is not looked at: a name missing from the list
    // updates nothing and raises nothing.
    orderConn().ExecuteOrRaise(QStringLiteral("Update Pub_Vender Set LastRKDate=? Where Name=?"),
                               {date, order.Vender});
}

// The log row goes into the caller's transaction, nested in one of its own: a row that cannot be
// written is logged as an error and the operation still lands.
void logOrderOrRaise(const clsOrder& order, const QString& action) {
    // With AutoLog at 0 the operation goes on without a log row.
    if (gSettings.AutoLog == 0) return;
    ErrorBlock("mdlJXC", "WriteSysLog", QString(), [&] {
        vdb::RunInTransaction(orderConn(), [&] { AppendSysLog(order.Code, order.OrderCaption, action); });
    });
}

bool codeHeld(vdb::Vollex11Conn& conn, const QString& table, const QString& code) {
    RecordsetPtr rs = conn.OpenOrRaise(
        QStringLiteral("Select ID From ") + table + QStringLiteral(" Where Code =?"), {code});
    return !rs->EOF_();
}

// A write that failed: the error block logged it; the fault tells the caller in Chinese.
void setFault(OrderWriteFault* fault, OrderWriteFault::Kind kind, const QString& message) {
    // Callers may pass no fault; they then learn only success or failure from the bool.
    if (fault) *fault = {kind, message};
}

constexpr int kCodeTaken = 1057; // the number raised when another order holds the Code

[[noreturn]] void raiseCodeTaken() {
    // The number, not the text, is what AddEditOrder tests to tell a taken Code from other
    // failures, so it must differ from the numbers other errors raise.
    throw vb::VbError(kCodeTaken, QStringLiteral("单据编号已被占用"));
}

} // namespace

// The totals are summed afresh from the view instead of adjusted by a difference, so running this
// twice gives the same result. It has to follow the document's own write, or the sums would still
// show the old state.
void UpdateCrmInfoOrRaise(const clsOrder& order, bool lastDate) {
    const bool dated = lastDate && (order.OrderType() == 31 || order.OrderType() == 36);
    PartnerSide side;
    if (!partnerSideOf(order.OrderType(), order.Vender, order.Customer, &side)) {
        // A kind without a partner side, such as 36, can still owe the vendor its date.
        if (dated) venderDateOrRaise(order);
        return;
    }
    // Sums over no document are 0: a partner whose last document went has nothing open.
    // The view is read once for both sums.
    QString sql = QStringLiteral("Update ") + side.list +
                  QStringLiteral(" Set TotalJE=Coalesce(S.TotalJE,0), QMMoney=Coalesce(S.QMMoney,0)");
    QVariantList params;
    // The date goes with the totals where both are the vendor's row.
    const bool dateAlong = dated && side.list == QLatin1String("Pub_Vender") && side.name == order.Vender;
    if (dateAlong) {
        const QVariant date = vdb::DateFromText(order.BillDate.trimmed());
        if (!date.isValid())
            vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("单据日期无效：%1").arg(order.BillDate));
        sql += QStringLiteral(", LastRKDate=?");
        params << date;
    }
    // An aggregate without Group By gives one row even over no documents, so the partner row is
    // still updated and Coalesce turns the empty sums into 0. For instance, documents with QKMoney
    // 100 and 50 and HKMoney 30 and 0 give a QMMoney of 120.
    sql += QStringLiteral(" From (Select Sum(TotalPrice) As TotalJE, Sum(QKMoney-HKMoney) As QMMoney From "
                          "v_JXC_YSFB Where ") +
           side.column + QStringLiteral("=?) As S Where Name=?");
    // The parameters follow the question marks from left to right: the date, if any, in the Set
    // part, then the name for the view, then the name for the partner list.
    params << side.name << side.name;
    orderConn().ExecuteOrRaise(sql, params);
    if (dated && !dateAlong) venderDateOrRaise(order);
}

// The caller passes the header row it already holds, so no lookup by Code takes place. Partner
// totals and the vendor's date are not touched here and remain the caller's work.
void RewriteHeldOrderOrRaise(clsOrder& order, vdb::Recordset& held) {
    held.SetReadBackUpdates(true);
    order.Serial(false, held);
    if (!held.Update()) vb::Err().Raise(vb::ErrNo::DbFailure, held.LastError());
    order.ID = held.Value(QStringLiteral("ID")).toInt();
    // Taken after the update, so the next comparison with the stored row starts from what this
    // save wrote and does not mistake it for another user's change.
    order.StoredRow = mdlIndex::SnapshotRow(held);
    logOrderOrRaise(order, QStringLiteral("修改操作"));
}

// Mode 2 adds; any other value edits the row that holds the Code. With partnerTotals false the
// totals are left to the caller, but the vendor's date and the log row are still written.
bool AddEditOrder(clsOrder& order, long mode, OrderWriteFault* fault, bool partnerTotals) {
    setFault(fault, OrderWriteFault::None, QString());
    if (mode == 2 && order.Code.trimmed().isEmpty()) {
        setFault(fault, OrderWriteFault::Refused, QStringLiteral("单据编号不能为空！"));
        return false;
    }
    // Stays 0 unless an error was raised, which later separates a missing order from a failed
    // write.
    int failure = 0;
    QString why;
    QString sqlInUse; // the statement the log line names (none when adding)
    // The log text is passed as a function because sqlInUse is filled only while the work runs; a
    // ready string would name no statement.
    const bool ok =
        ErrorBlock("mdlJXC", "AddEditOrder", [&] { return order.Code + QStringLiteral("SQL:") + sqlInUse; }, false,
                   [&] {
                       const QString table = OrderTblOrRaise(order.OrderType());
                       vdb::Vollex11Conn& conn = orderConn();
                       return vdb::RunInTransaction(conn, [&] {
                           QString action;
                           if (mode == 2) {
                               action = QStringLiteral("增加操作");
                               // The condition is never true: the recordset brings the table's
                               // columns for AddNew without reading an order.
                               RecordsetPtr rs = conn.OpenOrRaise(QStringLiteral("Select * From ") + table +
                                                                  QStringLiteral(" Where 1=2"));
                               auto insert = [&](int newID) {
                                   // Read under the table's new-key lock: a number saved meanwhile is seen
                                   // here.
                                   if (codeHeld(conn, table, order.Code)) raiseCodeTaken();
                                   rs->AddNew();
                                   rs->SetValue(QStringLiteral("ID"), newID);
                                   order.Serial(false, *rs);
                                   if (rs->Update()) return true;
                                   // Drops the pending row, so the recordset is not left in the
                                   // middle of an insert when the refusal goes back to
                                   // InsertWithNewID.
                                   rs->CancelUpdate();
                                   return false;
                               };
                               int id = 0;
                               // After a failed insert the Code is looked up once more: if another
                               // order holds it, the failure is reported as a taken number,
                               // otherwise the first error goes on unchanged.
                               try {
                                   id = mdlIndex::InsertWithNewID(conn, table, QStringLiteral("ID"), insert);
                               } catch (const vb::VbError& e) {
                                   // The unique key stops a writer that went around the lock.
                                   if (e.Number() != kCodeTaken && codeHeld(conn, table, order.Code))
                                       raiseCodeTaken();
                                   throw;
                               }
                               order.ID = id;
                           } else {
                               action = QStringLiteral("修改操作");
                               sqlInUse = QStringLiteral("Select * From ") + table + QStringLiteral(" Where Code =?");
                               RecordsetPtr rs = conn.OpenOrRaise(sqlInUse, {order.Code});
                               // A missing order is no error: nothing is raised, failure stays 0,
                               // and the caller is told that the order does not exist.
                               if (rs->EOF_()) return false;
                               order.Serial(false, *rs);
                               if (!rs->Update()) vb::Err().Raise(vb::ErrNo::DbFailure, rs->LastError());
                               // The edit found its row by Code, so the order takes over that
                               // row's ID, whatever ID it carried before.
                               order.ID = rs->Value(QStringLiteral("ID")).toInt();
                           }
                           if (partnerTotals) UpdateCrmInfoOrRaise(order);
                           venderDateOrRaise(order);
                           logOrderOrRaise(order, action);
                           return true;
                       });
                   },
                   {0, [&](int number, const QString& description) {
                        failure = number;
                        why = description;
                    }});
    if (ok) return true;
    // Three outcomes: 1057 asks the user for a new number, 0 means the edit found no row, and any
    // other number is a real failure whose description is passed on.
    if (failure == kCodeTaken)
        setFault(fault, OrderWriteFault::CodeTaken,
                 QStringLiteral("单据编号[%1]已被其他单据使用，请重新编号后再保存。").arg(order.Code));
    else if (failure == 0)
        setFault(fault, OrderWriteFault::Refused,
                 QStringLiteral("单据[%1]不存在，未能修改。").arg(order.Code));
    else
        setFault(fault, OrderWriteFault::Failed, QStringLiteral("单据[%1]未能保存：%2").arg(order.Code, why));
    return false;
}

bool AddOrder(clsOrder& order, OrderWriteFault* fault, bool partnerTotals) {
    return AddEditOrder(order, 2, fault, partnerTotals);
}

bool EditOrder(clsOrder& order, OrderWriteFault* fault, bool partnerTotals) {
    return AddEditOrder(order, 3, fault, partnerTotals);
}

namespace {

// Delete and void: the header by its stored ID, then the lines by the order's Code, each step in one
// transaction with the partner totals and the log row.
bool changeStoredOrder(clsOrder& order, const char* procedure, const QString& action, OrderWriteFault* fault,
                       const std::function<void(vdb::Vollex11Conn&, const QString&, const QString&)>& steps) {
    setFault(fault, OrderWriteFault::None, QString());
    // Delete and void find the header by ID, so an order never stored is refused before any
    // transaction starts. The message takes the first two characters of the action: 删除操作 becomes
    // 删除.
    if (order.ID <= 0) {
        setFault(fault, OrderWriteFault::Refused,
                 QStringLiteral("单据[%1]尚未保存，不能%2。").arg(order.Code, action.left(2)));
        return false;
    }
    QString why;
    const bool ok = ErrorBlock("mdlJXC", procedure, order.Code, false,
                               [&] {
                                   const QString table = OrderTblOrRaise(order.OrderType());
                                   const QString lines = GetOrderDetailTblName(order.OrderType());
                                   vdb::Vollex11Conn& conn = orderConn();
                                   vdb::RunInTransaction(conn, [&] {
                                       // The steps come before the totals so that the sums no
                                       // longer see the document as it was. An error in either
                                       // undoes header, lines and totals together.
                                       steps(conn, table, lines);
                                       UpdateCrmInfoOrRaise(order);
                                       logOrderOrRaise(order, action);
                                   });
                                   return true;
                               },
                               {0, [&](int, const QString& description) { why = description; }});
    if (!ok)
        setFault(fault, OrderWriteFault::Failed,
                 QStringLiteral("单据[%1]未能%2：%3").arg(order.Code, action.left(2), why));
    return ok;
}

// The statement must have exactly one parameter, the ID. Raising when no row matched stops the
// work before the lines are touched; these go by Code, which another order may carry by now.
void headerStepOrRaise(vdb::Vollex11Conn& conn, const QString& sql, const clsOrder& order) {
    conn.ExecuteOrRaise(sql, {qlonglong(order.ID)});
    if (conn.RowsAffected() < 1)
        vb::Err().Raise(vb::ErrNo::RowNotLocated, QStringLiteral("单据已不存在（ID=%1）").arg(order.ID));
}

} // namespace

bool DelOrder(clsOrder& order, OrderWriteFault* fault) {
    return changeStoredOrder(
        order, "DelOrder", QStringLiteral("删除操作"), fault,
        [&](vdb::Vollex11Conn& conn, const QString& table, const QString& lines) {
            headerStepOrRaise(conn, QStringLiteral("Delete From ") + table + QStringLiteral(" Where ID =?"),
                              order);
            // Kind 4701 has no line table.
            if (!lines.isEmpty())
                conn.ExecuteOrRaise(QStringLiteral("Delete From ") + lines +
                                        QStringLiteral(" Where BillCode =?"),
                                    {order.Code});
            // These rows are tied to the order by its number alone; left behind, they would attach
            // to a later order given the same Code.
            conn.ExecuteOrRaise(QStringLiteral("Delete From JXC_OrderAuth Where BillCode =?"), {order.Code});
        });
}

// The rows stay in place and are only marked -1. The cost average in CalcMtlCostPricesOrRaise
// leaves out lines with this EditFlag when DBVer is above 10.
bool VoidOrder(clsOrder& order, OrderWriteFault* fault) {
    const bool ok = changeStoredOrder(
        order, "VoidOrder", QStringLiteral("作废操作"), fault,
        [&](vdb::Vollex11Conn& conn, const QString& table, const QString& lines) {
            headerStepOrRaise(
                conn, QStringLiteral("Update  ") + table + QStringLiteral(" Set FlagE=-1 Where ID =?"),
                order);
            if (!lines.isEmpty())
                conn.ExecuteOrRaise(QStringLiteral("Update ") + lines +
                                        QStringLiteral(" Set EditFlag=-1 Where BillCode =?"),
                                    {order.Code});
        });
    // Set only after the transaction succeeded, so a failed void leaves the order in memory with
    // its former state.
    if (ok) order.FlagE = -1;
    return ok;
}

// False also comes back for an empty Code and after a logged error, so it does not prove a number
// free; AddEditOrder checks again under the new-key lock.
bool IsExistOrder(const clsOrder& order) {
    return ErrorBlock("mdlJXC", "IsExistOrder", order.Code, false, [&] {
        if (order.Code.isEmpty()) return false;
        return codeHeld(orderConn(), OrderTblOrRaise(order.OrderType()), order.Code);
    });
}

// For callers outside a save: an error is logged and not passed on, so they cannot tell whether
// the totals were written.
void UpdateCrmInfoByOrder(const clsOrder& order) {
    ErrorBlock("mdlJXC", "UpdateCrmInfoByOrder", order.Code, [&] { UpdateCrmInfoOrRaise(order); });
}

void UpdateVenderCus(const clsOrder& order) {
    ErrorBlock("mdlJXC", "UpdateVenderCus",
               order.Code + QStringLiteral("SQL:Update Pub_Vender Set LastRKDate=? Where Name=?"),
               [&] { venderDateOrRaise(order); });
}

// Unlike the log row of a save, this one is written without testing AutoLog here and without a
// transaction of its own.
void AddLogInfo(const clsOrder& order, const QString& action) {
    ErrorBlock("mdlJXC", "AddLogInfo", QString(),
               [&] { WriteSysLog(order.Code, order.OrderCaption, action, 0); });
}

} // namespace mdlJxc
