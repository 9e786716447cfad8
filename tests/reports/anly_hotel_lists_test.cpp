// Room rankings, the year comparison and the stay and consumption list, as fill steps and as the
// report browser runs them through its dispatch table.
#include "anly_hotel_fixture.h"
#include "app/app_links.h"
#include "app/main_window_link.h"
#include "app/sys_parms.h"
#include "core/core_links.h"
#include "reports/analyses/anly_hotel.h"
#include "reports/analysis_dispatch.h"
#include "stock/hotel/jf_set.h"

namespace anlyhotel {
namespace {

// Holds what an entry writes to through pointers, so the record set, the counters and the grid are
// still there when the test reads them after the run.
class RoomListsTest : public RoomAnlyTest {
protected:
    // Stays the same slot over all runs of a test, which lets a test check that a failed run left
    // the previous result in place.
    std::shared_ptr<vdb::Recordset> result;
    QVariantMap counters;
    std::unique_ptr<vgrid::FlexGrid> g;

    void SetUp() override {
        RoomAnlyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlRpt::RegisterRoomAnalyses();
    }
    // Runs the report browser's entry of the grid type on a grid of the keys.
    mdlRpt::AnalysisOutcome runReport(int gridType, const QStringList& keys, const char* begin = "2024-05-01",
                                      const char* end = "2024-05-31", const QString& condition = QString(),
                                      bool subtotal = false, bool total = false) {
        const mdlRpt::AnalysisEntry* entry = mdlRpt::FindAnalysis(gridType);
        EXPECT_TRUE(entry) << gridType;
        // EXPECT_TRUE reports the missing entry but goes on, and the ASSERT form cannot be used in
        // a function that returns a value; without this return the null entry would be called.
        if (!entry) return {};
        // Each run gets a new grid, so rows counted afterwards cannot be left over from an earlier
        // run.
        g = grid(keys);
        mdlRpt::AnalysisArgs a;
        a.gridType = gridType;
        a.grid = g.get();
        a.recordSet = &result;
        a.counters = &counters;
        a.startDate = QString::fromUtf8(begin);
        a.endDate = QString::fromUtf8(end);
        a.condition = condition;
        a.subtotalFlag = subtotal;
        a.totalFlag = total;
        return (*entry)(a);
    }
    // The list value and the charged sum are separate columns; the ranking's discount is their
    // difference, as 600 - 515 = 85 for the first settlement below.
    void settlement(int id, const char* mode, double list, double charged, const char* state,
                    const char* date) {
        row(QStringLiteral("Hotel_SFB"), {{"ID", id},
                                          {"SKMode", QString::fromUtf8(mode)},
                                          {"TotalSumHK", list},
                                          {"TotalPrice", charged},
                                          {"JSState", QString::fromUtf8(state)},
                                          {"BillDate", at(date)},
                                          {"Customer", QStringLiteral("Li")}});
    }
};

// Items are chosen by the bill: it must have been left, with its end date inside the period.
// Payment modes are chosen by the settlement's own date and state.
TEST_P(RoomListsTest, RankingsOfItemsAndPaymentModesWithTheirTotal) {
    bill("B1", {{"RZState", QStringLiteral("已经离店")},
                {"EndDate", at("2024-05-10 12:00:00")},
                {"Customer", QStringLiteral("Li")}});
    bill("B2", {{"RZState", QStringLiteral("正在消费")}, {"Customer", QStringLiteral("Li")}});
    bill("B3", {{"RZState", QStringLiteral("已经离店")},
                {"EndDate", at("2024-05-31 18:00:00")},
                {"Customer", QStringLiteral("Wang")}});
    // Still counted, because bill B1 ends on 10 May. The list value is 2 × 300 = 600 against 500
    // charged, a discount of 100.
    line("B1", QStringLiteral("房费"), 1, at("2024-04-28 12:00:00"), 2, 500, 300); // dated before the period
    line("B1", QStringLiteral("可乐"), 0, at("2024-05-09 12:00:00"), 3, 15, 5);
    line("B2", QStringLiteral("可乐"), 0, at("2024-05-09 12:00:00"), 1, 5, 5); // still in house
    line("B3", QStringLiteral("可乐"), 0, at("2024-05-31 17:00:00"), 1, 6, 5); // above list price
    settlement(1, "现金", 600, 515, "已结账", "2024-05-10 12:00:00");
    // A settlement in this state counts like a paid one, while the 900 of the next line is left
    // out: cash comes to 2 settlements, 700 list, 615 charged.
    settlement(2, "现金", 100, 100, "挂账", "2024-05-20 12:00:00");
    settlement(3, "现金", 900, 900, "退单", "2024-05-20 12:00:00");
    // The end day counts whole: 23:00 on 31 May is in, midnight of 1 June is out.
    settlement(4, "银行卡", 50, 40, "已结账", "2024-05-31 23:00:00");
    settlement(5, "银行卡", 50, 40, "已结账", "2024-06-01 00:00:00");

    const QStringList keys{"Name", "SumCount", "SumJZ", "SumYHMoney", "SumPrice"};
    ASSERT_TRUE(runReport(2147, keys).ok) << msgs->LastPrompt().toStdString();
    // The slot receives only the payment modes, so the items are read from their work table. On
    // PostgreSQL its name ends in the session user's number, 7 written as 007.
    QStringList items =
        rows(QStringLiteral("Select Name, SumCount, SumJZ, SumYHMoney, SumPrice From Anly_Hotel_PHB_I%1")
                 .arg(isPg() ? QStringLiteral("007") : QString()));
    // The query has no Order By, so the engine may give the rows in any order.
    items.sort();
    // Cola from B1 and B3 makes 2 lines: list value (3 + 1) × 5 = 20, charged 15 + 6 = 21, hence a
    // discount of -1.
    EXPECT_ROWS(items, {"可乐|2|20|-1|21", "房费|1|600|100|500"});
    QStringList pays = rsRows(result.get(), keys);
    ASSERT_EQ(pays.size(), 3);
    // The total must be the last row, so it is checked and taken off before the others are sorted.
    // It sums the modes: 700 + 50 = 750, 85 + 10 = 95, 615 + 40 = 655.
    EXPECT_EQ(pays.last().toStdString(), "合计|3|750|95|655");
    pays.removeLast();
    pays.sort();
    EXPECT_ROWS(pays, {"现金|2|700|85|615", "银行卡|1|50|10|40"});
    EXPECT_EQ(g->Rows() - g->FixedRows(), 3);

    // The condition narrows both statements; an empty period leaves the total row alone.
    ASSERT_TRUE(runReport(2147, keys, "2024-05-01", "2024-05-31", QStringLiteral("AND Customer='Wang'")).ok);
    // All settlements belong to Li, so no payment mode is left, and the total row shows zeros
    // instead of empty values.
    EXPECT_ROWS(rsRows(result.get(), keys), {"合计|0|0|0|0"});
    ASSERT_TRUE(runReport(2147, keys, "2024-07-01", "2024-07-31").ok);
    EXPECT_ROWS(rsRows(result.get(), keys), {"合计|0|0|0|0"});
    EXPECT_ROWS(gridRows(*g, {"Name"}), {"合计"});
}

TEST_P(RoomListsTest, AFailedRankingIsRolledBackAndLogged) {
    settlement(1, "现金", 600, 515, "已结账", "2024-05-10 12:00:00");
    const QStringList keys{"Name", "SumCount"};
    ASSERT_TRUE(runReport(2147, keys).ok);
    // A copy of the shared pointer: the comparisons below check that the slot still holds the very
    // same record set, not merely equal rows.
    const auto before = result;
    // A column the consumption view lacks.
    msgs->Clear();
    // SKMode is a column of the settlements, so the condition suits one of the two statements and
    // breaks the other; one failure must undo both.
    EXPECT_FALSE(runReport(2147, keys, "2024-05-01", "2024-05-31", QStringLiteral("SKMode='现金'")).ok);
    // This failure is told by the outcome and the error log alone, with no message box.
    EXPECT_EQ(msgs->Count(), 0) << msgs->LastPrompt().toStdString();
    EXPECT_TRUE(dir.ErrorLog().contains("AnlyHotelPHB"));
    EXPECT_EQ(result, before);
    // The work tables keep the previous run's rows: the emptying was rolled back with the rest.
    const QString mine = isPg() ? QStringLiteral("007") : QString();
    EXPECT_ROWS(rows(QStringLiteral("Select Name, SumCount From Anly_Hotel_PHB_O%1 Order By RowNo").arg(mine)),
                {"现金|1", "合计|1"});
    // A payment mode whose list values are all missing ends the run the same way.
    row(QStringLiteral("Hotel_SFB"), {{"ID", 2},
                                      {"SKMode", QStringLiteral("支票")},
                                      {"TotalPrice", 10},
                                      {"JSState", QStringLiteral("已结账")},
                                      {"BillDate", at("2024-05-11 12:00:00")}});
    // The row above is written directly, since settlement() always fills TotalSumHK; here that
    // column has to stay missing.
    EXPECT_FALSE(runReport(2147, keys).ok);
    EXPECT_EQ(msgs->Count(), 0) << msgs->LastPrompt().toStdString();
    EXPECT_EQ(result, before);
    // A begin that is no date ends the run, logged, nothing said.
    EXPECT_FALSE(runReport(2147, keys, "五月", "2024-05-31").ok);
    EXPECT_EQ(msgs->Count(), 0) << msgs->LastPrompt().toStdString();
}

TEST_P(RoomListsTest, YearComparisonOfTwelveMonthsAgainstTheYearBefore) {
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::Core().now = [] { return QDateTime(QDate(2024, 3, 15), QTime(9, 0)); };
    group(1, QStringLiteral("Std"));
    // The number of rooms is part of the occupancy's divisor, so two rooms make 2 × 29 = 58 room
    // days for February 2024.
    room(1, 1);
    room(2, 1);
    bill("Y1", {{"RZState", QStringLiteral("已经离店")}});
    line("Y1", QStringLiteral("房费"), 1, at("2024-02-10 12:00:00"), 1, 200);
    line("Y1", QStringLiteral("房费"), 1, at("2024-02-29 23:00:00"), 3, 400);
    line("Y1", QStringLiteral("可乐"), 0, at("2024-02-11 12:00:00"), 1, 10);
    // The quantity of 0 tests the average price of the year before, 280 / 1 = 280; the line itself
    // still counts as 1 in the number of lines.
    line("Y1", QStringLiteral("房费"), 1, at("2023-02-10 12:00:00"), 0, 280);
    line("Y1", QStringLiteral("可乐"), 0, at("2023-07-01 00:00:00"), 1, 8);
    // Its 999 must appear in neither half of the February row.
    line("Y1", QStringLiteral("房费"), 1, at("2022-02-10 12:00:00"), 1, 999); // two years back

    const QStringList keys{"MonthEx",   "SumFJS",    "SumKFL",     "SumFJFY",     "PerPrice",   "SumPrice",
                           "SumFJSPre", "SumKFLPre", "SumFJFYPre", "PerPricePre", "SumPricePre"};
    // The hourglass shows for the whole run.
    struct Probe : mdlMainWnd::MainWindowLink {
        QList<Qt::CursorShape> shapes;
        QWidget* Window() override { return nullptr; }
        void SetProgressOn(const QString&) override {
            // Without an override cursor the arrow is noted, so progress shown outside the
            // hourglass fails the comparison below.
            shapes << (QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor);
        }
        void SetProgressValue(int) override {}
        void SetProgressOff(const QString&) override {}
        bool OpenFile(int) override { return false; }
    } probe;
    mdlLinks::App().mainWindow = &probe;
    // The outcome is kept instead of asserted at once: a failed assertion would leave the test
    // with the link still pointing to the local probe.
    const bool ran = runReport(2150, keys).ok;
    mdlLinks::App().mainWindow = nullptr;
    ASSERT_TRUE(ran) << msgs->LastPrompt().toStdString();
    // Without a recorded shape the loop below would pass without checking anything.
    ASSERT_FALSE(probe.shapes.isEmpty());
    for (const Qt::CursorShape shape : probe.shapes) EXPECT_EQ(shape, Qt::WaitCursor);
    // The run must also take its override cursor away again, or the hourglass would stay for the
    // whole application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const QStringList got = rsRows(result.get(), keys);
    ASSERT_EQ(got.size(), 12);
    // Leap February: 2 lines over 2 rooms × 29 days; the year before: 28 days, a quantity of 0 divides by 1.
    EXPECT_EQ(got[1].toStdString(),
              QStringLiteral("2|2|%1|600|150|610|1|%2|280|280|280")
                  .arg(QString::number(2.0 / 58, 'g', 12), QString::number(1.0 / 56, 'g', 12))
                  .toStdString());
    EXPECT_EQ(got[0].toStdString(), "1|0|0|0|0|0|0|0|0|0|0");
    // Index 6 is July: the cola of 1 July 2023 enters only the whole income of the year before,
    // not the room columns.
    EXPECT_EQ(got[6].toStdString(), "7|0|0|0|0|0|0|0|0|0|8");
    EXPECT_EQ(got[11].toStdString(), "12|0|0|0|0|0|0|0|0|0|0");
    EXPECT_EQ(g->Rows() - g->FixedRows(), 12);

    // No rooms: the occupancy divides by zero, the run ends and the result stays the previous one.
    exec(QStringLiteral("Delete From Hotel"));
    const auto before = result;
    EXPECT_FALSE(runReport(2150, keys).ok);
    EXPECT_EQ(result, before);
    EXPECT_TRUE(dir.ErrorLog().contains("AnlyHotelYear"));
}

// Only the day of the begin is used, its 09:30 is dropped. The time and the grace minutes are
// added to that midnight, so 23:50 with 30 minutes passes into the next day at 00:20. An empty
// time means midnight.
TEST(RoomCutOff, HalfDayTimeAndGraceMinutes) {
    const QDateTime begin(QDate(2024, 5, 1), QTime(9, 30));
    struct {
        const char *time, *grace, *expected;
    } cases[] = {
        {"", "", "2024-05-01 00:00:00"},
        {"12:00", "30", "2024-05-01 12:30:00"},
        {"12:00", "", "2024-05-01 12:00:00"},
        {"", "abc", "2024-05-01 00:00:00"},
        {"23:50", "30", "2024-05-02 00:20:00"},
        {"8:05:30", "0", "2024-05-01 08:05:30"},
        {"中午", "30", ""},
    };
    for (const auto& c : cases) {
        const QDateTime t =
            mdlHotelAnly::RoomCutOff(begin, QString::fromUtf8(c.time), QString::fromUtf8(c.grace));
        // A time that cannot be read gives an invalid date, shown as an empty text to match the
        // last case.
        EXPECT_EQ(t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString(),
                  QString::fromUtf8(c.expected))
            << c.time << " " << c.grace;
    }
}

// Runs the stay list with a half-day time of 12:00 and 30 grace minutes, which puts the cut-off at
// 12:30 on the first day of the period.
class RoomStayListTest : public RoomListsTest {
protected:
    const QStringList keys{"Code", "BillCode", "CLName", "KFAmount", "SumAmount", "SumPrice", "MemoF"};
    void SetUp() override {
        RoomListsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The settings go straight into the program's parameter cache, which is global.
        gParmCache.insert(QStringLiteral("JFSet1"), QStringLiteral("12:00"));
        gParmCache.insert(QStringLiteral("JFSet3"), QStringLiteral("30"));
    }
    void TearDown() override {
        // Taken out again so that later tests do not run with this cut-off.
        gParmCache.remove(QStringLiteral("JFSet1"));
        gParmCache.remove(QStringLiteral("JFSet3"));
        RoomListsTest::TearDown();
    }
    // A null end leaves the EndDate column out of the insert, which stands for a guest who has not
    // left.
    void stay(const QString& code, const char* opened, const char* left, const char* room) {
        QVariantMap m{{"BillDate", at(opened)},
                      {"Code", QString::fromLatin1(room)},
                      {"Customer", QStringLiteral("Li")}};
        if (left) m.insert(QStringLiteral("EndDate"), at(left));
        bill(code, m);
    }
};

TEST_P(RoomStayListTest, NewContinuingAndGoodsRowsAroundTheCutOff) {
    stay("N1", "2024-05-03 15:00:00", nullptr, "R1");               // new
    stay("C1", "2024-04-28 15:00:00", "2024-05-01 13:00:00", "R2"); // continuing: left after 12:30
    stay("L1", "2024-04-28 15:00:00", "2024-05-01 12:00:00", "R3"); // left before the cut-off
    stay("O1", "2024-04-29 15:00:00", nullptr, "R4");               // still in house
    stay("E1", "2024-05-01 00:00:00", nullptr, "R5");               // opened at the begin instant: both
    for (const char* b : {"N1", "C1", "L1", "O1", "E1"}) {
        // Each bill gets one room line before the period and one inside it. A listed stay shows
        // 200, so both lines count whatever their dates.
        line(QString::fromLatin1(b), QStringLiteral("房费"), 1, at("2024-04-29 12:00:00"), 1, 100);
        line(QString::fromLatin1(b), QStringLiteral("房费"), 1, at("2024-05-04 12:00:00"), 1, 100);
    }
    // L1 left at 12:00, before the 12:30 cut-off, so it has no stay row and its 200 of room
    // charges are missing; this line alone brings it into the list, with quantity 2 and sum 10.
    line("L1", QStringLiteral("可乐"), 0, at("2024-05-01 10:00:00"), 2, 10);
    line("C1", QStringLiteral("可乐"), 0, at("2024-04-30 10:00:00"), 1, 5); // goods before the period

    ASSERT_TRUE(runReport(2156, keys, "2024-05-01", "2024-05-31").ok) << msgs->LastPrompt().toStdString();
    EXPECT_ROWS(rsRows(result.get(), keys), {
                                                "R1|N1|房费|1|0|200|新开房",
                                                "R2|C1|房费|1|0|200|续住房",
                                                "R3|L1|商品消费|0|2|10|商品消费",
                                                "R4|O1|房费|1|0|200|续住房",
                                                "R5|E1|房费|1|0|200|新开房",
                                                "R5|E1|房费|1|0|200|续住房",
                                            });
    // With the subtotal and total flags the grid gains a subtotal row per room and one total row.
    ASSERT_TRUE(runReport(2156, keys, "2024-05-01", "2024-05-31", QString(), true, true).ok);
    const QStringList shown = gridRows(*g, {"Code", "SumPrice"});
    // Six detail rows, one subtotal for each of the rooms R1 to R5, and the total.
    EXPECT_EQ(shown.size(), 6 + 5 + 1) << shown.join(QLatin1Char('\n')).toStdString();
    // Five stay rows of 200 and the goods row of 10 make 1010; E1 is listed twice and therefore
    // counts twice.
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral("1010"))) << shown.last().toStdString();
}

