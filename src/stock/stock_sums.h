#pragma once
// What the stock procedures share: the account set's connection, the (warehouse, material) key that
// compares like the database does, and the stock sums of many pairs read with one statement per batch.
#include "stock/mtl_stock.h"

#include <QHash>
#include <QVariantList>

namespace vdb {
class Vollex11Conn;
}

namespace mdlMtl::stocksql {

// The open account set; raises 91 when none is open.
vdb::Vollex11Conn& StockConnOrRaise();

// The key of a pair without regard to case, as the text columns compare.
QString PairKey(const QString& ckName, const QString& clCode);

// "(CKName=? And CLCode=?) Or …" over pairs [from, to), its values appended to params.
QString PairCondition(const QVector<StockPair>& pairs, int from, int to, QVariantList& params,
                      const QString& ckColumn = QStringLiteral("CKName"));

// How many pairs one statement takes.
constexpr int kPairsPerStatement = 200;

// Sum(Amount*IOType) of the view's lines per pair, leaving out the lines of leaveOutBill when it is
// not empty; a pair without lines sums to 0. By PairKey. Raises on failure.
QHash<QString, double> StockSumsOrRaise(vdb::Vollex11Conn& conn, const QString& view,
                                        const QVector<StockPair>& pairs, const QString& leaveOutBill);

} // namespace mdlMtl::stocksql
