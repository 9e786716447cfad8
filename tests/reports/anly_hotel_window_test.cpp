// The room analyses as a user runs them in the report window: a report row of the configuration,
// the period set in the date boxes, the find button, the grid and the counters read back.
#include "support/top_levels.h"
#include "anly_hotel_fixture.h"
#include "app/sys_parms.h"
#include "app/soft_parm.h"
#include "app/sys_db.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "data/grid_disp.h"
#include "reports/browser/frm_report.h"
#include "security/perm_cache.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace anlyhotel {
namespace {

// Drives four room analyses through the report window, from a click on the find button to the
// cells of the grid. SetUp adds a configuration database beside the one with the hotel data, fills
// in the report rows, the rights and the column layouts, and points the global state at it. The
// test then writes hotel rows, opens a window by report ID, sets the period where one is needed,
// and clicks. TearDown must remove the windows before the database they read from.
class RoomReportWindowTest : public RoomAnlyTest {
protected:
    vrtest::UserStore userStore;
    // Set up with the fixture object, before SetUp runs, so it sees the links as they were before
    // the clock is replaced.
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    std::unique_ptr<vrtest::TempDatabase> cfg;

    void SetUp() override {
        RoomAnlyTest::SetUp();
        // A skip or a fatal failure in the base SetUp only leaves that function, so it has to be
        // asked for here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        cfg = std::make_unique<vrtest::TempDatabase>(GetParam(), QStringLiteral("vrcfg"), false);
        ASSERT_TRUE(cfg->ok()) << cfg->error.toStdString();
        QString error;
        ASSERT_TRUE(vrtest::CreateShippedSchema(*cfg->conn, "vrcfg", &error)) << error.toStdString();
        mdlReg::ResetForTest();
        userStore.Use(dir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Test\\vrequip"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        gDbSys = cfg->conn;
        // The cache is global, so layouts read from another test's database could otherwise be
        // used for the same grid types. TearDown clears it again for the tests that follow.
        gGridDispCache.Clear();
        // The yearly report is run without setting a period, and its May row has to be the May of
        // the 2024 bill, so the test needs a clock that stays in 2024.
        mdlLinks::Core().now = [] { return QDateTime(QDate(2024, 5, 20), QTime(10, 0)); };
        gSoftID = 106;
        gPermCache = std::make_shared<PermDictionary>();
        gPermCache->Loaded = true;
        auto rights = std::make_shared<clsPerm>();
        // These are the AnlyList IDs inserted below, each between bars. A report added to the test
        // needs its ID here as well as its row there.
        rights->PermString = QStringLiteral("|9146|9147|9150|9156|");
        // The key joins the user and the program number plus 100000, here 106 + 100000 = 100106
        // after the K, so gSoftID has to be set before this line.
        gPermCache->Add(QStringLiteral("%1K%2").arg(gSession.PermUserID).arg(gSoftID + 100000), rights);
        // The four room reports and the grid layouts they are shown in.
        ASSERT_TRUE(
            cfg->conn->Execute(QStringLiteral("Insert Into AnlyList (ID, ParentID, OrderNo, Name, GridType, "
                                              "BuildType, SqlConType, IsTip, TipDays, "
                                              "IsHide) Values (90, 0, 1, '客房报表', 0, 0, -1, 0, 0, 0), "
                                              "(9146, 90, 1, '客房营业统计', 2146, 1, 0, 0, "
                                              "0, 0), (9156, 90, 2, '住店消费明细', 2156, 1, 0, 0, 0, 0), "
                                              "(9147, 90, 3, '消费排行', 2147, 1, 0, 0, 0, 0), "
                                              "(9150, 90, 4, '年度对比', 2150, 1, -1, 0, 0, 0)")))
            << cfg->conn->LastError().toStdString();
        ASSERT_TRUE(cfg->conn->Execute(QStringLiteral(
            "Insert Into GridList (GridType, FixRows) Values (2146, 1), (2156, 1), (2147, 1), (2150, 1)")))
            << cfg->conn->LastError().toStdString();
        // Runs on across the grids, from 1 to 11: the columns of 2156 begin at 4. Only the order
        // within a grid matters. Keys that begin with Sum get data type 5, the others 0.
        int order = 0;
        for (auto [type, key] : std::initializer_list<std::pair<int, const char*>>{{2146, "Name"},
                                                                                   {2146, "MonFJS"},
                                                                                   {2146, "DayFJS"},
                                                                                   {2156, "Code"},
                                                                                   {2156, "MemoF"},
                                                                                   {2156, "SumPrice"},
                                                                                   {2147, "Name"},
                                                                                   {2147, "SumPrice"},
                                                                                   {2150, "MonthEx"},
                                                                                   {2150, "SumFJS"},
                                                                                   {2150, "SumFJSPre"}})
            ASSERT_TRUE(
                cfg->conn->ExecuteP(QStringLiteral("Insert Into GridDisp (GridType, OrderNo, Key, Caption, "
                                                   "Width, DataType) Values (?,?,?,?,1000,?)"),
                                    {type, ++order, QString::fromLatin1(key), QString::fromLatin1(key),
                                     QString::fromLatin1(key).startsWith(QLatin1String("Sum")) ? 5 : 0}))
                << cfg->conn->LastError().toStdString();
    }
    // Runs even when SetUp stopped early, so each step has to cope with something that was never
    // created. Both gDbSys and cfg hold the configuration connection, and both let go of it before
    // the base class clears up.
    void TearDown() override {
        vrtest::DeleteTopLevels([](QWidget* w) { return dynamic_cast<frmReport*>(w) != nullptr; });
        gDbSys.reset();
        gPermCache.reset();
        gGridDispCache.Clear();
        mdlReg::ResetForTest();
        cfg.reset();
        RoomAnlyTest::TearDown();
    }
    // Takes the ID of the AnlyList row, such as 9146, not the grid type 2146 that the row leads
    // to. The caller owns the window and can run it again, as the test does with the stay list.
    std::unique_ptr<frmReport> openReport(long id) {
        mdlRpt::RegisterAllAnalyses();
        mdlRpt::RegisterRoomAnalyses(); // again, should an earlier test have replaced an entry
        auto w = std::make_unique<frmReport>();
        w->Init(id, QStringLiteral("AnlyList"), QString(), true);
        w->show();
        return w;
    }
    // The end is set to the last second of the day, so that bills of the last day fall within the
    // period.
    static void period(frmReport& w, const QDate& from, const QDate& to) {
        w.dtpStart[0]->setDateTime(QDateTime(from, QTime(0, 0)));
        w.dtpEnd[0]->setDateTime(QDateTime(to, QTime(23, 59, 59)));
    }
    // TotalSumHK and TotalPrice are both 200, so the ranking's 200 does not tell which of them was
    // added up.
    void settlementRow() {
        row(QStringLiteral("Hotel_SFB"), {{"ID", 1},
                                          {"SKMode", QStringLiteral("现金")},
                                          {"TotalSumHK", 200},
                                          {"TotalPrice", 200},
                                          {"JSState", QStringLiteral("已结账")},
                                          {"BillDate", at("2024-05-12 11:00:00")}});
    }
    // Looks up the button through its action and clicks it as a user would. The tests read
    // LastRunOk() and the grid straight afterwards, so they rely on the run being finished when
    // the click returns.
    static void find(frmReport& w) {
        QTest::mouseClick(
            w.tbrTop->widgetForAction(w.tbrTop->findChild<QAction*>(QStringLiteral("tbrTop_find"))),
            Qt::LeftButton);
    }
};

// One departed bill feeds three of the reports, and the ranking gets a settlement row. MonFJS is 1
// although the charge line carries a 2: the statistics count the bill, not the amount on its line.
TEST_P(RoomReportWindowTest, EachRoomReportRunsFromTheWindow) {
    group(1, QStringLiteral("Std"));
    room(1, 1);
    room(2, 1);
    bill("B", {{"RZState", QStringLiteral("已经离店")},
               {"EndDate", at("2024-05-12 11:00:00")},
               {"TotalPrice", 200},
               {"CusSource", QStringLiteral("Desk")},
               {"GroupName", QStringLiteral("Std")},
               {"Code", QStringLiteral("R1")},
               {"BillDate", at("2024-05-10 14:00:00")}});
    line("B", QStringLiteral("房费"), 1, at("2024-05-10 14:00:00"), 2, 200);

    auto w = openReport(9146);
    period(*w, QDate(2024, 5, 1), QDate(2024, 5, 31));
    find(*w);
    EXPECT_TRUE(w->LastRunOk()) << msgs->LastPrompt().toStdString();
    EXPECT_ROWS(gridRows(*w->grdPage, {"Name", "MonFJS", "DayFJS"}), {"Desk|1|1", "合计|1|1"});

    auto list = openReport(9156);
    period(*list, QDate(2024, 5, 1), QDate(2024, 5, 31));
    find(*list);
    EXPECT_TRUE(list->LastRunOk()) << msgs->LastPrompt().toStdString();
    EXPECT_ROWS(gridRows(*list->grdPage, {"Code", "MemoF", "SumPrice"}), {"R1|新开房|200"});

    settlementRow();
    auto ranking = openReport(9147);
    period(*ranking, QDate(2024, 5, 1), QDate(2024, 5, 31));
    find(*ranking);
    EXPECT_TRUE(ranking->LastRunOk()) << msgs->LastPrompt().toStdString();
    EXPECT_ROWS(gridRows(*ranking->grdPage, {"Name", "SumPrice"}), {"现金|200", "合计|200"});

    // A row is expected for each of the 12 months, with or without bills. Index 4 is May, and
    // \"5|1|0\" reads as month 5, one room this year, none the year before.
    auto year = openReport(9150);
    find(*year);
    EXPECT_TRUE(year->LastRunOk()) << msgs->LastPrompt().toStdString();
    const QStringList months = gridRows(*year->grdPage, {"MonthEx", "SumFJS", "SumFJSPre"});
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months[4].toStdString(), "5|1|0");
    EXPECT_EQ(msgs->Count(), 0) << msgs->LastPrompt().toStdString();

    // A half-day time that is no time: the stay list stays as it was, and nothing is said.
    gParmCache.insert(QStringLiteral("JFSet1"), QStringLiteral("中午"));
    find(*list);
    // Taken out before the checks, since gParmCache is global and TearDown does not clear it.
    gParmCache.remove(QStringLiteral("JFSet1"));
    EXPECT_FALSE(list->LastRunOk());
    // This is the window that ran well before, so the old row shows that the failed run did not
    // empty the grid.
    EXPECT_ROWS(gridRows(*list->grdPage, {"Code", "MemoF", "SumPrice"}), {"R1|新开房|200"});
    EXPECT_EQ(msgs->Count(), 0) << msgs->LastPrompt().toStdString();
}

VR_INSTANTIATE_DB_TEST(RoomReportWindowTest);

} // namespace
} // namespace anlyhotel
