// The report window's commands that change things beyond the grid, as a user meets them: editing the
// report tree (every user's definitions), grid layouts into and out of style files, the issue bill
// from goods-use rows, a row's attached file, the equipment day statistics, and the recalculation of
// executed amounts, each document whole or not at all.
#include "report_results_fixture.h"

#include "app/soft_parm.h"
#include "core/error_log.h"
#include "core/file_dialogs.h"
#include "data/data_links.h"
#include "data/data_scope.h"
#include "data/dlg_grid_set.h"
#include "data/grid_style.h"
#include "data/tree_index.h"
#include "shell/extern_programs.h"
#include "support/fail_each_statement.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <deque>

namespace {

using reporttest::ReportResultsTest;

// Answers the file dialogs with fixed paths.
class FixedFileDialogs : public mdlFile::FileDialogProvider {
public:
    // Tests set these between commands; an empty openPath makes OpenFiles return an empty list,
    // which is how a dialog closed without a choice looks to the caller.
    QString openPath, savePath;
    QStringList OpenFiles(const mdlFile::FileDialogRequest&) override {
        return openPath.isEmpty() ? QStringList() : QStringList{openPath};
    }
    QString SaveFile(const mdlFile::FileDialogRequest&) override { return savePath; }
    QString Folder(const mdlFile::FolderDialogRequest&) override { return QString(); }
};

// Replaces the links that would put a dialog on screen or start another program, so that a command
// runs to its end inside the test and leaves a trace to check: answers taken from groupAnswers,
// calls counted in groupAsked, targets collected in openedFiles.
class ReportCommandsTest : public ReportResultsTest {
protected:
    mdlLinks::KeepLinks<DataLinks> keepData{mdlLinks::Data()};
    // Taken from the front, one for each time the group dialog is asked for; with none left the
    // dialog returns no value, so a test has to queue its answers before it runs the command.
    std::deque<mdlIndex::GroupInput> groupAnswers;
    // Counts a request even when no answer is queued, so an unchanged count proves that a command
    // stopped before it reached the dialog.
    int groupAsked = 0;
    QStringList openedFiles;

