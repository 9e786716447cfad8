// Date texts, month lengths and the date-range presets on a fixed clock.
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/dates.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "platform/vb/codepage.h"
#include "platform/vb/vb_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Text in any other form gives an invalid QDateTime, which SetNow checks for.
QDateTime At(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The clock and the work period are function objects in the shared mdlLinks::Core(), so what a
// test installs outlives the test object unless it is cleared.
class FixedClock : public ::testing::Test {
protected:
    // Emptying both hooks keeps a fixed time or period from reaching the next test.
    void TearDown() override {
        mdlLinks::Core().now = {};
        mdlLinks::Core().workPeriod = {};
    }
    void SetNow(const char* text) {
        const QDateTime now = At(text);
        // A failed ASSERT returns from SetNow only. The calling test goes on, with the previous
        // clock still installed.
        ASSERT_TRUE(now.isValid()) << text;
        // The time is captured by value because the function is called after SetNow has returned.
        mdlLinks::Core().now = [now] { return now; };
    }
    void SetWork(int year, int month) {
        mdlLinks::Core().workPeriod = [=] { return mdlSystem::WorkPeriod{year, month}; };
    }
};

TEST(DateTexts, FixedForms) {
    EXPECT_EQ(FmtDate(QDate(2024, 3, 7)), "2024-03-07");
    EXPECT_EQ(FmtDate(At("2024-12-31 23:05:09")), "2024-12-31");
    EXPECT_EQ(FmtDateTime(At("2024-03-07 15:04:09")), "2024-03-07 15:04:09");
    EXPECT_EQ(FmtDateTime(At("2024-03-07 00:00:00")), "2024-03-07 00:00:00");
}

// The two functions differ outside months 1 to 12. GetMonthDays gives 0, while GetMonthLastDay
// rolls into the neighbouring year: month 14 of 2024 is February 2025, so 28. The years 1900 and
// 2000 check the century leap rule.
TEST(MonthLengths, DaysAndLastDaysAndQuarters) {
    struct Case {
        int year, month, days, lastDay;
    };
    const Case cases[] = {
        {2024, 2, 29, 29},  {2023, 2, 28, 28},  {1900, 2, 28, 28}, {2000, 2, 29, 29}, {2024, 4, 30, 30},
        {2024, 11, 30, 30}, {2024, 12, 31, 31}, {2024, 1, 31, 31}, {2024, 0, 0, 31}, // the December before
        {2024, 13, 0, 31},                                                           // the January after
        {2024, 14, 0, 28},                                                           // February 2025
        {2024, -1, 0, 30},                                                           // November 2023
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mdlSystem::GetMonthDays(c.year, c.month), c.days) << c.year << '-' << c.month;
        EXPECT_EQ(mdlSystem::GetMonthLastDay(c.year, c.month), c.lastDay) << c.year << '-' << c.month;
    }
    // A valid month maps to 1, 4, 7 or 10, and a month outside 1 to 12 maps to 0.
    const std::pair<int, int> quarters[] = {{0, 0}, {1, 1},   {3, 1},   {4, 4},  {6, 4}, {7, 7},
                                            {9, 7}, {10, 10}, {12, 10}, {13, 0}, {-3, 0}};
    for (const auto& [month, first] : quarters)
        EXPECT_EQ(mdlSystem::GetQuarterFirstMonth(month), first) << month;
}

// Rolling over has limits: a year or month too far out raises Overflow instead of giving a day,
// and so does year 0.
TEST(MonthLengths, LastDayOutsideTheRangeFails) {
    for (const auto& [year, month] : {std::pair{40000, 1}, std::pair{2024, 32767}, std::pair{0, 5}}) {
        try {
            mdlSystem::GetMonthLastDay(year, month);
            // Reached only if nothing was thrown; without it a missing error would pass unnoticed.
            ADD_FAILURE() << year << '-' << month;
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number(), vb::ErrNo::Overflow);
        }
    }
}

TEST(DateRangeCombo, OffersFourPresets) {
    const auto items = mdlSystem::DateRangeComboItems();
    // The size is asserted first because the next lines index the list directly.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], std::make_pair(QStringLiteral("所有"), QVariant(0)));
    EXPECT_EQ(items[1], std::make_pair(QStringLiteral("本年至今"), QVariant(1)));
    EXPECT_EQ(items[2], std::make_pair(QStringLiteral("本月至今"), QVariant(2)));
    EXPECT_EQ(items[3].first, "自定义");
    // The custom entry carries an invalid QVariant instead of a number, yet its text is still
    // accepted by GetDateRangeOf.
    EXPECT_FALSE(items[3].second.isValid());
    // Every offered preset has a range.
    for (const auto& item : items)
        EXPECT_NO_THROW(mdlSystem::GetDateRangeOf(item.first));
}

