// Room occupancy statistics: month and period rows by customer source and room type, rates, the
// total row, the items after it, and the front-office counters.
#include "anly_hotel_fixture.h"
#include "reports/analyses/anly_hotel.h"
#include "reports/analysis_dispatch.h"

namespace anlyhotel {
namespace {

// Checks the room statistics against small sets of bills whose results can be worked out by hand.
// Each test first puts rooms, bills and charge lines into the database, then runs the statistics
// and reads back what they left behind: a work table grouped by CusSource, one grouped by
// GroupName, and the counters map. The second fixture builds on the first and reaches the same
// statistics through the registered analysis 2146, so the grid, the recordset and the messages to
// the user are checked as well.
class RoomStatsTest : public RoomAnlyTest {
protected:
    QVariantMap counters;
    // The result is false when a step failed, but the other steps may still have done their work,
    // so a test can check the tables and counters after a false result too.
    bool run(const char* begin, const char* end, const QString& condition = QString()) {
        return mdlHotelAnly::FillRoomStats(conn(), at(begin), at(end), condition,
                                           QStringLiteral("Anly_Hotel_BKLY"),
                                           QStringLiteral("Anly_Hotel_FJLX"), &counters);
    }
    // Joins the rows into one string, so a single comparison covers names, figures and order.
    // RowNo puts the total after the groups and, in the room type table, the items after the
    // total. A figure without a value shows as an empty field.
    QString table(const char* name) {
        return rows(QStringLiteral(
                        "Select Name, MonFJS, MonSJSR, MonPerPrice, MonKFL, DayFJS, DaySJSR, DayPerPrice, "
                        "DayKFL From %1 Order By RowNo")
                        .arg(QLatin1String(name)))
            .join(QLatin1Char('\n'));
    }
    // Writes a bill that the grouped rows can count: the state 已经离店 lets it in and the end date
    // decides between month and period. The source picks its row in the first table, the type its
    // row in the second.
    void departed(const QString& code, const char* end, double total, const char* source, const char* type,
                  const char* customer = "王五") {
        bill(code, {{"RZState", QStringLiteral("已经离店")},
                    {"Customer", QString::fromUtf8(customer)},
                    {"EndDate", at(end)},
                    {"TotalPrice", total},
                    {"CusSource", QString::fromUtf8(source)},
                    {"GroupName", QString::fromUtf8(type)}});
    }
    // Four rooms: three standard rooms and a suite, one of them joined to another.
    void rooms() {
        group(1, QStringLiteral("Std"));
        group(2, QStringLiteral("Suite"));
        room(1, 1);
        room(2, 1);
        room(3, 1, 0, 1);
        room(4, 2);
    }
};

// The month runs from the 1st to the end of the period. For Desk it holds A, B and G: 3 bills, 100
// + 200 + 50 = 350, average 350 / 3 = 116.667. Only B ends on or after the 10th, which leaves 1
// and 200 for the period.
TEST_P(RoomStatsTest, MonthAndPeriodRowsRatesTotalsAndItems) {
    rooms();
    departed("A", "2024-05-03 11:00:00", 100, "Desk", "Std");
    departed("B", "2024-05-12 11:00:00", 200, "Desk", "Std");
    departed("C", "2024-05-15 11:00:00", 300, "Web", "Suite");
    departed("G", "2024-05-02 11:00:00", 50, "Desk", "Old");  // a type without rooms counts as one room
    departed("D", "2024-04-30 23:59:59", 999, "Desk", "Std"); // before the month
    departed("F", "2024-05-21 00:00:01", 999, "Desk", "Std"); // after the end
    // Still in the house, so its 999 must not show up in a row although its end date lies in the
    // period.
    bill("E", {{"RZState", QStringLiteral("正在消费")},
               {"EndDate", at("2024-05-12 11:00:00")},
               {"TotalPrice", 999},
               {"CusSource", QStringLiteral("Desk")}});
    // Charge lines on bill B become rows of their own, by name. The third argument does not decide
    // it: 加床费 is listed with 0 and 可乐 with 0 is not. The 80 and 30 are not added to the total,
    // which stays at 650.
    line("B", QStringLiteral("钟点房"), 1, at("2024-05-11 10:00:00"), 1, 80);
    line("B", QStringLiteral("加床费"), 0, at("2024-05-11 10:00:00"), 1, 30);
    line("B", QStringLiteral("可乐"), 0, at("2024-05-11 10:00:00"), 2, 10);

    // The month rate divides by rooms times 10, the period rate by rooms alone: Desk has 3 / (4 *
    // 10) = 7.5 and 1 / 4 = 25. The 10 fits the start date's day of the month, not the length of
    // the period; the runs below that start on the 1st divide by 1.
    ASSERT_TRUE(run("2024-05-10", "2024-05-20 23:59:59"));
    // 4 rooms (3 Std, 1 Suite), day count 10.
    EXPECT_EQ(table("Anly_Hotel_BKLY"), QStringLiteral("Desk|3|350|116.667|7.5|1|200|200|25\n"
                                                       "Web|1|300|300|2.5|1|300|300|25\n"
                                                       "合计|4|650|162.5|10|2|500|250|50"));
    // A type is measured against its own rooms, shown in brackets: Std has 2 / (3 * 10) = 6.67 for
    // the month and 1 / 3 = 33.3 for the period. Old has no bill in the period, so its period
    // fields are empty, not 0.
    const QStringList types = table("Anly_Hotel_FJLX").split(QLatin1Char('\n'));
    ASSERT_EQ(types.size(), 6);
    EXPECT_EQ(types.mid(0, 4),
              (QStringList{"Old|1|50|50|10||||", "Std(3)|2|300|150|6.66667|1|200|200|33.3333",
                           "Suite(1)|1|300|300|10|1|300|300|100", "合计|4|650|162.5|10|2|500|250|50"}))
        << types.join(QLatin1Char('\n')).toStdString();
    // The order of the items among themselves is not part of the check, hence the sort. Their
    // rates use all four rooms: 1 / 40 = 2.5 and 1 / 4 = 25.
    QStringList items = types.mid(4);
    items.sort();
    EXPECT_EQ(items, (QStringList{"加床费|1|30|30|2.5|1|30|30|25", "钟点房|1|80|80|2.5|1|80|80|25"}))
        << items.join(QLatin1Char('\n')).toStdString();
}

// June has no bills, so no group row is written, but the total row is still there with zeros
// instead of empty fields. The second run fills the same tables and must show its own rows only.
TEST_P(RoomStatsTest, AnEmptyPeriodLeavesTheTotalRowsAndNoRoomsRateZero) {
    departed("A", "2024-05-03 11:00:00", 100, "Desk", "Std");
    ASSERT_TRUE(run("2024-06-01", "2024-06-30 23:59:59"));
    EXPECT_EQ(table("Anly_Hotel_BKLY"), QStringLiteral("合计|0|0|0|0|0|0|0|0"));
    EXPECT_EQ(table("Anly_Hotel_FJLX"), QStringLiteral("合计|0|0|0|0|0|0|0|0"));
    // Without rooms the rates that divide by the rooms are 0 instead of failing.
    ASSERT_TRUE(run("2024-05-01", "2024-05-31"));
    EXPECT_EQ(table("Anly_Hotel_BKLY"),
              QStringLiteral("Desk|1|100|100|0|1|100|100|0\n合计|1|100|100|0|1|100|100|0"));
    EXPECT_EQ(counters.value(QStringLiteral("zfjs")).toInt(), 0);
}

// The total row is made from the narrowed rows, 1 bill and 300, while the rate still divides by
// all 4 rooms: 1 / 4 = 25. The counters ignore the condition, so ldzs counts both departed bills.
TEST_P(RoomStatsTest, TheConditionNarrowsTheGroupedRowsOnly) {
    rooms();
    departed("B", "2024-05-12 11:00:00", 200, "Desk", "Std", "王五");
    departed("C", "2024-05-15 11:00:00", 300, "Web", "Suite", "Li");
    ASSERT_TRUE(run("2024-05-01", "2024-05-31", QStringLiteral("AND Customer='Li'")));
    EXPECT_EQ(table("Anly_Hotel_BKLY"),
              QStringLiteral("Web|1|300|300|25|1|300|300|25\n合计|1|300|300|25|1|300|300|25"));
    EXPECT_EQ(counters.value(QStringLiteral("ldzs")).toInt(), 2);
    // A condition the database refuses fails its steps; the counters still run.
    EXPECT_FALSE(run("2024-05-01", "2024-05-31", QStringLiteral("NoSuchColumn=1")));
    // The Web row of the run before is gone although the fill failed, and the total is written
    // even when there are no groups to add up.
    EXPECT_EQ(table("Anly_Hotel_BKLY"), QStringLiteral("合计|0|0|0|0|0|0|0|0"));
    EXPECT_EQ(counters.value(QStringLiteral("ldzs")).toInt(), 2);
    EXPECT_TRUE(dir.ErrorLog().contains("AnlyHotel"));
}

// The guest counters add up CusCount and do not count bills: nanbk is A's 2, nvbk is B's 3 plus
// C's 1 = 4, and threebk is 3 from the single bill B.
TEST_P(RoomStatsTest, CountersOfRoomsBookingsStaysGuestsAndRegions) {
    group(1, QStringLiteral("标准间"));
    room(1, 1, 0);
    room(2, 1, 0);
    room(3, 1, 4);
    room(4, 1, 1);
    const QDateTime in = at("2024-05-12 10:00:00"), before = at("2024-04-01 10:00:00");
    row(QStringLiteral("Hotel_Order"),
        {{"CusType", QStringLiteral("团体客户")}, {"BillDate", in}, {"BeginDate", in}});
    // Booked within the period but arriving on 2 June, after its end: skyd takes it by BillDate,
    // ydwd by BeginDate.
    row(QStringLiteral("Hotel_Order"),
        {{"CusType", QStringLiteral("散客")}, {"BillDate", in}, {"BeginDate", at("2024-06-02")}});
    row(QStringLiteral("Hotel_Order"),
        {{"CusType", QStringLiteral("散客")}, {"BillDate", before}, {"BeginDate", before}});
    row(QStringLiteral("Hotel_YDGL"),
        {{"BeginDate", in}, {"BillDate", in}, {"OrderCaption", QStringLiteral("预定入住")}});
    row(QStringLiteral("Hotel_YDGL"),
        {{"BeginDate", before}, {"BillDate", before}, {"OrderCaption", QStringLiteral("预定入住")}});
    bill("A", {{"RZState", QStringLiteral("正在消费")},
               {"CusType", QStringLiteral("散客")},
               {"BillDate", in},
               {"YDLKDate", at("2024-05-20")},
               {"Sex", QStringLiteral("男")},
               {"CusCount", 2},
               {"CusArea", QStringLiteral("国内")}});
    // The area ends in a space, and that keeps it apart: dqgn is A's 2 guests, not 2 + 3 = 5.
    bill("B", {{"RZState", QStringLiteral("正在消费")},
               {"CusType", QStringLiteral("团体客户")},
               {"BillDate", in},
               {"YDLKDate", at("2024-05-01")},
               {"Sex", QStringLiteral("女")},
               {"CusCount", 3},
               {"CusArea", QStringLiteral("国内 ")}});
    bill("C", {{"RZState", QStringLiteral("已经离店")},
               {"CusType", QStringLiteral("散客")},
               {"BillDate", in},
               {"EndDate", in},
               {"YDLKDate", at("2024-06-05")},
               {"Sex", QStringLiteral("女")},
               {"CusCount", 1},
               {"CusArea", QStringLiteral("香港")}});
    // Came and left in April, so ldzs stays at 1, from C alone.
    bill("D", {{"RZState", QStringLiteral("已经离店")},
               {"CusType", QStringLiteral("散客")},
               {"BillDate", before},
               {"EndDate", before},
               {"CusCount", 1},
               {"CusArea", QStringLiteral("日本")}});
    // IsHotel 0 keeps this bill out although its state and date fit. Counted, it would make zzd 3
    // and dqgn 2 + 5 = 7.
    bill("T", {{"IsHotel", 0},
               {"RZState", QStringLiteral("正在消费")},
               {"CusType", QStringLiteral("散客")},
               {"BillDate", in},
               {"CusCount", 5},
               {"CusArea", QStringLiteral("国内")}});

    ASSERT_TRUE(run("2024-05-05", "2024-05-31 23:59:59"));
    const std::pair<const char*, double> expected[] = {
        {"dxf", 1},   {"ksf", 2},   {"kzf", 2},     {"zfjs", 4}, {"ttyd", 1},  {"skyd", 1},
        {"ydwd", 1},  {"qxyd", 1},  {"ydrz", 1},    {"skrz", 3}, {"lzrs", 1},  {"zzd", 2},
        {"yuqld", 1}, {"tqld", 1},  {"yanqld", 1},  {"ldzs", 1}, {"nanbk", 2}, {"nvbk", 4},
        {"onebk", 1}, {"twobk", 2}, {"threebk", 3}, {"dqgn", 2}, {"dqxg", 1},
    };
    // A missing key reads as 0, and no expected value is 0, so a counter that was not set fails
    // here too. A key too many is caught only by the size check after the loop.
    for (auto [key, value] : expected)
        EXPECT_EQ(counters.value(QString::fromLatin1(key)).toDouble(), value) << key;
    EXPECT_EQ(counters.size(), int(std::size(expected))); // no 日本 outside the period, no "国内 "
}

VR_INSTANTIATE_DB_TEST(RoomStatsTest);

// The statistics as the report browser runs them.
class RoomStatsReportTest : public RoomStatsTest {
protected:
    // Members, because the analysis gets pointers to them and the tests read them after report()
    // has returned.
    std::shared_ptr<vdb::Recordset> result;
    std::unique_ptr<vgrid::FlexGrid> g;
    const QStringList keys{"Name", "MonFJS", "MonKFL", "DayFJS", "DayKFL"};

