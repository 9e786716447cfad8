// One approval action on one record: the state table of a flow, who may decide, the checks before a
// submission and a concluding pass, the overview and approved-record rows, and one transaction.
#include "approval_fixture.h"
#include "records/approval/doc_auth.h"
#include "records/approval/doc_auth_list.h"
#include "support/fail_each_statement.h"

using namespace approvaltest;
using mdlDoc::AuthOutcome;

namespace {

// Flow 1, set up by the fixture, is registered for this kind. The approval right that the tests
// grant for it carries the number 15102, which is 10000 above the kind.
const QString kTable = QStringLiteral("Equip_ZCIO");
constexpr int kKind = 5102;
const QString kCaption = QStringLiteral("资产入库");

} // namespace

// Each test starts from one unsubmitted record, ID 1, and one three-step flow, ID 1, that everyone
// may submit to. act() performs one action as one user, and rec(), recNull(), last() and history()
// then read back what it wrote to the record and to the history table. Tests that need another
// kind, flow or table add their own rows and call mdlDoc directly.
class AuthAction : public ApprovalDbTest {
protected:
    void SetUp() override {
        ApprovalDbTest::SetUp();
        // The base set-up can skip or fail, and returning from it does not stop this function.
        // Without this check the inserts below would run on a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure()) return;
        addFlow(1, kKind, QStringLiteral("[所有人]"),
                {{QStringLiteral("部门审核"), QStringLiteral("甲")},
                 {QStringLiteral("设备部审核"), QStringLiteral("乙")},
                 {QStringLiteral("领导审批"), QStringLiteral("丙")}});
        exec(QStringLiteral("Insert Into Equip_ZCIO (ID, BillMan, BillCode) Values (1,'张三','RK-1')"));
    }
    // Logs the user in and then takes one action through flow 1. An empty result is a submission,
    // while "通过" and "未通过" are an approver's decisions. chosen names extra approvers for the next
    // step. The login stays in force after the call, so a later direct call to mdlDoc runs as the
    // same user unless the test logs in again.
    AuthOutcome act(const QString& user, const QString& result, const QString& note = QString(),
                    const QString& chosen = QString(), int record = 1) {
        login(user);
        return mdlDoc::SaveAuthInfoOneEx(kCaption, 1, kKind, kTable, record, result, note, chosen);
    }
    // A Null column comes back as an empty string here, so a test that must tell Null from empty
    // uses recNull() instead. The column name is pasted into the SQL as it stands, so pass only a
    // literal column name.
    QString rec(const char* column) {
        return scalar(QStringLiteral("Select %1 From Equip_ZCIO Where ID=1").arg(QLatin1String(column)))
            .toString();
    }
    bool recNull(const char* column) {
        return scalar(QStringLiteral("Select %1 From Equip_ZCIO Where ID=1").arg(QLatin1String(column)))
            .isNull();
    }
    // Takes the history row with the highest ID for object 1, so it depends on new rows getting
    // rising IDs. It filters by neither kind nor flow, and a test that mixes flows on object 1
    // would see whichever row came last.
    QString last(const char* column) {
        return scalar(QStringLiteral("Select Top 1 %1 From OA_AuthStep Where ObjID=1 Order By ID Desc")
                          .arg(QLatin1String(column)))
            .toString();
    }
    // Counts the whole history table rather than the rows of record 1, so rows that a test inserts
    // for itself are included.
    int history() { return count(QStringLiteral("OA_AuthStep")); }
};

