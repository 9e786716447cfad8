// The main window's plan commands as a user clicks them: 维修计划 (1203) and 检修计划 (1204) refresh the
// plan states of their table, then open their plan report when the report window is there.
#include "records/list/list_fixture.h"

#include "core/core_links.h"
#include "platform/cmdbars/command_bars.h"
#include "shell/frm_main.h"

#include <gtest/gtest.h>

namespace {

class PlanCommandTest : public listtest::ListTest {
protected:
    listtest::ProgramLinksForTest links;
    MsgBoxCapture answers;

    void SetUp() override {
        listtest::ListTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlLinks::Core().now = [] { return QDateTime(QDate(2024, 3, 15), QTime(8, 0)); };
        const QDateTime today(QDate(2024, 3, 15), QTime(0, 0));
        // A fixed-time plan due tomorrow, one overdue, a running-time plan saved over its hours (no
        // date: the refresh leaves it), an ended plan; one inspection plan due in 10 days.
        for (const char* table : {"Equip_WXJH", "Equip_JYJH"})
            ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into %1 (ID, ObjID, JHType, JHState, DateN) Values "
                                                       "(1, 1, 0, 6, ?), (2, 1, 0, 6, ?), (3, 1, 1, 7, Null), "
                                                       "(4, 1, 0, 0, ?)")
                                            .arg(QLatin1String(table)),
                                        {today.addDays(table[6] == 'W' ? 1 : 10).addSecs(15 * 3600),
                                         today.addDays(-2), today.addDays(-5)}))
                << conn().LastError().toStdString();
    }
    QStringList states(const QString& table) {
        QStringList out;
        auto rs = conn().OpenRecordset(QStringLiteral("Select ID, JHState From %1 Order By ID").arg(table));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toString() + u'|' + rs->Value(1).toString();
        return out;
    }
    static CommandBarControl* planButton(frmMain& w, int id, const QString& caption) {
        if (CommandBarControl* c = w.CmdBars->ActiveMenuBar()->FindControl(id, true)) return c;
        if (CommandBarControl* c = w.CmdBars->Item(2)->FindControl(id)) return c;
        return w.CmdBars->Item(2)->Add(xtpControlButton, id, caption);
    }
};

TEST_P(PlanCommandTest, PlanCommandsRefreshTheirPlansThenOpenTheReport) {
    QList<mdlNav::NavRecipe> opened;
    mdlLinks::Shell().navWindows[QStringLiteral("frmReport")] = [&](const mdlNav::NavRecipe& r, QWidget*) {
        opened << r;
        return QString();
    };
    frmMain w;
    w.show();
    w.CmdBars->Click(planButton(w, 1203, QStringLiteral("维修计划")));
    EXPECT_EQ(states("Equip_WXJH"), (QStringList{"1|4", "2|2", "3|7", "4|0"}));
    EXPECT_EQ(states("Equip_JYJH"), (QStringList{"1|6", "2|6", "3|7", "4|0"})) << "not refreshed by 1203";
    EXPECT_EQ(answers.Count(), 0);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].Call(QStringLiteral("Init"))->args,
              (QVariantList{6032, QStringLiteral("AnlyList"), QStringLiteral("38"), true}));
    EXPECT_NE(opened[0].Call(QStringLiteral("SetClickSql")), nullptr) << "a click runs the plan report";

    // Without the report window the command ends after the refresh, and says nothing.
    mdlLinks::Shell().navWindows.erase(QStringLiteral("frmReport"));
    w.CmdBars->Click(planButton(w, 1204, QStringLiteral("检修计划")));
    EXPECT_EQ(states("Equip_JYJH"), (QStringList{"1|5", "2|2", "3|7", "4|0"}));
    EXPECT_EQ(answers.Count(), 0);
    EXPECT_EQ(opened.size(), 1);

    // A refresh that fails is logged, and the report opens all the same.
    mdlLinks::Shell().navWindows[QStringLiteral("frmReport")] = [&](const mdlNav::NavRecipe& r, QWidget*) {
        opened << r;
        return QString();
    };
    ASSERT_TRUE(conn().Execute(QStringLiteral("Drop Table Equip_WXJH")));
    w.CmdBars->Click(planButton(w, 1203, QStringLiteral("维修计划")));
    EXPECT_EQ(answers.Count(), 0);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].Call(QStringLiteral("Init"))->args.value(0), 6032);
}

VR_INSTANTIATE_DB_TEST(PlanCommandTest);

} // namespace
