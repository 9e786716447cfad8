#pragma once
// Services of a form's field controls before and after the user types: the required-field check
// before a save, the next due date from a period, and the employee filled in by code.
#include <QString>

class ControlItems;

namespace mdlControl {

// True when every enabled required text box and drop-down holds a value. At the first empty one
// the user is told ("<caption>不能为空") and the focus goes there. A check that fails inside is
// logged, told, and answers false: nothing is saved on a check that did not run.
bool IsValidData(ControlItems& items);

// Sets "DateN" to "DateL" plus "Period" in the unit of "PeriodUnit" (年, 月, 日, 小时); leaves it
// as it was when any of them is missing or unusable.
void CalcNextDate(ControlItems& items);

// Fills "EmpMan" and "DepartMent" from the employee with that code; false (nothing changed) when
// there is none or it cannot be read.
bool SetEmpByCode(ControlItems& items, const QString& code);

} // namespace mdlControl
