#pragma once
// The entry points of a grid type's column formulas (GridList.FuncList). The formula list is
// stored text of the grid layout only: neither entry point reads, checks or applies it.
#include <QString>
#include <QtGlobal>

namespace mdlControl {

// The column settings dialog's formula check: returns at once, shows nothing and touches nothing.
void CheckGridFunc(const QString& table, int recordID, int gridType, const QString& funcList, int recordID2);

// The formulas applied to one saved row. A grid layout's formula list is kept but not applied: a
// saved row keeps what the window and the after-save rules wrote.
void ApplyGridFunc(const QString& table, qint64 id, long gridType, const QString& groupTable,
                   qint64 objID);

} // namespace mdlControl