TEST_P(AuthAction, AThreeStepFlowRunsThroughSubmissionPassesRejectionAndRestart) {
    ASSERT_EQ(act(QStringLiteral("张三"), QString(), QStringLiteral("请审")), AuthOutcome::Recorded);
    EXPECT_EQ(rec("AuthStatus"), QStringLiteral("等待办理"));
    EXPECT_EQ(rec("AuthStepNo"), QStringLiteral("0"));
    EXPECT_EQ(rec("AuthStepName"), QStringLiteral("发起申请"));
    EXPECT_EQ(rec("AuthResult"), QStringLiteral("通过"));
    // The maker's own note "请审" does not reach the record: a submission leaves the default "同意"
    // there. An approver's note is treated differently, as the pass with "数量无误" further down
    // shows.
    EXPECT_EQ(rec("AuthNote"), QStringLiteral("同意"));
    EXPECT_EQ(rec("NextAuthMan"), QStringLiteral("甲,"));
    EXPECT_EQ(rec("FlowID"), QStringLiteral("1"));
    // Submission alone does not start the record's clock. FlowSDate stays Null until the first
    // approver has passed it, which is checked again after that pass.
    EXPECT_TRUE(recNull("FlowSDate"));
    EXPECT_TRUE(recNull("FlowEDate"));
    EXPECT_EQ(last("AuthStatus"), QStringLiteral("提交"));
    EXPECT_EQ(last("AuthMan"), QStringLiteral("张三"));
    EXPECT_EQ(last("StepNo"), QStringLiteral("0"));
    EXPECT_EQ(
        scalar(QStringLiteral("Select Code From OA_FlowAuthList Where ObjID=1 And DBID=5102 And FlowID=1")),
        QStringLiteral("RK-1"));

    // only the named approver decides
    EXPECT_EQ(act(QStringLiteral("乙"), QStringLiteral("通过")), AuthOutcome::NotApprover);
    // The waiting list is "甲,", and this user's name merely contains the listed name. Names must
    // match whole, so a plain substring comparison would let the wrong person decide. Both refused
    // attempts leave the history at the single submission row.
    EXPECT_EQ(act(QStringLiteral("甲甲"), QStringLiteral("未通过")), AuthOutcome::NotApprover);
    EXPECT_EQ(history(), 1);

    ASSERT_EQ(act(QStringLiteral("甲"), QStringLiteral("通过")), AuthOutcome::Recorded);
    EXPECT_EQ(rec("AuthStepNo"), QStringLiteral("1"));
    EXPECT_EQ(rec("AuthStepName"), QStringLiteral("部门审核"));
    EXPECT_EQ(rec("NextAuthMan"), QStringLiteral("乙,"));
    EXPECT_EQ(rec("AuthNote"), QStringLiteral("同意"));
    EXPECT_FALSE(recNull("FlowSDate"));
    EXPECT_EQ(last("AuthStatus"), QStringLiteral("审结"));

    ASSERT_EQ(act(QStringLiteral("乙"), QStringLiteral("通过")), AuthOutcome::Recorded);
    EXPECT_EQ(rec("AuthStepNo"), QStringLiteral("2"));
    EXPECT_EQ(rec("NextAuthMan"), QStringLiteral("丙,"));
    // a rejection at step 2 names the step that rejected and hands the record back to its maker
    ASSERT_EQ(act(QStringLiteral("丙"), QStringLiteral("未通过")), AuthOutcome::Recorded);
    // The record and its history row word a rejection differently: the record gets "未提交/未通过",
    // which marks it as open for submission again, and the history row gets plain "未通过".
    EXPECT_EQ(rec("AuthStatus"), QStringLiteral("未提交/未通过"));
    EXPECT_EQ(rec("AuthStepNo"), QStringLiteral("0"));
    EXPECT_EQ(rec("AuthStepName"), QStringLiteral("领导审批"));
    EXPECT_EQ(rec("NextAuthMan"), QStringLiteral("张三,"));
    // The default note follows the decision: an empty note becomes "不同意" on a rejection and "同意"
    // on a pass.
    EXPECT_EQ(rec("AuthNote"), QStringLiteral("不同意"));
    EXPECT_EQ(last("AuthStatus"), QStringLiteral("未通过"));
    EXPECT_EQ(last("StepName"), QStringLiteral("领导审批"));

    // After a rejection the maker submits with an empty result, exactly as the first time. The
    // flow begins again at 甲 and does not resume at the step that rejected it.
    ASSERT_EQ(act(QStringLiteral("张三"), QString()), AuthOutcome::Recorded);
    EXPECT_EQ(rec("NextAuthMan"), QStringLiteral("甲,"));
    ASSERT_EQ(act(QStringLiteral("甲"), QStringLiteral("通过"), QStringLiteral("数量无误")),
              AuthOutcome::Recorded);
    EXPECT_EQ(rec("AuthNote"), QStringLiteral("数量无误")); // the approver's opinion is kept
    ASSERT_EQ(act(QStringLiteral("乙"), QStringLiteral("通过"), QString(), QStringLiteral("丁,丙")),
              AuthOutcome::Recorded);
    // The step's own approver 丙 comes first and the chosen names follow. "丁,丙" adds only 丁,
    // because 丙 is already listed, and the stored list ends in a comma.
    EXPECT_EQ(rec("NextAuthMan"), QStringLiteral("丙,丁,"));
    // 丁 is not part of the flow's definition and may decide only because 乙 chose him. One pass is
    // enough for a step, so the flow concludes although 丙 has not acted in this round.
    ASSERT_EQ(act(QStringLiteral("丁"), QStringLiteral("通过")), AuthOutcome::Recorded);
    EXPECT_EQ(rec("AuthStatus"), QStringLiteral("办理审结"));
    EXPECT_EQ(rec("AuthStepNo"), QStringLiteral("3"));
    // A lone comma is the stored form of an empty approver list, and other tests rely on it to
    // mean that nobody is named next.
    EXPECT_EQ(rec("NextAuthMan"), QStringLiteral(","));
    // Lists everyone who has acted, in the order of their first action and once each. The maker, 甲
    // and 乙 acted in both rounds but appear once, and 丙 is there because of the rejection in the
    // first round.
    EXPECT_EQ(rec("AuthEdManList"), QStringLiteral("张三,甲,乙,丙,丁,"));
    EXPECT_FALSE(recNull("FlowEDate"));
    EXPECT_FALSE(scalar(QStringLiteral("Select FlowEDate From OA_FlowAuthList Where ObjID=1")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("Select AuthStatus From OA_FlowAuthList Where ObjID=1")).toString(),
              QStringLiteral("办理审结"));

    // a restart after the conclusion: step 0, result "提交", nothing of the record's table deleted
    const int before = history();
    // Restarting a concluded record differs from a first submission. The record's result is "提交"
    // instead of "通过", the end date is cleared, and the new history row is added behind the old
    // ones with its approver and status still blank.
    ASSERT_EQ(act(QStringLiteral("张三"), QString(), QStringLiteral("再审")), AuthOutcome::Recorded);
    EXPECT_EQ(count(kTable), 1);
    EXPECT_EQ(rec("AuthStatus"), QStringLiteral("等待办理"));
    EXPECT_EQ(rec("AuthStepNo"), QStringLiteral("0"));
    EXPECT_EQ(rec("AuthResult"), QStringLiteral("提交"));
    EXPECT_EQ(rec("AuthMan"), QStringLiteral("张三"));
    EXPECT_EQ(rec("NextAuthMan"), QStringLiteral("甲,"));
    EXPECT_TRUE(recNull("FlowEDate"));
    EXPECT_EQ(last("AuthMan"), QString());
    EXPECT_EQ(last("AuthStatus"), QString());
    EXPECT_EQ(history(), before + 1);
    // the untouched restart row is replaced with the flow's history when "提交" comes again
    ASSERT_EQ(act(QStringLiteral("张三"), QStringLiteral("提交")), AuthOutcome::Recorded);
    EXPECT_EQ(history(), 1);
    EXPECT_EQ(count(QStringLiteral("OA_FlowAuthList")), 1);
}