    // Builds a new grid for each call, so the grid shows the last run only. ASSERT_TRUE cannot be
    // used in a function that returns a value, hence the check with an early return.
    mdlRpt::AnalysisOutcome report(const char* begin, const char* end, const QString& condition = QString()) {
        mdlRpt::RegisterRoomAnalyses();
        const mdlRpt::AnalysisEntry* entry = mdlRpt::FindAnalysis(2146);
        EXPECT_TRUE(entry);
        if (!entry) return {};
        g = grid(keys);
        mdlRpt::AnalysisArgs a;
        a.gridType = 2146;
        a.grid = g.get();
        a.recordSet = &result;
        a.counters = &counters;
        a.startDate = QString::fromLatin1(begin);
        a.endDate = QString::fromLatin1(end);
        a.condition = condition;
        return (*entry)(a);
    }
};

// The end is a date without a time. The grouped rows take in the whole end day, so C at 11:00 on
// the 31st counts, while the counters of coming arrivals and departures start at the beginning of
// that day.
TEST_P(RoomStatsReportTest, GridResultAndCountersGoToTheWindowAndAFailedStepIsOnlyLogged) {
    rooms();
    departed("B", "2024-05-12 11:00:00", 200, "Desk", "Std");
    departed("C", "2024-05-31 11:00:00", 300, "Web", "Suite"); // on the end day: inside the period
    // Arriving, or due to leave, on the end day itself: at or after the end.
    row(QStringLiteral("Hotel_Order"), {{"ID", 1}, {"BeginDate", at("2024-05-31 10:00:00")}});
    bill("E", {{"RZState", QStringLiteral("正在消费")}, {"YDLKDate", at("2024-05-31 14:00:00")}});
    // A key from before the run has to be gone afterwards: the map starts afresh and does not keep
    // old counters.
    counters.insert(QStringLiteral("old"), 1);
    const auto outcome = report("2024-05-01", "2024-05-31");
    ASSERT_TRUE(outcome.ran && outcome.ok) << msgs->LastPrompt().toStdString();
    EXPECT_EQ(msgs->Count(), 0);
    EXPECT_ROWS(gridRows(*g, keys), {"Desk|1|25|1|25", "Web|1|25|1|25", "合计|2|50|2|50"});
    EXPECT_ROWS(rsRows(result.get(), {"Name"}), {"Desk", "Web", "合计"});
    EXPECT_EQ(counters.value(QStringLiteral("zfjs")).toInt(), 4);
    EXPECT_EQ(counters.value(QStringLiteral("ldzs")).toInt(), 2);
    EXPECT_EQ(counters.value(QStringLiteral("ydwd")).toInt(), 1);
    EXPECT_EQ(counters.value(QStringLiteral("lzrs")).toInt(), 1);
    EXPECT_FALSE(counters.contains(QStringLiteral("old")));

    // A step that fails is logged and the rest is shown, without a word to the user.
    const auto bad = report("2024-05-01", "2024-05-31", QStringLiteral("NoSuchColumn=1"));
    EXPECT_TRUE(bad.ran);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(msgs->Count(), 0) << msgs->LastPrompt().toStdString();
    EXPECT_ROWS(gridRows(*g, {"Name"}), {"合计"});
    EXPECT_EQ(counters.value(QStringLiteral("ldzs")).toInt(), 2);
    EXPECT_TRUE(dir.ErrorLog().contains("AnlyHotel"));
}

// The work table name ends in the user's number with three digits. The run as user 8 fills the 008
// table and must leave the rows of the first run in the 007 table alone; the table without a
// number stays empty.
TEST_P(RoomStatsReportTest, TwoUsersKeepTheirOwnWorkTables) {
    if (!isPg()) GTEST_SKIP() << "the single-user edition has one user";
    rooms();
    departed("B", "2024-05-12 11:00:00", 200, "Desk", "Std");
    departed("C", "2024-06-12 11:00:00", 300, "Web", "Suite");
    ASSERT_TRUE(report("2024-05-01", "2024-05-31").ok);
    gSession.UserID = 8;
    ASSERT_TRUE(report("2024-06-01", "2024-06-30").ok);
    EXPECT_ROWS(rsRows(result.get(), {"Name"}), {"Web", "合计"});
    EXPECT_ROWS(rows(QStringLiteral("Select Name From Anly_Hotel_BKLY007 Order By RowNo")), {"Desk", "合计"});
    EXPECT_ROWS(rows(QStringLiteral("Select Name From Anly_Hotel_BKLY008 Order By RowNo")), {"Web", "合计"});
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Anly_Hotel_BKLY")).toInt(), 0);
}

// TEST_P ties a test to the fixture it names, so the derived fixture needs its own line and does
// not repeat the tests of RoomStatsTest.
VR_INSTANTIATE_DB_TEST(RoomStatsReportTest);

} // namespace
} // namespace anlyhotel
