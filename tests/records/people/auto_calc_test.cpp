// The daily recalculations of employees and rental spaces: when a run is due, what it writes
// around birthdays and year ends, and that a failed run changes nothing, is told, and still records the day.
#include "app/sys_parms.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "records/equip/equip_fixture.h"
#include "records/records_links.h"
#include "records/rules/people_auto_calc.h"
#include "support/fail_each_statement.h"

#include <QFile>

namespace {

// Runs the recalculations of mdlSystem against a test database and reads the rows back as text.
// The fixture fixes the clock at 9:30 on 15 March 2024 and sets version 19; a test seeds its rows,
// moves the clock or version where it needs to, calls RSAutoCalcAge, AutoCalcParm or HTZWAutoCalc,
// and compares. Employee rows start with 77 and 'old', values the runs here do not produce, so an
// unwritten column shows itself. The day of the last run is kept as a parameter under this code
// and goes through a global cache, so the tests manage the cache along with the table.
const QString kMarker = QStringLiteral("RSAutoCalcAge");

// Base fixture plus a fixed clock, captured message boxes and helpers to seed and read employee
// rows.
class AutoCalcTest : public equiptest::AccountSetTest {
protected:
    // Taken at construction, before SetUp changes anything: Today() replaces the clock in these
    // shared links.
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
    MsgBoxCapture boxes;

    void SetUp() override {
        AccountSetTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // The cache is global: an entry from an earlier test could otherwise answer in place of
        // this database's parameter table.
        gParmCache.clear();
        gSession.DBVer = 19;
        Today(QDate(2024, 3, 15));
    }
    void TearDown() override {
        gParmCache.clear();
        AccountSetTest::TearDown();
    }
    // The date is captured by value, so a test may call this again midway to move to another day.
    // The time of day matters to the contract test, which compares against 9:30 exactly.
    void Today(const QDate& d) {
        mdlLinks::Core().now = [d] { return QDateTime(d, QTime(9, 30)); };
    }
    // Dates are given in ISO form and stored at midnight. The state is Chinese text and is
    // therefore read as UTF-8.
    void employee(int id, const char* joined, const char* born, const char* state) {
        exec(QStringLiteral("Insert Into RS_Employee (ID, RZDate, birthday, ZZState, WorkYears, WorkMonths, "
                            "WorkYearMonth, Age, AgeMonths, AgeYearMonth) Values (?, ?, ?, ?, 77, 77, 'old', 77, "
                            "77, 'old')"),
             {id, QDateTime(QDate::fromString(QString::fromLatin1(joined), Qt::ISODate), QTime(0, 0)),
              QDateTime(QDate::fromString(QString::fromLatin1(born), Qt::ISODate), QTime(0, 0)),
              QString::fromUtf8(state)});
    }
    // One string per employee with the columns joined by '|'. The order by ID makes value(0)
    // employee 1.
    QStringList employees() {
        return rows(QStringLiteral("Select ID, WorkYears, WorkMonths, WorkYearMonth, Age, AgeMonths, AgeYearMonth "
                                   "From RS_Employee Order By ID"));
    }
    // Reads the table itself, not GetParmValue, so a value held only in the cache cannot pass for
    // a stored one.
    QString storedMarker() {
        return scalar(QStringLiteral("Select Value From Pub_ParmSet Where Code=?"), {kMarker}).toString();
    }
};

// Years are differences of calendar years, whatever the day: joined 2023-12-31 gives 2024-1990=34
// for the age and 2024-2023=1 for service, although only 3 months have begun. Months are counted
// the same way: born January 1980, seen in March 2024, is 44*12+2=530, written out as 44年:2月. For
// someone born this very month the text column stays as it was.
TEST_P(AutoCalcTest, ServiceAndAgeCountCalendarBoundariesPerVersion) {
    employee(1, "2023-12-31", "1990-03-16", "在职"); // birthday tomorrow, joined on a year's last day
    employee(2, "2024-03-15", "2024-03-15", "在职"); // joined and born today
    employee(3, "2000-01-01", "1980-01-01", "离职"); // left: service kept, age written
    struct Case {
        int version;
        QStringList expected;
    } cases[] = {
        {19,
         {QStringLiteral("1|1|3|0年:3月|34|408|34年:0月"), QStringLiteral("2|0|0|0年:0月|0|0|old"),
          QStringLiteral("3|77|77|old|44|530|44年:2月")}},
        {18,
         {QStringLiteral("1|1|77|old|34|77|old"), QStringLiteral("2|0|77|old|0|77|old"),
          QStringLiteral("3|77|77|old|44|77|old")}},
    };
    // Version 18 writes only the two year columns; the month and text columns keep their 77 and
    // 'old'.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Without this reset the version 18 round would find the month values of the version 19
        // round and could not show that it leaves them alone.
        exec(QStringLiteral("Update RS_Employee Set WorkYears=77, WorkMonths=77, WorkYearMonth='old', Age=77, "
                            "AgeMonths=77, AgeYearMonth='old'"));
        gSession.DBVer = c.version;
        EXPECT_TRUE(mdlSystem::RSAutoCalcAge());
        EXPECT_EQ(employees(), c.expected);
    }
    // A year's first day: one more year of service for the one who joined on 31 December.
    Today(QDate(2025, 1, 1));
    // The loop ended on version 18, which would not write the month columns.
    gSession.DBVer = 19;
    ASSERT_TRUE(mdlSystem::RSAutoCalcAge());
    // Service is 2025-2023=2 years and 24-11=13 months, hence 1年:1月. Age is 2025-1990=35 years but
    // 35*12-2=418 months, hence 34年:10月: the text follows the months, not the year column.
    EXPECT_EQ(employees().value(0), QStringLiteral("1|2|13|1年:1月|35|418|34年:10月"));
}