TEST_P(AuthAction, SubmissionsThatCannotStartWriteNothing) {
    // Flow ID 0 means that no flow was picked, and this is reported before anything else matters:
    // no user has been logged in by this test yet.
    EXPECT_EQ(mdlDoc::SaveAuthInfoOneEx(kCaption, 0, kKind, kTable, 1, QString(), QString(), QString()),
              AuthOutcome::NoFlow);
    // under way past step 1 of a five-step flow
    addFlow(2, kKind, QStringLiteral("[所有人]"),
            {{QStringLiteral("一"), QStringLiteral("甲")},
             {QStringLiteral("二"), QStringLiteral("甲")},
             {QStringLiteral("三"), QStringLiteral("甲")},
             {QStringLiteral("四"), QStringLiteral("甲")},
             {QStringLiteral("五"), QStringLiteral("甲")}});
    // Only the history says that the record has reached step 2, since the record's own approval
    // columns are still Null. The refusal therefore has to come from reading the history.
    exec(QStringLiteral("Insert Into OA_AuthStep (ID, DBID, FlowID, ObjID, StepNo) Values (1,5102,2,1,2)"));
    login(QStringLiteral("张三"));
    MsgBoxCapture box;
    // The refusal is silent, so a caller that wants to tell the user something must do so from the
    // returned outcome.
    EXPECT_EQ(mdlDoc::SaveAuthInfoOneEx(kCaption, 2, kKind, kTable, 1, QString(), QString(), QString()),
              AuthOutcome::Refused);
    EXPECT_EQ(box.Count(), 0);
    EXPECT_EQ(history(), 1);
    EXPECT_TRUE(recNull("AuthStatus"));
    // a record that is not there
    EXPECT_EQ(act(QStringLiteral("张三"), QString(), QString(), QString(), 99), AuthOutcome::Failed);
    EXPECT_TRUE(errorLogged());
    EXPECT_EQ(history(), 1);
}

TEST_P(AuthAction, AnEmptyApproverListAdmitsOnlyTheKindsApprovalRight) {
    exec(QStringLiteral("Update Equip_ZCIO Set NextAuthMan=',' Where ID=1"));
    // The two right strings differ only in their fifth character, X here and A below, so that
    // position alone decides whether 甲 is admitted when the approver list is empty.
    grant(15102, QStringLiteral("AAAAXAAXX"));
    EXPECT_EQ(act(QStringLiteral("甲"), QStringLiteral("通过")), AuthOutcome::NotApprover);
    grant(15102, QStringLiteral("AAAAAAAXX"));
    EXPECT_EQ(act(QStringLiteral("甲"), QStringLiteral("通过")), AuthOutcome::Recorded);
    EXPECT_EQ(rec("AuthStepNo"), QStringLiteral("1"));
}

TEST_P(AuthAction, AnOrderKeepsItsNextApproversInItsHistoryAndIsAuditedAtTheEnd) {
    // With a single step, the first pass is also the concluding one. 乙 is refused before it, and
    // 甲's pass then sets both the approval status and CheckFlag, which goes from 0 to 1.
    addFlow(7, 31, QStringLiteral("[所有人]"), {{QStringLiteral("审单"), QStringLiteral("甲")}});
    exec(QStringLiteral("Insert Into JXC_Order (ID, Code, BillMan, CheckFlag) Values (3,'CG-3','张三',0)"));
    login(QStringLiteral("张三"));
    ASSERT_EQ(mdlDoc::SaveAuthInfoOneEx(QStringLiteral("采购订单"), 7, 31, QStringLiteral("JXC_Order"), 3,
                                        QString(), QString(), QString()),
              AuthOutcome::Recorded);
    login(QStringLiteral("乙"));
    EXPECT_EQ(mdlDoc::SaveAuthInfoOneEx(QStringLiteral("采购订单"), 7, 31, QStringLiteral("JXC_Order"), 3,
                                        QStringLiteral("通过"), QString(), QString()),
              AuthOutcome::NotApprover);
    login(QStringLiteral("甲"));
    ASSERT_EQ(mdlDoc::SaveAuthInfoOneEx(QStringLiteral("采购订单"), 7, 31, QStringLiteral("JXC_Order"), 3,
                                        QStringLiteral("通过"), QString(), QString()),
              AuthOutcome::Recorded);
    EXPECT_EQ(scalar(QStringLiteral("Select AuthStatus From JXC_Order Where ID=3")).toString(),
              QStringLiteral("办理审结"));
    EXPECT_EQ(scalar(QStringLiteral("Select CheckFlag From JXC_Order Where ID=3")).toInt(), 1);
    // This table's number is in Code instead of BillCode, and the overview takes it from there.
    EXPECT_EQ(scalar(QStringLiteral("Select Code From OA_FlowAuthList Where ObjID=3 And DBID=31")).toString(),
              QStringLiteral("CG-3"));
}

