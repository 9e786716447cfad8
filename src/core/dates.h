#pragma once
// Date texts, month lengths and the date-range presets of query panels and list toolbars.
// The clock and the working accounting period are links (core_links.h), so ranges can be computed
// on a fixed day.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <utility>

// "yyyy-MM-dd".
QString FmtDate(const QDate& date);
QString FmtDate(const QDateTime& dateTime);
// "yyyy-MM-dd HH:mm:ss", 24-hour clock.
QString FmtDateTime(const QDateTime& dateTime);

namespace mdlSystem {

// The clock every range reads: the now link, else the system clock.
QDateTime Now();
QDate Today();

// The working accounting period read by the 会计 presets and the monthly numbering.
struct WorkPeriod {
    int year = 0;
    int month = 0; // 1-12
};
// The workPeriod link's period; without one, or for a month outside 1-12, the year and month of Now().
WorkPeriod GetWorkPeriod();

// The last day of the month, counting months outside 1-12 on from January of the year (month 0 is
// the December before). Throws an overflow error when year or month + 1 leaves 16 bits or the
// month lies outside the years 1 to 9999.
int GetMonthLastDay(int year, int month);
// Days of the month; 0 for a month outside 1-12.
int GetMonthDays(int year, int month);
// 1, 4, 7 or 10 for the quarter of the month; 0 for a month outside 1-12.
int GetQuarterFirstMonth(int month);

// A start and an end (one second before the end bound), as values and as the texts written into
// the query fields.
struct DateRange {
    QDateTime Start;
    QDateTime End;
    QString StartText;
    QString EndText;
};

// The items of the preset combo, in order, with their item data ("自定义" has none).
QList<std::pair<QString, QVariant>> DateRangeComboItems();
// The range of a preset (compared exactly: "所有", "本年至今", "会计本期" …). Throws a type-mismatch
// error for a text that is no preset.
DateRange GetDateRangeOf(const QString& preset);

// The toolbar date menu as key and caption pairs: the date menu for mode 0 and 1, the plan menu for
// mode 2, nothing for any other mode.
QList<std::pair<QString, QString>> TbrDateMenuItems(int mode);
// The range of a toolbar menu key (any letter case), the day starting at the DayTimeStart setting.
// A key without a range, or a DayTimeStart that is no time, writes the error-log line of
// TbrButtonMenuClick and gives false with *range untouched.
bool TbrMenuDateRange(const QString& key, DateRange* range);

} // namespace mdlSystem
