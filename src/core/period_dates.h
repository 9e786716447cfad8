#pragma once
// Date steps by a period and its unit word, as plans and entry forms give them ("3" and "月").
#include <QDateTime>
#include <QString>

namespace mdlJxc {

// The date-add interval of a unit word: "年" yyyy, "月" m, "日" d, "小时" h; any other word "".
QString GetDateAddUnit(const QString& unitWord);

} // namespace mdlJxc

namespace mdlSystem {

// Adds whole steps of an interval ("yyyy", "q", "m", "ww", "d", "h", "n", "s"). Month and year steps
// keep the day of the month, or take the month's last day when it has no such day. Invalid for
// another interval or a result outside the years 100 to 9999.
QDateTime DateAdd(const QString& interval, long long number, const QDateTime& date);

// A date as a user types it ("2024-1-31", "2024/01/31", with or without a time); invalid when the
// text is no date.
QDateTime DateFromText(const QString& text);

// The short date text, followed by the time only when it is not midnight.
QString DateText(const QDateTime& date);

// The next due date after lastDate by the number at the start of periodText in the unit of
// unitWord; empty when there is none to give (no unit, a period under one whole step, no date).
QString NextDateText(const QString& lastDate, const QString& periodText, const QString& unitWord);

// The number at the start of a text (leading spaces skipped, "3个月" gives 3); 0 when there is none.
double LeadingNumber(const QString& text);

} // namespace mdlSystem
