#pragma once
// What the equipment statistics share: the account set's connection, the month's day totals from the
// parameters, the month, quarter and year rows, and reading values back. Every helper raises a
// database failure (vb::VbError).
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace vdb {
class Vollex11Conn;
}

namespace mdlRpt {

// The open account set; raises when none is open.
vdb::Vollex11Conn& TjConn();
// The first column of the first row; the invalid value when there is no row.
QVariant TjScalar(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params);
// A date as the engine hands it back (a date value or its text); invalid for an empty one.
QDateTime TjDateValue(const QVariant& v);
// The column of a rolled-up statistic in its stored spelling (any letter case in); raises for a
// name that is none of them.
QString TjColumnName(const QString& name);
// The scheduled days and the intact-day total of a month by the day parameters.
int TjZdDaysOfMonth(int year, int month);
int TjWhDaysOfMonth(int year, int month);
// The first day of the month as the statistics rows keep it.
QDateTime TjMonthDate(int year, int month);
// Makes the equipment's month row when it has none (LYDays left empty).
void TjEnsureMonthRow(vdb::Vollex11Conn& conn, int objId, int year, int month);
// A number as the year columns keep it: rounded to an integer, a half to the even neighbour.
int TjRoundInt(double v);

} // namespace mdlRpt