    void SetUp() override {
        ReportResultsTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be asked for here before the links are changed.
        if (IsSkipped() || HasFatalFailure()) return;
        mdlLinks::Data().groupDialog = [this](QWidget*, const QString&, const QString&,
                                              const QString&) -> std::optional<mdlIndex::GroupInput> {
            ++groupAsked;
            if (groupAnswers.empty()) return std::nullopt;
            mdlIndex::GroupInput a = groupAnswers.front();
            groupAnswers.pop_front();
            return a;
        };
        // Records the target and reports success without starting anything. The lambda holds this,
        // which is why TearDown clears it while the fixture still exists.
        mdlSystem::Extern().openTarget = [this](const QString& target) {
            openedFiles << target;
            return true;
        };
    }
    void TearDown() override {
        mdlSystem::Extern().openTarget = nullptr;
        ReportResultsTest::TearDown();
    }
    // Reads from the configuration database, where AnlyList, GridList and GridDisp are kept;
    // conn() is the account set and holds the documents and equipment.
    QVariant cfgScalar(const QString& sql, const QVariantList& params = {}) {
        return cfg->conn->Scalar(sql, params);
    }
    // "name:parent" of the definitions in stored order below a group.
    QStringList storedChildren(long parentID) {
        // An entry is the bare name. ID settles the order of rows that share an OrderNo, so two
        // reads of the same rows give equal lists.
        vdb::RowsRead read;
        EXPECT_TRUE(cfg->conn->ReadRows(
            QStringLiteral("Select Name From AnlyList Where ParentID=? Order By OrderNo, ID"),
            {qlonglong(parentID)}, &read));
        QStringList out;
        for (const auto& r : read.rows)
            out << r.value(0).toString();
        return out;
    }
    // Lists the direct children, not deeper levels. A group that is not in the tree gives an empty
    // list, because the loop tests g before it asks for its child count.
    static QStringList shownChildren(frmReport& w, const char* group) {
        QStringList out;
        QTreeWidgetItem* g = node(w, QString::fromUtf8(group));
        for (int i = 0; g && i < g->childCount(); ++i)
            out << g->child(i)->text(0);
        return out;
    }
    // ASSERT_NE needs a void function and leaves just this helper: if the name is missing the test
    // records the failure and carries on with whichever item was current before.
    static void select(frmReport& w, const char* name) {
        QTreeWidgetItem* n = node(w, QString::fromUtf8(name));
        ASSERT_NE(n, nullptr) << name;
        w.treeGroup->setCurrentItem(n);
    }
    // Everything the tree commands may change, for comparing before and after.
    QString definitions() {
        // Rows are sorted by ID, not by OrderNo, so a move shows as a changed OrderNo in its row
        // and a rename as a changed Name, and two snapshots can be compared as plain text.
        vdb::RowsRead read;
        EXPECT_TRUE(cfg->conn->ReadRows(
            QStringLiteral("Select ID, ParentID, OrderNo, Name, IsHide From AnlyList Order By ID"), {},
            &read));
        QStringList out;
        for (const auto& r : read.rows) {
            QStringList cells;
            for (const QVariant& v : r)
                cells << v.toString();
            out << cells.join(u'|');
        }
        return out.join(u'\n');
    }
};

TEST_P(ReportCommandsTest, TreeCommandsEditTheStoredDefinitions) {
    auto w = open(-1, [](frmReport& r) { r.SetParm(1); });
    boxes.Queue({vbOK, vbOK});
    // 增加子分组 under a group, 增加分组 beside a report.
    groupAnswers = {{QString(), QStringLiteral("新分组")}, {QString(), QStringLiteral("旁组")}};
    select(*w, "计划提醒");
    w->CmdBars_Execute(1036);
    select(*w, "已过期维修计划");
    w->CmdBars_Execute(1035);
    EXPECT_EQ(groupAsked, 2);
    // Both new groups belong under 38: command 1036 takes the selected group as the parent, while
    // 1035 takes the parent of the selected report.
    EXPECT_EQ(cfgScalar(QStringLiteral("Select Count(*) From AnlyList Where ParentID=38 And Name In (?, ?)"),
                        {QStringLiteral("新分组"), QStringLiteral("旁组")})
                  .toInt(),
              2)
        << boxes.LastPrompt().toStdString();
    EXPECT_TRUE(shownChildren(*w, "计划提醒").contains(QStringLiteral("新分组")));
    EXPECT_TRUE(shownChildren(*w, "计划提醒").contains(QStringLiteral("旁组")));
    // 修改报表名称 renames a report as well as a group.
    groupAnswers = {{QString(), QStringLiteral("逾期维修计划")}};
    select(*w, "已过期维修计划");
    w->CmdBars_Execute(1038);
    // Looked up by ID, so this also shows that renaming changes the existing row instead of
    // replacing it with a new one.
    EXPECT_EQ(cfgScalar(QStringLiteral("Select Name From AnlyList Where ID=6041")).toString(),
              QStringLiteral("逾期维修计划"));
    // The tree has to carry the new name too, since the commands are aimed by finding a node
    // through its text.
    EXPECT_NE(node(*w, QStringLiteral("逾期维修计划")), nullptr);
    // 上移 and 下移: the tree and the stored order move together.
    const QStringList before = storedChildren(38);
    select(*w, "今日维修计划");
    w->CmdBars_Execute(1041);
    // The expected order is the stored one with the report a single place earlier, for example
    // from index 2 to index 1. The report must not be the first child, or the target index would
    // be -1.
    QStringList up = before;
    up.move(up.indexOf(QStringLiteral("今日维修计划")), up.indexOf(QStringLiteral("今日维修计划")) - 1);
    EXPECT_EQ(storedChildren(38), up);
    EXPECT_EQ(shownChildren(*w, "计划提醒"), up);
    // Nothing is selected again here, so the moved report must still be the current item after
    // 1041; one step down then has to give back exactly the order from before.
    w->CmdBars_Execute(1042);
    EXPECT_EQ(storedChildren(38), before);
    // 删除类型: an empty group goes; one holding reports is refused.
    select(*w, "新分组");
    w->CmdBars_Execute(1037);
    EXPECT_EQ(
        cfgScalar(QStringLiteral("Select Count(*) From AnlyList Where Name=?"), {QStringLiteral("新分组")})
            .toInt(),
        0)
        << boxes.LastPrompt().toStdString();
    EXPECT_EQ(node(*w, QStringLiteral("新分组")), nullptr);
    boxes.Clear();
    select(*w, "子组");
    w->CmdBars_Execute(1037);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("不能删除此目录,请先删除该目录的子目录!\n\n"));
    // Both rows are still stored, so the refusal came before anything was deleted.
    EXPECT_EQ(cfgScalar(QStringLiteral("Select Count(*) From AnlyList Where ID In (39, 6044)")).toInt(), 2);
    // Another window reads the same definitions.
    auto again = open();
    EXPECT_EQ(shownChildren(*again, "计划提醒"), shownChildren(*w, "计划提醒"));
}

