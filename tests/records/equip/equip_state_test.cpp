// The equipment columns that follow saved records, on both engines: use states, running-log service
// marks, inspection dates, the in-and-out state, and the month statistics of one equipment with
// their quarter and year roll-ups.
#include "app/sys_parms.h"
#include "equip_fixture.h"
#include "platform/vb/vb_error.h"
#include "records/equip/equip_state.h"
#include "support/fail_each_statement.h"

namespace {

class EquipStateTest : public equiptest::AccountSetTest {
protected:
    ParmsRecord keptParms = gParms;

    void SetUp() override {
        AccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gParms.ZDDays = 22;
        gParms.WHDays = 22;
        gParms.UseZRDaysLY = 0;
        gParms.UseZRDaysWH = 0;
        exec(QStringLiteral("Insert Into EquipMent (ID, Code, Name, UseState) Values (1, 'E1', '车床', '完好'), "
                            "(2, 'E2', '铣床', '已报废')"));
    }
    void TearDown() override {
        gParms = keptParms;
        AccountSetTest::TearDown();
    }
    static QDateTime at(int y, int m, int d, int h = 0) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }
    // An in-and-out bill of one line for equipment 1.
    void io(int id, const QDateTime& date, const QString& type, int objId = 1) {
        exec(QStringLiteral("Insert Into Equip_IOM (ID, BillDate, ZCIOType) Values (?,?,?)"), {id, date, type});
        exec(QStringLiteral("Insert Into Equip_IOD (ID, PID, ObjID) Values (?,?,?)"), {id, id, objId});
    }
    void repair(const QDateTime& from, const QDateTime& to, const QVariant& type = QStringLiteral("大修")) {
        exec(QStringLiteral("Insert Into Equip_WX (ObjID, WXDate, WXEndDate, WXType) Values (1,?,?,?)"),
             {from, to, type});
    }
    QStringList monthRow(int month) {
        return rows(QStringLiteral("Select TJSeason, ZDDays, WHDays, CKDays, SYDays, LYDays, XCGZDays, XCWHDays, "
                                   "XCLYDays, YZHours From Equip_TJD Where ObjID=1 And TJYear=2024 And TJMonth=%1")
                        .arg(month),
                    true);
    }
    QStringList statsTables() {
        return rows(QStringLiteral("Select * From Equip_TJD Order By ID"), true) +
               rows(QStringLiteral("Select * From Equip_TJS Order By ID"), true) +
               rows(QStringLiteral("Select * From Equip_TJY Order By ID"), true);
    }
};

TEST_P(EquipStateTest, UseStateFollowsTheRecordState) {
    struct Case {
        QString before, recordState, after;
    } cases[] = {
        {"完好", "在修", "正在维修或检验"}, {"完好", "在检", "正在维修或检验"}, {"已报废", "在修", "已报废"},
        {"正在维修或检验", "修复", "完好"}, {"已报废", "", "完好"},         {"完好", "在修 ", "完好"},
    };
    for (const Case& c : cases) {
        exec(QStringLiteral("Update EquipMent Set UseState=? Where ID=1"), {c.before});
        mdlRpt::UpdateEquipMentState(c.recordState, 1);
        EXPECT_EQ(scalar(QStringLiteral("Select UseState From EquipMent Where ID=1")).toString(), c.after)
            << c.before.toStdString() << " / " << c.recordState.toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("Select UseState From EquipMent Where ID=2")).toString(), "已报废");
}

TEST_P(EquipStateTest, RunningLogMarksFollowTheMaintenanceBill) {
    exec(QStringLiteral("Insert Into Equip_YX (ID, ObjID, DateL, BY1, BY2) Values (1, 1, ?, '', ''), "
                        "(2, 1, ?, '', ''), (3, 1, ?, '', ''), (4, 2, ?, '', '')"),
         {at(2024, 3, 5), at(2024, 3, 5, 23), at(2024, 3, 6), at(2024, 3, 5)});
    const QString marks = QStringLiteral("Select ID, BY1, BY2 From Equip_YX Order By ID");
    QString type = QStringLiteral("一保");
    mdlRpt::UpdateEquipYXBY(0, 1, QStringLiteral("WX-01"), type, QStringLiteral("2024-03-05 16:30"));
    EXPECT_EQ(rows(marks), (QStringList{"1|WX-01|", "2|WX-01|", "3||", "4||"}));
    // The record is saved again as a second-level service: its marks move from BY1 to BY2.
    type = QStringLiteral("二保");
    mdlRpt::UpdateEquipYXBY(0, 1, QStringLiteral("WX-01"), type, QStringLiteral("2024-03-05"));
    EXPECT_EQ(rows(marks), (QStringList{"1||WX-01", "2||WX-01", "3||", "4||"}));
    // Another service type only takes the bill's marks away.
    type = QStringLiteral("小修");
    mdlRpt::UpdateEquipYXBY(0, 1, QStringLiteral("WX-01"), type, QStringLiteral("2024-03-05"));
    EXPECT_EQ(rows(marks), (QStringList{"1||", "2||", "3||", "4||"}));

    // A running-log row saved on a day with a maintenance record takes that record's bill and type.
    exec(QStringLiteral("Insert Into Equip_WX (ObjID, WXDate, BillCode, BYType) Values (1, ?, 'WX-02', '一保')"),
         {at(2024, 3, 6, 9)});
    QString found;
    mdlRpt::UpdateEquipYXBY(1, 1, QString(), found, QStringLiteral("2024-03-06"));
    EXPECT_EQ(found, QStringLiteral("一保"));
    EXPECT_EQ(rows(marks), (QStringList{"1||", "2||", "3|WX-02|", "4||"}));
    // A day without a maintenance record changes no marks.
    found = QStringLiteral("keep");
    mdlRpt::UpdateEquipYXBY(1, 1, QString(), found, QStringLiteral("2024-03-07"));
    EXPECT_EQ(found, QStringLiteral("keep"));
    EXPECT_EQ(rows(marks), (QStringList{"1||", "2||", "3|WX-02|", "4||"}));
}

