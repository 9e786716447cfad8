// The approval worklist (kind 4213 over OA_FlowAuthList) in the record list window as a batch
// list: its tick columns and, on top, the row whose ticks set every row; the ticks set by the mouse
// and the keyboard, then 批量提交.
#include "platform/grid/flex_grid.h"
#include "records/commands/doc_commands.h"
#include "records/input/list_grid_events.h"
#include "records/list/frm_document.h"
#include "records/list/list_fixture.h"
#include "support/db_test_support.h"

#include <QAction>
#include <array>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

class ApprovalList : public listtest::ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The list grid's events and the toolbar's commands, as the program installs them.
        mdlDoc::InstallListGridEvents();
        mdlDoc::InstallDocCommands();
    }
    std::unique_ptr<frmDocument> open(long authState) {
        auto w = std::make_unique<frmDocument>();
        w->SetAuthState(authState);
        w->SetAuthAuthBatch(1);
        w->InitEx(4213, QStringLiteral("DBTblList"), nullptr);
        w->SetLoadAll(1);
        w->resize(1000, 700);
        w->show();
        listtest::SettleList(*w);
        return w;
    }
    // One asset waiting for Admin at the first step, with its overview row.
    void waitingAsset(int id) {
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into EquipMent (ID, Code, Name, BillMan, FlowID, AuthStepNo, "
                           "NextAuthMan, AuthStatus) Values (?,?,?,'张三',1,0,'Admin,','等待办理')"),
            {id, QStringLiteral("ZC-%1").arg(id), QStringLiteral("资产%1").arg(id)}))
            << conn().LastError().toStdString();
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into OA_FlowAuthList (ID, ObjID, DBID, FlowID, Code, BillMan, "
                           "NextAuthMan, AuthStatus, ParentID) Values (?,?,5101,1,?,'张三','Admin,',"
                           "'等待办理',0)"),
            {id, id, QStringLiteral("ZC-%1").arg(id)}))
            << conn().LastError().toStdString();
    }
    // Three assets waiting for Admin at the first of two steps, each with its overview row.
    void waitingAssets() {
        for (const char* sql :
             {"Delete From OA_FlowList", "Delete From OA_FlowStep",
              "Insert Into OA_FlowList (ID, DBID, Name, StepS, UserListPerm, OrderNo) Values "
              "(1, 5101, '资产登记审批', '1', '[所有人]', 1)",
              "Insert Into OA_FlowStep (ID, ObjID, StepNo, Name, AuthManList) Values "
              "(1, 1, 1, '部门审核', 'Admin'), (2, 1, 2, '领导审批', 'Admin')"})
            ASSERT_TRUE(conn().Execute(QString::fromUtf8(sql))) << conn().LastError().toStdString();
        for (int id : {1, 2, 3}) {
            waitingAsset(id);
            if (HasFatalFailure()) return;
        }
    }
    // The widget under a cell of the grid (a frozen pane's or the grid's own) and the point in it.
    static std::pair<QWidget*, QPoint> cellTarget(vgrid::FlexGrid* g, int row, int col) {
        g->ShowCell(row, col);
        const QPoint centre = g->CellRect(row, col).center();
        QWidget* target = g->childAt(centre);
        if (!target) target = g->viewport();
        return {target, target->mapFrom(g, centre)};
    }
    static int recordRow(vgrid::FlexGrid* g, int id) {
        const int c = g->ColIndex(QStringLiteral("ObjID"));
        for (int r = g->FixedRows() + 1; r < g->Rows(); ++r)
            if (g->TextMatrix(r, c).toInt() == id) return r;
        return -1;
    }
    QString status(int id) {
        return conn().Scalar(QStringLiteral("Select AuthStatus From EquipMent Where ID=?"), {id}).toString();
    }
};

} // namespace