// A concluded record names nobody next, so the kind's approval right admits a decision: a pass goes
// beyond the last step and concludes again, a rejection sends the record back to its maker.
TEST_P(AuthAction, ADecisionOnAConcludedFlowIsTakenLikeAnyOther) {
    ASSERT_EQ(act(QStringLiteral("张三"), QString()), AuthOutcome::Recorded);
    for (const char* approver : {"甲", "乙", "丙"})
        ASSERT_EQ(act(QString::fromUtf8(approver), QStringLiteral("通过")), AuthOutcome::Recorded);
    ASSERT_EQ(rec("AuthStatus"), QStringLiteral("办理审结"));
    // All three steps are done and the list is ",", so without the right nobody is admitted. The
    // same call succeeds once the right has been granted.
    EXPECT_EQ(act(QStringLiteral("丁"), QStringLiteral("通过")), AuthOutcome::NotApprover);
    grant(15102, QStringLiteral("AAAAAAAXX"));

    ASSERT_EQ(act(QStringLiteral("丁"), QStringLiteral("通过")), AuthOutcome::Recorded);
    // One submission, three passes and this additional pass make five rows. The step number
    // likewise runs on from 3 to 4, although the flow defines no fourth step and so has no name
    // for it.
    EXPECT_EQ(history(), 5);
    EXPECT_EQ(rec("AuthStatus"), QStringLiteral("办理审结"));
    EXPECT_EQ(rec("AuthStepNo"), QStringLiteral("4"));
    EXPECT_EQ(rec("AuthStepName"), QString()); // beyond the last step
    EXPECT_EQ(rec("AuthMan"), QStringLiteral("丁"));
    EXPECT_EQ(rec("NextAuthMan"), QStringLiteral(","));
    EXPECT_FALSE(recNull("FlowEDate"));
    EXPECT_EQ(last("AuthStatus"), QStringLiteral("审结"));

    // The list is empty again after the additional pass, so 丙 too is admitted by the granted right
    // and not by having been the approver of step 3.
    ASSERT_EQ(act(QStringLiteral("丙"), QStringLiteral("未通过")), AuthOutcome::Recorded);
    EXPECT_EQ(history(), 6);
    EXPECT_EQ(rec("AuthStatus"), QStringLiteral("未提交/未通过"));
    EXPECT_EQ(rec("AuthStepNo"), QStringLiteral("0"));
    EXPECT_EQ(rec("AuthNote"), QStringLiteral("不同意"));
    EXPECT_EQ(rec("NextAuthMan"), QStringLiteral("张三,"));
    EXPECT_TRUE(recNull("FlowEDate"));
    EXPECT_EQ(last("AuthStatus"), QStringLiteral("未通过"));
    // Submitted again, it starts from the first step.
    EXPECT_EQ(act(QStringLiteral("张三"), QString()), AuthOutcome::Recorded);
    EXPECT_EQ(rec("AuthStatus"), QStringLiteral("等待办理"));
    EXPECT_EQ(rec("NextAuthMan"), QStringLiteral("甲,"));
}

TEST_P(AuthAction, AFailureAtAnyStatementLeavesNothingWritten) {
    ASSERT_EQ(act(QStringLiteral("张三"), QString()), AuthOutcome::Recorded);
    // status holds the step number, "0" after the submission, and not the AuthStatus text. It is
    // compared with both the record and the overview below, since the two must stay in step.
    const QString status = rec("AuthStepNo"), next = rec("NextAuthMan");
    const int rows = history();
    // a pass writes the history, the record and the overview
    AuthOutcome outcome = AuthOutcome::Failed;
    // The helper repeats the action with a different statement failing each time and runs the
    // second lambda after each failed try, until the action succeeds. Every failed try must put
    // back the starting state, because the next one begins from it. outcome is captured by
    // reference so that the check sees the result of the try just made.
    const int failures = vrtest::FailEachStatementInTurn(
        conn(),
        [&] {
            outcome = act(QStringLiteral("甲"), QStringLiteral("通过"));
            return outcome == AuthOutcome::Recorded;
        },
        [&](int) {
            EXPECT_EQ(outcome, AuthOutcome::Failed);
            EXPECT_EQ(history(), rows);
            EXPECT_EQ(rec("AuthStepNo"), status);
            EXPECT_EQ(rec("NextAuthMan"), next);
            EXPECT_EQ(
                scalar(QStringLiteral("Select AuthStepNo From OA_FlowAuthList Where ObjID=1")).toString(),
                status);
        });
    ASSERT_EQ(outcome, AuthOutcome::Recorded);
    // The lower bound guards the test itself: if no failure were injected, the action would
    // succeed at once and the checks in the lambda would never run.
    EXPECT_GT(failures, 8); // reads, history, record, overview: each failed once
    EXPECT_EQ(history(), rows + 1);
    EXPECT_EQ(rec("AuthStepNo"), QStringLiteral("1"));
}

