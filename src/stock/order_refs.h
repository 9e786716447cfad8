#pragma once
// An order's scanned code lines, its approval history, the checks for orders that reference it or
// follow it, a member's running totals, and the default referenced kind of a typed reference code.
#include <QString>

class clsOrder;
namespace vgrid {
class FlexGrid;
}

namespace mdlJxc {

// Rewrites the order's code lines (JXC_IOCKCJBAnti) from the grid's rows ("CLCode", "BarCode",
// "AntiCode", "Amount"), in one transaction (nested in the caller's): all of them or, after a
// failure, the stored lines as they were. A quantity that is not a number fails with the column and
// row named in *why. False on failure (logged).
bool SaveDetail(vgrid::FlexGrid* grid, const clsOrder& order, QString* why = nullptr);
// Fills the grid with the order's code lines (empty cells for empty values).
void LoadDetail(vgrid::FlexGrid* grid, const clsOrder& order);
// Fills the grid with the order's approval steps of the record kind, in the order they were written.
void LoadOrderAuth(vgrid::FlexGrid* grid, long dbID, const clsOrder& order);
// Whether another order references this one: for kinds 31 and 41 a receipt or payment line (named
// alone), then any goods line; msg names the first and asks to delete the referencing orders.
bool IsHasYY(const clsOrder& order, QString& msg);
// Whether any stock order was saved after this incoming order while costs follow the moving weighted
// average (GoodsPriceCalcType above 0); msg names the first and tells that costs will be recomputed.
bool IsHasNextOrder(const clsOrder& order, QString& msg);
// Recounts the member's stored-value balance, points and consumption and sets the member's grade by
// the points; for the source tables "mem_pay", "jxc_iock" and "hotel_sfb" (any case) only. Failures
// are logged.
void UpdateMemberTotals(const QString& table, long memberID, const QString& memberCode);
// The referenced kind a hand-typed reference code gets in a line of the kind: 1 → 5; 7, 32, 51, 2451 → 7; else 0.
long GetDefRelOrderType(long orderType);

} // namespace mdlJxc
