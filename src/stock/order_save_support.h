#pragma once
// Helpers shared by the order-saving files: the account-set connection, the voided-lines filter,
// statements over many codes in chunks, the stock lock and recount, a grid row's line.
#include <QHash>
#include <QString>
#include <QVariantList>
#include <functional>
#include <set>
#include <utility>
#include <vector>

class clsMtl;
namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Vollex11Conn;
}

namespace mdlJxc {

// The open account set; raises error 91 when none is open.
vdb::Vollex11Conn& OrderSaveConn();
// " And EditFlag>-1" from account-set version 11 on: voided lines leave the sums.
QString VoidedLinesFilter();
// Calls each with up to 200 of the values bound and their "?,?,…" marks.
void ForChunksOf(const std::vector<QString>& values,
                 const std::function<void(const QVariantList& bound, const QString& marks)>& each);
// The stored goods rows of codes, by case-folded code (of several rows of a code, the oldest).
struct StoredGoods {
    QString name;
    int type = 0;
    double cost = 0; // the moving average
};
QHash<QString, StoredGoods> StoredGoodsOrRaise(vdb::Vollex11Conn& conn, const std::vector<QString>& codes);
// Takes the stock lock of the caller's transaction.
void LockStockOrRaise(vdb::Vollex11Conn& conn);
// Recounts the stock row of every (warehouse, material) pair from the stored movements.
void RecountStockOrRaise(vdb::Vollex11Conn& conn, const std::set<std::pair<QString, QString>>& pairs);
// The goods line of a grid row; raises when the row carries none.
clsMtl& MtlOfRowOrRaise(vgrid::FlexGrid* grid, int row);
// Repaints the progress bar and the windows without taking the user's input.
void ProcessSaveEvents();

} // namespace mdlJxc