TEST_P(AuthAction, AFailureInAConcludingPassUndoesItsEffectsToo) {
    // The only step makes 甲's pass the concluding one, which also adds Amount to AmountDJ. The
    // record is inserted already waiting for 甲, without a submission, so both the history and the
    // overview are empty at the start and must be empty after each failure.
    addFlow(5, 5101, QStringLiteral("[所有人]"), {{QStringLiteral("终审"), QStringLiteral("甲")}});
    exec(QStringLiteral(
        "Insert Into EquipMent (ID, BillMan, Amount, AmountDJ, NextAuthMan) Values (1,'张三',4,0,'甲,')"));
    login(QStringLiteral("甲"));
    AuthOutcome outcome = AuthOutcome::Failed;
    const int failures = vrtest::FailEachStatementInTurn(
        conn(),
        [&] {
            outcome =
                mdlDoc::SaveAuthInfoOneEx(QStringLiteral("资产登记"), 5, 5101, QStringLiteral("EquipMent"), 1,
                                          QStringLiteral("通过"), QString(), QString());
            return outcome == AuthOutcome::Recorded;
        },
        [&](int) {
            EXPECT_EQ(scalar(QStringLiteral("Select AmountDJ From EquipMent Where ID=1")).toInt(), 0);
            EXPECT_TRUE(scalar(QStringLiteral("Select AuthStatus From EquipMent Where ID=1")).isNull());
            EXPECT_EQ(history(), 0);
            EXPECT_EQ(count(QStringLiteral("OA_FlowAuthList")), 0);
        });
    ASSERT_EQ(outcome, AuthOutcome::Recorded);
    EXPECT_GT(failures, 8);
    // One successful pass gives 0 + 4 = 4. A larger value would mean that the effect of an earlier
    // failed try had survived.
    EXPECT_EQ(scalar(QStringLiteral("Select AmountDJ From EquipMent Where ID=1")).toInt(), 4);
    EXPECT_EQ(scalar(QStringLiteral("Select AuthStatus From EquipMent Where ID=1")).toString(),
              QStringLiteral("办理审结"));
}

// Two approvers pass the last step at once: the one whose action waited for the other's to land is
// refused, so the step is recorded once and the effects of the conclusion run once.
TEST_P(AuthAction, OfTwoSimultaneousPassesOfTheLastStepOnlyTheFirstLands) {
    addFlow(5, 5101, QStringLiteral("[所有人]"), {{QStringLiteral("终审"), QStringLiteral("甲,乙")}});
    // The record and its history row are written directly in the state that a submission leaves:
    // step 0, waiting for either 甲 or 乙.
    exec(QStringLiteral("Insert Into EquipMent (ID, BillMan, Amount, AmountDJ, AuthStepNo, AuthStatus, "
                        "NextAuthMan, FlowID) Values (1,'张三',4,0,0,'等待办理','甲,乙,',5)"));
    exec(QStringLiteral(
        "Insert Into OA_AuthStep (ID, DBID, FlowID, ObjID, StepNo, StepName, AuthMan, AuthResult, "
        "AuthStatus, NextAuthMan) Values (1,5101,5,1,0,'发起申请','张三','通过','提交','甲,乙,')"));
    // 乙's pass, in flight in another session: written under the approval lock, not yet committed.
    vrtest::OtherSession other(*db, [](Vollex11Conn& c) {
        if (!c.LockForNewID(QStringLiteral("OA_AuthStep"))) vdb::RaiseDbError(c);
        c.ExecuteOrRaise(QStringLiteral("Insert Into OA_AuthStep (ID, DBID, FlowID, ObjID, StepNo, StepName, "
                                        "AuthMan, AuthResult, AuthStatus) "
                                        "Values (2,5101,5,1,1,'终审','乙','通过','审结')"));
        c.ExecuteOrRaise(
            QStringLiteral("Update EquipMent Set AuthStepNo=1, AuthStatus='办理审结', AuthMan='乙', "
                           "NextAuthMan=',', AmountDJ=AmountDJ+Amount Where ID=1"));
    });
    // The other session must hold the lock before 甲 acts. If 甲 came first, his pass would find
    // step 0 and be recorded, and the conflict would not arise.
    other.WaitStarted();
    login(QStringLiteral("甲"));
    EXPECT_EQ(mdlDoc::SaveAuthInfoOneEx(QStringLiteral("资产登记"), 5, 5101, QStringLiteral("EquipMent"), 1,
                                        QStringLiteral("通过"), QString(), QString()),
              AuthOutcome::Conflict);
    EXPECT_EQ(other.Finish(), QString());
    EXPECT_EQ(count(QStringLiteral("OA_AuthStep"), QStringLiteral("ObjID=1 And StepNo=1")), 1);
    EXPECT_EQ(scalar(QStringLiteral("Select AuthMan From EquipMent Where ID=1")).toString(),
              QStringLiteral("乙"));
    // The value is 4 from 乙's pass alone; if the conclusion had run twice it would be 8.
    EXPECT_EQ(scalar(QStringLiteral("Select AmountDJ From EquipMent Where ID=1")).toInt(), 4);
    // The other session writes no overview row, so any row found here could only come from 甲's
    // refused action.
    EXPECT_EQ(count(QStringLiteral("OA_FlowAuthList")), 0);

    // A list row that still shows the record at step 0 is not acted on once it has moved on.
    exec(QStringLiteral(
        "Update EquipMent Set AuthStepNo=0, AuthStatus='等待办理', NextAuthMan='甲,' Where ID=1"));
    // The record was just set back to step 0 with 甲 as its approver, so 甲 could decide. What the
    // caller claims to have seen, step 1 and "办理审结", no longer matches the record, and that
    // mismatch alone gives the conflict. The second call passes the matching state and is
    // recorded.
    EXPECT_EQ(mdlDoc::SaveAuthInfoOneEx(QStringLiteral("资产登记"), 5, 5101, QStringLiteral("EquipMent"), 1,
                                        QStringLiteral("通过"), QString(), QString(),
                                        mdlDoc::AuthSeen{1, QStringLiteral("办理审结"), QString()}),
              AuthOutcome::Conflict);
    EXPECT_EQ(count(QStringLiteral("OA_AuthStep"), QStringLiteral("ObjID=1")), 2);
    EXPECT_EQ(mdlDoc::SaveAuthInfoOneEx(QStringLiteral("资产登记"), 5, 5101, QStringLiteral("EquipMent"), 1,
                                        QStringLiteral("通过"), QString(), QString(),
                                        mdlDoc::AuthSeen{0, QStringLiteral("等待办理"), QString()}),
              AuthOutcome::Recorded);
}

