#pragma once
// Saving the goods lines of an order and the bookkeeping that follows them: the stock of the
// warehouses the lines touch, the moving weighted average cost of their materials, the executed
// amounts and the fully-executed flag of the orders they reference.
//
// The "OrRaise" forms run inside the caller's transaction and raise their failure, so a whole-order
// save (order_save_service.h) lands whole or not at all. The plain forms are the procedures the
// windows call on their own: each runs in one transaction, logs a failure and returns.
#include <QString>
#include <QStringList>
#include <set>
#include <utility>
#include <vector>

class clsOrder;
class clsMtl;
namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Vollex11Conn;
struct RowsRead;
}

namespace mdlJxc {

// What a save, delete or void touched: the (warehouse, material) pairs whose stock row is recounted
// and the materials whose cost is recomputed, gathered over all lines and applied once.
struct StockTouch {
    std::set<std::pair<QString, QString>> stock; // (warehouse, material code)
    std::set<QString> cost;                      // material codes
    bool empty() const { return stock.empty() && cost.empty(); }
};

// The warehouses and cost of one line of the order, by the order's kind.
void CollectCKByOrderMtl(const clsOrder& order, const clsMtl& line, StockTouch& touch);
// Recounts the stock rows and recomputes the costs gathered, over the stored lines as they stand.
void ApplyStockTouchOrRaise(const StockTouch& touch);

// Writes the grid's goods lines under the header (the caller removed its stored lines before);
// blank rows and, where the grid has an "Amount" column, zero rows are dropped. A line keeps a
// positive ID until one line needed a new one (newIDFlag becomes 1); a line with ID 0 or below gets
// a new one. The lines' stock and cost pairs go into touch; the referenced orders' executed amounts
// and flags are recomputed before it returns.
// Lines of goods the catalogue no longer holds are refused as RefuseLinesOfGoneGoodsOrRaise says; the
// warehouse the lines move stock in (kinds above 10), as RefuseUnknownWarehousesOrRaise says.
void SaveMtlsOrRaise(clsOrder& header, vgrid::FlexGrid* grid, long direction, const QString& warehouse,
                     long& newIDFlag, StockTouch& touch, const vdb::RowsRead* kept = nullptr);
// The same in one transaction with its stock and cost, with the progress bar; false (logged) on failure,
// with nothing stored.
bool SaveMtls(clsOrder& header, vgrid::FlexGrid* grid, long& direction, QString& warehouse, long& newIDFlag);

// The lines of a stock-take (kind 54): every grid column that has a field of the same name, numbers
// as numbers; CkName = warehouse; the goods' sale price (by its Code) becomes each line's PriceNew.
// Lines of goods gone from the catalogue are refused as in SaveMtlsOrRaise; the warehouse is not
// asked, as these lines move no stock.
void SavePDCJBOrRaise(clsOrder& header, vgrid::FlexGrid* grid, const QString& warehouse,
                      const vdb::RowsRead* kept = nullptr);

// What a line table holds: goods (a CLCode column) and a line number (OrderNo). Read once a table.
struct LineTableShape {
    bool goods = false;
    bool orderNo = false;
};
LineTableShape LineTableShapeOrRaise(vdb::Vollex11Conn& conn, const QString& T);
// Inside the caller's transaction, after it wrote the lines (their IDs set) to the line table T:
// goods another user deleted while the window held them. A written line of goods the catalogue no
// longer holds would move stock no catalogue lists and is refused (a rule refusal naming the goods),
// unless it is one of the kept lines (stored before, every column) unchanged in goods, warehouse,
// direction, amount, price and reference; the save may have given it another ID or place.
void RefuseLinesOfGoneGoodsOrRaise(const QString& T, const std::vector<clsMtl*>& lines,
                                   const vdb::RowsRead* kept);

// One line's stock and cost (kinds above 10), on its own transaction; failures raise.
void UpdateCKByOrderMtl(const clsOrder& order, const clsMtl& line);
// The moving weighted average of the line's material over the stored stock-in lines (every line of
// every order counts once as stored; a removed line no longer counts). Logged on failure.
void CalcMtlCostPrice(const clsOrder& order, const clsMtl& line);
// The moving weighted average of the materials, written to the goods row and every stock line of
// each; 0 where the stock is 0 or below. Does nothing while GoodsPriceCalcType is 0.
void CalcMtlCostPricesOrRaise(const std::set<QString>& materials);

// Executed amount of the referenced line of the same material.
void UpdateRelOrderByMtlOrRaise(const clsOrder& order, const clsMtl& line);
void UpdateRelOrderByMtl(const clsOrder& order, const clsMtl& line);
// FlagF of a referenced order: 1 when none of its lines is open, else 0.
void UpdateRelOrderFlagOrRaise(const QString& relBillCode, long relOrderType);
void UpdateRelOrderFlag(const QString& relBillCode, long relOrderType, long orderType);
// Executed amounts of one referenced order after an order of orderType that references it was
// saved; a chain of returns is followed with THAutoCalcDD 1 and stops at a code already handled.
void UpdateRelOrderExecOrRaise(const QString& relBillCode, long orderType, long relOrderType,
                               const clsOrder* order);
void UpdateRelOrderExec(const QString& relBillCode, long orderType, long relOrderType, const clsOrder* order);

// After an order was deleted or voided: the reference bookkeeping of every line of the grid (goods
// lines, or fee lines for kinds 71 and 81).
void UpdateRelOrderInfoOrRaise(const clsOrder& order, vgrid::FlexGrid* grid);
void UpdateRelOrderInfo(const clsOrder& order, vgrid::FlexGrid* grid);
// After an order was deleted or voided: the stock and cost of every line of the grid.
void UpdateRelOrderInfoDel(const clsOrder& order, vgrid::FlexGrid* grid);

// The stock quantity of a material in a warehouse: the sum of its stored movements (voided lines
// left out).
double StockOfMaterial(vdb::Vollex11Conn& conn, const QString& warehouse, const QString& code);

// Refuses (a rule refusal) the first named warehouse that is not a row of JXC_CK: the line writers
// ask it for the warehouse their lines move stock in, as stock under a warehouse nobody can choose
// would be lost to every list and report. Empty names are no warehouse and pass. Read inside the
// caller's transaction, so a window's stale list cannot pass it; within one StockFloor's work a
// warehouse found once is not read again.
void RefuseUnknownWarehousesOrRaise(const QStringList& names);

// The floor under the stock rows of one work (a save, delete or void with everything it drags along),
// living inside its transaction after the stock lock. While it lives, every recount of
// ApplyStockTouchOrRaise notes what each row it rewrites held before the work and holds after it.
// CheckOrRaise refuses the work when a row ends below zero and lower than it was, unless the stored
// option "AllowZeroKC" (read there, not the session's copy) allows negative stock; goods of types 1,
// 2 and 6 are never refused. Stock that was negative before may stay so, or rise.
class StockFloor {
public:
    StockFloor();
    ~StockFloor();
    StockFloor(const StockFloor&) = delete;
    StockFloor& operator=(const StockFloor&) = delete;
    // Refuses (a rule refusal, see RefuseOrderOrRaise) with the text naming the goods and warehouse of
    // the first such row.
    void CheckOrRaise();

private:
    bool m_owns;
};

} // namespace mdlJxc