TEST_F(FixedClock, PresetRanges) {
    struct Case {
        const char* preset;
        const char* now;
        int workYear, workMonth; // 0: none installed
        const char* start;
        const char* end;
    };
    // The first two presets end one second before now, so at midnight the end falls on the
    // previous day. The others end at 23:59:59. Weeks start on Monday: Wednesday 2025-01-01
    // reaches back to 2024-12-30. The 会计 presets follow the work period, not the clock, so period
    // 2024-01 has December 2023 as its predecessor. With no period installed, or with month 13,
    // 会计本期 falls back to the clock's month.
    const Case cases[] = {
        {"所有", "2024-05-15 14:30:45", 0, 0, "1900-01-01", "2024-05-15 14:30:44"},
        {"自定义", "2024-05-15 00:00:00", 0, 0, "1900-01-01", "2024-05-14 23:59:59"},
        {"本年至今", "2024-01-01 10:00:00", 0, 0, "2024-01-01 00:00:00", "2024-01-01 23:59:59"},
        {"本年至今", "2024-12-31 23:59:59", 0, 0, "2024-01-01 00:00:00", "2024-12-31 23:59:59"},
        {"本月至今", "2024-02-29 08:00:00", 0, 0, "2024-02-01 00:00:00", "2024-02-29 23:59:59"},
        {"本周至今", "2024-05-13 09:00:00", 0, 0, "2024-05-13 00:00:00", "2024-05-13 23:59:59"}, // Monday
        {"本周至今", "2024-05-19 09:00:00", 0, 0, "2024-05-13 00:00:00", "2024-05-19 23:59:59"}, // Sunday
        {"本周至今", "2025-01-01 09:00:00", 0, 0, "2024-12-30 00:00:00", "2025-01-01 23:59:59"},
        {"上季", "2024-02-10 09:00:00", 0, 0, "2023-10-01 00:00:00", "2023-12-31 23:59:59"},
        {"上季", "2024-05-10 09:00:00", 0, 0, "2024-01-01 00:00:00", "2024-03-31 23:59:59"},
        {"上季", "2024-12-31 09:00:00", 0, 0, "2024-07-01 00:00:00", "2024-09-30 23:59:59"},
        {"上年", "2024-03-01 09:00:00", 0, 0, "2023-01-01 00:00:00", "2023-12-31 23:59:59"},
        {"会计本期", "2024-05-15 09:00:00", 2023, 12, "2023-12-01 00:00:00", "2023-12-31 23:59:59"},
        {"会计本期", "2024-05-15 09:00:00", 2024, 2, "2024-02-01 00:00:00", "2024-02-29 23:59:59"},
        {"会计本期", "2024-05-15 09:00:00", 0, 0, "2024-05-01 00:00:00", "2024-05-31 23:59:59"},
        {"会计本期", "2024-05-15 09:00:00", 2023, 13, "2024-05-01 00:00:00", "2024-05-31 23:59:59"},
        {"会计本季", "2024-01-10 09:00:00", 2023, 11, "2023-10-01 00:00:00", "2023-12-31 23:59:59"},
        {"会计本季", "2024-01-10 09:00:00", 2024, 5, "2024-04-01 00:00:00", "2024-06-30 23:59:59"},
        {"会计本年", "2024-01-10 09:00:00", 2023, 5, "2023-01-01 00:00:00", "2023-12-31 23:59:59"},
        {"会计上期", "2024-05-15 09:00:00", 2024, 1, "2023-12-01 00:00:00", "2023-12-31 23:59:59"},
        {"会计上期", "2024-05-15 09:00:00", 2024, 3, "2024-02-01 00:00:00", "2024-02-29 23:59:59"},
        {"会计上季", "2024-05-15 09:00:00", 2024, 2, "2023-10-01 00:00:00", "2023-12-31 23:59:59"},
        {"会计上季", "2024-05-15 09:00:00", 2024, 8, "2024-04-01 00:00:00", "2024-06-30 23:59:59"},
        {"会计上年", "2025-02-15 09:00:00", 2024, 6, "2023-01-01 00:00:00", "2023-12-31 23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " at " + c.now);
        SetNow(c.now);
        // The hook survives from one row to the next, so rows without a work period must clear it.
        if (c.workYear)
            SetWork(c.workYear, c.workMonth);
        else
            mdlLinks::Core().workPeriod = {};
        const mdlSystem::DateRange r = mdlSystem::GetDateRangeOf(QString::fromUtf8(c.preset));
        EXPECT_EQ(r.StartText, c.start);
        EXPECT_EQ(r.EndText, c.end);
        // The text and the QDateTime are separate fields and must name the same second.
        EXPECT_EQ(FmtDateTime(r.End), c.end);
        // The first two presets give a start text without a time, so only the ten date characters
        // are compared here and midnight is checked on its own.
        EXPECT_EQ(r.Start.date(), QDate::fromString(QString(c.start).left(10), "yyyy-MM-dd"));
        EXPECT_EQ(r.Start.time(), QTime(0, 0));
    }
}

// The match is exact: a trailing blank is enough to fail, and the toolbar key daycur is not
// accepted here.
TEST_F(FixedClock, TextThatIsNoPresetFails) {
    SetNow("2024-05-15 09:00:00");
    for (const char* text : {"", "本季", "所有 ", "daycur"}) {
        try {
            mdlSystem::GetDateRangeOf(QString::fromUtf8(text));
            ADD_FAILURE() << text;
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number(), vb::ErrNo::TypeMismatch) << text;
        }
    }
}

