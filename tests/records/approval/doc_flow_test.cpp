// The approval flow look-ups: approver lists by whole names, leader tokens, the flows a user may
// start, the history look-ups and the older numbered flow.
#include "approval_fixture.h"
#include "core/text_helpers.h"
#include "records/approval/doc_flow.h"

using namespace approvaltest;

TEST(ApprovalNameLists, MergeAndMembershipGoByWholeNames) {
    struct Case {
        const char* step;
        const char* chosen;
        const char* merged;
    };
    // A chosen name is appended unless the step already has it as a whole entry: b is not
    // repeated, but Li is added beside Lili, which merely contains it. Empty entries from doubled
    // or trailing commas are dropped, so the result never ends in a comma.
    for (const Case& c : {Case{"a,b", "b,c", "a,b,c"}, Case{"", "c", "c"}, Case{"a", "", "a"},
                          Case{"Lili", "Li", "Lili,Li"}, Case{"a,b,", "c,,d", "a,b,c,d"}, Case{"", "", ""}})
        EXPECT_EQ(mdlDoc::FilterAuthManList(QString::fromUtf8(c.step), QString::fromUtf8(c.chosen)),
                  QString::fromUtf8(c.merged))
            << c.step << " + " << c.chosen;
    // Blanks around an entry are ignored, so the name after the comma and space still matches.
    EXPECT_TRUE(mdlString::NameListHas(QStringLiteral("王五, 李四,"), QStringLiteral("李四")));
    EXPECT_FALSE(mdlString::NameListHas(QStringLiteral("Lili,"), QStringLiteral("Li")));
    // A trailing comma leaves an empty last entry, which must not make an empty name a member.
    EXPECT_FALSE(mdlString::NameListHas(QStringLiteral("a,b,"), QString()));
    // Upper and lower case count as different here, so the two spellings are two users.
    EXPECT_FALSE(mdlString::NameListHas(QStringLiteral("admin,"), QStringLiteral("Admin")));
}

TEST(ApprovalNameLists, FlowPermissionAsksOnlyWhenTheUserIsNotListed) {
    MsgBoxCapture box;
    // The check reads the user from the session and not from a parameter. The session is shared
    // with other tests, which is why the name is cleared at the end.
    gSession.UserName = QStringLiteral("Li");
    // An empty list restricts nobody.
    EXPECT_TRUE(mdlDoc::IsHasFlowPerm(QString()));
    EXPECT_TRUE(mdlDoc::IsHasFlowPerm(QStringLiteral("王五,Li,")));
    EXPECT_EQ(box.Count(), 0);
    EXPECT_FALSE(mdlDoc::IsHasFlowPerm(QStringLiteral("Lili,")));
    // Must stop the test if there is no message, because the next check reads the first element.
    ASSERT_EQ(box.Count(), 1);
    EXPECT_EQ(box.Messages()[0].prompt,
              QStringLiteral("Li无审批该流程权限,请联系管理员开通此审批流程权限！"));
    gSession.UserName.clear();
}

class FlowLookups : public ApprovalDbTest {};

