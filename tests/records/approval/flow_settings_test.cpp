// 流程设置 as a fresh install ships it: the flows with their columns above the steps of the current
// flow; a flow made in the window with its steps and approvers is stored, read back on reopening and
// is the flow the approval look-ups find.
#include "app/session.h"
#include "core/msg_box.h"
#include "data/dlg_type_set_ex.h"
#include "data/window_env.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "records/approval/doc_flow.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>

namespace {

// Answers each permission question in favour of the user, so that what the window shows and
// accepts depends on the shipped definitions and not on rights.
class AllRights : public mdlSystem::PermissionSource {
public:
    int GetGroupPermBase(const QString&) override { return 0; }
    QString GetGroupPermList(int, int) override { return QStringLiteral("all"); }
    bool IsOperDenied(int, int) override { return false; }
    bool HasUserOperPerm(int, int, int) override { return true; }
};

// Reads the heading row from the first column that is not fixed and leaves out hidden columns, so
// the result is what the user sees, in screen order.
QStringList shownCaptions(vgrid::FlexGrid* g) {
    QStringList out;
    for (int c = g->FixedCols(); c < g->Cols(); ++c)
        if (!g->ColHidden(c)) out << g->TextMatrix(0, c);
    return out;
}

// Runs the real window on two fresh databases: the main one holds the flows, and cfg holds the
// window's configuration. Tests open the window, work in its grids as a user would and then read
// the tables and the approval look-ups.
class FlowSettings : public vrtest::DbTest {
protected:
    // The environment is given the address of this object, so it must exist for as long as env
    // does.
    AllRights rights;
    std::unique_ptr<vrtest::TempDatabase> cfg;
    std::unique_ptr<datatest::WindowEnv> env;
    // Becomes null when the window is destroyed, by the test or by itself, so TearDown cannot
    // delete it twice.
    QPointer<dlgTypeSetEx> w;
    // Lives as long as the fixture, so a message raised at any point of a test is counted.
    MsgBoxCapture boxes;