// Each case starts from one stored marker and checks three things: whether the rows changed, which
// day is stored afterwards, and whether the user was told. Only a forced run speaks.
TEST_P(AutoCalcTest, RunsWhenDueAndStoresTheDayOnlyThen) {
    struct Case {
        const char* name;
        QString stored; // null: no marker yet
        bool forced;
        bool runs;
        QString markerAfter;
        int messages;
    } cases[] = {
        {"no marker: today recorded, no run", QString(), false, false, QStringLiteral("2024-03-15"), 0},
        {"not a date: no daily run", QStringLiteral("abc"), false, false, QStringLiteral("abc"), 0},
        {"not a date, forced: repaired", QStringLiteral("abc"), true, true, QStringLiteral("2024-03-15"), 1},
        {"yesterday", QStringLiteral("2024-03-14"), false, true, QStringLiteral("2024-03-15"), 0},
        {"a future day", QStringLiteral("2024-09-01"), false, true, QStringLiteral("2024-03-15"), 0},
        {"today already", QStringLiteral("2024-03-15"), false, false, QStringLiteral("2024-03-15"), 0},
        {"today, forced", QStringLiteral("2024-03-15"), true, true, QStringLiteral("2024-03-15"), 1},
    };
    employee(1, "2023-12-31", "1990-03-16", "在职");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("Update RS_Employee Set WorkYears=77"));
        // Both the row and its cached copy must go, or the case without a marker would still see
        // the previous case's day.
        exec(QStringLiteral("Delete From Pub_ParmSet Where Code=?"), {kMarker});
        gParmCache.clear();
        // The test is for null, not empty: null stands for a marker that was never written.
        if (!c.stored.isNull()) mdlSystem::SetParmValue(kMarker, c.stored);
        boxes.Clear();
        mdlSystem::AutoCalcParm(QStringLiteral("Rs_Employee"), c.forced);
        // A run gives 2024-2023=1; otherwise the 77 set above is still there.
        EXPECT_EQ(scalar(QStringLiteral("Select WorkYears From RS_Employee")).toInt(), c.runs ? 1 : 77);
        EXPECT_EQ(storedMarker(), c.markerAfter);
        ASSERT_EQ(boxes.Count(), c.messages);
        if (c.messages) {
            EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("重算成功，请重新加载！\r注意：")));
        }
    }
}

// The marker already holds today, so the change to the employee shows that the link forces the
// run. The table name is spelt in a different case in each test that passes it, because the match
// must ignore case.
TEST_P(AutoCalcTest, TheListCommandForcesTheRunAndAnyOtherTableStillHearsSuccess) {
    employee(1, "2023-12-31", "1990-03-16", "在职");
    mdlSystem::SetParmValue(kMarker, QStringLiteral("2024-03-15"));
    mdlSystem::InstallAutoCalcLink();
    ASSERT_TRUE(mdlLinks::Records().autoCalc);
    mdlLinks::Records().autoCalc(QStringLiteral("RS_EMPLOYEE"));
    EXPECT_EQ(scalar(QStringLiteral("Select WorkYears From RS_Employee")).toInt(), 1);
    mdlLinks::Records().autoCalc(QStringLiteral("Pub_Customer"));
    // Both calls must have spoken before the two messages are compared by index.
    ASSERT_EQ(boxes.Count(), 2);
    EXPECT_EQ(boxes.Messages()[1].prompt, boxes.Messages()[0].prompt);
    EXPECT_EQ(boxes.Messages()[1].Icon(), vbInformation);
}

