#pragma once
// The equipment columns that follow saved records: the use state, the running-log service marks,
// the inspection dates, and the monthly statistics of one equipment (Equip_TJD with its quarter and
// year roll-ups in Equip_TJS and Equip_TJY).
//
// These run inside the after-save step of the record windows: each runs in a transaction of its own
// (nested inside the caller's) and raises a database failure (vb::VbError), so the caller's save
// lands whole or not at all. Values are bound; only fixed column names enter the statements.
#include <QString>
#include <QVariant>

namespace mdlRpt {

// A maintenance or inspection record's state on its equipment: "在修" or "在检" marks equipment in
// good order ("完好") as "正在维修或检验" and leaves any other use state; every other state, the empty
// one included, sets "完好" whatever the use state was.
void UpdateEquipMentState(const QString& state, int id);

// Marks the running-log rows (Equip_YX) of the equipment on the day of dateText with a maintenance
// bill: BY1 for "一保", BY2 for "二保", after clearing the bill's earlier marks on the equipment (any
// other service type only clears them). Mode 0 takes billCode and byType as given; mode 1 finds the
// maintenance record (Equip_WX) of that day and hands its service type back in byType, and does
// nothing when the day has none. A dateText that is no date marks nothing.
void UpdateEquipYXBY(int mode, int objId, const QString& billCode, QString& byType, const QString& dateText);

// Copies the inspection plan's DateL, DateN and its period ("6月": Period then PeriodUnit) onto the
// equipment's JYDateL, JYDateN and JYPeriod. No plan (planId 0 included), or a plan without both
// dates, leaves the equipment as it is.
void UpdateEquipMentJYDate(int objId, int planId);

// The in-and-out state of the equipment at a date: the ZCIOType of its latest in-and-out line dated
// not after it ("出库", "入库" …), "入库" when there is none; the empty value for a text that is no
// date.
QVariant GetSBIOState(int objId, const QString& date);

// One statistic of one equipment for a calendar month, named without regard to case: "whdays" intact
// days, "ckdays" out-of-store days, "sydays" use days, "yzhours" running hours, "xclydays" days with a
// running-log entry — each stored in the month row (made when missing), rolled up into the quarter
// and year rows with its derived columns — and "ljyzhours", all running hours of the equipment except
// the running-log row excludeId, which is only returned. Any other name returns 0 and writes nothing.
double GetEquipTJVal(const QString& name, int objId, int year, int month, int excludeId);

// The quarter of a month: 1 to 4, the empty value for a number outside 1-12.
QVariant GetSeason(int month);

// Rolls one statistic of the equipment (a column of Equip_TJD, any letter case) up from its month
// rows into the quarter row (the sum and the month's own column, value) and the year row (the year's
// sum, rounded to an integer, and the quarter's column). The month row must hold the new value already.
// On return season is the month's quarter.
void CalcEquipTJSum(int objId, int year, int& season, int month, double value, const QString& name);

// The derived columns of the month row after the statistic name changed, with their roll-ups:
// "whdays" stores faultDays as XCGZDays (value becomes faultDays) and recomputes XCWHDays = CKDays -
// XCGZDays; "sydays" recomputes LYDays = CKDays + SYDays; "ckdays" both. The quarter's month columns of
// LYDays and XCWHDays carry the month row's derived value, so each quarter sum is the sum of its month
// columns.
void CalcEquipTJDays(int objId, int year, int& season, int month, double& value, const QString& name,
                     const QVariant& faultDays);

} // namespace mdlRpt