TEST_P(RoomStayListTest, EmptySettingsCutAtMidnightAndABadTimeIsOnlyLogged) {
    // A begin that is no date: logged under the room module, nothing said.
    EXPECT_FALSE(runReport(2156, keys, "五月", "2024-05-31").ok);
    EXPECT_EQ(msgs->Count(), 0) << msgs->LastPrompt().toStdString();
    EXPECT_TRUE(dir.ErrorLog().contains("mdlHotel")) << dir.ErrorLog().toStdString();
    EXPECT_FALSE(dir.ErrorLog().contains("mdlRpt")) << dir.ErrorLog().toStdString();
    // Without the two settings the cut-off falls from 12:30 to 00:00. The bill below would be
    // missing under the old cut-off, so its row shows that the change took effect.
    gParmCache.remove(QStringLiteral("JFSet1"));
    gParmCache.remove(QStringLiteral("JFSet3"));
    stay("L1", "2024-04-28 15:00:00", "2024-05-01 00:00:00", "R3"); // at the midnight cut-off: continuing
    line("L1", QStringLiteral("房费"), 1, at("2024-04-29 12:00:00"), 1, 100);
    ASSERT_TRUE(runReport(2156, keys, "2024-05-01", "2024-05-31").ok);
    EXPECT_ROWS(rsRows(result.get(), keys), {"R3|L1|房费|1|0|100|续住房"});
    EXPECT_ROWS(gridRows(*g, {"MemoF"}), {"续住房"});

    // A half-day time that is no time: logged, nothing said, the result left as it was.
    gParmCache.insert(QStringLiteral("JFSet1"), QStringLiteral("中午"));
    // The slot still holds the midnight run's rows; the failing run has to leave this same record
    // set in it.
    const auto before = result;
    msgs->Clear();
    EXPECT_FALSE(runReport(2156, keys, "2024-05-01", "2024-05-31").ok);
    EXPECT_EQ(msgs->Count(), 0) << msgs->LastPrompt().toStdString();
    EXPECT_EQ(result, before);
    EXPECT_TRUE(dir.ErrorLog().contains("mdlHotel"));
}

VR_INSTANTIATE_DB_TEST(RoomListsTest);
// The derived fixture is a suite of its own: instantiating RoomListsTest does not cover its tests,
// which would not run without this line.
VR_INSTANTIATE_DB_TEST(RoomStayListTest);

} // namespace
} // namespace anlyhotel