TEST_P(EquipStateTest, InspectionDatesComeFromThePlan) {
    exec(QStringLiteral("Insert Into Equip_JYJH (ID, ObjID, DateL, DateN, Period, PeriodUnit) Values "
                        "(5, 1, ?, ?, 6, '月'), (6, 1, Null, Null, 1, '年')"),
         {at(2024, 1, 31), at(2024, 7, 31)});
    const QString jy = QStringLiteral("Select JYDateL, JYDateN, JYPeriod From EquipMent Where ID=1");
    mdlRpt::UpdateEquipMentJYDate(1, 0);
    mdlRpt::UpdateEquipMentJYDate(1, 6);
    EXPECT_EQ(rows(jy, true), QStringList{"null|null|null"});
    mdlRpt::UpdateEquipMentJYDate(1, 5);
    EXPECT_EQ(scalar(QStringLiteral("Select JYDateL From EquipMent Where ID=1")).toDate(), QDate(2024, 1, 31));
    EXPECT_EQ(scalar(QStringLiteral("Select JYDateN From EquipMent Where ID=1")).toDate(), QDate(2024, 7, 31));
    EXPECT_EQ(scalar(QStringLiteral("Select JYPeriod From EquipMent Where ID=1")).toString(), "6月");
}

TEST_P(EquipStateTest, InAndOutStateAtADate) {
    io(1, at(2024, 3, 5), QStringLiteral("出库"));
    io(2, at(2024, 3, 10, 14), QStringLiteral("入库"));
    io(3, at(2024, 3, 5), QStringLiteral("出库"), 2);
    EXPECT_EQ(mdlRpt::GetSBIOState(1, "2024-03-04"), QVariant(QStringLiteral("入库")));
    EXPECT_EQ(mdlRpt::GetSBIOState(1, "2024-03-05"), QVariant(QStringLiteral("出库")));
    // A date without time counts up to its midnight.
    EXPECT_EQ(mdlRpt::GetSBIOState(1, "2024-03-10"), QVariant(QStringLiteral("出库")));
    EXPECT_EQ(mdlRpt::GetSBIOState(1, "2024-03-10 15:00"), QVariant(QStringLiteral("入库")));
    // A date that is none, or a query that fails, gives the empty value and a log line.
    EXPECT_FALSE(mdlRpt::GetSBIOState(1, "not a date").isValid());
    exec(QStringLiteral("Drop View v_Equip_IODOut"));
    exec(QStringLiteral("Drop View v_Equip_IOD"));
    EXPECT_FALSE(mdlRpt::GetSBIOState(1, "2024-03-05").isValid());
    EXPECT_EQ(dir.ErrorLog().count("GetSBIOState"), 2);
}

TEST_P(EquipStateTest, SeasonsOfMonths) {
    const int expected[] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 0};
    for (int m = 0; m <= 13; ++m)
        EXPECT_EQ(mdlRpt::GetSeason(m).toInt(), expected[m]) << m;
    EXPECT_FALSE(mdlRpt::GetSeason(13).isValid());
}