// The tree commands check the group right of the tree operations and nothing more: without the
// administrator rights they still work, without the group right they are refused.
TEST_P(ReportCommandsTest, TreeCommandsNeedTheGroupRight) {
    auto w = open(-1, [](frmReport& r) { r.SetParm(1); });
    grant(false);
    groupAnswers = {{QString(), QStringLiteral("不需管理员")}};
    select(*w, "计划提醒");
    w->CmdBars_Execute(1036);
    // Shows the command working before the right is withdrawn. The empty group it adds is also
    // what the deletion case below aims at: nothing but the missing right stands in the way of
    // deleting it.
    EXPECT_EQ(cfgScalar(QStringLiteral("Select Count(*) From AnlyList Where Name='不需管理员'")).toInt(), 1);
    // Group management (1034) withdrawn.
    struct NoGroupRight final : mdlSystem::PermissionSource {
        int GetGroupPermBase(const QString&) override { return 0; }
        QString GetGroupPermList(int, int) override { return QStringLiteral("all"); }
        // Denies 1034 and no other command. The tree commands have the ids 1035 to 1042, so their
        // refusal shows that they are checked under 1034 and not under their own ids.
        bool IsOperDenied(int commandId, int) override { return commandId == 1034; }
        bool HasUserOperPerm(int, int, int) override { return true; }
    } noGroupRight;
    // The link points at a local object, so it has to be set back to null before the test returns.
    mdlLinks::Data().permissions = &noGroupRight;
    // Taken after the group above was added, so that group is part of the state that has to stay
    // unchanged.
    const QString before = definitions();
    const int askedBefore = groupAsked;
    // Every command is paired with a node it could work on: 1035 with a report, 1036 with a group,
    // 1037 with an empty group, so that a refusal cannot be mistaken for a command that had
    // nothing to do.
    const struct {
        int id;
        const char* node;
    } cases[] = {{1035, "今日维修计划"}, {1036, "计划提醒"},     {1037, "不需管理员"},
                 {1038, "今日维修计划"}, {1041, "今日维修计划"}, {1042, "已过期维修计划"}};
    for (const auto& c : cases) {
        boxes.Clear();
        // An answer is ready for each case, so a command that got past the check and asked for a
        // name would have one to write, and the definitions would differ.
        groupAnswers = {{QString(), QStringLiteral("越权")}};
        select(*w, c.node);
        w->CmdBars_Execute(c.id);
        EXPECT_GE(boxes.Count(), 1) << c.id << ": the refusal is told";
        EXPECT_EQ(definitions(), before) << c.id;
    }
    // The refusal has to come before the name is asked for, not after the user has typed it.
    EXPECT_EQ(groupAsked, askedBefore);
    mdlLinks::Data().permissions = nullptr;
}

