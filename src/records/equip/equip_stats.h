#pragma once
// The monthly recalculation of the equipment day statistics for all equipment (the report window's
// "重新计算完好利用天数" on report 6065).
#include <QString>

namespace mdlRpt {

// Makes the month row of every equipment that lacks one (the parameters' scheduled days and intact-day
// total, LYDays 0), sets XCGZDays 0 and XCWHDays = CKDays of every equipment's month row, and rolls
// WHDays, XCGZDays and XCWHDays up into the quarter and year rows; the quarter's WHDays month column
// takes the month's intact-day total. Set-wise statements in one transaction under the progress bar.
// The condition does not narrow it: every equipment is computed. A month below 1 does nothing. False
// after a failure (logged and told): nothing changed.
bool CalcEquipTJ(int year, int month, const QString& condition);

} // namespace mdlRpt