// A token in a step's approver list is replaced according to the group of the record's maker: 本级领导
// by the leaders of that group, 上级领导 by those of its parent group.
TEST_P(FlowLookups, LeaderTokensResolveFromTheMakersGroupAndItsParent) {
    exec(QStringLiteral(
        "Insert Into Sys_UGroup (ID, ParentID, Name) Values (1,0,'公司'),(2,1,'设备部'),(3,0,'车间')"));
    // The third argument is the group and the fourth the leader mark. The expected lists show that
    // 1 and 2 both count as leader, while 0 does not.
    addUser(10, QStringLiteral("张三"), 2);
    addUser(11, QStringLiteral("部长甲"), 2, 1);
    addUser(12, QStringLiteral("部长乙"), 2, 2);
    addUser(13, QStringLiteral("总经理"), 1, 1);
    addUser(14, QStringLiteral("主任"), 3, 0);
    addUser(15, QStringLiteral("顶层领导"), 0, 1);
    addFlow(1, 5102, QStringLiteral("[所有人]"),
            {{QStringLiteral("部门"), QStringLiteral("[本级领导]")},
             {QStringLiteral("公司"), QStringLiteral("[上级领导],财务")},
             {QStringLiteral("双重"), QStringLiteral("[本级领导],[本级领导]")}});
    // A value that no step has, so the checks can tell whether the call wrote the step name or
    // left it alone.
    QString name = QStringLiteral("原值");
    EXPECT_EQ(mdlDoc::GetFlowStepAuthMan(1, 1, QStringLiteral("张三"), name),
              QStringLiteral("部长甲,部长乙"));
    EXPECT_EQ(name, QStringLiteral("部门"));
    // 张三 is in group 2, whose parent is group 1, so the token becomes 总经理. The plain name after it
    // stays as it is.
    EXPECT_EQ(mdlDoc::GetFlowStepAuthMan(1, 2, QStringLiteral("张三"), name), QStringLiteral("总经理,财务"));
    // Each token is expanded by itself and the results are not merged, so the same leaders appear
    // twice.
    EXPECT_EQ(mdlDoc::GetFlowStepAuthMan(1, 3, QStringLiteral("张三"), name),
              QStringLiteral("部长甲,部长乙,部长甲,部长乙"));
    // no leaders in the group; a top-level group looks at group 0
    EXPECT_EQ(mdlDoc::GetFlowStepAuthMan(1, 1, QStringLiteral("主任"), name), QString());
    EXPECT_EQ(mdlDoc::GetFlowStepAuthMan(1, 2, QStringLiteral("主任"), name),
              QStringLiteral("顶层领导,财务"));
    // a maker who is no user keeps the tokens; a missing step gives "" and leaves the name
    EXPECT_EQ(mdlDoc::GetFlowStepAuthMan(1, 1, QStringLiteral("外人"), name), QStringLiteral("[本级领导]"));
    // Set again because the calls above have overwritten it, and the missing step must be seen to
    // leave it unchanged.
    name = QStringLiteral("原值");
    EXPECT_EQ(mdlDoc::GetFlowStepAuthMan(1, 9, QStringLiteral("张三"), name), QString());
    EXPECT_EQ(name, QStringLiteral("原值"));
    EXPECT_EQ(mdlDoc::GetFlowStepName(1, 2), QStringLiteral("公司"));
    EXPECT_EQ(mdlDoc::GetFlowStepName(1, 4), QString());
    EXPECT_EQ(mdlDoc::GetFlowMaxStep(1), 3);
    // A flow that does not exist has no steps and gives 0, not an error.
    EXPECT_EQ(mdlDoc::GetFlowMaxStep(77), 0);
}