TEST_P(ApprovalList, AnApprovalBatchListShowsItsTicksAndTheAllRowsRow) {
    for (int id : {1, 2, 3})
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into OA_FlowAuthList (ID, ObjID, DBID, FlowID, Code, BillMan, "
                           "NextAuthMan, AuthStatus) Values (?,?,5101,1,?,'张三','Admin,','等待办理')"),
            {id, id, QStringLiteral("ZC-%1").arg(id)}))
            << conn().LastError().toStdString();
    auto w = open(1);
    FlexGrid* g = w->grdPage;
    for (const char* key :
         {"@AuthPass", "@AuthNoPass", "@AuthNote", "@IsLock", "DBID", "ObjID", "FLowID", "BillMan"})
        EXPECT_GE(g->ColIndex(QString::fromLatin1(key)), 1) << key;
    const int marks = g->FixedRows();
    ASSERT_EQ(g->Rows() - marks, 4); // the marks row and three records
    EXPECT_EQ(g->TextMatrix(marks, g->ColIndex(QStringLiteral("Code"))), QString());
    EXPECT_EQ(g->Cell(vgrid::CellSetting::BackColor, marks, 1).toLongLong(), 0x80000018LL);
    for (int r = marks; r < g->Rows(); ++r) {
        EXPECT_EQ(g->TextMatrix(r, g->ColIndex(QStringLiteral("@AuthPass"))), QStringLiteral("False"));
        EXPECT_EQ(g->TextMatrix(r, g->ColIndex(QStringLiteral("@AuthNoPass"))), QStringLiteral("False"));
    }
    EXPECT_FALSE(g->TextMatrix(marks + 1, g->ColIndex(QStringLiteral("Code"))).isEmpty());
}

// The approver ticks one row 通过 with a click, another 未通过 with Space and a third 通过 with a
// double-click (which only ticks, opening nothing); 批量提交 then passes and rejects those records.
TEST_P(ApprovalList, TicksSetByClickSpaceAndDoubleClickAreWhatBatchSubmitActsOn) {
    ASSERT_NO_FATAL_FAILURE(waitingAssets());
    auto w = open(1);
    FlexGrid* g = w->grdPage;
    const int pass = g->ColIndex(QStringLiteral("@AuthPass"));
    const int reject = g->ColIndex(QStringLiteral("@AuthNoPass"));
    ASSERT_GE(pass, 1);
    ASSERT_GE(reject, 1);
    const int r1 = recordRow(g, 1), r2 = recordRow(g, 2), r3 = recordRow(g, 3);
    ASSERT_GT(r1, 0);
    ASSERT_GT(r2, 0);
    ASSERT_GT(r3, 0);

    auto [w1, p1] = cellTarget(g, r1, pass);
    QTest::mouseClick(w1, Qt::LeftButton, {}, p1);
    EXPECT_EQ(g->TextMatrix(r1, pass), QStringLiteral("True"));
    // A second click takes the tick away again, a third sets it.
    QTest::mouseClick(w1, Qt::LeftButton, {}, p1, 600);
    EXPECT_EQ(g->TextMatrix(r1, pass), QStringLiteral("False"));
    QTest::mouseClick(w1, Qt::LeftButton, {}, p1, 600);
    EXPECT_EQ(g->TextMatrix(r1, pass), QStringLiteral("True"));

    g->Select(r2, reject);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_EQ(g->TextMatrix(r2, reject), QStringLiteral("True"));

    auto [w3, p3] = cellTarget(g, r3, pass);
    QTest::mouseClick(w3, Qt::LeftButton, {}, p3, 600);
    QTest::mouseDClick(w3, Qt::LeftButton, {}, p3);
    EXPECT_EQ(g->TextMatrix(r3, pass), QStringLiteral("True"));
    EXPECT_TRUE(QApplication::activeModalWidget() == nullptr);

    boxes.Clear();
    QAction* submit = frmDocument::Button(w->tbrTop[0], QStringLiteral("BatchSubmit"));
    ASSERT_NE(submit, nullptr);
    submit->trigger();
    ASSERT_GE(boxes.Count(), 1);
    EXPECT_EQ(boxes.Messages()[0].prompt, QStringLiteral("已经提交[3]条记录"));
    EXPECT_EQ(status(1), QStringLiteral("等待办理"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select AuthStepNo From EquipMent Where ID=1")).toInt(), 1);
    EXPECT_EQ(status(2), QStringLiteral("未提交/未通过"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select AuthStepNo From EquipMent Where ID=3")).toInt(), 1);
}

// The marks row ticked 通过 with a click sets every row; 批量提交 then passes them all, the records'
// reads and the history and overview rows going by the hundred: a further row costs a statement or
// two (its record and its overview row written), not a level and a history row of its own.
TEST_P(ApprovalList, TheMarksRowPassesEveryRowAndAFurtherRowCostsLittle) {
    ASSERT_NO_FATAL_FAILURE(waitingAssets());
    // Three steps, all Admin's: no row concludes.
    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "Insert Into OA_FlowStep (ID, ObjID, StepNo, Name, AuthManList) Values (3, 1, 3, '终审', 'Admin')")));
    const auto passAll = [&](int expected) {
        auto w = open(1);
        FlexGrid* g = w->grdPage;
        const int pass = g->ColIndex(QStringLiteral("@AuthPass"));
        EXPECT_EQ(g->Rows() - g->FixedRows(), expected + 1);
        auto [target, at] = cellTarget(g, g->FixedRows(), pass);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            EXPECT_EQ(g->TextMatrix(r, pass), QStringLiteral("True")) << r;
        boxes.Clear();
        QAction* submit = frmDocument::Button(w->tbrTop[0], QStringLiteral("BatchSubmit"));
        EXPECT_NE(submit, nullptr);
        const int sent = submit ? vrtest::StatementsSent(conn(), [&] { submit->trigger(); }) : 0;
        EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已经提交[%1]条记录").arg(expected));
        return sent;
    };
    const int few = passAll(3);
    for (int id = 101; id <= 140; ++id) {
        waitingAsset(id);
        ASSERT_FALSE(HasFatalFailure());
    }
    const int many = passAll(43);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From EquipMent Where AuthStepNo=1")).toInt(), 40);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From EquipMent Where AuthStepNo=2")).toInt(), 3);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From OA_AuthStep")).toInt(), 3 * 2 + 40);
    EXPECT_LE(many - few, 40 * 2 + 20) << few << " " << many;
}