// Fails the statements of a forced run one after another. A failure either undoes the whole run or
// is one the run can do without, and each kind has its own expectations below.
TEST_P(AutoCalcTest, AFailedRunChangesNothingRecordsTheDayAndSaysSo) {
    employee(1, "2023-12-31", "1990-03-16", "在职");
    employee(2, "2020-06-01", "1985-05-05", "在职");
    mdlSystem::SetParmValue(kMarker, QStringLiteral("2024-03-14"));
    const QStringList before = employees();
    int markerFailures = 0;
    const int failures = vrtest::FailEachStatementInTurn(
        conn(), {.prepare =
                     [&] {
                         // Every round needs the same start: a failed round has already moved the
                         // marker to today, and an old message or log entry would be taken for
                         // this round's.
                         boxes.Clear();
                         QFile::remove(dir.filePath(QStringLiteral("Log/ErrorOper.log")));
                         mdlSystem::SetParmValue(kMarker, QStringLiteral("2024-03-14"));
                         exec(QStringLiteral("Update RS_Employee Set WorkYears=77, WorkMonths=77, WorkYearMonth='old', "
                                             "Age=77, AgeMonths=77, AgeYearMonth='old'"));
                     },
                 .op =
                     [&] {
                         // Forced, so that success and failure both produce a message to check.
                         mdlSystem::AutoCalcParm(QStringLiteral("rs_employee"), true);
                         // The outcome is judged by the rows in landed, not by this value.
                         return true;
                     },
                 .landed = [&] { return employees() != before; },
                 .afterFailure =
                     [&](int) {
                         EXPECT_EQ(employees(), before);
                         // The day is recorded all the same: the daily run waits for tomorrow.
                         EXPECT_EQ(storedMarker(), QStringLiteral("2024-03-15"));
                         ASSERT_EQ(boxes.Count(), 1);
                         EXPECT_EQ(boxes.LastPrompt(),
                                   QStringLiteral("重算失败，数据未做任何修改，详情请查看错误日志！"));
                     },
                 // A failure the run does without (a look-up, or the day's marker after the run's
                 // commit, which only leaves the day open): the run stands and is told done; a day
                 // left open is logged.
                 .afterPassedOver =
                     [&](int) {
                         ASSERT_EQ(boxes.Count(), 1);
                         EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("重算成功")));
                         const bool dayOpen = storedMarker() == QStringLiteral("2024-03-14");
                         if (dayOpen) ++markerFailures;
                         // The log must name AutoCalcParm exactly when the day stayed open, so a
                         // harmless look-up failure must not leave that entry.
                         EXPECT_EQ(dir.ErrorLog().contains("AutoCalcParm"), dayOpen)
                             << dir.ErrorLog().toStdString();
                     },
                 .maxRounds = 20});
    // Each of the six updates and the commit failed the run (and the BEGIN, where it is sent apart).
    EXPECT_GE(failures, 7);
    EXPECT_GE(markerFailures, 1) << "the day's write after the commit was never failed";
    // The rounds must end with a run that landed in full, rows and marker both.
    EXPECT_NE(employees(), before);
    EXPECT_EQ(storedMarker(), QStringLiteral("2024-03-15"));
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("重算成功")));
}

// A contract counts only while begin < now < end, with both bounds strict, and only if its type is
// 1.
TEST_P(AutoCalcTest, SpacesAreLetOnlyByLeaseOutContractsInForce) {
    // The same moment the fixture's clock returns, so that contracts 3 and 4 touch it exactly.
    const QDateTime now(QDate(2024, 3, 15), QTime(9, 30));
    struct Contract {
        int id;
        QDateTime begin, end;
        const char* type;
        const char* space;
    } contracts[] = {
        {1, now.addDays(-10), now.addDays(10), "1", "A"}, // in force, lets out
        {2, now.addDays(-10), now.addDays(10), "2", "B"}, // in force, rents in
        {3, now.addDays(-10), now, "1", "C"},             // ends exactly now
        {4, now, now.addDays(10), "1", "D"},              // starts exactly now
        {5, now.addDays(-10), QDateTime(QDate(2024, 3, 15), QTime(0, 0)), "1", "E"}, // ended at midnight
    };
    for (const Contract& c : contracts) {
        exec(QStringLiteral("Insert Into HTB (ID, BeginDate, EndDate, HTSFType) Values (?, ?, ?, ?)"),
             {c.id, c.begin, c.end, QString::fromLatin1(c.type)});
        // Ties the contract to its space by code; the contract row itself names none.
        exec(QStringLiteral("Insert Into HT_ZLZW (ObjID, ZLCode) Values (?, ?)"), {c.id, QString::fromLatin1(c.space)});
    }
    // Spaces A to E start with a state other than the expected one, so each must really be
    // rewritten. F has a state outside the let and unlet ones and must be left as it is.
    const char* spaces[][2] = {{"A", "未租"}, {"B", "出租"}, {"C", "出租"}, {"D", "承租"}, {"E", "出租"}, {"F", "其他"}};
    for (const auto& s : spaces)
        exec(QStringLiteral("Insert Into HT_ZWB (Code, ZLState) Values (?, ?)"),
             {QString::fromLatin1(s[0]), QString::fromUtf8(s[1])});
    ASSERT_TRUE(mdlSystem::HTZWAutoCalc());
    EXPECT_EQ(rows(QStringLiteral("Select Code, ZLState From HT_ZWB Order By Code")),
              (QStringList{QStringLiteral("A|出租"), QStringLiteral("B|未租"), QStringLiteral("C|未租"),
                           QStringLiteral("D|未租"), QStringLiteral("E|未租"), QStringLiteral("F|其他")}));
}

VR_INSTANTIATE_DB_TEST(AutoCalcTest);

} // namespace