// Of the flows for a record kind, the first in order that lists the user by whole name or carries
// the token [所有人] is chosen, and 0 stands for none.
TEST_P(FlowLookups, AUserStartsOnlyTheFlowsThatNameHimWholeOrEveryone) {
    addFlow(1, 5102, QStringLiteral("Lili,王五"), {}, QStringLiteral("1"));
    // Neither entry is the exact token: the first has no brackets and the second has a blank
    // inside. This flow comes before flow 4 in order and must still be passed over for 赵六.
    addFlow(2, 5102, QStringLiteral("所有人,[所有 人]"), {}, QStringLiteral("2"));
    addFlow(3, 5102, QStringLiteral("Li"), {}, QStringLiteral("3"));
    addFlow(4, 5102, QStringLiteral("x,[所有人]"), {}, QStringLiteral("4"));
    addFlow(5, 5103, QStringLiteral("[所有人]"), {}, QStringLiteral("0"));
    addFlow(6, 5104, QStringLiteral("%"), {}, QStringLiteral("0"));
    // Flow 1 names only Lili, and flow 2 names neither Li nor everyone. Flow 3 comes before flow
    // 4, which would also admit him.
    EXPECT_EQ(mdlDoc::GetUserFlowID(QStringLiteral("Li"), 5102), 3);
    EXPECT_EQ(mdlDoc::GetUserFlowID(QStringLiteral("王五"), 5102), 1);
    EXPECT_EQ(mdlDoc::GetUserFlowID(QStringLiteral("赵六"), 5102), 4);
    EXPECT_EQ(mdlDoc::GetUserFlowID(QStringLiteral("赵六"), 5103), 5);
    // a pattern character in a name admits nobody else
    EXPECT_EQ(mdlDoc::GetUserFlowID(QStringLiteral("赵六"), 5104), 0);
    EXPECT_EQ(mdlDoc::GetUserFlowID(QStringLiteral("%"), 5104), 6);
    // The quote in the name is treated as part of the name and does not alter the query, so this
    // user gets flow 4 like anyone not listed.
    EXPECT_EQ(mdlDoc::GetUserFlowID(QStringLiteral("' Or 1=1 --"), 5102), 4);
}

TEST_P(FlowLookups, HistoryGivesTheLastStepAndTheActorsOnce) {
    addFlow(1, 5102, QStringLiteral("[所有人]"),
            {{QStringLiteral("部门审核"), QStringLiteral("[本级领导],甲")},
             {QStringLiteral("领导审批"), QStringLiteral("乙")}});
    QString name = QStringLiteral("x"), next = QStringLiteral("y");
    // Without history the answer is step 0, with the name and approvers of the flow's first step,
    // the one the record would go to next.
    EXPECT_EQ(mdlDoc::GetLastAuthStep(7, 5102, 1, name, next), 0);
    EXPECT_EQ(name, QStringLiteral("部门审核"));
    EXPECT_EQ(next, QStringLiteral("[本级领导],甲")); // unresolved
    name = QStringLiteral("x"), next = QStringLiteral("y");
    // Flow 99 has no first step to offer, so both output arguments keep what they held.
    EXPECT_EQ(mdlDoc::GetLastAuthStep(7, 5102, 99, name, next), 0);
    EXPECT_EQ(name, QStringLiteral("x"));
    EXPECT_EQ(next, QStringLiteral("y"));
    EXPECT_EQ(mdlDoc::GetAuthEdManList(7, 5102), QString());
    int id = 0;
    // Writes steps 1 to 5, one for each actor. The values stand in a braced list, which C++
    // evaluates from left to right, so id is raised before the other values use it.
    for (const char* actor : {"A", "", "Lili", "Li", "A"})
        exec(QStringLiteral(
                 "Insert Into OA_AuthStep (ID, DBID, FlowID, ObjID, StepNo, StepName, AuthMan, NextAuthMan) "
                 "Values (?,5102,1,7,?,?,?,?)"),
             {++id, id, QStringLiteral("步%1").arg(id), QString::fromUtf8(actor),
              QStringLiteral("下%1,").arg(id)});
    // Step 8 of another flow is higher than any in flow 1, so the last step of flow 1 stays 5 only
    // if the look-up goes by flow. The next row does the same for another record kind.
    exec(QStringLiteral(
        "Insert Into OA_AuthStep (ID, DBID, FlowID, ObjID, StepNo, AuthMan) Values (9,5102,2,7,8,'B')"));
    exec(QStringLiteral(
        "Insert Into OA_AuthStep (ID, DBID, FlowID, ObjID, StepNo, AuthMan) Values (10,6000,1,7,8,'C')"));
    EXPECT_EQ(mdlDoc::GetLastAuthStep(7, 5102, 1, name, next), 5);
    EXPECT_EQ(name, QStringLiteral("步5"));
    EXPECT_EQ(next, QStringLiteral("下5,"));
    // The actors are gathered over all flows of the record, which brings in B, but not over other
    // kinds, which leaves out C. The empty actor is skipped and A appears once, at its first
    // place.
    EXPECT_EQ(mdlDoc::GetAuthEdManList(7, 5102), QStringLiteral("A,Lili,Li,B"));
}