// A repair across months counts in each by its clipped days; upkeep and a record starting on the last
// day after midnight stay out; repair days begun while out of store become XCGZDays.
TEST_P(EquipStateTest, IntactDaysOfRepairsAcrossMonths) {
    gParms.WHDays = 25;
    repair(at(2023, 2, 28), at(2023, 3, 3, 17));
    repair(at(2023, 2, 10), at(2023, 2, 12), QStringLiteral("保养"));
    repair(at(2023, 2, 20), at(2023, 2, 21), QVariant()); // no type: a repair
    EXPECT_EQ(mdlRpt::GetEquipTJVal("WHDays", 1, 2023, 2, 0), 25.0 - 1 - 2);
    EXPECT_EQ(mdlRpt::GetEquipTJVal("WHDays", 1, 2023, 3, 0), 25.0 - 3);

    // Out of store from 2024-03-20: the repair beginning then is a fault while out of store.
    io(1, at(2024, 3, 20), QStringLiteral("出库"));
    repair(at(2024, 3, 25), at(2024, 3, 26));
    repair(at(2024, 3, 1), at(2024, 3, 2));
    repair(at(2024, 3, 31, 10), at(2024, 4, 2));
    EXPECT_EQ(mdlRpt::GetEquipTJVal("whdays", 1, 2024, 3, 0), 25.0 - 4);
    // CKDays is still empty, so XCWHDays is too; LYDays stays empty in a row the statistic made.
    EXPECT_EQ(monthRow(3), QStringList{"1|22|21|null|null|null|2|null|null|null"});
    EXPECT_EQ(mdlRpt::GetEquipTJVal("ckdays", 1, 2024, 3, 0), 12.0);
    EXPECT_EQ(monthRow(3), QStringList{"1|22|21|12|null|null|2|10|null|null"});
    // The record starting on 31 March at 10:00 counts only in April, from its first day (2 days).
    EXPECT_EQ(mdlRpt::GetEquipTJVal("whdays", 1, 2024, 4, 0), 25.0 - 2);
    EXPECT_EQ(scalar("Select XCGZDays From Equip_TJD Where TJMonth=4").toDouble(), 2.0);

    // With natural days the month's total is its calendar days (a leap February: 29).
    gParms.UseZRDaysWH = 1;
    EXPECT_EQ(mdlRpt::GetEquipTJVal("whdays", 1, 2024, 2, 0), 29.0);
    EXPECT_EQ(scalar("Select WHDays From Equip_TJD Where TJYear=2024 And TJMonth=2").toDouble(), 29.0);
}

TEST_P(EquipStateTest, OutOfStoreDays) {
    io(1, at(2024, 1, 20), QStringLiteral("出库"));
    io(2, at(2024, 3, 5, 15), QStringLiteral("入库"));
    io(3, at(2024, 3, 10), QStringLiteral("出库"));
    io(4, at(2024, 3, 12), QStringLiteral("调拨"));
    io(5, at(2024, 3, 14), QStringLiteral("入库"));
    io(6, at(2024, 3, 28), QStringLiteral("出库"));
    // January: out from the 20th to the month's end; February without lines, out all month (capped).
    EXPECT_EQ(mdlRpt::GetEquipTJVal("CKDays", 1, 2024, 1, 0), 12.0);
    EXPECT_EQ(mdlRpt::GetEquipTJVal("CKDays", 1, 2024, 2, 0), 22.0);
    // March: the month's first line is a return (from the 1st: 5 days), 10th-14th (5), 28th-31st (4).
    EXPECT_EQ(mdlRpt::GetEquipTJVal("CKDays", 1, 2024, 3, 0), 14.0);
    gParms.UseZRDaysLY = 1;
    EXPECT_EQ(mdlRpt::GetEquipTJVal("CKDays", 1, 2024, 2, 0), 29.0);
    // A month without lines while in store counts nothing.
    EXPECT_EQ(mdlRpt::GetEquipTJVal("CKDays", 1, 2023, 12, 0), 0.0);
    // LYDays follows once both parts are there.
    exec("Insert Into Equip_SYM (ID, SYBeginDate, SYEndDate) Values (1, ?, ?), (2, ?, ?)",
         {at(2024, 2, 25), at(2024, 3, 3), at(2024, 3, 2, 18), at(2024, 3, 2, 19)});
    exec("Insert Into Equip_SYD (ID, PID, ObjID) Values (1, 1, 1), (2, 2, 1)");
    EXPECT_EQ(mdlRpt::GetEquipTJVal("SYDays", 1, 2024, 3, 0), 3.0 + 1);
    EXPECT_EQ(monthRow(3), QStringList{"1|22|22|14|4|18|null|null|null|null"});
}

