// The approval panel of the record input window, on the shipped asset-register kind (5101) and its
// two-step flow: the display it shows by operation, step and state; a record submitted by its maker
// and then passed, refused to a stranger and rejected by the approver from his worklist (待我审批),
// each step visible in the history grid; the next approvers picked in the user list.
#include "input_fixture.h"

#include "core/msg_box.h"
#include "data/modal_script.h"
#include "records/input/list_grid_events.h"
#include "records/list/frm_document.h"
#include "records/list/list_fixture.h"
#include "records/list/list_opener.h"
#include "shell/nav_recipe.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

using namespace inputtest;

namespace {

class InputAuthTest : public InputTest {
protected:
    std::unique_ptr<dlgInputEx> w;
    int group = 0;

    void SetUp() override {
        InputTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        group = firstGroup().first;
    }
    void TearDown() override {
        w.reset();
        InputTest::TearDown();
    }
    void record(int id, const QString& status, const QString& next,
                const QString& maker = QStringLiteral("张三")) {
        exec(
            QStringLiteral("Insert Into EquipMent (ID, Code, Name, GroupID, FlowID, AuthStatus, NextAuthMan, "
                           "BillMan, AuthStepNo) Values (?, ?, ?, ?, 1, ?, ?, ?, 0)"),
            {id, QStringLiteral("ZC%1").arg(id), QStringLiteral("资产%1").arg(id), group, status, next,
             maker});
    }
    // One history row of the record in flow 1.
    void history(int id, int recordID, int step, const QString& result) {
        exec(QStringLiteral("Insert Into OA_AuthStep (ID, DBID, FlowID, ObjID, StepNo, AuthResult, AuthMan) "
                            "Values (?, 5101, 1, ?, ?, ?, 'Admin')"),
             {id, recordID, step, result});
    }
    dlgInputEx& open(long operation, int recordID) {
        w = std::make_unique<dlgInputEx>();
        auto rs = conn().OpenRecordsetP(QStringLiteral("Select * From EquipMent Where ID=?"), {recordID});
        w->Init(operation, 5101, group, nullptr, rs, QString(), nullptr, QStringLiteral("Equip_Group"), 0);
        EXPECT_TRUE(w->Load());
        return *w;
    }
    int historyRows(int recordID) {
        return scalar(QStringLiteral("Select Count(*) From OA_AuthStep Where ObjID=? And DBID=5101"),
                      {recordID})
            .toInt();
    }
    QString field(int recordID, const char* column) {
        return scalar(QStringLiteral("Select %1 From EquipMent Where ID=?").arg(QString::fromLatin1(column)),
                      {recordID})
            .toString();
    }
    void choose(dlgInputEx& d, const QString& result) {
        const int i = d.cmbAuthResult->findText(result);
        ASSERT_GE(i, 0) << result.toStdString();
        d.cmbAuthResult->setCurrentIndex(i);
        emit d.cmbAuthResult->activated(i);
    }
    int dataRows(vgrid::FlexGrid* g) { return g->Rows() - g->FixedRows(); }
    // A new asset's fields as its maker fills them.
    static void fillAsset(dlgInputEx& add, const QString& code) {
        Field(add, "Code")->SetText(code);
        Field(add, "Name")->SetText(QStringLiteral("车床"));
        Field(add, "EquipType")->SetText(QStringLiteral("固定资产"));
        Field(add, "BeginDate")->SetText(QStringLiteral("2024-03-05"));
        // The required list fields take their first entry, as a user picks one.
        for (const char* name : {"UseDepartMent", "UseState", "EquipAddType", "AccountType"}) {
            ControlItem* item = Field(add, name);
            if (item && item->cmbBox && item->Text().isEmpty())
                for (int i = 0; i < item->cmbBox->count() && item->Text().isEmpty(); ++i)
                    item->cmbBox->setCurrentIndex(i);
            if (item && item->Text().isEmpty()) item->SetText(QStringLiteral("在用"));
        }
    }
    // The user's 待我审批 list as the navigation opens it: the record's row, double-clicked, opens the
    // record to approve, and the panel decides. False when the list does not offer the record.
    bool decideFromWorklist(int id, const QString& result) {
        mdlDoc::InstallListGridEvents(); // the list grid's double-click, as the program installs it
        if (!mdlDoc::OpenListByRecipe(mdlNav::RecipeOf(1431), nullptr).isEmpty()) return false;
        QPointer<frmDocument> list;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmDocument*>(top); d && d->isVisible()) list = d;
        if (!list) return false;
        listtest::SettleList(*list);
        vgrid::FlexGrid* g = list->grdPage;
        const int objCol = g->ColIndex(QStringLiteral("ObjID")),
                  codeCol = g->ColIndex(QStringLiteral("Code"));
        int row = -1;
        for (int r = g->FixedRows(); objCol >= 0 && r < g->Rows(); ++r)
            if (g->TextMatrix(r, objCol).toInt() == id) row = r;
        const int shown = script().shown;
        if (row >= 0) {
            script().steps.push_back([&](QDialog& dlg) {
                auto& in = dynamic_cast<dlgInputEx&>(dlg);
                EXPECT_EQ(in.mlngAuthMode, 1);
                choose(in, result);
                ClickTop(in, "BatchSubmit");
            });
            g->SetRow(row);
            const QModelIndex cell = g->model()->index(row, codeCol);
            g->scrollTo(cell);
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
        }
        list->close();
        QTest::qWait(10);
        return script().shown == shown + 1;
    }
};