TEST_P(ReportCommandsTest, GridLayoutsGoIntoStyleFilesAndComeBack) {
    // QFile::copy creates no folders, so the target folder has to exist first.
    QDir(programDir.path()).mkpath(QStringLiteral("Data"));
    ASSERT_TRUE(QFile::copy(vrtest::BinaryPath("/Data/style.grd"), mdlGridEx::StyleTemplatePath()));
    auto dialogs = std::make_shared<FixedFileDialogs>();
    mdlLinks::Core().fileDialogs = dialogs;
    gSession.SysDBVer = 3;
    gSession.SysVer = 14;
    const QString keepIndex = gSoftParm.StrGridListIndex;
    gSoftParm.StrGridListIndex = QStringLiteral("106");
    // Two layouts belong to SoftID 106 and one to 999. An export of all layouts must therefore
    // list 6021 and 6099 and leave out 7777.
    cfgExec("Insert Into GridList (GridType, SoftID, FixRows) Values (6021, 106, 1), (6099, 106, 1), "
            "(7777, 999, 1)");
    cfgExec("Insert Into GridDisp (ID, GridType, OrderNo, [Key], Caption, Width, IsHidden) Values "
            "(1, 6021, 1, 'ID', '编号', 800, 0), (2, 6021, 2, 'JHState', '状态', 900, 0), "
            "(3, 6099, 1, 'X', '甲', 800, 0), (4, 7777, 1, 'Y', '乙', 800, 0)");
    exec("Insert Into Equip_WXJH (ID, JHState) Values (1, 2)");
    auto w = open();
    run(*w, QStringLiteral("已过期维修计划"));
    // The report has to use the grid type whose layout was stored above; otherwise the export of
    // its own layout would not concern these rows.
    ASSERT_EQ(w->GridType(), 6021);
    const int stateCol = w->grdPage->ColIndex(QStringLiteral("JHState"));
    ASSERT_GT(stateCol, 0);
    EXPECT_EQ(w->grdPage->TextMatrix(0, stateCol), QStringLiteral("状态"));

    // Opens the exported file as a database of its own and lists the grid types in it. A type
    // stored twice would appear twice and fail the comparison, so this checks for duplicates as
    // well as for missing layouts.
    auto gridTypesIn = [](const QString& file) {
        vdb::Vollex11Conn c;
        c.DBType = 0;
        c.DataSource = file;
        EXPECT_TRUE(c.Open()) << file.toStdString();
        QList<int> types;
        auto rs = c.OpenRecordset(QStringLiteral("Select GridType From GridList Order By GridType"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            types << rs->Value(0).toInt();
        return types;
    };
    // 12: the report's own layout, which the file then carries changed.
    dialogs->savePath = programDir.filePath(QStringLiteral("one.grd"));
    boxes.Clear();
    w->CmdBars_Execute(12);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("成功导出！"));
    EXPECT_EQ(gridTypesIn(dialogs->savePath), (QList<int>{6021}));
    {
        // The block ends the life of this connection before the import reads the same file.
        vdb::Vollex11Conn file;
        file.DBType = 0;
        file.DataSource = dialogs->savePath;
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(
            file.Execute(QStringLiteral("Update GridDisp Set Caption='计划状态' Where [Key]='JHState'")));
    }
    // 11: imported, and the grid shows it at once.
    dialogs->openPath = dialogs->savePath;
    w->CmdBars_Execute(11);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("成功导入"));
    EXPECT_EQ(
        cfgScalar(QStringLiteral("Select Caption From GridDisp Where GridType=6021 And [Key]='JHState'"))
            .toString(),
        QStringLiteral("计划状态"));
    // The heading is read without running the report again, so the import itself has to renew the
    // columns of the open grid.
    EXPECT_EQ(w->grdPage->TextMatrix(0, w->grdPage->ColIndex(QStringLiteral("JHState"))),
              QStringLiteral("计划状态"));
    // 13 from the tree's popup: the variant's layouts only; 14 brings a file's layouts back.
    dialogs->savePath = programDir.filePath(QStringLiteral("all.grd"));
    w->CmdBars_Execute(13);
    EXPECT_EQ(gridTypesIn(dialogs->savePath), (QList<int>{6021, 6099}));
    // The stored caption is changed after the export, so that the import has something to undo: 甲
    // went into the file, 丙 is stored now, and 甲 must be back afterwards.
    cfgExec("Update GridDisp Set Caption='丙' Where GridType=6099");
    dialogs->openPath = dialogs->savePath;
    w->CmdBars_Execute(14);
    EXPECT_EQ(cfgScalar(QStringLiteral("Select Caption From GridDisp Where GridType=6099")).toString(),
              QStringLiteral("甲"));
    // The drop-down's 导出所有网格样式 is the same export.
    dialogs->savePath = programDir.filePath(QStringLiteral("menu.grd"));
    w->tbrTop->findChild<QAction*>(QStringLiteral("mnu_expall"))->trigger();
    EXPECT_EQ(gridTypesIn(dialogs->savePath), (QList<int>{6021, 6099}));
    gSoftParm.StrGridListIndex = keepIndex;
}

