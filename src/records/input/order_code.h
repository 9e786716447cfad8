#pragma once
// Next free codes of a table's code column: a prefix, a date part chosen by a format code, and a
// running serial continued from the greatest code that shares the search text and stepped past every
// code already taken. Nothing is reserved: a code is free when no row holds it at the moment.
#include <QString>

namespace mdlSystem {

// field of table; deptTable and deptID name the group row whose Code replaces a prefix that holds
// "[deptcode]" (any case). date: the reference date as text ("" today); format "" counts as
// "yyyymmdd". Both come back normalised. An empty text on failure (logged).
QString GetOrderCode(const QString& field, const QString& table, const QString& deptTable, long deptID,
                     QString prefix, QString& format, QString& date);
// The same with the arguments taken by value.
QString GetOrderCodeV(const QString& field, const QString& table, const QString& deptTable, long deptID,
                      const QString& prefix, QString format, QString date);

} // namespace mdlSystem