// Each entry pairs a key with its caption. Modes 0 and 1 share one menu, mode 2 has its own, and
// the other modes tried give an empty list.
TEST(TbrDateMenu, ItemsByMode) {
    const auto dateMenu = mdlSystem::TbrDateMenuItems(0);
    ASSERT_EQ(dateMenu.size(), 13);
    EXPECT_EQ(dateMenu.front(), std::make_pair(QStringLiteral("daycur"), QStringLiteral("当日报表")));
    EXPECT_EQ(dateMenu.back(), std::make_pair(QStringLiteral("alldate"), QStringLiteral("建账至今")));
    EXPECT_EQ(mdlSystem::TbrDateMenuItems(1), dateMenu);
    const auto planMenu = mdlSystem::TbrDateMenuItems(2);
    ASSERT_EQ(planMenu.size(), 4);
    EXPECT_EQ(planMenu.back(),
              std::make_pair(QStringLiteral("twelvemonth"), QStringLiteral("一年内付款计划")));
    EXPECT_TRUE(mdlSystem::TbrDateMenuItems(3).isEmpty());
    EXPECT_TRUE(mdlSystem::TbrDateMenuItems(-1).isEmpty());
}

// Gives the toolbar ranges a temporary application folder and settings file, because they read the
// day start from the settings and write failures to the error log.
class TbrRange : public FixedClock {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("Log"));
        mdlApp::SetAppPath(dir.path());
        userStore.Use(dir.filePath("UserSettings.ini"));
        mdlReg::ResetForTest();
        mdlReg::InitRegPath("SOFTWARE\\Test\\prog", "Postion", "Setting");
    }
    void TearDown() override {
        // This override replaces the base version, so the base must be called explicitly or the
        // fixed clock would stay installed.
        FixedClock::TearDown();
        mdlReg::ResetForTest();
        mdlApp::SetAppPath(QString());
    }
    // A log that cannot be opened reads as empty text, so a test that expects no errors also
    // passes when no log file exists.
    QString ErrorLog() const {
        QFile f(dir.filePath("Log/ErrorOper.log"));
        return f.open(QIODevice::ReadOnly) ? vb::FromCP936(f.readAll()) : QString();
    }
    // Members are destroyed in reverse order, so userStore goes before the folder that holds its
    // file.
    QTemporaryDir dir;
    vrtest::UserStore userStore;
};

