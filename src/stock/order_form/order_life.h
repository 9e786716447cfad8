#pragma once
// What an order's save writes besides its header and lines, by kind, inside the save's transaction:
// the product line of an assembly, the stock-take's prices, a sales order's allocation state, the
// paid amount of cash sales, a production receipt's executed amounts, vouchers, scanned codes, and
// the recount under the warehouse the order had before it was changed.
#include "stock/order_save.h"

#include <QString>
#include <functional>
#include <memory>

namespace mdlMtl {
struct StockCheckReads;
}

class clsMtl;
class clsOrder;
namespace vgrid {
class FlexGrid;
}

namespace mdlOrderLife {

struct SavePropOptions {
    vgrid::FlexGrid* lines = nullptr;    // the goods or voucher lines as saved
    vgrid::FlexGrid* codes = nullptr;    // scanned codes to rewrite, or none
    std::shared_ptr<clsMtl> productLine; // kind 58
    bool ckChanged = false;              // the warehouse of a stored order was changed
    std::shared_ptr<clsOrder> before;    // the header as loaded or last saved
};

// The writes of the kind after the lines, for SaveWholeOrder; failures raise.
std::function<void(clsOrder&, mdlJxc::StockTouch&)> SavePropAfterLines(SavePropOptions opts);

// The line of a stock check: its BillCode set, checked against the warehouse in the direction; a
// refusal has been shown. lines: every line of the bill (earlier lines of the same goods count).
// reads: the run's reads, one for all lines of a run of checks (see mdlMtl::StockCheckReads).
bool CheckLineStock(const QString& warehouse, clsMtl& line, int direction,
                    const QVector<std::shared_ptr<clsMtl>>& lines, mdlMtl::StockCheckReads& reads);

} // namespace mdlOrderLife
