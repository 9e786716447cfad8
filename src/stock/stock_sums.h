#pragma once
// What the stock procedures share: the account set's connection, the (warehouse, material) key that
// compares like the database does, and the stock sums of many pairs read with one statement per batch.
#include "stock/mtl_stock.h"

#include <QHash>
#include <QSet>
#include <QVariantList>

namespace vdb {
class Vollex11Conn;
}

namespace mdlMtl::stocksql {

// The open account set; raises 91 when none is open.
vdb::Vollex11Conn& StockConnOrRaise();

// The key of a pair without regard to case, as the text columns compare.
QString PairKey(const QString& ckName, const QString& clCode);

// "(CLCode In (…) And CKName In (…))" over pairs [from, to), its values appended to params. Two lists
// cost the server one plan where an Or of pairs costs one per pair, but they also take in the code of
// one pair with the warehouse of another: a reader keeps only rows whose PairKey is in wanted.
QString PairCondition(const QVector<StockPair>& pairs, int from, int to, QVariantList& params,
                      QSet<QString>& wanted);

// How many pairs one statement takes.
constexpr int kPairsPerStatement = 200;

// Sum(Amount*IOType) of the view's lines per pair, leaving out the lines of leaveOutBill when it is
// not empty; a pair without lines sums to 0. By PairKey. Raises on failure.
QHash<QString, double> StockSumsOrRaise(vdb::Vollex11Conn& conn, const QString& view,
                                        const QVector<StockPair>& pairs, const QString& leaveOutBill);

// The recount of UpdateCKAmountByMtl (in its own transaction, or nested in the caller's) for the
// stored rows the pairs already have: no row is added for a pair without one. sums receives the
// recounted stock of each pair in the order given.
void RecountStoredRowsOrRaise(const QVector<StockPair>& pairs, QVector<double>* sums);

} // namespace mdlMtl::stocksql