TEST_P(EquipStateTest, RunningHoursAndLogDays) {
    exec("Insert Into Equip_YX (ID, ObjID, DateL, DateN, Period) Values (1, 1, ?, ?, 4.5), (2, 1, ?, ?, 6), "
         "(3, 1, ?, ?, 10), (4, 2, ?, ?, 7)",
         {at(2024, 5, 2), at(2024, 5, 2), at(2024, 5, 2, 14), at(2024, 5, 31), at(2024, 4, 30), at(2024, 4, 30),
          at(2024, 5, 3), at(2024, 5, 3)});
    EXPECT_EQ(mdlRpt::GetEquipTJVal("yzhours", 1, 2024, 5, 0), 10.5);
    EXPECT_EQ(mdlRpt::GetEquipTJVal("xclydays", 1, 2024, 5, 0), 2.0);
    EXPECT_EQ(mdlRpt::GetEquipTJVal("LJYZHours", 1, 2024, 5, 2), 14.5);
    EXPECT_EQ(mdlRpt::GetEquipTJVal("ljyzhours", 1, 2024, 5, 0), 20.5);
    EXPECT_EQ(mdlRpt::GetEquipTJVal("ljyzhours", 3, 2024, 5, 0), 0.0);
    EXPECT_EQ(scalar("Select Count(*) From Equip_TJD").toInt(), 1); // the cumulative hours store nothing
    // An unknown statistic returns 0 and writes nothing.
    EXPECT_EQ(mdlRpt::GetEquipTJVal("Code", 1, 2024, 5, 0), 0.0);
    EXPECT_EQ(monthRow(5), QStringList{"2|22|22|null|null|null|null|null|2|10.5"});
}

// Month values roll up into the quarter's month columns and the year's quarter columns; the year
// total is rounded half to even, the quarter columns keep their fractions.
TEST_P(EquipStateTest, QuarterAndYearColumns) {
    exec("Insert Into Equip_YX (ID, ObjID, DateN, Period) Values (1, 1, ?, 4.25), (2, 1, ?, 6.25), (3, 1, ?, 1)",
         {at(2024, 1, 10), at(2024, 3, 10), at(2024, 12, 1)});
    mdlRpt::GetEquipTJVal("yzhours", 1, 2024, 1, 0);
    mdlRpt::GetEquipTJVal("yzhours", 1, 2024, 3, 0);
    EXPECT_EQ(scalar("Select TJDate From Equip_TJS").toDate(), QDate(2024, 1, 1));
    EXPECT_EQ(rows("Select ZDDays, WHDays, YZHours, YZHours1, YZHours2, YZHours3 From Equip_TJS", true),
              QStringList{"44|44|10.5|4.25|null|6.25"});
    EXPECT_EQ(rows("Select YZHours, YZHours1, YZHours2, YZHours4 From Equip_TJY", true),
              QStringList{"10|10.5|null|null"});
    // December goes to the third month column of quarter 4; the year adds it up.
    mdlRpt::GetEquipTJVal("yzhours", 1, 2024, 12, 0);
    EXPECT_EQ(rows("Select TJSeason, YZHours3, ZDDays From Equip_TJS Where TJSeason=4"), QStringList{"4|1|22"});
    EXPECT_EQ(rows("Select YZHours, YZHours1, YZHours4 From Equip_TJY", true), QStringList{"12|10.5|1"});
    // The quarter's derived month columns hold the month row's derived value, so they add up to the sum.
    exec("Update Equip_TJD Set CKDays=5 Where TJMonth=1");
    exec("Update Equip_TJD Set CKDays=7 Where TJMonth=3");
    int season = 0;
    double value = 0;
    mdlRpt::CalcEquipTJDays(1, 2024, season, 3, value, "CKDays", QVariant());
    mdlRpt::CalcEquipTJDays(1, 2024, season, 1, value, "CKDays", QVariant());
    EXPECT_EQ(season, 1);
    EXPECT_EQ(rows("Select XCWHDays, XCWHDays1, XCWHDays3 From Equip_TJS Where TJSeason=1", true),
              QStringList{"0|null|null"});
    value = 0;
    mdlRpt::CalcEquipTJDays(1, 2024, season, 3, value, "whdays", 2);
    EXPECT_EQ(value, 2.0);
    EXPECT_EQ(rows("Select XCGZDays, XCGZDays3, XCWHDays, XCWHDays3 From Equip_TJS Where TJSeason=1", true),
              QStringList{"2|2|5|5"});
}

// A failure at any statement leaves the statistics tables as they were and is raised to the caller.
TEST_P(EquipStateTest, AFailureMidRunLeavesTheMonth) {
    repair(at(2024, 3, 4), at(2024, 3, 6));
    io(1, at(2024, 3, 1), QStringLiteral("出库"));
    mdlRpt::GetEquipTJVal("ckdays", 1, 2024, 2, 0);
    const QStringList before = statsTables();
    vrtest::FailEachStatementInTurn(
        conn(),
        [&] {
            mdlRpt::GetEquipTJVal("whdays", 1, 2024, 3, 0);
            return true;
        },
        [&](int) { ASSERT_EQ(statsTables(), before); });
    EXPECT_EQ(monthRow(3), QStringList{"1|22|19|null|null|null|3|null|null|null"});
}

VR_INSTANTIATE_DB_TEST(EquipStateTest);

} // namespace