TEST_P(AuthAction, TheOverviewTakesBillCodeAndTitleAndKeepsItsKeys) {
    exec(QStringLiteral("Insert Into Equip_ZCCZ (ID, BillMan, BillCode) Values (5,'张三','C-5')"));
    ASSERT_EQ(mdlDoc::SaveAuthInfoOneEx(QStringLiteral("资产处置"), 1, 5105, QStringLiteral("Equip_ZCCZ"), 5,
                                        QString(), QString(), QString()),
              AuthOutcome::Recorded);
    // ID and FlowSDate are remembered here and compared after the pass. The overview row must be
    // updated in place, because deleting and inserting it again would lose both. Its start date is
    // already set by the submission, unlike the one on the record.
    const QVariant id = scalar(QStringLiteral("Select ID From OA_FlowAuthList Where ObjID=5"));
    const QVariant start = scalar(QStringLiteral("Select FlowSDate From OA_FlowAuthList Where ObjID=5"));
    EXPECT_EQ(scalar(QStringLiteral("Select Code From OA_FlowAuthList Where ObjID=5")).toString(),
              QStringLiteral("C-5"));
    EXPECT_EQ(scalar(QStringLiteral("Select OrderCaption From OA_FlowAuthList Where ObjID=5")).toString(),
              QStringLiteral("资产处置"));
    EXPECT_FALSE(start.isNull());
    login(QStringLiteral("甲"));
    ASSERT_EQ(mdlDoc::SaveAuthInfoOneEx(QStringLiteral("资产处置"), 1, 5105, QStringLiteral("Equip_ZCCZ"), 5,
                                        QStringLiteral("通过"), QString(), QString()),
              AuthOutcome::Recorded);
    EXPECT_EQ(count(QStringLiteral("OA_FlowAuthList")), 1);
    EXPECT_EQ(scalar(QStringLiteral("Select ID From OA_FlowAuthList Where ObjID=5")), id);
    EXPECT_EQ(scalar(QStringLiteral("Select FlowSDate From OA_FlowAuthList Where ObjID=5")), start);
    EXPECT_EQ(scalar(QStringLiteral("Select AuthStepNo From OA_FlowAuthList Where ObjID=5")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("Select AuthEdManList From OA_FlowAuthList Where ObjID=5")).toString(),
              QStringLiteral("张三,甲,"));

    // a record with BillCode and Title: they win over Code and Name; an empty AuthTime stays Null
    exec(QStringLiteral("Delete From OA_FlowAuthList"));
    // A recordset made of constants needs no table and lets the test offer both names of each pair
    // at once. It has no FlowEDate column, yet the overview row gets an end date, as its status is
    // "办理审结".
    vdb::RecordsetPtr rs = conn().OpenRecordset(QStringLiteral(
        "Select 8 As ID, 'K' As Code, 'B-8' As BillCode, 'N' As Name, 'T' As Title, '' As AuthTime, "
        "'办理审结' As AuthStatus"));
    ASSERT_TRUE(rs);
    ASSERT_TRUE(mdlDoc::AddEditOAAuth(*rs, QStringLiteral("单据"), 77, 3, QString(), QStringLiteral("甲,")));
    EXPECT_EQ(
        scalar(QStringLiteral("Select Code From OA_FlowAuthList Where ObjID=8 And DBID=77 And FlowID=3"))
            .toString(),
        QStringLiteral("B-8"));
    EXPECT_EQ(scalar(QStringLiteral("Select Name From OA_FlowAuthList Where ObjID=8")).toString(),
              QStringLiteral("T"));
    EXPECT_TRUE(scalar(QStringLiteral("Select AuthTime From OA_FlowAuthList Where ObjID=8")).isNull());
    EXPECT_FALSE(scalar(QStringLiteral("Select FlowEDate From OA_FlowAuthList Where ObjID=8")).isNull());
}