TEST_P(ReportCommandsTest, AnIssueBillFromTheGoodsUseRows) {
    // The IIf gives an average price of 0 where the amounts add up to 0, which avoids a division
    // by zero.
    cfgExec(
        "Insert Into AnlyList (ID, ParentID, OrderNo, Name, GridType, BuildType, SqlConType, IsTip, IsHide, "
        "SqlQuery) Values (2417, 32, 9, '物资领用统计', 0, 0, -1, 0, 0, 'Select D.CLCode, D.CLName, D.Unit, "
        "Sum(D.Amount) As SumAmount, IIf(Sum(D.Amount)=0, 0, Sum(D.SumP)/Sum(D.Amount)) As AvgPrice, "
        "Sum(D.SumP) As SumP From Equip_PJD As D Inner Join Equip_PJM As M On D.PID=M.ID Group By D.CLCode, "
        "D.CLName, D.Unit Order By D.CLCode')");
    exec("Insert Into Equip_PJM (ID, BillCode) Values (1, 'LY1'), (2, 'LY2')");
    // B01 is on both bills and becomes one row: amount 2 + 3 = 5, sum 20 + 40 = 60, average price
    // 60 / 5 = 12. C01 stays at 1 for 500.
    exec("Insert Into Equip_PJD (ID, PID, CLCode, CLName, Unit, Amount, SumP) Values "
         "(1, 1, 'B01', '轴承', '个', 2, 20), (2, 2, 'B01', '轴承', '个', 3, 40), (3, 2, 'C01', '冷却泵', "
         "'台', 1, 500)");
    exec("Insert Into Pub_CJB (ID, Code, Name) Values (1, 'B01', '轴承'), (2, 'C01', '冷却泵')");
    auto w = open();
    run(*w, QStringLiteral("物资领用统计"));
    ASSERT_EQ(column(*w, "CLCode"), (QStringList{"B01", "C01"}));
    // A row whose amount is no number: nothing is saved; the failure is logged, not told.
    const int row = w->grdPage->FixedRows();
    // The command takes the amounts from the grid's text, not from the database, so the original
    // text is kept and put back for the later runs.
    const QString amount = w->grdPage->TextMatrix(row, w->grdPage->ColIndex(QStringLiteral("SumAmount")));
    w->grdPage->SetTextMatrix(row, w->grdPage->ColIndex(QStringLiteral("SumAmount")), QStringLiteral("abc"));
    boxes.Clear();
    w->CmdBars_Execute(9);
    // OrderType 51 is the kind of bill command 9 creates. The second row is still valid here, so
    // empty tables show that one bad row holds back the whole bill.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK Where OrderType=51")), 0);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB")), 0);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    w->grdPage->SetTextMatrix(row, w->grdPage->ColIndex(QStringLiteral("SumAmount")), amount);
    // Goods another user deleted from the catalogue since the rows were read: told once, nothing saved.
    auto other = db->OpenAnother();
    // Deleted over a second connection while the window still shows the C01 row, so the command
    // meets goods that were there when the report ran and are gone when it saves.
    ASSERT_TRUE(other && other->ExecuteP(QStringLiteral("Delete From Pub_CJB Where Code='C01'"), {}));
    boxes.Clear();
    w->CmdBars_Execute(9);
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("商品[C01]已经被其他用户删除，您的修改未保存。"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK Where OrderType=51")), 0);
    // B01 comes before C01 in the grid and is still in the catalogue, so finding no lines at all
    // means that its line was not left behind when C01 failed.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB")), 0);
    EXPECT_TRUE(opened.isEmpty());
    // Puts C01 back so that the last run succeeds from the same grid rows, without the report
    // being run again.
    exec("Insert Into Pub_CJB (ID, Code, Name) Values (2, 'C01', '冷却泵')");
    // As read: one bill, a line per row, opened for completion.
    w->CmdBars_Execute(9);
    ASSERT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK Where OrderType=51")), 1);
    const QString code =
        conn().Scalar(QStringLiteral("Select Code From JXC_IOCK Where OrderType=51")).toString();
    // The line carries the grouped amount of the report row, 2 + 3 = 5, not the amounts of the two
    // source bills.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode=? And CLCode='B01' And "
                                   "Amount=5"),
                    {code}),
              1);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode=?"), {code}), 2);
    ASSERT_EQ(opened.size(), 1);
    // The window is opened on the new bill: the first argument of its first call is the bill's
    // code. If no call was recorded, value(0) gives an empty default and the comparison fails.
    EXPECT_EQ(opened[0].calls.value(0).args.value(0).toString(), code);
}

