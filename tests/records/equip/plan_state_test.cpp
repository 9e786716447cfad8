// Plan states and due dates on both engines: the day bands of the bulk and the single-row refresh,
// running-time plans, dates moved on after a plan was carried out, and a failed bulk refresh.
#include "core/core_links.h"
#include "core/msg_box.h"
#include "equip_fixture.h"
#include "platform/db/recordset.h"
#include "records/equip/plan_state.h"
#include "records/records_links.h"
#include "support/fail_each_statement.h"

namespace {

class PlanStateTest : public equiptest::AccountSetTest {
protected:
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
    MsgBoxCapture boxes;
    const QDate today{2024, 3, 15};

    void SetUp() override {
        AccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlLinks::Core().now = [this] { return QDateTime(today, QTime(16, 45)); };
    }
    QDateTime inDays(int n, int hour = 0, int minute = 0) { return QDateTime(today.addDays(n), QTime(hour, minute)); }
    void plan(const QString& table, int id, int type, int state, const QVariant& dateN, double period = 0,
              const QString& unit = QString(), int objId = 1) {
        exec(QStringLiteral("Insert Into ") + table +
                 QStringLiteral(" (ID, ObjID, JHType, JHState, DateN, Period, PeriodUnit) Values (?,?,?,?,?,?,?)"),
             {id, objId, type, state, dateN, period, unit});
    }
    int stateOf(const QString& table, int id) {
        return scalar(QStringLiteral("Select JHState From ") + table + QStringLiteral(" Where ID=?"), {id}).toInt();
    }
    void refreshRow(const QString& table, int id) {
        std::shared_ptr<vdb::Recordset> rs;
        mdlRpt::UndateJHState(table, id, rs);
    }
};

TEST_P(PlanStateTest, DayBandsAgreeBetweenTheBulkAndTheSingleRowRefresh) {
    const struct {
        int days, hour;
        int state;
    } cases[] = {{-400, 0, 2}, {-1, 23, 2}, {0, 0, 3},  {0, 23, 3},  {1, 0, 4},
                 {1, 23, 4},   {2, 0, 5},   {30, 23, 5}, {31, 0, 6}, {365, 12, 6}};
    int id = 0;
    for (const auto& c : cases)
        plan("Equip_WXJH", ++id, 0, 1, inDays(c.days, c.hour));
    ASSERT_TRUE(mdlRpt::UpdatJHAllState("Equip_WXJH"));
    id = 0;
    for (const auto& c : cases)
        EXPECT_EQ(stateOf("Equip_WXJH", ++id), c.state) << "bulk, in " << c.days << " days";
    exec("Update Equip_WXJH Set JHState=1");
    id = 0;
    for (const auto& c : cases) {
        refreshRow("Equip_WXJH", ++id);
        EXPECT_EQ(stateOf("Equip_WXJH", id), c.state) << "single, in " << c.days << " days";
    }
    EXPECT_EQ(mdlRpt::JHDayBand(0), 3);
}

// What each refresh does to rows outside the plain fixed-time case.
TEST_P(PlanStateTest, TypesStatesAndMissingDates) {
    plan("Equip_JYJH", 1, 2, 6, inDays(-3));    // single plan
    plan("Equip_JYJH", 2, 0, 0, inDays(-3));    // ended
    plan("Equip_JYJH", 3, 0, 6, QVariant());    // fixed-time without DateN
    plan("Equip_JYJH", 4, 1, 1, inDays(0), 10); // running-time: banded by the bulk refresh
    int recounted = 0;
    QString indexList;
    mdlLinks::Records().calcTipCount = [&](int mode, const QString& list) {
        recounted += mode == 0;
        indexList = list;
    };
    ASSERT_TRUE(mdlRpt::UpdatJHAllState("Equip_JYJH"));
    EXPECT_EQ(recounted, 1);
    EXPECT_EQ(indexList, "38");
    EXPECT_EQ(rows("Select ID, JHState From Equip_JYJH Order By ID"), (QStringList{"1|2", "2|0", "3|6", "4|3"}));

    exec("Update Equip_JYJH Set JHState=5 Where ID=1");
    for (int id : {1, 2, 3, 4})
        refreshRow("Equip_JYJH", id);
    // The single plan keeps its state, the ended plan and the plan without a date are left alone,
    // the running-time plan goes by its hours (none logged: within them).
    EXPECT_EQ(rows("Select ID, JHState From Equip_JYJH Order By ID"), (QStringList{"1|5", "2|0", "3|6", "4|1"}));
    EXPECT_TRUE(dir.ErrorLog().contains("UndateJHState"));

    // The caller's own record set sees the state written.
    std::shared_ptr<vdb::Recordset> rs = conn().OpenRecordset("Select * From Equip_JYJH Where ID=4");
    exec("Insert Into Equip_YX (ID, ObjID, DateN, Period) Values (1, 1, ?, 11)", {inDays(-1)});
    mdlRpt::UndateJHState("Equip_JYJH", 4, rs);
    EXPECT_EQ(rs->Value("JHState").toInt(), 7);
    EXPECT_EQ(stateOf("Equip_JYJH", 4), 7);
    // A name that is no plain table name reaches no statement.
    std::shared_ptr<vdb::Recordset> none;
    EXPECT_ANY_THROW(mdlRpt::UndateJHState("Equip_JYJH; Drop Table EquipMent", 4, none));
}

TEST_P(PlanStateTest, RunningHoursSinceTheLastService) {
    exec("Insert Into Equip_YX (ID, ObjID, DateN, Period) Values (1, 1, ?, 4), (2, 1, ?, 6), (3, 1, ?, 10), "
         "(4, 2, ?, 50)",
         {QDateTime(QDate(1999, 1, 1), QTime(0, 0)), inDays(-20), inDays(-2), inDays(-2)});
    // Never serviced: every running-log row counts.
    EXPECT_EQ(mdlRpt::GetJHRunHours("Equip_WXJH", 1), 20.0);
    plan("Equip_WXJH", 1, 1, 0, QVariant(), 20);
    refreshRow("Equip_WXJH", 1);
    EXPECT_EQ(stateOf("Equip_WXJH", 1), 1) << "equal to the period";
    exec("Update Equip_YX Set Period=Period+1 Where ID=3");
    refreshRow("equip_wxjh", 1);
    EXPECT_EQ(stateOf("Equip_WXJH", 1), 7);

    // A maintenance counts from its day on, for the maintenance plans (any letter case) only.
    exec("Insert Into Equip_WX (ObjID, WXDate) Values (1, ?)", {inDays(-20)});
    EXPECT_EQ(mdlRpt::GetJHRunHours("EQUIP_WXJH", 1), 17.0);
    EXPECT_EQ(mdlRpt::GetJHRunHours("Equip_JYJH", 1), 21.0);
    exec("Insert Into Equip_JYJLM (ID, JYDate) Values (1, ?)", {inDays(-3)});
    exec("Insert Into Equip_JYJLD (ID, PID, ObjID) Values (1, 1, 1)");
    EXPECT_EQ(mdlRpt::GetJHRunHours("Equip_JYJH", 1), 11.0);
}

TEST_P(PlanStateTest, CarryingOutAPlanMovesItsDates) {
    plan("Equip_WXJH", 1, 0, 6, inDays(100), 1, "月");
    plan("Equip_WXJH", 2, 0, 6, inDays(100), 5, "小时");
    plan("Equip_WXJH", 3, 0, 0, inDays(100), 1, "月");  // ended
    plan("Equip_WXJH", 4, 1, 6, inDays(100), 8, "月");  // running-time
    plan("Equip_WXJH", 5, 0, 6, inDays(100), 1, "周");  // no such unit
    plan("Equip_WXJH", 6, 0, 6, inDays(100), 12, "年"); // then a date that is no date
    const QString dates = QStringLiteral("Select ID, DateL, DateN, JHState From Equip_WXJH Order By ID");
    const QStringList before = rows(dates, true);
    mdlRpt::UpdatJHAllByID("Equip_WXJH", "2024-01-31", 1);
    mdlRpt::UpdatJHAllByID("Equip_WXJH", "2024-01-31", 2);
    mdlRpt::UpdatJHAllByID("Equip_WXJH", "2024-01-31", 3);
    mdlRpt::UpdatJHAllByID("Equip_WXJH", "2024-01-31", 4);
    mdlRpt::UpdatJHAllByID("Equip_WXJH", "2024-01-31", 5);
    mdlRpt::UpdatJHAllByID("Equip_WXJH", "31 Januar", 6);
    mdlRpt::UpdatJHAllByID("Equip_WXJH", "2024-01-31", 99);
    const QStringList after = rows(dates, true);
    EXPECT_EQ(scalar("Select DateL From Equip_WXJH Where ID=1").toDate(), QDate(2024, 1, 31));
    EXPECT_EQ(scalar("Select DateN From Equip_WXJH Where ID=1").toDateTime(),
              QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    EXPECT_EQ(scalar("Select DateN From Equip_WXJH Where ID=2").toDateTime(), QDateTime(QDate(2024, 1, 31), QTime(5, 0)));
    EXPECT_EQ(stateOf("Equip_WXJH", 1), 2); // 29 February lies before today
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[3], QStringLiteral("4|null|%1|1").arg(before[3].section(u'|', 2, 2)));
    EXPECT_EQ(after[4], before[4]);
    EXPECT_EQ(after[5], before[5]);
    EXPECT_TRUE(dir.ErrorLog().contains("UpdatJHAllByID"));
}

// A failure at any of the refresh's statements leaves every state as it was and is logged only.
TEST_P(PlanStateTest, AFailedBulkRefreshChangesNothing) {
    for (int i = 0; i < 6; ++i)
        plan("Equip_WXJH", i + 1, 0, 1, inDays(i * 10 - 15));
    const QStringList before = rows("Select ID, JHState From Equip_WXJH Order By ID");
    vrtest::FailEachStatementInTurn(
        conn(), {.prepare = [&] { boxes.Clear(); },
                 .op = [&] { return mdlRpt::UpdatJHAllState("Equip_WXJH"); },
                 .afterFailure =
                     [&](int) {
                         ASSERT_EQ(rows("Select ID, JHState From Equip_WXJH Order By ID"), before);
                         EXPECT_EQ(boxes.Count(), 0); // logged only
                     }});
    EXPECT_EQ(rows("Select ID, JHState From Equip_WXJH Order By ID"),
              (QStringList{"1|2", "2|2", "3|5", "4|5", "5|5", "6|6"}));
}

VR_INSTANTIATE_DB_TEST(PlanStateTest);

} // namespace
