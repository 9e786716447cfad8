// The monthly recalculation of all equipment's day statistics, the due lists and the cost and benefit
// statistics, on both engines; a failure at any statement leaves everything as it was.
#include "app/session.h"
#include "app/sys_parms.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "equip_fixture.h"
#include "equip_report_window.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/codepage.h"
#include "records/equip/equip_cost_stats.h"
#include "records/equip/equip_stats.h"
#include "records/equip/plan_due.h"
#include "records/equip/zjf_run.h"
#include "support/fail_each_statement.h"

namespace {

class EquipStatsTest : public equiptest::AccountSetTest {
protected:
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    MsgBoxCapture boxes;
    ParmsRecord keptParms = gParms;

    void SetUp() override {
        AccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlLinks::Core().now = [] { return QDateTime(QDate(2024, 3, 15), QTime(9, 30)); };
        gParms.ZDDays = 21;
        gParms.WHDays = 22;
        gParms.UseZRDaysLY = 0;
        gParms.UseZRDaysWH = 0;
        exec("Insert Into EquipMent (ID, Code, Name) Values (1, 'E1', '车床'), (2, 'E2', '铣床'), (3, 'E3', '刨床')");
    }
    void TearDown() override {
        gParms = keptParms;
        AccountSetTest::TearDown();
    }
    static QDateTime at(int y, int m, int d, int h = 0) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }
    QStringList ids(const std::shared_ptr<vdb::Recordset>& rs, const QString& extra = QString()) {
        QStringList out;
        for (rs->MoveFirst(); rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value("ID").toString() + (extra.isEmpty() ? QString() : u'|' + rs->Value(extra).toString());
        return out;
    }
};

// Rows that exist keep their WHDays and get XCGZDays 0; the missing ones are made; the quarter and year
// rows add the month rows up, the quarter's WHDays month column taking the month's intact-day total.
TEST_P(EquipStatsTest, MonthlyRecalculationOverExistingRows) {
    exec("Insert Into Equip_TJD (ID, ObjID, TJYear, TJMonth, TJSeason, ZDDays, WHDays, CKDays, XCGZDays, XCWHDays) "
         "Values (40, 1, 2024, 4, 2, 21, 20.5, Null, Null, Null), (50, 1, 2024, 5, 2, 21, 18, 10, 4, 6), "
         "(60, 9, 2024, 5, 2, 21, 1, 1, 1, 0)");
    ASSERT_TRUE(mdlRpt::CalcEquipTJ(2024, 5, "ObjID=2"));
    const QString months = "Select ID, ObjID, TJSeason, ZDDays, WHDays, LYDays, XCGZDays, XCWHDays From Equip_TJD "
                           "Where TJMonth=5 Order By ID";
    const QStringList expected = {"50|1|2|21|18|null|0|10", "60|9|2|21|1|null|1|0", "61|2|2|21|22|0|0|null",
                                  "62|3|2|21|22|0|0|null"};
    EXPECT_EQ(rows(months, true), expected);
    EXPECT_EQ(scalar("Select TJDate From Equip_TJD Where ID=61").toDate(), QDate(2024, 5, 1));
    const QString quarters = "Select ObjID, TJSeason, ZDDays, WHDays, WHDays2, XCGZDays, XCGZDays2, XCWHDays, "
                             "XCWHDays2 From Equip_TJS Order By ObjID";
    EXPECT_EQ(rows(quarters, true), (QStringList{"1|2|42|38|22|0|0|10|10", "2|2|21|22|22|0|0|0|null",
                                                 "3|2|21|22|22|0|0|0|null"}));
    EXPECT_EQ(scalar("Select TJDate From Equip_TJS Where ObjID=1").toDate(), QDate(2024, 4, 1));
    // The year's total is rounded half to even (38.5 gives 38), its quarter column keeps the sum.
    const QString years = "Select ObjID, WHDays, WHDays2, XCWHDays, XCWHDays2 From Equip_TJY Order By ObjID";
    EXPECT_EQ(rows(years, true), (QStringList{"1|38|38.5|10|10", "2|22|22|0|0", "3|22|22|0|0"}));
    EXPECT_EQ(scalar("Select Count(*) From Equip_TJS Where ObjID=9").toInt(), 0);

    // Again: no row is added twice; month 0 does nothing at all.
    const QStringList all = rows("Select * From Equip_TJD Order By ID", true) +
                            rows("Select * From Equip_TJS Order By ID", true) +
                            rows("Select * From Equip_TJY Order By ID", true);
    ASSERT_TRUE(mdlRpt::CalcEquipTJ(2024, 5, QString()));
    ASSERT_TRUE(mdlRpt::CalcEquipTJ(2024, 0, QString()));
    EXPECT_EQ(rows("Select * From Equip_TJD Order By ID", true) + rows("Select * From Equip_TJS Order By ID", true) +
                  rows("Select * From Equip_TJY Order By ID", true),
              all);
    // With natural days a new row of a leap February takes its 29 days.
    gParms.UseZRDaysWH = 1;
    gParms.UseZRDaysLY = 1;
    ASSERT_TRUE(mdlRpt::CalcEquipTJ(2024, 2, QString()));
    EXPECT_EQ(rows("Select ZDDays, WHDays From Equip_TJD Where TJMonth=2 And ObjID=3"), QStringList{"29|29"});
    EXPECT_EQ(rows("Select WHDays1, WHDays2 From Equip_TJY Where ObjID=3"), QStringList{"29|22"});
}

TEST_P(EquipStatsTest, AFailedRecalculationLeavesTheMonth) {
    exec("Insert Into Equip_TJD (ID, ObjID, TJYear, TJMonth, TJSeason, ZDDays, WHDays, CKDays, XCGZDays) Values "
         "(50, 1, 2024, 5, 2, 21, 18, 10, 4)");
    auto all = [&] {
        return rows("Select * From Equip_TJD Order By ID", true) + rows("Select * From Equip_TJS Order By ID", true) +
               rows("Select * From Equip_TJY Order By ID", true);
    };
    const QStringList before = all();
    vrtest::FailEachStatementInTurn(
        conn(), {.prepare = [&] { boxes.Clear(); },
                 .op = [&] { return mdlRpt::CalcEquipTJ(2024, 5, QString()); },
                 .afterFailure =
                     [&](int) {
                         ASSERT_EQ(all(), before);
                         EXPECT_EQ(boxes.Count(), 0); // logged only
                     },
                 .maxRounds = 40});
    EXPECT_EQ(scalar("Select Count(*) From Equip_TJD").toInt(), 3);
}

// Next maintenance dates by months (a month end clamped alike on both engines), and the list up to
// the end of the cut-off day, the overdue included.
TEST_P(EquipStatsTest, MaintenanceDueList) {
    exec("Update EquipMent Set WXPeriod=1, BeginDate=? Where ID=1", {at(2023, 12, 31)});
    exec("Update EquipMent Set WXPeriod=2, BeginDate=?, EditDate=? Where ID=2", {at(2020, 1, 1), at(2024, 1, 16, 23)});
    exec("Update EquipMent Set WXPeriod=Null, BeginDate=? Where ID=3", {at(2000, 1, 1)});
    exec("Insert Into EquipMent (ID, Code, WXPeriod, BeginDate) Values (4, 'E4', 1, ?)", {at(2024, 2, 15, 17)});
    std::shared_ptr<vdb::Recordset> rs;
    QString cutOff = QStringLiteral("ignored");
    ASSERT_TRUE(mdlRpt::AnlyEquipWX(rs, nullptr, cutOff, 0));
    EXPECT_EQ(cutOff, QStringLiteral("2024-03-15 23:59:59"));
    EXPECT_EQ(ids(rs), (QStringList{"1", "4"}));
    EXPECT_EQ(scalar("Select WXDateN From EquipMent Where ID=1").toDateTime(), at(2024, 1, 31));
    EXPECT_EQ(scalar("Select WXDateN From EquipMent Where ID=2").toDateTime(), at(2024, 3, 16, 23));
    EXPECT_TRUE(scalar("Select WXDateN From EquipMent Where ID=3").isNull());
    ASSERT_TRUE(mdlRpt::AnlyEquipWX(rs, nullptr, cutOff, 1));
    EXPECT_EQ(ids(rs), (QStringList{"1", "4", "2"}));
    // A month end is kept on both engines: 31 January plus a month is 29 February.
    exec("Update EquipMent Set BeginDate=? Where ID=1", {at(2024, 1, 31)});
    ASSERT_TRUE(mdlRpt::AnlyEquipWX(rs, nullptr, cutOff, 0));
    EXPECT_EQ(scalar("Select WXDateN From EquipMent Where ID=1").toDateTime(), at(2024, 2, 29));
}

TEST_P(EquipStatsTest, ServiceDueLists) {
    exec("Insert Into Crm_SaleSvc (ID, AZDate, BYDate1, BYPeriod1, BYDate2, BYPeriod2) Values "
         "(1, ?, Null, 2, Null, 12), (2, ?, ?, 1, Null, 12), (3, ?, ?, 1, Null, 12), (4, ?, ?, 1, Null, 12)",
         {at(2024, 1, 10), at(2024, 1, 31), at(2023, 12, 1), at(2023, 1, 1), at(2024, 2, 15), at(2023, 1, 1),
          at(2024, 2, 16)});
    std::shared_ptr<vdb::Recordset> rs;
    ASSERT_TRUE(mdlRpt::AnlyCrmWX(rs, nullptr, "BYDate1", "BYPeriod1", "2024-03-15", 0));
    EXPECT_EQ(ids(rs), (QStringList{"1", "2", "3"}));
    rs->MoveFirst();
    EXPECT_EQ(rs->Value("DQDate").toDateTime(), at(2024, 3, 10));
    // Empty or earlier last-service dates take the installation date.
    EXPECT_EQ(scalar("Select BYDate1 From Crm_SaleSvc Where ID=2").toDateTime(), at(2024, 1, 31));
    ASSERT_TRUE(mdlRpt::AnlyCrmWX(rs, nullptr, "BYDate1", "BYPeriod1", "2024-03-15", 1));
    EXPECT_EQ(ids(rs), (QStringList{"1", "2", "3", "4"}));
    ASSERT_TRUE(mdlRpt::AnlyCrmWX(rs, nullptr, "BYDate2", "BYPeriod2", "2024-03-15", 0));
    EXPECT_EQ(ids(rs), (QStringList{"3", "4"}));
    // Only the two pairs of service columns are accepted.
    boxes.Clear();
    EXPECT_FALSE(mdlRpt::AnlyCrmWX(rs, nullptr, "AZDate", "BYPeriod1", "2024-03-15", 0));
    EXPECT_EQ(boxes.Count(), 0); // logged only
    EXPECT_TRUE(dir.ErrorLog().contains("AnlyCrmWX"));
}

// Hours, income and costs strictly inside the period; lines of the shipped schema have 0 in the cost
// columns they do not fill, while a cost column left empty drops its line from the sum.
TEST_P(EquipStatsTest, CostAndBenefitStatistics) {
    exec("Update EquipMent Set InMoney=300, OutMoney=Null, LJYZHours=Null Where ID=3");
    exec("Update EquipMent Set YKMoney=7");
    exec("Insert Into Equip_Days (ID, ObjID, MonthN, LJYZHours, YZMoney) Values (1, 1, ?, 10, 1000), "
         "(2, 1, ?, 5, 500), (3, 1, ?, 99, 99), (4, 2, ?, 7, 0), (5, 1, ?, 99, 99)",
         {at(2024, 2, 1), at(2024, 3, 1), at(2024, 1, 1), at(2024, 2, 1), at(2024, 4, 1)});
    exec("Insert Into Equip_FY (ObjID, TJDate, WXF) Values (1, ?, 100), (2, ?, 40)", {at(2024, 2, 10), at(2024, 2, 10)});
    exec("Insert Into Equip_FY (ObjID, TJDate, RYFY, WXCLF) Values (1, ?, 70, Null)", {at(2024, 2, 11)});
    exec("Insert Into Anly_SBFYTJ (ObjID, InMoney) Values (77, 1)");
    gSession.UserID = 7;
    std::shared_ptr<vdb::Recordset> rs;
    QString condition;
    ASSERT_TRUE(mdlRpt::AnlySBTJ(rs, nullptr, "2024-01-01", "2024-04-01", condition));
    EXPECT_EQ(rows("Select ID, LJYZHours, InMoney, OutMoney From EquipMent Order By ID"),
              (QStringList{"1|15|1500|100", "2|7|0|40", "3|0|300|0"}));
    EXPECT_EQ(ids(rs, "YKMoney"), (QStringList{"1|1400", "3|300"}));
    // The profit is the result's: the ledger's own profit column keeps what it held.
    EXPECT_EQ(rows("Select ID, YKMoney From EquipMent Order By ID"), (QStringList{"1|7", "2|7", "3|7"}));
    rs->MoveFirst();
    EXPECT_NEAR(rs->Value("PerYK").toDouble(), 1400.0 / 1500, 1e-9);
    // Each user's sums have tables of their own; the shared table is emptied by every run.
    EXPECT_EQ(rows("Select ObjID, LJYZHours From Anly_SBFYTJ0071 Order By ObjID"), (QStringList{"1|15", "2|7"}));
    EXPECT_EQ(scalar("Select Count(*) From Anly_SBFYTJ").toInt(), 0);

    // The condition is lower-cased and joined with "and"; equipment without rows keeps its sums.
    exec("Update Equip_Days Set LJYZHours=LJYZHours+1, YZMoney=YZMoney+1000");
    condition = QStringLiteral("  AND ObjID=2 ");
    ASSERT_TRUE(mdlRpt::AnlySBTJ(rs, nullptr, "2024-01-01", "2024-04-01", condition));
    EXPECT_EQ(condition, QStringLiteral("  and objid=2"));
    EXPECT_EQ(rows("Select ID, LJYZHours, InMoney, OutMoney From EquipMent Order By ID"),
              (QStringList{"1|15|1500|100", "2|8|1000|40", "3|0|300|0"}));
    condition = QStringLiteral("ObjID=1");
    ASSERT_TRUE(mdlRpt::AnlySBTJ(rs, nullptr, "2024-02-01", "2024-04-01", condition));
    EXPECT_EQ(condition, QStringLiteral(" and objid=1"));
    EXPECT_EQ(rows("Select ID, InMoney From EquipMent Where ID=1"), QStringList{"1|1500"});
}

TEST_P(EquipStatsTest, AFailedCostStatisticLeavesTheLedger) {
    exec("Insert Into Equip_Days (ID, ObjID, MonthN, LJYZHours, YZMoney) Values (1, 1, ?, 10, 1000)", {at(2024, 2, 1)});
    exec("Insert Into Equip_FY (ObjID, TJDate, WXF) Values (1, ?, 100)", {at(2024, 2, 10)});
    const QString ledger = "Select ID, LJYZHours, InMoney, OutMoney From EquipMent Order By ID";
    const QStringList before = rows(ledger, true);
    vrtest::FailEachStatementInTurn(
        conn(), {.prepare = [&] { boxes.Clear(); },
                 .op =
                     [&] {
                         QString condition;
                         std::shared_ptr<vdb::Recordset> rs;
                         return mdlRpt::AnlySBTJ(rs, nullptr, "2024-01-01", "2024-04-01", condition);
                     },
                 .afterFailure =
                     [&](int) {
                         ASSERT_EQ(rows(ledger, true), before);
                         EXPECT_EQ(boxes.Count(), 0); // logged only
                     },
                 .maxRounds = 60});
    EXPECT_EQ(rows(ledger, true)[0], QStringLiteral("1|10|1000|100"));
    EXPECT_TRUE(dir.ErrorLog().contains("AnlySBTJ"));
    EXPECT_TRUE(vb::FromCP936(dir.ErrorLog()).contains(QStringLiteral("可能有数据字段溢出")));
}

VR_INSTANTIATE_DB_TEST(EquipStatsTest);

// The due lists and the cost statistics as the report window runs them: on today's date with the
// report's look-ahead days.
class EquipReportKindsTest : public equiptest::EquipReportWindowTest {
protected:
    static QStringList ids(const std::shared_ptr<vdb::Recordset>& rs) {
        QStringList out;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            out << rs->Value("ID").toString();
        return out;
    }
};

TEST_P(EquipReportKindsTest, TheWindowRunsEachReportKindsAnalysis) {
    Today(QDate(2024, 3, 15));
    exec("Insert Into EquipMent (ID, Code, Name) Values (1, 'E1', '车床'), (2, 'E2', '铣床'), (3, 'E3', "
         "'刨床')");
    exec("Update EquipMent Set WXPeriod=1, BeginDate=? Where ID=2", {day(2024, 2, 1)});
    exec("Insert Into Crm_SaleSvc (ID, AZDate, BYPeriod1, BYPeriod2) Values (1, ?, 1, 12)",
         {day(2024, 1, 1)});
    for (auto [kind, expected] :
         std::initializer_list<std::pair<int, QStringList>>{{5029, {"2"}}, {2073, {"1"}}, {2074, {}}}) {
        SCOPED_TRACE(kind);
        auto w = runReport(kind);
        ASSERT_TRUE(w->ResultRecordSet());
        EXPECT_EQ(ids(w->ResultRecordSet()), expected);
    }
    auto w = runReport(6122, QDate(2024, 1, 1), QDate(2024, 2, 1));
    EXPECT_TRUE(w->ResultRecordSet());
    EXPECT_EQ(mdlRpt::FindAnalysis(6065), nullptr);
}

// 设备成本效益分析 as a user runs it: the period typed, 查询 clicked; the grid lists each asset's
// profit while the ledger's own profit column keeps what it held.
TEST_P(EquipReportKindsTest, TheCostReportListsTheProfitAndLeavesTheLedgersProfit) {
    exec("Insert Into EquipMent (ID, Code, Name, YKMoney) Values (1, 'E1', '车床', 7), (2, 'E2', '铣床', 7)");
    exec("Insert Into Equip_Days (ID, ObjID, MonthN, LJYZHours, YZMoney) Values (1, 1, ?, 10, 1000), "
         "(2, 2, ?, 4, 200)",
         {day(2024, 2, 1), day(2024, 2, 1)});
    exec("Insert Into Equip_FY (ObjID, TJDate, WXF) Values (1, ?, 100), (2, ?, 250)",
         {day(2024, 2, 10), day(2024, 2, 10)});
    auto w = runReport(6122, QDate(2024, 1, 1), QDate(2024, 4, 1));
    vgrid::FlexGrid* g = w->grdPage;
    QStringList shown;
    for (int r = g->FixedRows(); r < g->Rows(); ++r) {
        QStringList cells;
        for (const char* key : {"Code", "InMoney", "OutMoney", "YKMoney"})
            cells << g->TextMatrix(r, g->ColIndex(QString::fromLatin1(key)));
        if (!cells.first().startsWith(QStringLiteral("合计"))) shown << cells.join(u'|');
    }
    EXPECT_EQ(shown, (QStringList{"E1|1000|100|900", "E2|200|250|-50"}));
    EXPECT_EQ(rows("Select ID, YKMoney From EquipMent Order By ID"), (QStringList{"1|7", "2|7"}));
}

VR_INSTANTIATE_DB_TEST(EquipReportKindsTest);

} // namespace