TEST_P(ReportCommandsTest, TheRowsFileOpensFromTheGridPopup) {
    const QString folder = programDir.filePath(QStringLiteral("files"));
    QDir().mkpath(folder);
    // Three outcomes: an existing document is opened, a missing file is passed over without a
    // message, and an existing script is not opened and the user is told so.
    const struct {
        const char* file;
        bool create;
        bool opened;
        const char* message; // empty: nothing said
    } cases[] = {
        {"手册.pdf", true, true, ""}, {"缺失.pdf", false, false, ""}, {"run.sh", true, false, "不予打开"}};
    // The IDs follow the order of the cases and the query below sorts by ID, so the first grid row
    // belongs to the first case, and so on.
    int id = 1;
    for (const auto& c : cases) {
        const QString path = folder + u'/' + QString::fromUtf8(c.file);
        if (c.create) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        ASSERT_TRUE(
            conn().ExecuteP(QStringLiteral("Insert Into Equip_Img (ID, FileName, FilePath) Values (?, ?, ?)"),
                            {id++, QString::fromUtf8(c.file), path}));
    }
    // Points an existing report at the attachment table, so that its rows carry the FilePath
    // column the popup command works from.
    cfgExec("Update AnlyList Set SqlQuery='Select ID, FileName, FilePath From Equip_Img Order By ID', "
            "TblName='Equip_Img' Where ID=5313");
    auto w = open();
    run(*w, QStringLiteral("设备台账明细"));
    ASSERT_EQ(w->grdPage->Rows() - w->grdPage->FixedRows(), 3);
    ASSERT_GT(w->grdPage->ColIndex(QStringLiteral("FilePath")), 0);
    int r = w->grdPage->FixedRows();
    for (const auto& c : cases) {
        openedFiles.clear();
        boxes.Clear();
        w->grdPage->Select(r++, 1);
        // The user right-clicks the grid and chooses 查看文件.
        bool chosen = false;
        // Started before the mouse press, because a popup menu that runs its own event loop would
        // hold up mousePress until it closed; the timer still fires inside such a loop. If no menu
        // is up after 50 ms, chosen stays false and the wait below fails.
        QTimer::singleShot(50, [&chosen] {
            if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                for (QAction* a : m->actions())
                    if (a->text() == QStringLiteral("查看文件")) {
                        // Return triggers the menu's active entry, so the wanted one is made
                        // active first. The function returns right after the key press, since the
                        // menu may have closed by then and its actions should not be walked
                        // further.
                        m->setActiveAction(a);
                        chosen = true;
                        QTest::keyClick(m, Qt::Key_Return);
                        return;
                    }
        });
        QTest::mousePress(w->grdPage->viewport(), Qt::RightButton, {}, QPoint(20, 5));
        ASSERT_TRUE(QTest::qWaitFor([&] { return chosen; }, vrtest::kWaitMs)) << c.file;
        // The command has run once the menu's choice is handled.
        ASSERT_TRUE(
            QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, vrtest::kWaitMs));
        if (c.opened)
            EXPECT_EQ(openedFiles, (QStringList{folder + u'/' + QString::fromUtf8(c.file)})) << c.file;
        else
            EXPECT_TRUE(openedFiles.isEmpty()) << c.file;
        const QString message = QString::fromUtf8(c.message);
        if (message.isEmpty())
            EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
        else
            EXPECT_TRUE(boxes.LastPrompt().contains(message)) << boxes.LastPrompt().toStdString();
    }
}

TEST_P(ReportCommandsTest, EquipmentDaysAreCountedForTheFramesMonth) {
    cfgExec(
        "Insert Into AnlyList (ID, ParentID, OrderNo, Name, GridType, BuildType, SqlConType, IsTip, IsHide, "
        "SqlQuery, DateCode) Values (6065, 32, 9, '设备完好利用统计', 0, 0, 1, 0, 0, "
        "'Select ObjID, TJYear, TJMonth, WHDays From Equip_TJD', Null)");
    // Two machines, so counting a month has to give two rows in Equip_TJD, one for each.
    exec("Insert Into EquipMent (ID, Code, Name) Values (1, 'E1', '车床'), (2, 'E2', '铣床')");
    auto w = open();
    click(*w, QStringLiteral("设备完好利用统计"));
    // Kept for the comparison at the end: the report lists Equip_TJD, so it would gain the newly
    // counted rows if the command ran it again.
    const int rowsShown = w->grdPage->Rows();
    // The order matters. The year that is no number comes first, while the table is still empty,
    // so its expected 0 rows prove that nothing was written; the repeated 2024 then has to leave 2
    // rows, not 4.
    const struct {
        const char* year;
        int month;
        int monthRows; // Equip_TJD rows of 2024-05 afterwards (a second count adds none)
        const char* message;
    } cases[] = {{"abc", 5, 0, ""}, {"2024", 5, 2, ""}, {"2024", 5, 2, ""}};
    for (const auto& c : cases) {
        boxes.Clear();
        w->txtYear[1]->setText(QString::fromUtf8(c.year));
        // The month is found by the item's data and not by its position, so the test does not
        // depend on where the list begins.
        w->cmbPeriod[1]->setCurrentIndex(w->cmbPeriod[1]->findData(c.month));
        w->CmdBars_Execute(18);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From Equip_TJD Where TJYear=2024 And TJMonth=5")),
                  c.monthRows)
            << c.year;
        EXPECT_EQ(boxes.LastPrompt(), QString::fromUtf8(c.message)) << c.year;
    }
    // The yearly table also holds one row per machine after two counts, so the repeat did not
    // double it.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Equip_TJY Where TJYear=2024")), 2);
    EXPECT_EQ(w->grdPage->Rows(), rowsShown) << "the report is not run again";
    // A year that is no number ends the login fill-in of the same frame quietly, writing nothing.
    boxes.Clear();
    const int logRows = count(QStringLiteral("Select Count(*) From Sys_Log"));
    w->txtYear[1]->setText(QStringLiteral("abc"));
    w->CmdBars_Execute(19);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Sys_Log")), logRows);
}

