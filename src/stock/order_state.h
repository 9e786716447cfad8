#pragma once
// An order's stored header against the copy a window read. Every save, delete and state change holds
// the stored row inside its transaction, under the order lock, and refuses (told, nothing written)
// when another user audited, executed, voided, changed or deleted the order since it was read, or
// when the stored state forbids the work. The state changes write only their own columns.
#include "stock/order_save_service.h"

#include <QString>
#include <memory>

class clsOrder;
namespace vdb {
class Recordset;
struct RowsRead;
}

namespace mdlJxc {

// What is done to a stored order; its stored state is checked for it.
// Derive: a new order made from it, whose bookkeeping writes its executed amounts and marks.
enum class OrderAct { Save, Delete, Void, Audit, UnAudit, Exec, UnExec, Ref, UnRef, Finish, Derive, Print };

// The failure number of a refusal raised inside RunOrderWork; the description is the reason.
constexpr int kOrderRefused = 1058;
[[noreturn]] void RefuseOrderOrRaise(OrderRefusal kind, const QString& why);
// The kind of the refusal raised last on this thread; None afterwards.
OrderRefusal TakeOrderRefusal();

// Inside the caller's transaction: holds the stored header row of the order (by its ID, or by its
// number when it has none) until the transaction ends, and refuses when the order was deleted, when
// the row differs from order.StoredRow, or when its state forbids act; for any act but a save (which
// compares the lines it takes), also when the order carries the lines it read and the stored lines
// differ from them. Returns the held row; null
// for an order never stored (no ID, no stored copy), also when another order holds its number.
std::shared_ptr<vdb::Recordset> HoldStoredOrderOrRaise(const clsOrder& order, OrderAct act);
// After the caller's writes, in its transaction: the row as now stored becomes order.StoredRow.
void KeepStoredRowOrRaise(clsOrder& order);
// After work that wrote into a stored order besides its own writes (an order derived from it), in
// the work's transaction: the order takes its stored header whole, and its stored lines when it
// carries the lines it read.
void TakeStoredOrderOrRaise(clsOrder& order);

// What the stored goods lines of an order hold (all their columns), read with "Select *" (of a
// transfer, its outgoing lines), for clsOrder::StoredLines. Columns others rewrite without changing
// the order are left out: cost; what the orders referencing its lines executed (executed, issued,
// accepted and scrapped amounts, the day of delivery); the audit and void marks that follow the
// header; the goods' name, model, code, brand and colour a catalogue edit carries into the lines. A
// unit the catalogue carries in stays: it changes what the amounts mean.
QByteArray StoredLinesDigest(long orderType, const vdb::RowsRead& lines);
// Inside the caller's transaction: refuses as changed by another user when the order carries the
// lines it read and the stored lines differ from them.
void CompareStoredLinesOrRaise(const clsOrder& order, const vdb::RowsRead& stored);

// The state commands on a stored order, each in one transaction under the order lock; the order
// takes the new state on success and keeps its own on a refusal or failure.
// Audit (n 1): CheckFlag 1, AuthMan the user, AuthDate now; a purchase or sales order (kinds up to
// 9) with an advance gets its advance bill, dated date, made from the stored header (its number in
// *advance). Un-audit (n 0): the stored order must be audited (with AuditSame, by this user) and
// CheckFlag 0, AuthMan and AuthDate empty.
OrderSaveOutcome AuditWholeOrder(clsOrder& order, long n, const QString& date, QString* advance = nullptr);
// Execute (n 1) or un-execute (n 0): FlagE.
OrderSaveOutcome ExecWholeOrder(clsOrder& order, long n);
// Referenced mark (n 1) or its clearing (n 0): FlagF.
OrderSaveOutcome RefWholeOrder(clsOrder& order, long n);
// The finished mark of a production order: FlagFinish.
OrderSaveOutcome FinishWholeOrder(clsOrder& order, long flag);
// The executed mark a print made (FlagE 1), written whatever the stored state. When the stored order
// is still the one the caller read, the mark becomes part of its stored row, so that the window's next
// command goes on from its own print; another user's change stays for that command to find.
OrderSaveOutcome MarkPrintedWholeOrder(clsOrder& order);

} // namespace mdlJxc