TEST_P(InputAuthTest, ThePanelShowsTheDisplayOfTheOperationStepAndState) {
    const QString waiting = QStringLiteral("等待办理"), notSubmitted = QStringLiteral("未提交/未通过");
    record(1, notSubmitted, QString());
    record(2, waiting, QStringLiteral("Admin,"));
    history(1, 2, 0, QStringLiteral("通过"));
    record(3, waiting, QStringLiteral("Admin,"));
    history(2, 3, 0, QStringLiteral("通过"));
    history(3, 3, 1, QStringLiteral("通过"));
    record(4, QStringLiteral("办理审结"), QStringLiteral(","));
    history(4, 4, 0, QStringLiteral("通过"));
    history(5, 4, 1, QStringLiteral("通过"));
    history(6, 4, 2, QStringLiteral("通过"));
    record(5, notSubmitted, QStringLiteral("张三,")); // rejected at step 1
    history(7, 5, 0, QStringLiteral("通过"));
    history(8, 5, 0, QStringLiteral("未通过"));
    struct Case {
        const char* what;
        long operation;
        int recordID;
        const char* stepCaption;
        const char* submitText; // "" when hidden
        bool submitEnabled, okEnabled;
        const char* okText;
        const char* next; // nullptr when the next approvers are hidden
        bool deciding;    // result and opinion boxes shown
        bool flowEnabled, pageToolbar;
        int historyRows;
    };
    const Case cases[] = {
        {"new record", 2, -1, "完善数据", "提交", true, true, "保存", nullptr, false, true, true, 0},
        {"not submitted", 3, 1, "完善数据", "提交", true, true, "保存", nullptr, false, true, true, 0},
        {"submitted, maker", 3, 2, "完善数据", "提交", false, true, "保存", nullptr, false, true, true, 1},
        {"step 1 passed, maker", 3, 3, "部门审核", "提交", false, true, "确定", "Admin", false, false, false,
         2},
        {"deciding step 1", 5, 2, "部门审核", "提交", true, false, "确定", "Admin", true, false, false, 1},
        {"deciding the final step", 5, 3, "领导审批", "审核", true, false, "确定", nullptr, true, false,
         false, 2},
        {"concluded", 5, 4, "审批状态提示：", "", true, false, "确定", nullptr, false, false, false, 3},
        {"rejected, opened to approve", 5, 5, "完善数据", "提交", true, true, "保存", nullptr, false, true,
         true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlgInputEx& d = open(c.operation, c.recordID);
        EXPECT_EQ(d.lblStepNo->text(), QString::fromUtf8(c.stepCaption));
        QAction* submit = d.TopButton(QStringLiteral("BatchSubmit"));
        QAction* ok = d.TopButton(QStringLiteral("OK"));
        EXPECT_EQ(submit->isVisible(), *c.submitText != 0);
        if (*c.submitText) {
            EXPECT_EQ(submit->text(), QString::fromUtf8(c.submitText));
            EXPECT_EQ(submit->isEnabled(), c.submitEnabled);
        }
        EXPECT_EQ(ok->isEnabled(), c.okEnabled);
        EXPECT_EQ(ok->text(), QString::fromUtf8(c.okText));
        EXPECT_EQ(d.txtNextAuthManList->isHidden(), c.next == nullptr);
        if (c.next) {
            EXPECT_EQ(d.txtNextAuthManList->text(), QString::fromUtf8(c.next));
        }
        EXPECT_EQ(d.cmbAuthResult->isHidden(), !c.deciding);
        EXPECT_EQ(d.cmbAuthNote->isHidden(), !c.deciding);
        EXPECT_EQ(d.cmbFlow->isEnabled(), c.flowEnabled);
        EXPECT_EQ(d.tbrProp->isEnabled(), c.pageToolbar);
        EXPECT_EQ(dataRows(d.grdAuth), c.historyRows);
        EXPECT_EQ(d.cmbFlow->currentText(), QStringLiteral("资产登记审批"));
        EXPECT_GT(dataRows(d.grdAuthStep), 1); // the flow's two steps
    }
    // The final step names no one after it; the concluded record offers printing and says so.
    dlgInputEx& final = open(5, 3);
    EXPECT_EQ(final.lblAuthManListNext->text(), QStringLiteral("终审"));
    EXPECT_TRUE(final.cmdSelAuth->isHidden());
    dlgInputEx& done = open(3, 4);
    EXPECT_EQ(done.lblAuthing->text(), QStringLiteral("已经审核通过,请点击取消或者关闭按钮退出审核界面"));
    EXPECT_EQ(done.lblAuthStatus->text(), QStringLiteral("办理审结"));
    EXPECT_TRUE(done.TopButton(QStringLiteral("Print"))->isVisible());
}

TEST_P(InputAuthTest, AFlowWithoutStepsShowsTheConcludedDisplayAndTheFlowListFollowsTheMaker) {
    exec(QStringLiteral("Insert Into OA_FlowList (ID, DBID, Name, StepS, UserListPerm, OrderNo) "
                        "Values (907, 5101, '李四的流程', 0, '李四,王五', 2)"));
    exec(QStringLiteral("Insert Into EquipMent (ID, Code, Name, GroupID, FlowID, AuthStatus, BillMan) "
                        "Values (9, 'Z9', 'N9', ?, 907, '等待办理', '李四')"),
         {group});
    dlgInputEx& d = open(3, 9);
    EXPECT_EQ(d.lblStepNo->text(), QStringLiteral("审批状态提示："));
    EXPECT_FALSE(d.TopButton(QStringLiteral("BatchSubmit"))->isVisible());
    // The maker's flows, not the viewer's: 张三 may not start flow 907, its maker may.
    EXPECT_EQ(d.cmbFlow->count(), 2);
    EXPECT_EQ(d.cmbFlow->currentText(), QStringLiteral("李四的流程"));
    EXPECT_EQ(dataRows(d.grdAuthStep), 0);
}

TEST_P(InputAuthTest, ASubmissionTheFlowRefusesStillSavesTheRecordAndCloses) {
    dlgInputEx& add = open(2, -1);
    add.show();
    fillAsset(add, QStringLiteral("ZC-101"));
    boxes().Clear();
    boxes().Queue({vbOK, vbCancel}); // the kind's notice; the department and amounts question, declined
    ClickTop(add, "BatchSubmit");
    const int id = scalar(QStringLiteral("Select ID From EquipMent Where Code='ZC-101'")).toInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(field(id, "AuthStatus"), QStringLiteral("未提交/未通过"));
    EXPECT_EQ(historyRows(id), 0);
    EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("单击确定继续提交")))
        << boxes().LastPrompt().toStdString();
    EXPECT_FALSE(add.isVisible());
}