TEST_P(ReportCommandsTest, PlansNeedAChosenRowAndColumnsOpenForTheReportsGrid) {
    auto w = open();
    run(*w, QStringLiteral("已过期维修计划")); // no plan rows: no current row
    ASSERT_EQ(w->grdPage->Rows(), w->grdPage->FixedRows());
    for (int id : {15, 16}) {
        boxes.Clear();
        w->CmdBars_Execute(id);
        EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("请选定要执行的计划")) << id;
    }
    // No document may exist after the prompt, so the missing choice is noticed before anything is
    // written.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Equip_WX")), 0);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Equip_JYJLM")), 0);
    // 显示隐藏列 and 自定义排列顺序: the column dialog over the report's grid type.
    QList<int> shownFor;
    // Runs in place of showing the dialog, which would otherwise wait for a user. It notes the
    // grid type of a column dialog and returns at once; other dialogs leave no entry, so the list
    // also shows that the right kind was opened.
    mdlLinks::Records().runModal = [&](QDialog& d) {
        if (auto* set = dynamic_cast<dlgGridSet*>(&d)) shownFor << set->GridType();
    };
    w->CmdBars_Execute(1);
    w->CmdBars_Execute(1155);
    EXPECT_EQ(shownFor, (QList<int>{6021, 6021}));
}

