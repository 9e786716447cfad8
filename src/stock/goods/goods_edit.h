#pragma once
// The goods writes behind the catalogue's editing commands, apart from the window so that the
// statements can be checked on their own: an edited goods item carried into the lines that use it,
// goods rows deleted with their pictures, a goods item's stock rows recounted and its names or unit
// copied into all its lines. Each runs in one transaction with every value bound, and raises the
// database's failure (nothing of it is kept then).
#include "data/material_line.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace vdb {
class Vollex11Conn;
}

namespace mdlGoods {

// Whether any stock or order line names the code.
bool GoodsCodeUsed(vdb::Vollex11Conn& conn, const QString& code);

// After the goods row was saved with item's values (its code was oldCode): the bills of materials
// always; for a used item the names, models, second codes, brands and colours of all its lines,
// its code in the lines of orders not executed, its stock rows (with their limits) under the new
// code, and the operation log line. Runs inside the caller's transaction when one is open.
void CarryGoodsEdit(vdb::Vollex11Conn& conn, const QString& oldCode, const clsMtl& item, bool used);

// Deletes the goods rows of the IDs (each > 0) and their picture rows; returns the stored picture
// files of those rows, for the caller to remove once the delete has landed.
QStringList DeleteGoodsRows(vdb::Vollex11Conn& conn, const QString& table, const QVector<qint64>& ids);

// The balance per warehouse of a goods item from its stock movements (warehouse, balance), read
// before anything is written; raises when the movements cannot be read.
QVector<std::pair<QString, double>> GoodsMovementSums(vdb::Vollex11Conn& conn, const QString& code);
// Rewrites the goods item's stock rows from the sums: every row first 0, then one row per warehouse
// with its balance and GG "1" (duplicates merged, keeping their limits; a missing row added).
void RecountGoodsStock(vdb::Vollex11Conn& conn, const QString& code,
                       const QVector<std::pair<QString, double>>& sums);

// Copies the unit (unit true) or the descriptive fields of each item into all order and stock
// lines of its code; items without a code are passed over. Returns the items written.
int SyncGoodsLines(vdb::Vollex11Conn& conn, const QVector<MtlPtr>& items, bool unit);

} // namespace mdlGoods
