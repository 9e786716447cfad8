#pragma once
// Pure pieces of the input window's field rules that tests read on their own.
#include <QDate>
#include <QString>

namespace mdlDoc {

// What an 18-character resident identity card number tells: characters 7 to 14 the date of birth,
// character 17 odd for a man. valid is false (and nothing else set) for a number of another length
// or whose birth date is no date.
struct IdCardFacts {
    bool valid = false;
    QDate birthday;
    QString sex; // "男" or "女"
};
IdCardFacts ParseIDNumber(const QString& number);

// The age in calendar years as the employee form counts it: this year less the year of birth.
int AgeInYears(const QDate& birthday, const QDate& today);

} // namespace mdlDoc