// A failure ends the recalculation in the error log, without a message, and the report does not run
// again.
TEST_P(ReportCommandsTest, RecalculatedAmountsLandPerDocumentAndAFailureIsLogged) {
    cfgExec("Update AnlyList Set SqlConType=-1, DateCode=Null, SqlQuery='Select Code As BillCode, FlagF From "
            "JXC_Order Where OrderType=2 Order By Code' Where ID=202");
    exec("Insert Into JXC_Order (ID, Code, OrderType, FlagF) Values (1, 'XS001', 2, 0), (2, 'XS002', 2, 0)");
    exec("Insert Into JXC_OrderCJB (ID, BillCode, CLCode, Amount, AmountExec) Values (1, 'XS001', 'A', 10, "
         "0), "
         "(2, 'XS002', 'B', 5, 0)");
    // RelBillCode ties an issue line to its order. XS001 ordered 10 and 10 were issued, XS002
    // ordered 5 and 5 were issued, so both end fully executed with their flag set: 10/1 and 5/1.
    exec("Insert Into JXC_IOCKCJB (ID, BillCode, CLCode, RelBillCode, Amount, AmountExec) Values "
         "(1, 'CK001', 'A', 'XS001', 10, 0), (2, 'CK002', 'B', 'XS002', 5, 0)");
    // What each document holds: its line's executed amount and its flag.
    auto state = [&](const char* code) {
        const QString c = QString::fromLatin1(code);
        // QString::number writes a whole double without decimals, so an amount of 10 with flag 1
        // reads 10/1 and an order not yet recalculated reads 0/0.
        return QString::number(
                   conn()
                       .Scalar(QStringLiteral("Select AmountExec From JXC_OrderCJB Where BillCode=?"), {c})
                       .toDouble()) +
               u'/' +
               QString::number(
                   conn().Scalar(QStringLiteral("Select FlagF From JXC_Order Where Code=?"), {c}).toInt());
    };
    // Brings both orders back to 0/0 and removes XS003, which the preparation of each round
    // inserts again under the same ID.
    auto reset = [&] {
        exec("Update JXC_OrderCJB Set AmountExec=0");
        exec("Update JXC_Order Set FlagF=0");
        exec("Delete From JXC_Order Where Code='XS003'");
    };
    // Read from XS001 but used for both orders, as both start with amount 0 and flag 0.
    const QString untouched = state("XS001");
    auto w = open();
    bool sawFailure = false, sawPartial = false, sawSuccess = false;
    QString one, two;
    bool failed = false;
    QFile log(mdlFile::LogFolder() + QStringLiteral("/ErrorOper.log"));
    qint64 logAt = 0;
    // Returns what was logged since logAt, so entries of earlier rounds do not count. A log that
    // does not exist yet gives an empty result, and std::min keeps the position inside a file that
    // has become shorter.
    auto logTail = [&] {
        if (!log.open(QIODevice::ReadOnly)) return QByteArray();
        log.seek(std::min(logAt, log.size()));
        const QByteArray tail = log.readAll();
        log.close();
        return tail;
    };
    // Reads one and two, which landed fills, so it has to come after landed in a round. XS003 was
    // stored after the grid was filled; seeing it there proves that the report ran again.
    auto succeeded = [&] {
        sawSuccess = true;
        EXPECT_EQ(one, QStringLiteral("10/1"));
        EXPECT_EQ(two, QStringLiteral("5/1"));
        EXPECT_EQ(column(*w, "BillCode"), (QStringList{"XS001", "XS002", "XS003"}));
    };
    // The callbacks share their findings through the locals above: landed sets one, two and
    // failed, and the callbacks after it judge them. Together the rounds have to show a failure, a
    // partial result and a success.
    vrtest::FailEachStatementInTurn(
        conn(),
        {.prepare =
             [&] {
                 reset();
                 run(*w, QStringLiteral("销售执行明细"));
                 ASSERT_EQ(column(*w, "BillCode"), (QStringList{"XS001", "XS002"}));
                 // A document added after the run shows only when the report runs again.
                 exec("Insert Into JXC_Order (ID, Code, OrderType, FlagF) Values (3, 'XS003', 2, 0)");
                 boxes.Clear();
                 // Taken last in the preparation, so that anything the reset or the report run
                 // logged lies before this position and is not taken for a failure of the
                 // recalculation.
                 logAt = QFileInfo(log.fileName()).size();
             },
         .op =
             [&] {
                 // The command gives no result of its own, so this returns true in any case and
                 // landed decides from the log and the message boxes whether it worked.
                 w->CmdBars_Execute(2);
                 return true;
             },
         .landed =
             [&] {
                 waitCounted(*w);
                 one = state("XS001");
                 two = state("XS002");
                 failed = logTail().contains("ReClacAmountExec");
                 // Each document whole or not at all; a later one is not touched after a failure.
                 for (const QString& s : {one, two})
                     EXPECT_TRUE(s == untouched || s == QStringLiteral("10/1") || s == QStringLiteral("5/1"))
                         << s.toStdString();
                 return !failed && boxes.Count() == 0;
             },
         .afterFailure =
             [&](int) {
                 // A round without an entry from the recalculation did not end in the failure
                 // these checks are about.
                 if (!failed) return;
                 sawFailure = true;
                 // The orders are handled by code, XS001 before XS002, so XS002 must not be done
                 // while XS001 is not.
                 EXPECT_FALSE(one == untouched && two != untouched);
                 // Remembered over the rounds: one of them has to stop between the documents,
                 // leaving 10/1 beside 0/0, which shows that the first is saved separately from
                 // the second.
                 sawPartial = sawPartial || (one != untouched && two == untouched);
                 EXPECT_EQ(boxes.Count(), 0);
                 EXPECT_EQ(column(*w, "BillCode"), (QStringList{"XS001", "XS002"})) << "not run again";
             },
         .afterPassedOver = [&](int) { succeeded(); },
         .maxRounds = 59});
    // one and two still hold the values of the last round, so this passes only if that round
    // recalculated both documents and ran the report again.
    succeeded();
    // Without these two checks the test would also pass if no round had ever made the
    // recalculation fail.
    EXPECT_TRUE(sawFailure);
    EXPECT_TRUE(sawPartial) << "a failure in the second document keeps the first one's";
    EXPECT_TRUE(sawSuccess);
}

VR_INSTANTIATE_DB_TEST(ReportCommandsTest);

} // namespace
