#pragma once
// Derived orders: a new order made from an existing one (a receipt or issue from an order, a return
// from a receipt or issue, a material issue from a production order, a receipt or a repair record, a
// purchase order from a production order), saved with its lines in one transaction and opened in an
// order window; the issue order of a goods-use report; the derived-order commands of the order
// window's operation menu.
#include "stock/order_save_service.h"

#include <QString>
#include <functional>

class QToolBar;
class clsOrder;
namespace vgrid {
class FlexGrid;
}

namespace mdlJxc {

struct DerivedOrderOutcome {
    bool ok = false;
    QString code;    // the new order's number when it landed
    QString message; // for the user, when it did not
};

// Makes the order of targetType from the source and the lines of its window's grid (copies: the
// grid's own lines keep their IDs). Generating a return or stock order again first deletes, through
// the delete path, the orders of that kind generated earlier from the same source. The message and
// the window follow only a save that landed. dateText numbers the new order.
// A source read from the store (an ID or a stored row) is held and compared inside the work as a state
// command holds it: one another user changed, audited, executed or deleted since is refused and
// nothing is written; on success the source takes its stored header and lines as the work left them.
// The line writer refuses a warehouse the list does not hold. tellRefusal, when given, tells a refusal
// of the stored order instead of the plain message (true: told).
DerivedOrderOutcome BuildRelOrder(clsOrder& source, long targetType, vgrid::FlexGrid* grid,
                                  const QString& dateText,
                                  const std::function<bool(const OrderSaveOutcome&)>& tellRefusal = {});
// A material issue (kind 51) from the rows of a goods-use report: quantity "SumAmount" and cost
// "AvgPrice" of each row.
DerivedOrderOutcome BuildLLOrderByUse(const QString& text, vgrid::FlexGrid* grid);

// The operation menu of an order window: the toolbar's action "Oper" with its drop-down menu gains
// the derived-order commands of the kind (objectName the key, text the caption); a kind without
// any hides it.
void InitOperCmds(QToolBar* toolbar, long orderType);
// The production kinds' items enabled by the production order's finished mark.
void InitOperCmdsSC(QToolBar* toolbar, long orderType, const clsOrder& order);
// The target kind of a menu key ("buildcgrkd" …), 0 for a key that derives nothing.
long DerivedTargetOfKey(const QString& key);

} // namespace mdlJxc