TEST_P(InputAuthTest, ARecordIsSubmittedThenPassedRefusedToAStrangerAndRejected) {
    // 张三 adds an asset and submits it into the shipped flow.
    dlgInputEx& add = open(2, -1);
    fillAsset(add, QStringLiteral("ZC-100"));
    boxes().Queue({vbOK}); // the department and amounts question
    ClickTop(add, "BatchSubmit");
    EXPECT_EQ(add.mRet, 1);
    const int id = scalar(QStringLiteral("Select ID From EquipMent Where Code='ZC-100'")).toInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(field(id, "AuthStatus"), QStringLiteral("等待办理"));
    EXPECT_EQ(field(id, "NextAuthMan"), QStringLiteral("Admin,"));
    EXPECT_EQ(historyRows(id), 1);

    // A stranger opening it to approve is refused by the record's own approvers: the window stays
    // open and nothing moves.
    dlgInputEx& stranger = open(5, id);
    stranger.show();
    choose(stranger, QStringLiteral("通过"));
    // Typing his own name into the approvers box changes nothing: the record's own list decides.
    stranger.txtAuthManList->setFocus();
    stranger.txtAuthManList->end(false);
    QInputMethodEvent typed; // Chinese comes through the input method
    typed.setCommitString(QStringLiteral(",") + gSession.UserName);
    QApplication::sendEvent(stranger.txtAuthManList, &typed);
    ASSERT_TRUE(stranger.txtAuthManList->text().endsWith(gSession.UserName));
    boxes().Clear();
    ClickTop(stranger, "BatchSubmit");
    EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("无审批该流程权限")))
        << boxes().LastPrompt().toStdString();
    EXPECT_TRUE(stranger.isVisible());
    EXPECT_EQ(historyRows(id), 1);

    // Admin passes step 1 from his worklist (待我审批); the opinion follows the result.
    gSession.UserName = QStringLiteral("Admin");
    dlgInputEx& first = open(5, id);
    EXPECT_EQ(first.lblStepNo->text(), QStringLiteral("部门审核"));
    choose(first, QStringLiteral("通过"));
    EXPECT_EQ(first.cmbAuthNote->text(), QStringLiteral("同意"));
    ASSERT_TRUE(decideFromWorklist(id, QStringLiteral("通过")));
    EXPECT_EQ(field(id, "AuthStepNo").toInt(), 1);
    EXPECT_EQ(field(id, "AuthStatus"), QStringLiteral("等待办理"));
    EXPECT_EQ(field(id, "AuthNote"), QStringLiteral("同意"));

    // Deciding without a result is refused; then the final step is rejected back to the maker.
    dlgInputEx& second = open(5, id);
    EXPECT_EQ(second.lblStepNo->text(), QStringLiteral("领导审批"));
    EXPECT_EQ(dataRows(second.grdAuth), 2);
    boxes().Clear();
    second.cmbAuthResult->setCurrentIndex(-1);
    ClickTop(second, "BatchSubmit");
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("请选择审核意见！"));
    EXPECT_EQ(historyRows(id), 2);
    choose(second, QStringLiteral("未通过"));
    EXPECT_EQ(second.cmbAuthNote->text(), QStringLiteral("不同意"));
    ASSERT_TRUE(decideFromWorklist(id, QStringLiteral("未通过")));
    EXPECT_EQ(field(id, "AuthStatus"), QStringLiteral("未提交/未通过"));
    EXPECT_EQ(field(id, "NextAuthMan"), QStringLiteral("张三,"));
    EXPECT_FALSE(decideFromWorklist(id, QStringLiteral("通过"))); // no longer Admin's to decide

    // The maker sees the fill-in display again, with every step in the history.
    gSession.UserName = QStringLiteral("张三");
    dlgInputEx& again = open(3, id);
    EXPECT_EQ(again.lblStepNo->text(), QStringLiteral("完善数据"));
    EXPECT_TRUE(again.TopButton(QStringLiteral("BatchSubmit"))->isEnabled());
    EXPECT_EQ(dataRows(again.grdAuth), 3);
}

