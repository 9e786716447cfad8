// Next due dates from a last date, a period and its unit word.
#include "core/period_dates.h"

#include <gtest/gtest.h>

namespace {

// The word must match exactly: a trailing blank or a longer word such as "月份" gives an empty unit,
// just like an unknown word.
TEST(PeriodDates, UnitWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"年", "yyyy"}, {"月", "m"}, {"日", "d"}, {"小时", "h"},
        {"周", ""},     {"", ""},    {"年 ", ""}, {"月份", ""},
    };
    for (auto [word, unit] : cases)
        EXPECT_EQ(mdlJxc::GetDateAddUnit(QString::fromUtf8(word)), QString::fromUtf8(unit)) << word;
}

// The period is text: its leading number is cut to whole steps, so " 1.9" moves one month, while
// "0.5" becomes 0 and gives nothing. Month and year steps keep the day where they can and
// otherwise take the last day of the target month. Any input that cannot be used gives an empty
// text rather than an error.
TEST(PeriodDates, NextDateTable) {
    struct Case {
        const char* last;
        const char* period;
        const char* unit;
        const char* next; // "" = nothing to set
    } cases[] = {
        {"2024-01-31", "1", "月", "2024-02-29"}, // month end, leap year
        {"2023-01-31", "1", "月", "2023-02-28"},
        {"2024-01-31", "2", "月", "2024-03-31"},
        {"2024-03-31", "1", "月", "2024-04-30"},
        {"2024-11-30", "3", "月", "2025-02-28"}, // over the year end
        {"2024-02-29", "1", "年", "2025-02-28"}, // leap day, next year
        {"2024-02-29", "4", "年", "2028-02-29"},
        {"2024-02-28", "1", "日", "2024-02-29"},
        {"2023-02-28", "1", "日", "2023-03-01"},
        {"2024-12-31", "1", "日", "2025-01-01"},
        {"2024-01-01", "7", "日", "2024-01-08"}, // a week is seven days
        {"2024-01-01", "14", "日", "2024-01-15"},
        {"2024-01-01", "1", "周", ""}, // no week unit
        {"2024-01-31 08:30:00", "1", "月", "2024-02-29 08:30:00"},
        {"2024-01-31 22:00:00", "3", "小时", "2024-02-01 01:00:00"},
        {"2024-01-31 21:00:00", "3", "小时", "2024-02-01"}, // midnight writes no time
        {"2024/1/31", "1", "月", "2024-02-29"},
        {"2024-01-31", "3个月", "月", "2024-04-30"}, // the number at the start
        {"2024-01-31", " 1.9", "月", "2024-02-29"},  // whole steps
        {"2024-01-31", "0.5", "月", ""},
        {"2024-01-31", "0", "月", ""},
        {"2024-01-31", "-1", "月", ""},
        {"2024-01-31", "", "月", ""},
        {"2024-01-31", "个", "月", ""},
        {"", "1", "月", ""},
        {"2024-02-30", "1", "月", ""},
        {"not a date", "1", "月", ""},
        {"9999-12-31", "1", "日", ""}, // beyond the calendar
        {"2024-01-31", "1e300", "年", ""},
        {"2024-01-31", "1", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mdlSystem::NextDateText(QString::fromUtf8(c.last), QString::fromUtf8(c.period),
                                          QString::fromUtf8(c.unit)),
                  QString::fromUtf8(c.next))
            << c.last << " + " << c.period << c.unit;
}

TEST(PeriodDates, DateAddIntervals) {
    const QDateTime d(QDate(2024, 1, 31), QTime(10, 0));
    // A quarter is three months: 31 January lands in April, which has 30 days, so the day is
    // clipped and the time stays.
    EXPECT_EQ(mdlSystem::DateAdd(QStringLiteral("q"), 1, d), QDateTime(QDate(2024, 4, 30), QTime(10, 0)));
    // One "ww" step is seven days, although the unit words offer no week.
    EXPECT_EQ(mdlSystem::DateAdd(QStringLiteral("ww"), 1, d), QDateTime(QDate(2024, 2, 7), QTime(10, 0)));
    // The interval's letter case does not matter here, and a negative number goes back, which
    // NextDateText refuses.
    EXPECT_EQ(mdlSystem::DateAdd(QStringLiteral("M"), -1, d), QDateTime(QDate(2023, 12, 31), QTime(10, 0)));
    EXPECT_EQ(mdlSystem::DateAdd(QStringLiteral("n"), 90, d), QDateTime(QDate(2024, 1, 31), QTime(11, 30)));
    // An unknown interval gives an invalid date, not the unchanged one.
    EXPECT_FALSE(mdlSystem::DateAdd(QStringLiteral("x"), 1, d).isValid());
    EXPECT_FALSE(mdlSystem::DateAdd(QStringLiteral("d"), 1, QDateTime()).isValid());
}

} // namespace

// Ordinary blanks and tabs are skipped, but a no-break space is not. An exponent counts only when
// it has digits, so "5e+" reads as 5. Reading stops at the first character that does not fit:
// "0x10" gives 0 and "1,234" gives 1. Text without a number gives 0, and so does the overflowing
// "1e999", never infinity.
TEST(PeriodDates, LeadingNumberReadsTheNumberATextStartsWith) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"42", 42},          {"  -3.5元", -3.5}, {"\t+7", 7},         {".25x", 0.25},   {"12.", 12},
        {"1e3 台", 1000},    {"2E-2", 0.02},     {"5e", 5},           {"5e+", 5},       {"-.5", -0.5},
        {"", 0},             {"abc 12", 0},      {".", 0},            {"-", 0},         {"+.e5", 0},
        {"1e999", 0},        {"0x10", 0},        {" 3 4", 3},         {"\u00a012", 0},  {"1,234", 1},
    };
    // Compares with a small rounding tolerance, since values such as 0.02 have no exact binary
    // form.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(mdlSystem::LeadingNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}
