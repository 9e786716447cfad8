#pragma once
// Pure pieces of the input window's field rules that tests read on their own.
#include <QDate>
#include <QString>

namespace mdlDoc {

// The age in calendar years as the employee form counts it: this year less the year of birth.
int AgeInYears(const QDate& birthday, const QDate& today);

} // namespace mdlDoc