TEST_P(AuthAction, TheApprovedRecordRowKeepsItsIDAcrossSaves) {
    // The row for order 3 of kind 4249 exists beforehand with ID 40 and no details. Two saves must
    // both find it by order and kind, fill it in and leave its ID alone.
    exec(QStringLiteral("Insert Into HT_Auth (ID, OrderID, OrderType) Values (40, 3, 4249)"));
    exec(QStringLiteral("Insert Into HT_FKB (ID, ObjID, BillMan) Values (3, 12, '张三')"));
    vdb::RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From HT_FKB Where ID=3"));
    ASSERT_TRUE(rs);
    ASSERT_TRUE(mdlDoc::AddEditAuthList(4249, QStringLiteral("合同付款"), QStringLiteral("HT_FKB"), *rs));
    ASSERT_TRUE(mdlDoc::AddEditAuthList(4249, QStringLiteral("合同付款"), QStringLiteral("HT_FKB"), *rs));
    EXPECT_EQ(count(QStringLiteral("HT_Auth")), 1);
    EXPECT_EQ(scalar(QStringLiteral("Select ID From HT_Auth")).toInt(), 40);
    EXPECT_EQ(scalar(QStringLiteral("Select ObjID From HT_Auth")).toInt(), 12);
    EXPECT_EQ(scalar(QStringLiteral("Select BillMan From HT_Auth")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(scalar(QStringLiteral("Select TableName From HT_Auth")).toString(), QStringLiteral("HT_FKB"));
    EXPECT_FALSE(scalar(QStringLiteral("Select BillDate From HT_Auth")).isNull()); // empty: now
    // a kind without any of the optional columns still gets its row
    vdb::RecordsetPtr bare = conn().OpenRecordset(QStringLiteral("Select 9 As ID"));
    ASSERT_TRUE(mdlDoc::AddEditAuthList(77, QStringLiteral("其他"), QStringLiteral("T"), *bare));
    // A new row takes the next ID after the highest, 40 + 1 = 41. The columns that the recordset
    // lacks do not stop the insert.
    EXPECT_EQ(scalar(QStringLiteral("Select ID From HT_Auth Where OrderID=9 And OrderType=77")).toInt(), 41);
}

TEST_P(AuthAction, AFailedApprovedRecordRowLeavesTheSaveAroundItUsable) {
    // the input window writes the row inside the transaction of its save
    exec(QStringLiteral("Insert Into HT_FKB (ID, ObjID, BillMan) Values (3, 12, '张三')"));
    vdb::RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From HT_FKB Where ID=3"));
    ASSERT_TRUE(rs);
    ASSERT_TRUE(conn().BeginTrans());
    exec(QStringLiteral("Update HT_FKB Set BillMan='李四' Where ID=3"));
    // The counter is set right before the call, so that the second statement of AddEditAuthList
    // fails. It must be reset to 0 before the test's own statements continue.
    conn().SetFailAfter(2); // the row's write
    EXPECT_FALSE(mdlDoc::AddEditAuthList(4249, QStringLiteral("合同付款"), QStringLiteral("HT_FKB"), *rs));
    conn().SetFailAfter(0);
    EXPECT_TRUE(errorLogged());
    // A failed statement can leave an open transaction unable to go on. This update and the commit
    // show that only the row's own work was undone, and the update made before the failure is kept
    // as well.
    exec(QStringLiteral("Update HT_FKB Set ObjID=13 Where ID=3"));
    ASSERT_TRUE(conn().CommitTrans()) << conn().LastError().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select BillMan From HT_FKB Where ID=3")).toString(),
              QStringLiteral("李四"));
    EXPECT_EQ(scalar(QStringLiteral("Select ObjID From HT_FKB Where ID=3")).toInt(), 13);
    EXPECT_EQ(count(QStringLiteral("HT_Auth")), 0);
}

TEST_P(AuthAction, KindChecksAskOrRefuseBeforeAnythingIsWritten) {
    addFlow(5, 5101, QStringLiteral("[所有人]"), {{QStringLiteral("部门审核"), QStringLiteral("甲")}});
    addFlow(6, 5303, QStringLiteral("[所有人]"), {{QStringLiteral("审核"), QStringLiteral("甲")}});
    exec(
        QStringLiteral("Insert Into EquipMent (ID, BillMan, Amount, Price, SumP) Values (1,'张三',2,10,20.5),"
                       "(2,'张三',2,10,20.01)"));
    login(QStringLiteral("张三"));
    const QString question =
        QStringLiteral("请确认提交审核部门是否正确，数量 单价 金额 是否吻合，单击确定继续提交！");
    {
        MsgBoxCapture box;
        // The answers are used in order: Cancel refuses record 1 and OK lets record 2 through. For
        // record 1, 2 * 10 = 20 against 20.5 is too far apart and puts the warning before the
        // question. For record 2, 20.01 is close enough and only the question is asked.
        box.Queue({vbCancel, vbOK});
        EXPECT_EQ(mdlDoc::SaveAuthInfoOneEx(kCaption, 5, 5101, QStringLiteral("EquipMent"), 1, QString(),
                                            QString(), QString()),
                  AuthOutcome::Refused);
        EXPECT_EQ(history(), 0);
        EXPECT_EQ(mdlDoc::SaveAuthInfoOneEx(kCaption, 5, 5101, QStringLiteral("EquipMent"), 2, QString(),
                                            QString(), QString()),
                  AuthOutcome::Recorded);
        ASSERT_EQ(box.Count(), 2);
        EXPECT_EQ(box.Messages()[0].prompt, QStringLiteral("数量 * 单价 <> 金额 ,相差太大") + question);
        EXPECT_EQ(box.Messages()[0].style, vbOKCancel + vbQuestion);
        EXPECT_EQ(box.Messages()[1].prompt, question);
    }
    // kind 5303: warehouses on submission, the incoming warehouse at the concluding pass
    struct Case {
        const char* lyType;
        const char* inCK;
        const char* outCK;
        double amount;
        bool ok;
    };
    // Serves only as a label in failure messages; the first case is 11.
    int id = 10;
    // A transfer needs two different warehouses, so the second case fails with the same one on
    // both sides. The last two leave the outgoing warehouse empty, and the fourth also has an
    // amount of 0. Each refusal shows exactly one message and an accepted case shows none.
    for (const Case& c :
         {Case{"调拨出库", "一库", "二库", 1, true}, Case{"调拨出库", "一库", "一库", 1, false},
          Case{"领用出库", "", "", 1, false}, Case{"领用出库", "一库", "", 0, false}}) {
        ++id;
        vdb::RecordsetPtr rs = conn().OpenRecordset(
            QStringLiteral("Select '%1' As LYType, '%2' As InCK, '%3' As OutCK, %4 As AmountEx")
                .arg(QString::fromUtf8(c.lyType), QString::fromUtf8(c.inCK), QString::fromUtf8(c.outCK))
                .arg(c.amount));
        ASSERT_TRUE(rs);
        MsgBoxCapture box;
        EXPECT_EQ(mdlDoc::IsValidSubmit(5303, *rs), c.ok) << id;
        EXPECT_EQ(box.Count(), c.ok ? 0 : 1) << id;
    }
    {
        vdb::RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select '' As InCK"));
        MsgBoxCapture box;
        EXPECT_FALSE(mdlDoc::IsValidFinalAuth(5303, *rs));
        EXPECT_EQ(
            box.LastPrompt(),
            QStringLiteral("转入仓库\r等字段不能为空，不能通过终审，请完善这些字段信息，再重新审批通过！"));
    }
    // kinds 5101 and 5106: every cell of the entry layout filled, the exempt codes and remark lines aside
    exec(QStringLiteral(
        "Insert Into DBTblField (GridType, ObjID, Code, Title, Field) Values "
        "(5101,5101,'Name','名称',''),(5101,5101,'XHType','型号',''),(5101,5101,'EquipType1','类1',''),"
        "(5101,5101,'Remark','说明','@备注说明行'),(5101,5101,'Nothing','无此列','')"));
    // Code and Name identify the asset in the message, and the filled Name also satisfies its own
    // layout row.
    exec(QStringLiteral("Update EquipMent Set Code='A-1', Name='水泵' Where ID=2"));
    vdb::RecordsetPtr eq = conn().OpenRecordset(QStringLiteral("Select * From EquipMent Where ID=2"));
    MsgBoxCapture box;
    // "型号" is reported because its cell is empty, and "无此列" because the table has no such column,
    // which counts as empty too. The EquipType1 row and the row whose Field is "@备注说明行" are passed
    // over.
    EXPECT_FALSE(mdlDoc::IsValidFinalAuth(5101, *eq));
    EXPECT_EQ(box.LastPrompt(),
              QStringLiteral("资产编码[A-1]名称[水泵]  \r型号,\r无此列,\r等字段不能为空，不能通过终审，"
                             "请完善这些字段信息，再重新审批通过！"));
    // With the two reported rows gone, the exempt code and the remark line are still in the
    // layout, so passing now shows that neither blocks the approval.
    exec(QStringLiteral("Delete From DBTblField Where Code In ('XHType','Nothing')"));
    EXPECT_TRUE(mdlDoc::IsValidFinalAuth(5101, *eq));
}

// Parameterized tests run only once their suite is instantiated, so without this line none of the
// tests above would run.
VR_INSTANTIATE_DB_TEST(AuthAction);
