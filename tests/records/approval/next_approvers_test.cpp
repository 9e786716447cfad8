// The approval panel of the input window on a fresh account set: equipment issues and receipts open
// for adding by any user, each in its shipped flow; the next approvers an approver sees are the ones
// the record stores after his decision: the following step's approvers, then the users he picked.
#include "records/input/input_fixture.h"

#include "core/msg_box.h"
#include "data/modal_script.h"
#include "records/input/list_grid_events.h"
#include "records/list/frm_document.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace inputtest;

namespace {

class NextApprovers : public InputTest {
protected:
    std::unique_ptr<dlgInputEx> w;

    void TearDown() override {
        w.reset();
        InputTest::TearDown();
    }
    // An asset of 张三's waiting for Admin at step 1 of the shipped two-step flow.
    void waitingAsset(int id) {
        exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, OrderNo, Name, AuthGrade, IsGroup) "
                            "Values (3, 1, 2, '李四', 0, 0)"));
        exec(QStringLiteral(
                 "Insert Into EquipMent (ID, Code, Name, GroupID, EquipType, UseDepartMent, UseState, "
                 "EquipAddType, AccountType, BeginDate, FlowID, AuthStatus, NextAuthMan, BillMan, "
                 "AuthStepNo) Values (?, 'ZC1', '车床', ?, '固定资产', '设备部', '完好', '购入', '设备部', "
                 "'2024-03-05', 1, '等待办理', 'Admin,', '张三', 0)"),
             {id, firstGroup().first});
        exec(QStringLiteral("Insert Into OA_AuthStep (ID, DBID, FlowID, ObjID, StepNo, AuthResult, AuthMan, "
                            "NextAuthMan) Values (1, 5101, 1, ?, 0, '通过', '张三', 'Admin,')"),
             {id});
    }
    dlgInputEx& openToApprove(int id) {
        w = std::make_unique<dlgInputEx>();
        auto rs = conn().OpenRecordsetP(QStringLiteral("Select * From EquipMent Where ID=?"), {id});
        w->Init(5, 5101, firstGroup().first, nullptr, rs, QString(), nullptr, QStringLiteral("Equip_Group"),
                0);
        EXPECT_TRUE(w->Load());
        w->show();
        return *w;
    }
};

} // namespace

// 设备出库 and 设备入库 open to add a record, for Admin and for an ordinary user, each with its
// shipped flow chosen and its approvers shown.
TEST_P(NextApprovers, IssuesAndReceiptsOpenForAddingInTheirShippedFlow) {
    for (const char* user : {"Admin", "张三"})
        for (const auto& [kind, flowName] :
             {std::pair{6027, "设备出库审批"}, std::pair{6073, "设备入库审批"}}) {
            SCOPED_TRACE(std::string(user) + " " + std::to_string(kind));
            gSession.UserName = QString::fromUtf8(user);
            boxes().Clear();
            w = std::make_unique<dlgInputEx>();
            auto rs = conn().OpenRecordsetP(QStringLiteral("Select * From Equip_IOM Where ID=?"), {-1});
            w->Init(2, kind, 0, nullptr, rs, QString(), nullptr, QString(), 0);
            EXPECT_TRUE(w->Load());
            for (const MsgBoxRequest& m : boxes().Messages())
                EXPECT_FALSE(m.prompt.contains(QStringLiteral("无发起流程权限"))) << m.prompt.toStdString();
            EXPECT_GT(w->mlngFlowID, 0);
            EXPECT_EQ(w->cmbFlow->currentText(), QString::fromUtf8(flowName));
            EXPECT_EQ(w->grdAuthStep->Rows() - w->grdAuthStep->FixedRows(), 1);
            w.reset();
        }
}

TEST_P(NextApprovers, TheBoxShowsWhatTheDecisionStores) {
    waitingAsset(1);
    gSession.UserName = QStringLiteral("Admin");
    dlgInputEx& d = openToApprove(1);
    QLineEdit* box = d.txtNextAuthManList;
    ASSERT_EQ(box->text(), QStringLiteral("Admin")); // step 2's approvers

    // Typing over the box cannot take the step's approver away: the flow keeps him in any case.
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, QStringLiteral("lisi"));
    EXPECT_EQ(box->text(), QStringLiteral("Admin"));

    // Users are added through the user list.
    vrtest::ModalScript pick("dlgCustomer", [&](QWidget* win) {
        inputtest::PickUserInList(win, QStringLiteral("李四"));
        win->close();
    });
    d.cmdSelAuth->click();
    const QString shown = box->text();
    EXPECT_EQ(shown, QStringLiteral("Admin,李四"));

    const int pass = d.cmbAuthResult->findText(QStringLiteral("通过"));
    ASSERT_GE(pass, 0);
    d.cmbAuthResult->setCurrentIndex(pass);
    emit d.cmbAuthResult->activated(pass);
    ClickTop(d, "BatchSubmit");
    EXPECT_EQ(scalar(QStringLiteral("Select AuthStepNo From EquipMent Where ID=1")).toInt(), 1)
        << boxes().LastPrompt().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select NextAuthMan From EquipMent Where ID=1")).toString(),
              shown + QLatin1Char(','));
    EXPECT_EQ(scalar(QStringLiteral("Select NextAuthMan From OA_AuthStep Where ID=(Select Max(ID) From "
                                    "OA_AuthStep)"))
                  .toString(),
              shown + QLatin1Char(','));
}

VR_INSTANTIATE_DB_TEST(NextApprovers);