TEST_F(TbrRange, MenuKeysOnAFixedClock) {
    struct Case {
        const char* dayStart; // nullptr: not set
        const char* key;
        const char* now;
        const char* start;
        const char* end;
    };
    // With a day start of 08:00, a day runs until 07:59:59 the next morning. So dayprepre on
    // 2024-03-01 goes back two days to 02-28 08:00 and ends on 02-29. The end of thisweek follows
    // the day start, but lastweek ends at midnight on Sunday. The halfyear and halfyearnext rows
    // give the first and second half of the current year, and the hour may have one digit, as in
    // 8:30.
    const Case cases[] = {
        {nullptr, "daycur", "2024-05-15 14:00:00", "2024-05-15 00:00:00", "2024-05-15 23:59:59"},
        {"08:00:00", "daycur", "2024-05-15 14:00:00", "2024-05-15 08:00:00", "2024-05-16 07:59:59"},
        {"08:00:00", "DayPre", "2024-05-15 14:00:00", "2024-05-14 08:00:00", "2024-05-15 07:59:59"},
        {"08:00:00", "dayprepre", "2024-03-01 14:00:00", "2024-02-28 08:00:00", "2024-02-29 07:59:59"},
        {"08:00:00", "daythree", "2024-05-15 14:00:00", "2024-05-13 08:00:00", "2024-05-16 07:59:59"},
        // The week items start at midnight whatever the day start.
        {"08:00:00", "thisweek", "2024-05-15 14:00:00", "2024-05-13 00:00:00", "2024-05-16 07:59:59"},
        {"08:00:00", "thisweek", "2024-05-19 14:00:00", "2024-05-13 00:00:00", "2024-05-20 07:59:59"},
        {"08:00:00", "lastweek", "2024-05-13 14:00:00", "2024-05-06 00:00:00", "2024-05-12 23:59:59"},
        {"08:00:00", "week", "2024-05-15 14:00:00", "2024-05-09 08:00:00", "2024-05-16 07:59:59"},
        {"08:00:00", "monthcur", "2024-05-15 14:00:00", "2024-05-01 08:00:00", "2024-05-16 07:59:59"},
        {nullptr, "monthone", "2024-01-20 14:00:00", "2023-12-01 00:00:00", "2023-12-31 23:59:59"},
        {nullptr, "monthone", "2024-03-31 14:00:00", "2024-02-01 00:00:00", "2024-02-29 23:59:59"},
        {nullptr, "halfyear", "2024-10-20 14:00:00", "2024-01-01 00:00:00", "2024-06-30 23:59:59"},
        {nullptr, "halfyearnext", "2024-03-20 14:00:00", "2024-07-01 00:00:00", "2024-12-31 23:59:59"},
        {"8:30", "year", "2024-03-20 14:00:00", "2024-01-01 08:30:00", "2024-03-21 08:29:59"},
        {nullptr, "alldate", "2024-03-20 14:00:00", "2000-01-01 00:00:00", "2024-03-20 23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " at " + c.now);
        SetNow(c.now);
        // The setting persists between rows, so it is written every time; an empty value makes the
        // day start at midnight.
        if (c.dayStart)
            mdlReg::SaveRegSetting("DayTimeStart", QString::fromLatin1(c.dayStart));
        else
            mdlReg::SaveRegSetting("DayTimeStart", QString());
        mdlSystem::DateRange r;
        // A false result leaves r unfilled, so the test stops here instead of comparing empty
        // dates.
        ASSERT_TRUE(mdlSystem::TbrMenuDateRange(QString::fromLatin1(c.key), &r));
        EXPECT_EQ(FmtDateTime(r.Start), c.start);
        EXPECT_EQ(r.EndText, c.end);
        EXPECT_EQ(FmtDateTime(r.End), c.end);
    }
    EXPECT_EQ(ErrorLog(), QString());
}

// Failure is reported by the return value and a log line, not by an exception reaching the caller.
TEST_F(TbrRange, UnknownKeyOrBadDayStartIsLoggedAndLeavesTheRange) {
    SetNow("2024-05-15 14:00:00");
    struct Case {
        const char* dayStart;
        const char* key;
    };
    // The first two rows pair a good day start with an unknown key. The last two pair a known key
    // with a day start that is no time of day: a word, and an hour past 23.
    const Case cases[] = {
        {"00:00:00", "onemonth"}, {"00:00:00", ""}, {"早上", "daycur"}, {"25:00", "monthcur"}};
    for (const Case& c : cases) {
        mdlReg::SaveRegSetting("DayTimeStart", QString::fromUtf8(c.dayStart));
        mdlSystem::DateRange r;
        // The marker shows that a failed call writes nothing into the range; End likewise keeps
        // its invalid default.
        r.StartText = "untouched";
        EXPECT_FALSE(mdlSystem::TbrMenuDateRange(QString::fromLatin1(c.key), &r)) << c.key;
        EXPECT_EQ(r.StartText, "untouched");
        EXPECT_FALSE(r.End.isValid());
    }
    // Log lines end in CR LF, and skipping empty parts drops the piece after the last one. Each
    // row must have logged exactly one line.
    const QStringList lines = ErrorLog().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Lines are appended in call order, so line i belongs to row i and repeats its key as
        // passed. Both causes are logged as error 13.
        const QString expected =
            " mdlSystemTbrButtonMenuClick(" + QString::fromLatin1(cases[i].key) + ") Err(13):";
        EXPECT_TRUE(lines[i].contains(expected)) << lines[i].toStdString();
    }
}

} // namespace