TEST_P(InputAuthTest, NextApproversArePickedInTheUserListOnce) {
    exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, OrderNo, Name, AuthGrade, IsGroup) "
                        "Values (3, 1, 2, '李四', 0, 0)"));
    record(1, QStringLiteral("等待办理"), QStringLiteral("Admin,"));
    history(1, 1, 0, QStringLiteral("通过"));
    gSession.UserName = QStringLiteral("Admin");
    dlgInputEx& d = open(5, 1);
    ASSERT_EQ(d.txtNextAuthManList->text(), QStringLiteral("Admin"));
    int picks = 0;
    vrtest::ModalScript pick("dlgCustomer", [&](QWidget* win) {
        if (inputtest::PickUserInList(win, QStringLiteral("李四"))) ++picks;
        win->close(); // several may be picked: the list stays open until closed
    });
    d.cmdSelAuth->click();
    QTest::qWait(30); // the first list is gone before the second opens
    d.cmdSelAuth->click();
    EXPECT_EQ(picks, 2);
    EXPECT_EQ(d.txtNextAuthManList->text(), QStringLiteral("Admin,李四"));
    EXPECT_EQ(d.mlngPickTarget, 0);
}

TEST_P(InputAuthTest, APaymentRequestWaitsForItsContract) {
    auto parent = [&](const char* status) {
        exec(QStringLiteral("Delete From HTB"));
        exec(QStringLiteral("Insert Into HTB (ID, Code, AuthStatus) Values (1, 'HT1', ?)"),
             {QString::fromUtf8(status)});
        return conn().OpenRecordset(QStringLiteral("Select * From HTB"));
    };
    struct Case {
        const char* table;
        const char* group;
        long owner;
        const char* parentStatus; // nullptr: no parent record
        bool valid;
    };
    const Case cases[] = {{"HT_FKB", "HTB", 1, "等待办理", false}, {"HT_SKB", "HTB", 1, "", false},
                          {"HT_FKB", "HTB", 1, "办理审结", true},  {"HT_FKB", "HTB", 0, "等待办理", true},
                          {"HT_FKB", "", 1, "等待办理", true},     {"HT_FKB", "HTB", 1, nullptr, true},
                          {"HT_ZJB", "HTB", 1, "等待办理", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + (c.parentStatus ? c.parentStatus : "-"));
        dlgInputEx d;
        d.Init(2, 4249, c.owner, nullptr, nullptr, QString(),
               c.parentStatus ? parent(c.parentStatus) : nullptr, QString(), 0);
        d.tblName = QString::fromLatin1(c.table);
        d.TableGroup = QString::fromLatin1(c.group);
        d.setWindowTitle(QStringLiteral("合同付款"));
        boxes().Clear();
        EXPECT_EQ(d.IsValidMainAuth(), c.valid);
        EXPECT_EQ(boxes().LastPrompt(),
                  c.valid ? QString() : QStringLiteral("主表内容还未办理审结，【合同付款】不能提交申请"));
    }
}

VR_INSTANTIATE_DB_TEST(InputAuthTest);

} // namespace
