#pragma once
// Saving, deleting and voiding a whole order: header, goods lines, fee lines, the stock and cost of
// every material the old and new lines touch, the executed and paid amounts of every order they
// referenced before or reference now, and the partner totals, all in one transaction. A failure
// anywhere rolls all of it back and is told; a deadlock or serialisation failure between users is
// tried again a few times before it is told. While a save runs the progress bar moves and the
// windows repaint, but they take no input, so a save is never entered twice.
#include "stock/order_save.h"

#include <QString>
#include <functional>

class clsOrder;
namespace vgrid {
class FlexGrid;
}

namespace mdlJxc {

// Why the stored order refused the work (order_state.h): a rule of its state, a change by another
// user since the order was read (the window offers to load it again), or its deletion.
enum class OrderRefusal { None, Rule, Stale, Gone };

struct OrderSaveOutcome {
    bool ok = false;
    bool renumbered = false; // the number was taken meanwhile: the order was saved under the next one
    OrderRefusal refusal = OrderRefusal::None; // message holds the reason alone
    QString message;                           // for the user, in Chinese, when !ok
};

// A new order (no stored row with its Code) is added, a stored one rewritten with its lines.
// lines: the goods-line grid (none for a bill without goods lines); fees: the fee-line grid of the
// money kinds (none otherwise). The grids' line objects come back with their stored IDs.
// afterLines runs inside the transaction after the lines were written: the kind's further writes; the
// stock pairs it adds to the touch are recounted with the lines'.
OrderSaveOutcome SaveWholeOrder(clsOrder& order, vgrid::FlexGrid* lines, vgrid::FlexGrid* fees = nullptr,
                                const std::function<void(clsOrder&, StockTouch&)>& afterLines = {});
// Deletes, or voids, the stored order with its lines, and settles what its lines touched.
OrderSaveOutcome DeleteWholeOrder(clsOrder& order);
OrderSaveOutcome VoidWholeOrder(clsOrder& order);

// Inside a caller's transaction: the delete with its bookkeeping, raising its failure.
void DeleteWholeOrderOrRaise(clsOrder& order);

// Runs body in one transaction that first takes the stock lock, at most one at a time; a deadlock or
// serialisation failure is tried again after restore() put the caller's objects back. A failure is
// logged and told with failText ("%1" the order's number, "%2" the reason). Before it commits, the
// stock rows the body recounted are held to the floor (StockFloor). A refusal, of the stored order or
// of stock below zero, rolls all of it back and is told as it was raised, unlogged.
OrderSaveOutcome RunOrderWork(const char* procedure, const clsOrder& order, const QString& failText,
                              const std::function<void()>& body, const std::function<void()>& restore);

// The stock direction and warehouse a kind's lines are saved with (kind 57: the outgoing copy).
void LineDirectionOf(const clsOrder& order, long& direction, QString& warehouse);

} // namespace mdlJxc