// A locked row (its action recorded) keeps its ticks, whatever the user clicks.
TEST_P(ApprovalList, ALockedRowCannotBeTicked) {
    ASSERT_NO_FATAL_FAILURE(waitingAssets());
    auto w = open(1);
    FlexGrid* g = w->grdPage;
    const int pass = g->ColIndex(QStringLiteral("@AuthPass"));
    const int r1 = recordRow(g, 1);
    ASSERT_GT(r1, 0);
    g->SetTextMatrix(r1, g->ColIndex(QStringLiteral("@IsLock")), QStringLiteral("True"));
    auto [target, point] = cellTarget(g, r1, pass);
    QTest::mouseClick(target, Qt::LeftButton, {}, point);
    EXPECT_EQ(g->TextMatrix(r1, pass), QStringLiteral("False"));
}

// An order of an approval bill in the worklist opens in the order window to be approved, with the
// list's need-approval value; the kind is found among the order kinds.
TEST_P(ApprovalList, AnApprovalBillOfTheWorklistOpensInTheOrderWindow) {
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Insert Into OA_FlowAuthList (ID, ObjID, DBID, FlowID, Code, BillMan, NextAuthMan, "
                       "AuthStatus, ParentID) Values (9, 7, 9, 25, 'SP-1', '张三', 'Admin,', '等待办理', 0)")))
        << conn().LastError().toStdString();
    std::vector<std::array<long, 3>> opened;
    mdlLinks::Records().openOrderForAuth = [&](long kind, long id, long needAuth, QWidget*) {
        opened.push_back({kind, id, needAuth});
        return 1L;
    };
    auto w = std::make_unique<frmDocument>();
    w->SetAuthState(1);
    w->SetNeedAuth(1);
    w->InitEx(4213, QStringLiteral("DBTblList"), nullptr);
    w->SetLoadAll(1);
    w->show();
    ASSERT_TRUE(listtest::SettleList(*w));
    FlexGrid* g = w->grdPage;
    int row = -1;
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        if (g->TextMatrix(r, g->ColIndex(QStringLiteral("ObjID"))).toInt() == 7) row = r;
    ASSERT_GT(row, 0);
    w->grdPage->SetRow(row);
    mdlDoc::grdPage_DblClick(*w);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (std::array<long, 3>{9, 7, 1}));
}

VR_INSTANTIATE_DB_TEST(ApprovalList);