TEST_P(FlowLookups, ASubmissionIsRefusedOnceTheOverviewPassedStepTwo) {
    MsgBoxCapture box;
    EXPECT_TRUE(mdlDoc::IsCanSubmitFlow(5, 5102));
    for (int step : {0, 1, 2, 3}) {
        // Leaves one overview row per round, so the step under test is the only one the rule can
        // find.
        exec(QStringLiteral("Delete From OA_FlowAuthList"));
        exec(QStringLiteral(
                 "Insert Into OA_FlowAuthList (ID, ObjID, DBID, FlowID, AuthStepNo) Values (1,5,5102,1,?)"),
             {step});
        // Steps 0 and 1 still permit a new submission, and from step 2 on it is refused.
        EXPECT_EQ(mdlDoc::IsCanSubmitFlow(5, 5102), step < 2) << step;
        // The same object number under another kind has no overview row and stays open for
        // submission.
        EXPECT_TRUE(mdlDoc::IsCanSubmitFlow(5, 5103));
    }
    // Four rounds, of which steps 2 and 3 are refused with one message each.
    ASSERT_EQ(box.Count(), 2);
    EXPECT_EQ(box.Messages()[0].prompt,
              QStringLiteral(
                  "当前单据已经通过流程审核，除非下一流程有不通过才能重新发起申请，所有审核流程重新开始！"));
}

TEST_P(FlowLookups, TheNumberedFlowNamesTheNextStepOfAnObject) {
    exec(QStringLiteral(
        "Insert Into OA_FLowDetail (ObjID, OrderNo, Name) Values (6085,1,'部门审核'),(6085,2,'设备部审核'),"
        "(6085,3,'领导审批')"));
    int step = 0;
    // The object has no row in the table yet, so the flow begins at step 1.
    EXPECT_EQ(mdlSystem::GetNextFlowStep(6085, 4, QStringLiteral("Equip_DBM"), step),
              QStringLiteral("部门审核"));
    EXPECT_EQ(step, 1);
    // The rows are found by ObjID, which differs from ID in each of them. Object 4 has passed step
    // 1, object 5 was turned down at step 2 and object 6 has passed the last step.
    exec(QStringLiteral(
        "Insert Into Equip_DBM (ID, ObjID, FlowCurNo, AuthResult) Values (1,4,1,'通过'),(2,5,2,'未通过'),"
        "(3,6,3,'通过')"));
    EXPECT_EQ(mdlSystem::GetNextFlowStep(6085, 4, QStringLiteral("Equip_DBM"), step),
              QStringLiteral("设备部审核"));
    EXPECT_EQ(step, 2);
    // A step that was not passed is repeated, so the number stays at 2.
    EXPECT_EQ(mdlSystem::GetNextFlowStep(6085, 5, QStringLiteral("Equip_DBM"), step),
              QStringLiteral("设备部审核"));
    EXPECT_EQ(step, 2);
    // After step 3 the count goes on to 4, for which the flow has no entry, so the name is empty
    // while the number is still set. The check below shows that this is not logged as an error.
    EXPECT_EQ(mdlSystem::GetNextFlowStep(6085, 6, QStringLiteral("Equip_DBM"), step), QString());
    EXPECT_EQ(step, 4);
    EXPECT_FALSE(errorLogged());
    // A table name with a statement attached gives an empty name and a logged error, which sets it
    // apart from the finished flow above.
    EXPECT_EQ(mdlSystem::GetNextFlowStep(6085, 6, QStringLiteral("Equip_DBM; Drop Table X"), step),
              QString());
    EXPECT_TRUE(errorLogged());
}

VR_INSTANTIATE_DB_TEST(FlowLookups);