    void SetUp() override {
        shipped = QStringLiteral("tmpvr");
        DbTest::SetUp();
        // The steps below need the base's database, which is missing if the base skipped or
        // failed.
        if (IsSkipped() || HasFatalFailure()) return;
        cfg = std::make_unique<vrtest::TempDatabase>(GetParam(), QStringLiteral("vrcfg"));
        ASSERT_TRUE(cfg->ok()) << cfg->error.toStdString();
        QString err;
        const QString dir = vrtest::SourcePath("/schema");
        // Both databases are built from the shipped definitions, this one as vrcfg and the main
        // one as tmpvr, so the tests see what a fresh install would show.
        ASSERT_TRUE(vrtest::MakeShipped(*cfg->conn, QStringLiteral("vrcfg"), &err)) << err.toStdString();
        ASSERT_TRUE(vrtest::MakeShipped(conn(), QStringLiteral("tmpvr"), &err)) << err.toStdString();
        env = std::make_unique<datatest::WindowEnv>(db->conn, &rights);
        // Set after the environment is built, so that the configuration is read from cfg whatever
        // the environment has put there.
        gDbSys = cfg->conn;
        gSession.UserName = QStringLiteral("Admin");
    }
    void TearDown() override {
        // The window goes first, then the environment, then the configuration database, so that
        // nothing is taken away while something built on it still exists.
        if (w) delete w.data();
        env.reset();
        cfg.reset();
        gSession.UserName.clear();
        DbTest::TearDown();
    }
    // Gives null if the window could not be made, which callers must check. Otherwise it returns
    // once the window is on screen, because the cell editors and key presses need a visible
    // window.
    dlgTypeSetEx* openWindow() {
        dlgTypeSetEx* d = mdlTypeSet::ShowTypeSetEx(1218, nullptr);
        if (d) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        }
        return d;
    }
    // Types into a cell as the user does and confirms with Enter.
    static void typeInto(vgrid::FlexGrid* g, int row, const QString& key, const QString& text) {
        // A missing column gives an index below 1, and going on would put the text into the wrong
        // cell.
        ASSERT_GE(g->ColIndex(key), 1) << key.toStdString();
        g->SetRow(row);
        g->SetCol(g->ColIndex(key));
        g->EditCell();
        // The editor exists only after EditCell has opened it. A cell with another kind of editor,
        // or with none, ends the helper here.
        auto* line = qobject_cast<QLineEdit*>(g->EditWindow());
        ASSERT_NE(line, nullptr) << key.toStdString();
        line->setText(text);
        // setText only fills the editor, and it is the Enter key that confirms the entry. The
        // events are then processed so that what follows from it is done before the caller reads
        // the grid.
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The entry of a context menu, chosen.
    static void choose(QMenu* menu, const QString& caption) {
        for (QAction* a : menu->actions())
            if (a->text() == caption) {
                // The function returns straight after the choice, so the failure at the end is
                // reached only when no entry has the caption.
                a->trigger();
                menu->close();
                return;
            }
        ADD_FAILURE() << "no entry " << caption.toStdString();
    }
    // Gives the first data row whose cell equals the text, or -1. Callers test for a value above
    // 0, since row 0 is the heading.
    static int rowOf(vgrid::FlexGrid* g, const QString& key, const QString& text) {
        const int c = g->ColIndex(key);
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            if (g->TextMatrix(r, c) == text) return r;
        return -1;
    }
};

TEST_P(FlowSettings, TheFlowsShowWithTheirColumnsAndTheStepsOfTheCurrentFlow) {
    w = openWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("流程设置"));
    EXPECT_EQ(shownCaptions(w->grdLeft), (QStringList{"流程名称", "单据类型编号", "发起人", "排序"}));
    const int shipped = conn().Scalar(QStringLiteral("Select Count(*) From OA_FlowList")).toInt();
    // Compared with the count in the table and not with a fixed number, so flows added to the
    // shipped data do not break the test.
    ASSERT_EQ(w->grdLeft->Rows() - w->grdLeft->FixedRows(), shipped);
    const int asset = rowOf(w->grdLeft, QStringLiteral("Name"), QStringLiteral("资产登记审批"));
    ASSERT_GT(asset, 0);
    EXPECT_EQ(w->grdLeft->TextMatrix(asset, w->grdLeft->ColIndex(QStringLiteral("DBID"))),
              QStringLiteral("5101"));
    EXPECT_EQ(w->grdLeft->TextMatrix(asset, w->grdLeft->ColIndex(QStringLiteral("UserListPerm"))),
              QStringLiteral("[所有人]"));
    // Making the row current is what fills the step grid, so the checks on the steps have to come
    // after it.
    w->grdLeft->SetRow(asset);
    vgrid::FlexGrid* steps = w->DetailGrid();
    EXPECT_EQ(shownCaptions(steps), (QStringList{"步骤号", "步骤名称", "审批人"}));
    ASSERT_EQ(steps->Rows() - steps->FixedRows(), 2);
    EXPECT_EQ(steps->TextMatrix(1, steps->ColIndex(QStringLiteral("Name"))), QStringLiteral("部门审核"));
    EXPECT_EQ(steps->TextMatrix(2, steps->ColIndex(QStringLiteral("StepNo"))), QStringLiteral("2"));
    EXPECT_EQ(steps->TextMatrix(2, steps->ColIndex(QStringLiteral("AuthManList"))), QStringLiteral("Admin"));
}

