#pragma once
// The calendar columns refreshed once a day: the service and age of employees (RS_Employee) and
// whether a rental space is let at present (HT_ZWB). A list window of either table runs its
// recalculation when it first opens on a new day; the list's "自动计算" forces it.
#include <QString>

namespace mdlSystem {

// Runs the table's recalculation ("rs_employee" or "ht_zwb", any letter case; other tables have
// none) when forced or when the stored day of the last run is a valid date other than today, and
// stores today as that day only once the recalculation has landed (a day that cannot be stored is
// logged; the next opening runs again). Forced: tells the user the outcome (the success message also
// for a table without a recalculation).
void AutoCalcParm(const QString& table, bool forced);
// The service and age columns of every employee, in one transaction; false (logged, nothing
// changed) when a statement failed.
bool RSAutoCalcAge();
// The letting state of every rental space from the lease contracts in force, in one transaction;
// false (logged, nothing changed) when a statement failed.
bool HTZWAutoCalc();

// The list's forced recalculation (RecordsLinks::autoCalc).
void InstallAutoCalcLink();

} // namespace mdlSystem
