#pragma once
// The small goods look-ups of line entry: discount flags, lines by barcode, by any field and by
// anti-counterfeit code, and the stock of a serial barcode. Values are bound; table and field names
// come from the callers' code and must be plain names. A failing look-up answers not found and leaves
// one error-log line.
#include "data/material_line.h"

#include <QHash>
#include <QString>

namespace mdlMtl {

// The goods item's AgioFlag; 0 when there is no such code.
int GetAgioFlagByCode(const QString& code);
// The same flags of many goods codes, a few hundred codes a statement; a code is missing when
// its reading failed (logged), so the caller asks it alone.
QHash<QString, int> GetAgioFlagsByCodes(const QStringList& codes);
// A new line loaded from the table's first row with this barcode (empty when none), in the session
// currency; prices and ID as stored.
MtlPtr GetMtlByBarCode(const QString& barcode, const QString& table);
// The same for the first row whose field holds the value.
MtlPtr GetMtlByField(const QString& value, const QString& table, const QString& field);
// The inbound stock line behind an anti-counterfeit code: loads it into line (made when null), puts its
// barcode into barcode and returns its goods code; empty, with line and barcode untouched, when none.
QString GetMtlByAntiCode(const QString& antiCode, QString& barcode, MtlPtr& line);
// Sum(Amount*IOType) of the table's lines of the barcode in one direction, and over both.
double SumBarCodeAmountByIO(const QString& barcode, const QString& table, int ioType);
double SumBarCodeAmount(const QString& barcode, const QString& table);

} // namespace mdlMtl