// An administrator makes a two-step flow of equipment issues for 张三 and 李四, ahead of the shipped
// one: it is stored as typed, shows again when the window is opened anew, and 张三's issues go
// through it with its approvers.
TEST_P(FlowSettings, AFlowMadeWithItsStepsAndApproversIsStoredAndReadBack) {
    w = openWindow();
    ASSERT_TRUE(w);
    vgrid::FlexGrid* flows = w->grdLeft;
    const int before = flows->Rows();
    choose(w->PopupMenu(false), QStringLiteral("增加"));
    ASSERT_EQ(flows->Rows(), before + 1);
    // The new flow's row, below the current one: the user picks it.
    const int flowID = conn().Scalar(QStringLiteral("Select Max(ID) From OA_FlowList")).toInt();
    const int row = rowOf(flows, QStringLiteral("ID"), QString::number(flowID));
    ASSERT_GT(row, 0);
    flows->SetRow(row);
    // The helper's own assertions only leave the helper, so each call is wrapped to stop the test
    // at the first cell that cannot be edited.
    ASSERT_NO_FATAL_FAILURE(typeInto(flows, row, QStringLiteral("Name"), QStringLiteral("出库快审")));
    ASSERT_NO_FATAL_FAILURE(typeInto(flows, row, QStringLiteral("DBID"), QStringLiteral("6027")));
    ASSERT_NO_FATAL_FAILURE(
        typeInto(flows, row, QStringLiteral("UserListPerm"), QStringLiteral("张三,李四")));
    // Order 0 puts the flow ahead of the shipped one for the same record kind, which the look-up
    // for 张三 at the end relies on.
    ASSERT_NO_FATAL_FAILURE(typeInto(flows, row, QStringLiteral("StepS"), QStringLiteral("0")));
    // Steps are added to the current flow, so this must be the new one before the loop begins.
    EXPECT_EQ(w->mlngCurTypeID, flowID);

    vgrid::FlexGrid* steps = w->DetailGrid();
    ASSERT_EQ(steps->Rows(), steps->FixedRows()); // a new flow has no steps yet
    const QStringList names{QStringLiteral("库管审核"), QStringLiteral("设备部审批")};
    const QStringList approvers{QStringLiteral("李四"), QStringLiteral("Admin,王五")};
    for (int i = 0; i < 2; ++i) {
        // The new step appears as the last row, so its row number is read again in each round: the
        // first step is at offset 0 below the headings, the second at 1.
        w->DetailButton(0, QStringLiteral("Add"))->trigger();
        const int r = steps->Rows() - 1;
        ASSERT_EQ(r - steps->FixedRows(), i);
        ASSERT_NO_FATAL_FAILURE(typeInto(steps, r, QStringLiteral("StepNo"), QString::number(i + 1)));
        ASSERT_NO_FATAL_FAILURE(typeInto(steps, r, QStringLiteral("Name"), names[i]));
        ASSERT_NO_FATAL_FAILURE(typeInto(steps, r, QStringLiteral("AuthManList"), approvers[i]));
    }
    // A message during the edits would mean that one of the entries was questioned or rejected.
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    w->close();
    // Destroys the window and its grids, so the values checked later come from the database and
    // not from memory. The pointers flows and steps are invalid from here on, and steps is fetched
    // anew from the second window.
    delete w.data();

    // Stored as typed.
    vdb::RecordsetPtr flow =
        conn().OpenRecordsetP(QStringLiteral("Select * From OA_FlowList Where ID=?"), {flowID});
    ASSERT_TRUE(flow && !flow->EOF_());
    EXPECT_EQ(flow->Value(QStringLiteral("Name")).toString(), QStringLiteral("出库快审"));
    EXPECT_EQ(flow->Value(QStringLiteral("DBID")).toInt(), 6027);
    EXPECT_EQ(flow->Value(QStringLiteral("UserListPerm")).toString(), QStringLiteral("张三,李四"));

    // Read back by the window.
    w = openWindow();
    ASSERT_TRUE(w);
    // Found by name this time, as a user would look for it, and its row may differ from the one it
    // was added in.
    const int again = rowOf(w->grdLeft, QStringLiteral("Name"), QStringLiteral("出库快审"));
    ASSERT_GT(again, 0);
    w->grdLeft->SetRow(again);
    steps = w->DetailGrid();
    ASSERT_EQ(steps->Rows() - steps->FixedRows(), 2);
    for (int i = 0; i < 2; ++i) {
        const int r = steps->FixedRows() + i;
        EXPECT_EQ(steps->TextMatrix(r, steps->ColIndex(QStringLiteral("StepNo"))), QString::number(i + 1));
        EXPECT_EQ(steps->TextMatrix(r, steps->ColIndex(QStringLiteral("Name"))), names[i]);
        EXPECT_EQ(steps->TextMatrix(r, steps->ColIndex(QStringLiteral("AuthManList"))), approvers[i]);
    }

    // The flow the approvals use: 张三 starts it, 王五 still has the shipped one.
    EXPECT_EQ(mdlDoc::GetUserFlowID(QStringLiteral("张三"), 6027), flowID);
    // 王五 approves the second step but is not among those who may start the flow, and being an
    // approver does not let him start it.
    EXPECT_NE(mdlDoc::GetUserFlowID(QStringLiteral("王五"), 6027), flowID);
    EXPECT_EQ(mdlDoc::GetFlowMaxStep(flowID), 2);
    QString stepName;
    // The step lists plain names without a leader token, so the result is the stored text
    // unchanged, whoever the maker is.
    EXPECT_EQ(mdlDoc::GetFlowStepAuthMan(flowID, 2, QStringLiteral("张三"), stepName),
              QStringLiteral("Admin,王五"));
    EXPECT_EQ(stepName, QStringLiteral("设备部审批"));
}

} // namespace

VR_INSTANTIATE_DB_TEST(FlowSettings);
