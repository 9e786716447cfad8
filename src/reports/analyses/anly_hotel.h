#pragma once
// The room analyses of the report browser: occupancy statistics, consumption and payment rankings,
// the stay and consumption list and the year comparison. The fill steps work on the work tables
// they are given (the per-user copies of the scratch tables) on one connection; the entries that the
// report browser runs wrap them with the analysis frame.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace vdb {
class Vollex11Conn;
}

namespace mdlHotelAnly {

// Periods run from begin up to, not including, end (the day after a date without time).
// Occupancy statistics into the two work tables (by customer source, by room type with the hourly
// room and extra-bed items after the total row) and the front-office counters into *counters
// (replaced). Each step that fails is logged and the others still run: false then. end is the bound
// the period runs up to; endAt the end as given, which the "at or after the end" counters compare
// with (end when not given).
bool FillRoomStats(vdb::Vollex11Conn& conn, const QDateTime& begin, const QDateTime& end,
                   const QString& condition, const QString& sourceTable, const QString& typeTable,
                   QVariantMap* counters, const QDateTime& endAt = QDateTime());

// Consumption items and payment modes of the period into the two work tables, the payment table
// with its total row. Raises on the first failure.
void FillRoomRankings(vdb::Vollex11Conn& conn, const QDateTime& begin, const QDateTime& end,
                      const QString& condition, const QString& itemTable, const QString& payTable);

// The twelve months of the year of today and of the year before into the work table. Raises on a
// failure; no rooms give occupancy 0.
void FillRoomYear(vdb::Vollex11Conn& conn, const QDate& today, const QString& yearTable);

// The continuation cut-off of the stay list: the begin's date at the half-day time of the settings
// (midnight when empty) plus the grace minutes (0 when empty or no number). Invalid when the time
// setting is no time of day.
QDateTime RoomCutOff(const QDateTime& begin, const QString& halfDayTime, const QString& graceMinutes);

// The stay and consumption list: new stays, continuing stays and goods of the period, by room and bill.
QString RoomStayListSql();
QVariantList RoomStayListParams(const QDateTime& begin, const QDateTime& end, const QDateTime& cutOff);

} // namespace mdlHotelAnly

namespace mdlRpt {

// The room analyses in the report browser's table: 2146 occupancy statistics, 2147 rankings,
// 2150 year comparison, 2156 stay and consumption list.
void RegisterRoomAnalyses();

} // namespace mdlRpt
