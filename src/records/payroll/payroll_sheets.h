#pragma once
// The payroll sheets of a wage account set (GZ_GZZT, one per month) and their lines (GZ_GZDetail,
// one per employee): making a month's sheet with its lines, topping a sheet up with the set's new
// members, deleting, closing and reopening a month and choosing the set's default sheet. Each
// write lands whole or not at all and raises the database's failure (vdb::DbError); values are bound.
#include <QDate>
#include <QString>

namespace vdb {
class Vollex11Conn;
}

namespace mdlPayroll {

// Rebuilds the lines of a sheet set-based: the old lines go, every member of the wage set that
// is an employee gets a line (with the employee's department when dbVer > 17), and the numeric
// salary items of the set's default sheet (IsDft = 1) are copied to the line of the same employee,
// Null as 0; the excluded columns (days, sums, keys …) keep their defaults.
void InitSheetLines(vdb::Vollex11Conn& conn, int sheetID, int ztID, int dbVer);

// Whether the wage set has a sheet of that month already.
bool SheetExists(vdb::Vollex11Conn& conn, int ztID, int year, int month);
// The month's sheet ("2024年3月", dated day, GZDays the month's days) with its lines, in one
// transaction; its ID. The caller has checked that the month has no sheet yet.
int AddSheet(vdb::Vollex11Conn& conn, int ztID, int year, int month, const QDate& day, int dbVer);

// The wage set's members that are employees, and the sheet's lines that belong to employees.
int MemberCount(vdb::Vollex11Conn& conn, int ztID);
int SheetLineCount(vdb::Vollex11Conn& conn, int sheetID);
// A line (ID, ObjID, EmpID only) for every member of the wage set the sheet has none for, in one
// transaction; the number of lines added.
int TopUpSheet(vdb::Vollex11Conn& conn, int sheetID, int ztID);

// The sheet's IsJZ as a number (0 when the sheet is gone).
int SheetClosedMark(vdb::Vollex11Conn& conn, int sheetID);
// Closes (closed true) or reopens the sheet's month: IsJZ 1 or 0.
void SetSheetClosed(vdb::Vollex11Conn& conn, int sheetID, bool closed);
// Makes the sheet the one default of its wage set (isDefault true) or clears its mark.
void SetSheetDefault(vdb::Vollex11Conn& conn, int sheetID, bool isDefault);

// The columns of GZ_GZDetail a new sheet copies from the default sheet: numeric, not excluded.
QStringList CopiedItemColumns(vdb::Vollex11Conn& conn);

} // namespace mdlPayroll
