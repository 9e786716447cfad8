#pragma once
// Maintenance and inspection plan rows (Equip_WXJH, Equip_JYJH): their state (JHState) by how soon
// they are due or by the running hours since the last service, and their dates moved on after a
// plan was carried out.
//
// JHState: 0 ended, 1 running-time plan within its hours, 2 overdue, 3 due today, 4 due tomorrow,
// 5 due in 2 to 30 days, 6 later, 7 over its running hours.
#include <QString>
#include <memory>

namespace vdb {
class Recordset;
}

namespace mdlRpt {

// The day band of a plan due in n calendar days (negative: overdue).
int JHDayBand(long long n);

// Recomputes the state of one plan row: a fixed-time plan (JHType 0) by its DateN's day band unless
// it is ended (0); a running-time plan (1) 7 when the hours since the last service exceed its Period,
// else 1, whatever its state; any other type keeps its state. The state is written into rs (opened
// here when null and handed back) and into the table. A row that is missing, or a fixed-time plan
// without a DateN, writes an error-log line and nothing else. A database failure is raised, so the
// caller's save rolls back whole.
void UndateJHState(const QString& table, int id, std::shared_ptr<vdb::Recordset>& rs);

// The running hours (Equip_YX.Period, by DateN) of the equipment since its last maintenance
// (table Equip_WXJH, any letter case) or last inspection (any other plan table); all its hours when it
// was never serviced. Raises a database failure.
double GetJHRunHours(const QString& table, int objId);

// A plan carried out on dateL (the text of the record's date field): a fixed-time plan gets DateL and
// DateN = dateL plus its Period in its PeriodUnit ("年", "月", "日", "小时"; a month step keeps the
// day or takes the month's last day); every type then has its state recomputed. An ended plan (state
// 0) is left alone. A missing row, a unit that is none of the four or a dateL that is no date writes
// an error-log line and changes nothing. Raises a database failure.
void UpdatJHAllByID(const QString& table, const QString& dateL, int id);

// Every plan row of the table with a state other than 0 and a DateN gets its day band, whatever its
// type, in one transaction under the main window's progress bar; then the report reminders are
// counted again. False after a failure (logged and told): no state changed.
bool UpdatJHAllState(const QString& table);

// The main window's plan commands: 1203 refreshes the maintenance plans and opens report 6032, 1204
// the inspection plans and report 6036 (when the report window is there). False for another command.
bool RunPlanCommand(int id);

} // namespace mdlRpt
