// The report window as a user meets it: first-start defaults, the tree in its modes, the option boxes
// of each report, a report's templates, own-SQL runs (read-only, told once on failure), the dispatch of
// built-in analyses with the window's values, hidden navigation, and options kept between windows.
#include "app/session.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/grid_disp.h"
#include "data/grid_source.h"
#include "data/material_line.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "platform/report/chart_module.h"
#include "report_db_test.h"
#include "reports/analysis_dispatch.h"
#include "reports/browser/frm_report.h"
#include "security/perm_cache.h"
#include "support/db_test_support.h"
#include "support/top_levels.h"
#include "support/wait.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QPieSeries>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class ReportWindowTest : public vrtest::ReportDbTest {
protected:
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    MsgBoxCapture boxes;

    void SetUp() override {
        vrtest::ReportDbTest::SetUp();
        // ASSERT in the base SetUp leaves only that function, so its outcome has to be tested
        // before the connections are used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Fixes the clock so that expected dates can be written out. The default range 2024-04-20
        // to 2024-05-20 and the "today" passed to an analysis both follow from it.
        mdlLinks::Core().now = [] { return QDateTime(QDate(2024, 5, 20), QTime(10, 0)); };
        gSoftID = 106;
        gPermCache = std::make_shared<PermDictionary>();
        gPermCache->Loaded = true;
        auto rights = std::make_shared<clsPerm>();
        // Report IDs stand between bars. 905 and 583 are listed for rows that single tests add
        // later. 6045, 405, 74, 5026, 5313 and 202 are left out, yet the tests still find them in
        // the tree and load them; the paging test adds 5313 before it runs that report.
        rights->PermString = QStringLiteral("|6042|7004|900|901|902|903|904|905|583|");
        gPermCache->Add(QStringLiteral("%1K%2").arg(gSession.PermUserID).arg(gSoftID + 100000), rights);
        // ParentID 0 marks a group. The rows differ in what the tests need: 900 holds two
        // statements, 901 names a column that does not exist, 902 has a GridType and a date field
        // but no SQL, 904 takes a year, and 903 is a hidden child. A new row under 32 or 38
        // changes the expected trees and the count of 11 below.
        cfgExec("Insert Into AnlyList (ID, ParentID, OrderNo, Name, GridType, BuildType, SqlConType, IsTip, "
                "TipDays, IsHide, SqlQuery, DateCode) Values "
                "(38, 0, 1, '计划提醒', 0, 0, -1, 1, 0, 0, Null, Null),"
                "(32, 0, 2, '人事报表', 0, 0, -1, 0, 0, 0, Null, Null),"
                "(44, 0, 3, '隐藏组', 0, 0, -1, 0, 0, 1, Null, Null),"
                "(6042, 38, 1, '今日维修计划', 6021, 0, 0, 1, 0, 0, "
                "'Select * From Equip_WXJH Where JHState=1', Null),"
                "(6045, 38, 2, '长期维修计划', 6021, 0, 0, 0, 0, 0, 'Select * From Equip_WXJH', Null),"
                "(7004, 32, 1, '部门人数统计', 0, 0, -1, 0, 0, 0, "
                "'Select Department As Name, Count(*) As SumCount From RS_Employee Group By Department Order By Department', Null),"
                "(900, 32, 2, '写入报表', 0, 0, -1, 0, 0, 0, 'Select * From RS_Employee; Delete From RS_Employee', Null),"
                "(901, 32, 3, '错误报表', 0, 0, -1, 0, 0, 0, 'Select NoSuchColumn From RS_Employee', Null),"
                "(902, 32, 4, '分析报表', 88900, 1, 0, 0, 0, 0, Null, 'BillDate'),"
                "(903, 32, 5, '隐藏报表', 0, 0, -1, 0, 0, 1, 'Select 1', Null),"
                "(904, 32, 6, '年报', 0, 0, 5, 0, 0, 0, 'Select * From RS_Employee', 'WorkYears'),"
                "(405, 32, 7, '明细账', 0, 0, 0, 0, 0, 0, Null, Null),"
                "(74, 32, 8, '库存余额', 0, 0, 0, 0, 0, 0, Null, Null),"
                "(5026, 32, 9, '资产折旧明细', 0, 0, 0, 0, 0, 0, Null, Null),"
                "(5313, 32, 10, '设备台账明细', 0, 0, -1, 0, 0, 0, Null, Null),"
                "(202, 32, 11, '销售执行明细', 0, 0, 3, 0, 0, 0, Null, Null)");
        // Two people in 工程部 and one in 财务部 give the grouped report its two rows, 2 and 1. The
        // count of three also shows whether a refused or merely saved Delete has touched the
        // table.
        exec("Insert Into RS_Employee (ID, Name, Department) Values (1, '张三', '财务部'), (2, '李四', '工程部'), "
             "(3, '王五', '工程部')");
        // Two of the three plans are in state 1, which is the number of rows the reminder report
        // should show.
        exec("Insert Into Equip_WXJH (ID, JHState) Values (1, 1), (2, 1), (3, 0)");
    }
    void TearDown() override {
        vrtest::DeleteTopLevels([](QWidget* w) { return dynamic_cast<frmReport*>(w) != nullptr; });
        ReportDbTest::TearDown();
    }
    // Runs on the settings connection, which holds AnlyList and the template list; exec() runs on
    // the business data. A failed ASSERT here leaves only the helper, so the calling test is
    // marked failed but continues.
    void cfgExec(const char* sql) { ASSERT_TRUE(cfg->conn->Execute(QString::fromUtf8(sql))) << cfg->conn->LastError().toStdString(); }
    // Returns -1 when the query cannot be opened, which keeps that case apart from an empty table.
    int scalarCount() {
        auto rs = conn().OpenRecordset(QStringLiteral("Select Count(*) From RS_Employee"));
        return rs ? rs->Value(0).toInt() : -1;
    }
    void exec(const char* sql) { ASSERT_TRUE(conn().Execute(QString::fromUtf8(sql))) << conn().LastError().toStdString(); }

    std::unique_ptr<frmReport> open(long id, const QString& index = QString(), bool nav = true,
                                    std::function<void(frmReport&)> extra = {}) {
        auto w = std::make_unique<frmReport>();
        w->Init(id, QStringLiteral("AnlyList"), index, nav);
        // Flags such as SetRemindFlag, SetClickSql and SetParm are set between Init and show, so
        // they are in place when the window appears. The caller owns the window, and it is
        // destroyed with the returned pointer.
        if (extra) extra(*w);
        w->show();
        return w;
    }
    static QStringList tree(const frmReport& w) {
        QStringList out;
        // Walks depth first, so each group is followed by its children. It is a std::function
        // because the lambda has to call itself by name.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* n, int depth) {
            // One dash per level: a group has none and a report below it has one, as in "-年报".
            out << QString(depth, u'-') + n->text(0);
            for (int i = 0; i < n->childCount(); ++i)
                walk(n->child(i), depth + 1);
        };
        for (int i = 0; i < w.treeGroup->topLevelItemCount(); ++i)
            walk(w.treeGroup->topLevelItem(i), 0);
        return out;
    }
    // The grid's data rows as "a|b" of the named columns, once every row has arrived.
    static QStringList gridRows(frmReport& w, const QStringList& keys) {
        // There are no result rows before a first run; the grid is then read as it stands. If the
        // wait runs out, the rows that did arrive are returned and the caller's comparison reports
        // the difference.
        auto rows = w.ResultRows();
        if (rows) {
            (void)QTest::qWaitFor([&] { return rows->CountKnown(); }, vrtest::kWaitMs);
        }
        QStringList out;
        for (int r = w.grdPage->FixedRows(); r < w.grdPage->Rows(); ++r) {
            QStringList cells;
            for (const QString& k : keys)
                cells << w.grdPage->TextMatrix(r, w.grdPage->ColIndex(k));
            out << cells.join(u'|');
        }
        return out;
    }
    static void find(frmReport& w) {
        // Presses the toolbar button itself instead of triggering the action, so the run starts as
        // it does for a mouse user.
        QTest::mouseClick(w.tbrTop->widgetForAction(w.tbrTop->findChild<QAction*>(QStringLiteral("tbrTop_find"))),
                          Qt::LeftButton);
    }
    static void click(frmReport& w, const QString& name) {
        // Clicks the first node with exactly this text and stops. Nothing is scrolled or expanded
        // here, so the node must already be on screen; a window with a longer tree would need
        // scrollToItem first.
        for (QTreeWidgetItem* n : w.treeGroup->findItems(name, Qt::MatchExactly | Qt::MatchRecursive)) {
            const QRect r = w.treeGroup->visualItemRect(n);
            QTest::mouseClick(w.treeGroup->viewport(), Qt::LeftButton, {}, r.center());
            return;
        }
        // Reached only when no node matched. It records a failure without stopping the test, so
        // later checks may fail as a consequence.
        ADD_FAILURE() << "no node " << name.toStdString();
    }
};

TEST_P(ReportWindowTest, FirstStartDefaultsAndDayStart) {
    // A day that starts at 08:00 ends at 07:59:59 on the next date, so the range ends on 21 May
    // although the clock says the 20th. The start is the same day one month earlier, at the day's
    // start time.
    const struct {
        const char* dayStart;
        QDateTime start, end;
    } cases[] = {
        {nullptr, QDateTime(QDate(2024, 4, 20), QTime(0, 0)), QDateTime(QDate(2024, 5, 20), QTime(23, 59, 59))},
        {"08:00:00", QDateTime(QDate(2024, 4, 20), QTime(8, 0)), QDateTime(QDate(2024, 5, 21), QTime(7, 59, 59))},
    };
    for (const auto& c : cases) {
        // The setting is stored and stays for the windows opened afterwards, so the case without a
        // day start has to come first.
        if (c.dayStart) mdlReg::SaveRegSetting(QStringLiteral("DayTimeStart"), QString::fromUtf8(c.dayStart));
        auto w = open(-1);
        EXPECT_EQ(w->txtPageSize->text(), QStringLiteral("600"));
        EXPECT_EQ(w->PageSize(), 600);
        EXPECT_TRUE(w->chkSqlLike->isChecked());
        for (QCheckBox* b : {w->chkNotShowDel, w->chkShowSizeColor, w->chkUnitHB, w->chkQMShowZero, w->chkMegre})
            EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
        EXPECT_EQ(w->dtpStart[0]->dateTime(), c.start);
        EXPECT_EQ(w->dtpEnd[0]->dateTime(), c.end);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("报表统计"));
        EXPECT_FALSE(w->chkShowRemind->isVisible());
        EXPECT_FALSE(w->txtSql->isVisible()) << "only with show-debug";
        for (QGroupBox* f : w->frameSql)
            EXPECT_FALSE(f->isVisible()) << "no report loaded";
        // -1 means that no report is loaded.
        EXPECT_EQ(w->CurrentReportID(), -1);
    }
}

// The report tree goes through the caption tables as one owner, "AnlyList": its nodes are collected
// under their keys, and what the tables hold is shown the next time.
TEST_P(ReportWindowTest, ReportTreeCollectsAndAppliesItsCaptions) {
    vrtest::TempDatabase lan(vdb::Engine::SQLite, QStringLiteral("vrLan"));
    ASSERT_TRUE(lan.ok()) << lan.error.toStdString();
    gDbLan = lan.conn;
    // Resets the language globals however the test ends, also after a failed ASSERT. It is
    // declared after the temporary database and is therefore destroyed first, so gDbLan lets go of
    // the connection before the database is torn down.
    struct LanScope {
        ~LanScope() {
            gDbLan.reset();
            gSession.LanKind = gSession.LanDebug = gSession.LanMul = 0;
        }
    } scope;
    // First phase: with LanDebug on and LanMul off, opening a window stores the captions. The
    // second phase swaps the two, so stored titles are shown.
    gSession.LanKind = 1;
    gSession.LanDebug = 1;
    gSession.LanMul = 0;
    // Opening the window is enough to collect the captions, so it is dropped at once.
    open(-1).reset();
    EXPECT_EQ(lan.conn->Scalar(QStringLiteral("Select Name From FrmList Where Code='AnlyList'")).toString(),
              QStringLiteral("报表"));
    // A node's key is its report ID followed by K, so report 7004 is stored under 7004K and joined
    // to the owner's row through ObjID.
    EXPECT_EQ(lan.conn->Scalar(QStringLiteral("Select D.Name From FrmDetail D Inner Join FrmList L On "
                                              "L.ID=D.ObjID Where L.Code='AnlyList' And D.Code='7004K'"))
                  .toString(),
              QStringLiteral("部门人数统计"));

    // Only Title is changed while Name keeps the collected caption. The tree must then show 人数 in
    // place of the original text.
    ASSERT_TRUE(lan.conn->Execute(QStringLiteral("Update FrmDetail Set Title='人数' Where Code='7004K'")));
    gSession.LanDebug = 0;
    gSession.LanMul = 1;
    auto w = open(-1);
    EXPECT_TRUE(tree(*w).contains(QStringLiteral("-人数")));
    EXPECT_FALSE(tree(*w).contains(QStringLiteral("-部门人数统计")));
}

TEST_P(ReportWindowTest, TreeByIndexListAndReminderMode) {
    auto browse = open(-1);
    // Hidden report 903 is missing from its group, while group 44 is listed although its IsHide is
    // 1 too.
    EXPECT_EQ(tree(*browse), (QStringList{"计划提醒", "-今日维修计划", "-长期维修计划", "人事报表", "-部门人数统计",
                                          "-写入报表", "-错误报表", "-分析报表", "-年报", "-明细账", "-库存余额",
                                          "-资产折旧明细", "-设备台账明细", "-销售执行明细", "隐藏组"}));
    // The index list names groups, and their reports come along: 38 brings both plans.
    auto listed = open(-1, QStringLiteral("38"));
    EXPECT_EQ(tree(*listed), (QStringList{"计划提醒", "-今日维修计划", "-长期维修计划"}));
    // A hostile index list is reduced to its numbers.
    auto hostile = open(-1, QStringLiteral("38) Or (1=1"));
    // The whole entry is not a number, so no group is left. The tree has to be empty and must not
    // fall back to the full list.
    EXPECT_EQ(tree(*hostile), QStringList{});
    auto mixed = open(-1, QStringLiteral("32, x"));
    EXPECT_EQ(tree(*mixed).value(0), QStringLiteral("人事报表"));
    // The entry "x" is dropped and 32 stays: the group itself plus its ten reports that are not
    // hidden makes 11.
    EXPECT_EQ(tree(*mixed).size(), 11);
    auto remind = open(6042, QString(), true, [](frmReport& w) {
        w.SetRemindFlag();
        w.SetCaption(QStringLiteral("提醒显示"));
    });
    // Only 6042 is left below its group. Unlike 6045 it has IsTip 1 and is named in the rights.
    EXPECT_EQ(tree(*remind), (QStringList{"计划提醒", "-今日维修计划"}));
    EXPECT_EQ(remind->windowTitle(), QStringLiteral("提醒显示"));
    EXPECT_TRUE(remind->chkShowRemind->isVisible());
    // The report below the top level runs at once: the two plans in state 1.
    EXPECT_EQ(gridRows(*remind, {"ID"}).size(), 2);
}

TEST_P(ReportWindowTest, OptionBoxesByReport) {
    const struct {
        const char* node;
        std::vector<const char*> shown;
        int paging;
    } cases[] = {
        {"库存余额", {"chkShowXJ", "chkShowZJ", "chkUnitHB", "chkQMShowZero", "chkShowSizeColor", "chkNotShowDel"}, 0},
        {"明细账", {"chkShowZero", "chkShowSizeColor"}, 0},
        {"资产折旧明细", {"chkShowXJ", "chkShowZJ", "chkHideBF"}, 0},
        {"销售执行明细", {"chkShowXJ", "chkShowZJ", "chkShowUnExec"}, 0},
        {"设备台账明细", {"chkShowXJ", "chkShowZJ"}, 1},
        {"部门人数统计", {"chkShowXJ", "chkShowZJ"}, 0},
    };
    // One window serves all cases, so each click also has to hide the boxes of the report before
    // it. 明细账 for instance must lose the subtotal and total boxes that 库存余额 showed.
    auto w = open(-1);
    const QList<QCheckBox*> all = w->frameShow->findChildren<QCheckBox*>();
    for (const auto& c : cases) {
        click(*w, QString::fromUtf8(c.node));
        QStringList shown;
        for (QCheckBox* b : all)
            if (b->isVisible()) shown << b->objectName();
        // chkMegre is expected for each report in the table, so it is added here and not repeated
        // in the cases.
        QStringList expected{"chkMegre"};
        for (const char* n : c.shown)
            expected << QString::fromUtf8(n);
        // The boxes come in child order and the table lists them freely; sorting both sides makes
        // this a comparison of sets.
        shown.sort();
        expected.sort();
        EXPECT_EQ(shown.join(u' ').toStdString(), expected.join(u' ').toStdString()) << c.node;
        // Only 设备台账明细 (5313) pages. Clicking it here loads the report without running it, so it
        // needs neither SQL nor a right.
        EXPECT_EQ(w->PagingFlag(), c.paging) << c.node;
    }
}

TEST_P(ReportWindowTest, TemplatesAndAMissingRow) {
    cfgExec("Insert Into AnlyDftRptFile (ID, ObjID, FileName, OrderNo) Values (1, 7004, '甲', 1), (2, 7004, '乙', 2), "
            "(3, 7004, '丙', 3)");
    const struct {
        // The stored value is a list index that may no longer fit. With three templates, 7 falls
        // back to the last (丙), -2 to the first (甲), and 1 is taken as it is (乙).
        int saved;
        const char* expected;
    } cases[] = {{7, "丙"}, {-2, "甲"}, {1, "乙"}};
    for (const auto& c : cases) {
        // The setting's name ends in the report ID, so each report remembers its own template.
        mdlReg::SaveRegSetting(QStringLiteral("frmReportcmbFile7004"), c.saved);
        auto w = open(7004);
        EXPECT_EQ(w->cmbFile->currentText(), QString::fromUtf8(c.expected)) << c.saved;
        EXPECT_EQ(w->RptFileName(), QString::fromUtf8(c.expected)) << c.saved;
    }
    // 6045 has no template rows, so the list shows its default entry instead of staying empty.
    auto none = open(6045);
    EXPECT_EQ(none->cmbFile->currentText(), QStringLiteral("默认报表"));
    EXPECT_TRUE(none->frameSql[0]->isVisible());
    // A report whose row went away keeps what the window had and shows no frame.
    auto missing = open(6045);
    // The row is deleted after the window has built its tree. The node is therefore still there to
    // click, but loading it finds nothing.
    cfgExec("Delete From AnlyList Where ID=6042");
    click(*missing, QStringLiteral("今日维修计划"));
    // The failed load must leave 6045 current and not switch to the ID that was clicked.
    EXPECT_EQ(missing->CurrentReportID(), 6045);
    EXPECT_FALSE(missing->frameSql[0]->isVisible());
}

TEST_P(ReportWindowTest, ClickRunsOwnSqlWithoutHoldingTheWindow) {
    cfgExec("Update AnlyList Set ChartType='14' Where ID=7004");
    // With SetClickSql a click on a node loads the report and runs it, so this test never presses
    // the find button.
    auto w = open(-1, QString(), true, [](frmReport& r) { r.SetClickSql(); });
    click(*w, QStringLiteral("部门人数统计"));
    // Reading the grid waits until all rows are in, so the chart checks that follow see a finished
    // result.
    EXPECT_EQ(gridRows(*w, {"Name", "SumCount"}), (QStringList{"工程部|2", "财务部|1"}));
    auto* chart = w->msChartRpt->findChild<QChartView*>(QStringLiteral("picChart"));
    ASSERT_NE(chart, nullptr) << "a report with a chart draws it";
    ASSERT_EQ(chart->chart()->series().size(), 1);
    // The cast is unchecked and relies on ChartType 14 producing a pie series. Two slices are
    // expected, one per department.
    EXPECT_EQ(static_cast<QPieSeries*>(chart->chart()->series()[0])->count(), 2);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_TRUE(w->LastRunOk());
}

TEST_P(ReportWindowTest, WithoutTheChartModuleTheRowsShowAndTheUserIsTold) {
    cfgExec("Update AnlyList Set ChartType='14' Where ID=7004");
    // Takes a copy of the list, since the next statement overwrites the shared one through the
    // returned reference.
    const QStringList saved = vrpt::ChartModuleCandidates();
    vrpt::ChartModuleCandidates() = {QCoreApplication::applicationDirPath() + QStringLiteral("/no_such_module")};
    // The reload makes the changed list take effect; without it a chart module that was already
    // loaded could still be used.
    vrpt::ReloadChartModule();
    auto w = open(-1, QString(), true, [](frmReport& r) { r.SetClickSql(); });
    click(*w, QStringLiteral("部门人数统计"));
    // The list is put back before the first check, so a failing ASSERT cannot leave later tests
    // without charts.
    vrpt::ChartModuleCandidates() = saved;
    vrpt::ReloadChartModule();
    EXPECT_EQ(gridRows(*w, {"Name", "SumCount"}), (QStringList{"工程部|2", "财务部|1"}));
    EXPECT_EQ(w->msChartRpt->findChild<QChartView*>(QStringLiteral("picChart")), nullptr);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("找不到图表组件（vrcharts），无法显示图表"))) << boxes.LastPrompt().toStdString();
}

TEST_P(ReportWindowTest, AFailedRunIsToldOnceWithTheDatabasesWordsAndKeepsTheGrid) {
    auto w = open(-1, QString(), true, [](frmReport& r) { r.SetClickSql(); });
    click(*w, QStringLiteral("部门人数统计"));
    // Keeps the rows of a good run, to show that the failed one after it leaves them in the grid.
    const QStringList before = gridRows(*w, {"Name", "SumCount"});
    ASSERT_EQ(before.size(), 2);
    boxes.Clear();
    click(*w, QStringLiteral("错误报表"));
    EXPECT_EQ(boxes.Count(), 1);
    // Case is ignored because PostgreSQL folds unquoted names to lower case in its messages, while
    // SQLite repeats them as written.
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("nosuchcolumn"), Qt::CaseInsensitive))
        << boxes.LastPrompt().toStdString();
    EXPECT_FALSE(boxes.LastPrompt().contains(QStringLiteral("错误报表"))) << "the database's own description";
    EXPECT_FALSE(w->LastRunOk());
    EXPECT_EQ(gridRows(*w, {"Name", "SumCount"}), before);
    // A stored text that writes is refused, once, and writes nothing.
    boxes.Clear();
    click(*w, QStringLiteral("写入报表"));
    EXPECT_EQ(boxes.Count(), 1);
    // Here the message does name the report: the window refuses the text itself for holding two
    // statements, before any database error arises. The staff count of 3 shows that the Delete did
    // not run.
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("报表【写入报表】不能执行：查询语句包含多条语句。"));
    EXPECT_EQ(scalarCount(), 3);
    // A year that is no number is refused with a message.
    boxes.Clear();
    // The first click runs with the year the window filled in and must raise no message. Only the
    // typed text below may cause one.
    click(*w, QStringLiteral("年报"));
    EXPECT_EQ(boxes.Count(), 0);
    // Box 5 belongs to SqlConType 5. The text begins with a valid year, so a check that read only
    // the leading digits would let the rest through; the whole text has to be a number.
    w->txtYear[5]->setText(QStringLiteral("2024 Or 1=1"));
    find(*w);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("年份必须是1到9999之间的数字！"));
}

// The page bar belongs to a paged result: a report read whole shows without it, one that pages (5313)
// shows it with its status. Each result shows its own fields.
TEST_P(ReportWindowTest, PageBarOnlyForAPagedResult) {
    cfgExec("Insert Into AnlyList (ID, ParentID, OrderNo, Name, GridType, BuildType, SqlConType, IsTip, TipDays, "
            "IsHide, SqlQuery, DateCode) Values (905, 32, 12, '人员名单', 0, 0, -1, 0, 0, 0, "
            "'Select ID, Name From RS_Employee Order By ID', Null)");
    // Department is selected here on purpose. 人员名单 does not return it, so the last check can tell
    // whether an old column was left behind.
    cfgExec("Update AnlyList Set SqlQuery='Select ID, Name, Department From RS_Employee Order By ID' Where ID=5313");
    // The shared rights do not include 5313, and this test has to run it. The old entry is removed
    // before the new one is added under the same key.
    auto rights = std::make_shared<clsPerm>();
    rights->PermString = QStringLiteral("|6042|7004|900|901|902|903|904|905|583|5313|");
    gPermCache->Remove(QStringLiteral("%1K%2").arg(gSession.PermUserID).arg(gSoftID + 100000));
    gPermCache->Add(QStringLiteral("%1K%2").arg(gSession.PermUserID).arg(gSoftID + 100000), rights);
    auto w = open(-1, QString(), true, [](frmReport& r) { r.SetClickSql(); });
    // Two rows a page split the three people into two pages, which gives the status text its
    // numbers.
    w->txtPageSize->setText(QStringLiteral("2"));
    // The order matters: the failed report follows the paged one and must take the bar away, and
    // the unpaged one follows that. The latter returns all three people although the page size is
    // still 2.
    const struct {
        const char* node;
        bool bar;
    } cases[] = {{"部门人数统计", false}, {"设备台账明细", true}, {"错误报表", false}, {"人员名单", false}};
    for (const auto& c : cases) {
        boxes.Clear();
        click(*w, QString::fromUtf8(c.node));
        EXPECT_EQ(w->tbrPage->isVisible(), c.bar) << c.node;
        if (c.bar) {
            EXPECT_EQ(gridRows(*w, {"ID", "Name"}), (QStringList{"1|张三", "2|李四"}));
            const QString status = QStringLiteral("当前页[1]共[2]页：共[3]条记录");
            // The record count can arrive after the page's rows, so the status text is waited for
            // and not read at once.
            EXPECT_TRUE(QTest::qWaitFor([&] { return w->lblPageInfo->text() == status; }, vrtest::kWaitMs))
                << w->lblPageInfo->text().toStdString();
        }
    }
    // The columns are those of the last result, not the ones of a report before it that shared a field.
    EXPECT_EQ(gridRows(*w, {"ID", "Name"}), (QStringList{"1|张三", "2|李四", "3|王五"}));
    EXPECT_EQ(w->grdPage->ColIndex(QStringLiteral("Department")), -1);
}

TEST_P(ReportWindowTest, PickedTemplateIsKeptForTheReport) {
    cfgExec("Insert Into AnlyDftRptFile (ID, ObjID, FileName, OrderNo) Values (1, 7004, '甲', 1), (2, 7004, '乙', 2), "
            "(3, 7004, '丙', 3)");
    mdlReg::SaveRegSetting(QStringLiteral("frmReportcmbFile7004"), 0);
    auto w = open(7004);
    ASSERT_EQ(w->cmbFile->currentText(), QStringLiteral("甲"));
    // Picks 丙, leaves the report and comes back. The pick has to survive the change of report
    // inside one window.
    w->cmbFile->setCurrentIndex(2);
    click(*w, QStringLiteral("写入报表"));
    click(*w, QStringLiteral("部门人数统计"));
    EXPECT_EQ(w->cmbFile->currentText(), QStringLiteral("丙"));
    // The second pick is followed by a change of report and then by closing, so the new window
    // must find 乙 under 7004 although another report was current at the close.
    w->cmbFile->setCurrentIndex(1);
    click(*w, QStringLiteral("写入报表"));
    w->close();
    EXPECT_EQ(open(7004)->cmbFile->currentText(), QStringLiteral("乙"));
}

TEST_P(ReportWindowTest, AnalysisReceivesTheWindowsValues) {
    std::vector<mdlRpt::AnalysisArgs> calls;
    // The handler records a copy of its arguments and reports success. It refers to the local
    // vector, so it must be replaced before the test ends, because the registry lives on; the
    // empty entry registered near the end does that.
    mdlRpt::RegisterAnalysis({88900}, [&](mdlRpt::AnalysisArgs& a) {
        calls.push_back(a);
        return mdlRpt::AnalysisOutcome{true, true, {}};
    });
    auto w = open(-1);
    click(*w, QStringLiteral("分析报表"));
    // Checked first and hidden afterwards, so that the box's own value and its effect differ:
    // subtotalValue is 1 while subtotalFlag is false.
    w->chkShowXJ->setChecked(true);
    w->chkShowXJ->hide();
    w->chkShowZJ->setChecked(true);
    w->chkShowSizeColor->setChecked(true);
    find(*w);
    ASSERT_EQ(calls.size(), 1u);
    // This refers to an element of the vector. The second run appends another and may move the
    // storage, so it must not be used after that.
    const mdlRpt::AnalysisArgs& a = calls[0];
    EXPECT_EQ(a.reportId, 902);
    EXPECT_EQ(a.gridType, 88900);
    // TipDays is 0 in the row for 902.
    EXPECT_EQ(a.tipDays, 30) << "0 counts as 30";
    EXPECT_EQ(a.startDate, QStringLiteral("2024-04-20 00:00:00"));
    EXPECT_EQ(a.endDate, QStringLiteral("2024-05-20 23:59:59"));
    EXPECT_EQ(a.today, QStringLiteral("2024-05-20"));
    EXPECT_EQ(a.dateCondition, QString()) << "read only for the analyses that take it";
    EXPECT_EQ(a.goodsKeys, QStringLiteral("CLCode,Unit,CLName,XHType,Color,SizeEx "));
    EXPECT_EQ(a.subtotalValue, 1) << "the box's own value";
    EXPECT_FALSE(a.subtotalFlag) << "a hidden box counts as off";
    EXPECT_TRUE(a.totalFlag);
    EXPECT_EQ(a.storedTotal, 1);
    EXPECT_EQ(a.grid, w->grdPage);
    EXPECT_EQ(a.recordSet != nullptr && a.printParams != nullptr && a.projectRecordSet != nullptr, true);
    // The purchase-sales summary (65) takes the date condition.
    const mdlRpt::AnalysisEntry* shipped = mdlRpt::FindAnalysis(65);
    // Copies the existing handler by value, since registering for 65 replaces it. If there is
    // none, an empty entry is put back later.
    const mdlRpt::AnalysisEntry keep = shipped ? *shipped : mdlRpt::AnalysisEntry();
    mdlRpt::RegisterAnalysis({65}, [&](mdlRpt::AnalysisArgs& a) {
        calls.push_back(a);
        return mdlRpt::AnalysisOutcome{true, true, {}};
    });
    cfgExec("Update AnlyList Set GridType=65 Where ID=902");
    // The changed GridType is read when a report is loaded. Going to another report and back
    // forces that load before the run.
    click(*w, QStringLiteral("部门人数统计"));
    click(*w, QStringLiteral("分析报表"));
    find(*w);
    // The former handler goes back before the ASSERT that may leave the test.
    mdlRpt::RegisterAnalysis({65}, keep);
    cfgExec("Update AnlyList Set GridType=88900 Where ID=902");
    ASSERT_EQ(calls.size(), 2u);
    // Built from the row's DateCode, BillDate, and the two dates of the window, with the dates
    // between # signs.
    EXPECT_EQ(calls[1].dateCondition,
              QStringLiteral(" BillDate>= #2024-04-20 00:00:00# And BillDate<=#2024-05-20 23:59:59# "));
    // The same round trip again, so the window picks up GridType 88900 before its handler is
    // cleared.
    click(*w, QStringLiteral("部门人数统计"));
    click(*w, QStringLiteral("分析报表"));
    mdlRpt::RegisterAnalysis({88900}, mdlRpt::AnalysisEntry());
    // No entry: nothing runs, nothing is said.
    boxes.Clear();
    find(*w);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_TRUE(w->LastRunOk());
}

// A report of its own SQL on the receivables layout gets the receipt column at the end of its run.
TEST_P(ReportWindowTest, OwnSqlOfTheReceivablesLayoutGetsTheReceiptColumn) {
    // The SQL returns only Customer, so a procsk column in the grid can only have been added by
    // the window. GridType 583 selects the layout.
    cfgExec("Insert Into AnlyList (ID, ParentID, OrderNo, Name, GridType, BuildType, SqlConType, IsTip, TipDays, "
            "IsHide, SqlQuery, DateCode) Values (583, 32, 13, '应收一览', 583, 0, -1, 0, 0, 0, "
            "'Select Name As Customer From RS_Employee Order By ID', Null)");
    auto w = open(-1, QString(), true, [](frmReport& r) { r.SetClickSql(); });
    click(*w, QStringLiteral("应收一览"));
    ASSERT_TRUE(w->LastRunOk());
    EXPECT_EQ(gridRows(*w, {"Customer", "procsk"}), (QStringList{"张三|收款", "李四|收款", "王五|收款"}));
    // The added column comes directly after the fixed ones, ahead of the report's own field.
    EXPECT_EQ(w->grdPage->ColIndex(QStringLiteral("procsk")), w->grdPage->FixedCols());
}

TEST_P(ReportWindowTest, HiddenNavigationTakesTheReportsName) {
    auto w = open(7004, QString(), false);
    // Without the tree the user has no other sign of which report is open, so the title carries
    // its name.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("部门人数统计"));
    EXPECT_FALSE(w->treeGroup->isVisible());
    EXPECT_EQ(w->CurrentReportID(), 7004);
    EXPECT_EQ(w->ResultRows(), nullptr) << "loaded, not run";
}

TEST_P(ReportWindowTest, OptionsAreKeptBetweenWindows) {
    {
        auto w = open(7004);
        w->chkShowSizeColor->setChecked(true);
        w->chkSqlLike->setChecked(false);
        w->chkMegre->setChecked(true);
        w->txtPageSize->setText(QStringLiteral("250"));
        // Closing writes the options. The block then destroys the window before the next one is
        // opened to read them.
        w->close();
    }
    auto again = open(-1);
    EXPECT_TRUE(again->chkShowSizeColor->isChecked());
    EXPECT_FALSE(again->chkSqlLike->isChecked());
    EXPECT_FALSE(again->chkMegre->isChecked()) << "merging is never kept";
    EXPECT_EQ(again->txtPageSize->text(), QStringLiteral("250"));
    // Holds the last report used. Opening the second window with -1 must not have overwritten it.
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("TipAnlyType")).toInt(), 7004);
    // The page size is the number the text begins with, to the nearest whole; none or 0 means 600.
    const struct {
        // " 49.6" skips the space and rounds to 50, "12abc" gives 12, and text without a leading
        // number falls back to 600.
        const char* text;
        int size;
    } sizes[] = {{"0", 600}, {"abc", 600}, {"", 600}, {"12abc", 12}, {" 49.6", 50}};
    for (const auto& c : sizes) {
        // Select all, so the typed text replaces the old one. The empty case types nothing, which
        // is why it needs Backspace to clear the selection.
        QTest::keyClick(again->txtPageSize, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(again->txtPageSize, QString::fromUtf8(c.text));
        if (!*c.text) QTest::keyClick(again->txtPageSize, Qt::Key_Backspace);
        EXPECT_EQ(again->PageSize(), c.size) << c.text;
    }
}

// Editing a report's SQL needs show-debug and nothing more; the text lands as typed, whatever it
// does, and the report keeps its loaded text until it is loaded again.
TEST_P(ReportWindowTest, EditingTheSqlNeedsShowDebug) {
    auto sqlOf = [&] {
        // Reads the stored text directly from the database, past any window. "?" stands for a
        // failed query and matches none of the expected texts.
        auto rs = gDbSys->OpenRecordset(QStringLiteral("Select SqlQuery From AnlyList Where ID=7004"));
        return rs ? rs->Value(0).toString().toStdString() : std::string("?");
    };
    const std::string shipped = sqlOf();
    // No user rights at all: show-debug is the only gate.
    for (int id : {1073, 1249}) {
        gPermCache->Remove(QStringLiteral("%1K%2").arg(gSession.PermUserID).arg(id));
        auto p = std::make_shared<clsPerm>();
        p->PermString = QStringLiteral("N");
        gPermCache->Add(QStringLiteral("%1K%2").arg(gSession.PermUserID).arg(id), p);
    }
    // The case that saves nothing must come first, as it compares with the original text. The
    // doubled quote in O''Brien shows that the text is stored exactly as typed and does not break
    // the update.
    const struct {
        const char* name;
        int debug;
        const char* text;
        bool saved;
    } cases[] = {{"no show-debug", 0, "Select * From RS_Employee Where Name='O''Brien'", false},
                 {"show-debug", 1, "Select * From RS_Employee Where Name='O''Brien'", true},
                 {"a text that writes", 1, "Delete From RS_Employee", true}};
    for (const auto& c : cases) {
        boxes.Clear();
        auto w = open(7004, QString(), true, [&](frmReport& r) { r.SetParm(c.debug); });
        // Saving depends on the field losing focus, and focus only moves in an active window.
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        EXPECT_EQ(w->txtSql->isVisible(), c.debug == 1) << c.name;
        w->txtSql->setFocus();
        w->txtSql->selectAll();
        QTest::keyClicks(w->txtSql, QString::fromUtf8(c.text));
        // Moving the focus to the tree ends the edit; no button is pressed to save.
        w->treeGroup->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(sqlOf(), c.saved ? std::string(c.text) : shipped) << c.name;
        EXPECT_EQ(boxes.Count(), 0) << c.name;
        // The window runs the text it loaded.
        find(*w);
        // Each window runs what it loaded, not what was just typed. The third one loaded the
        // Select saved by the second, so its typed Delete is stored but not run, and three people
        // remain.
        EXPECT_TRUE(w->LastRunOk()) << c.name;
        EXPECT_EQ(scalarCount(), 3) << c.name;
    }
}

// The pickers' answers as the panel shows them, and the unexecuted-only condition.
// Enter in a panel field looks the typed text up: a vendor found by its name fills its bank fields;
// other keys look nothing up.
TEST_P(ReportWindowTest, PanelEnterLooksUpTheTypedVendor) {
    exec("Insert Into Pub_Vender (ID, Name, CorpBankNumber, CorpBankName, GroupID) Values (1, '甲厂', '6222', '工行', 0)");
    auto w = open(7004);
    ControlItems* panel = w->Panel();
    ASSERT_NE(panel, nullptr);
    // The panel is tied to the window and its frame before controls are added to it.
    panel->SetForm(w.get(), w->frameSQLCon);
    for (const char* f : {"Vender", "SKCode", "SKBankName"})
        panel->AddCtrl(CtrlType::TextBox, QString::fromUtf8(f), QString::fromUtf8(f), 0, 0, 1000, 300);
    ControlItem* vender = panel->GetItem(QStringLiteral("Vender"));
    vender->SetText(QStringLiteral("甲厂"));
    // Key 65 comes first, while the bank field is still empty, to show that it looks nothing up.
    // Key 13 is Enter and fills the field from the vendor row.
    const struct {
        int key;
        const char* bank;
    } cases[] = {{65, ""}, {13, "6222"}};
    for (const auto& c : cases) {
        int key = c.key;
        emit panel->KeyPress(vender, key);
        EXPECT_EQ(panel->GetItem(QStringLiteral("SKCode"))->Text(), QString::fromUtf8(c.bank)) << c.key;
    }
    EXPECT_EQ(panel->GetItem(QStringLiteral("SKBankName"))->Text(), QStringLiteral("工行"));
}

TEST_P(ReportWindowTest, PanelTakesThePickersAnswers) {
    // The new department differs from Department (财务部), so the check on DepartMent below can tell
    // which of the two was used.
    exec("Update RS_Employee Set NewDepartMent='财务科' Where ID=1");
    // 甲 and 乙 share group 7 but only 甲 has AuthGrade 1; 丙 is alone in group 8. The user list can
    // therefore show both the group and the grade filter.
    exec("Insert Into Sys_Users (ID, Name, GroupID, AuthGrade) Values (1, '甲', 7, 1), (2, '乙', 7, 0), (3, '丙', 8, 1)");
    auto w = open(7004);
    ControlItems* panel = w->Panel();
    ASSERT_NE(panel, nullptr);
    panel->SetForm(w.get(), w->frameSQLCon);
    for (const char* f : {"AuthManList", "EmpMan", "DepartMent", "NewDepartMent", "UseDepartMent", "GroupID", "Custom10",
                          "Custom9", "Custom8", "CLName", "Unit", "JGAmount", "Amount"})
        panel->AddCtrl(CtrlType::TextBox, QString::fromUtf8(f), QString::fromUtf8(f), 0, 0, 1000, 300);
    panel->AddCtrl(CtrlType::ComboBox, QStringLiteral("BGMan"), QStringLiteral("BGMan"), 0, 0, 1000, 300);
    auto pick = [&](const char* field, const char* text, int id = 0) {
        // The click tells the window which field is waiting for an answer. SetControlText then
        // delivers the answer without naming the field, so the two calls belong together in this
        // order.
        emit panel->Click(panel->GetItem(QString::fromUtf8(field)));
        w->SetControlText(QString(), QString::fromUtf8(text), id);
    };
    auto text = [&](const char* field) { return panel->GetItem(QString::fromUtf8(field))->Text().toStdString(); };
    // Picks add up in one comma list. A repeated 张三 is not added again, and neither is 张, since
    // the text already contains it.
    const struct {
        const char* name;
        const char* expected;
    } names[] = {{"张三", "张三"}, {"张三", "张三"}, {"李四", "张三,李四"}, {"张", "张三,李四"}};
    for (const auto& n : names) {
        pick("AuthManList", n.name);
        EXPECT_EQ(text("AuthManList"), n.expected) << n.name;
    }
    pick("EmpMan", "张三");
    EXPECT_EQ(text("DepartMent"), "财务科");
    EXPECT_EQ(text("NewDepartMent"), "财务科");
    auto bgman = [&] {
        QStringList out;
        auto* combo = panel->GetItem(QStringLiteral("BGMan"))->cmbBox.data();
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out.join(u',').toStdString();
    };
    // With UseGroup 0, picking a group sets the text only and the user list stays empty. Picking
    // department 7 fills it with 甲 alone, as 乙 has grade 0.
    gSession.UseGroup = 0;
    pick("GroupID", "八组", 8);
    EXPECT_EQ(text("GroupID"), "八组");
    EXPECT_EQ(bgman(), "") << "groups refill the users only with UseGroup 1";
    pick("UseDepartMent", "七组", 7);
    EXPECT_EQ(bgman(), "甲") << "a department always refills them";
    gSession.UseGroup = 1;
    pick("GroupID", "八组", 8);
    EXPECT_EQ(bgman(), "丙");
    // Sets the global back to 0, so a later test does not start with group filling on.
    gSession.UseGroup = 0;

    clsMtl goods;
    goods.Code = QStringLiteral("G1");
    goods.name = QStringLiteral("螺丝");
    // An amount of 0 is taken as 1. SetMtl also writes this back to the caller's object, which the
    // last check of the test relies on.
    goods.Amount = 0;
    w->SetMtl(goods);
    EXPECT_EQ(text("Custom10"), "G1");
    EXPECT_EQ(text("Custom9"), "1");
    EXPECT_EQ(text("Amount"), "1");
    EXPECT_EQ(text("CLName"), "螺丝");
    // The panel had no CLCode field so far, so the code went to Custom10. Once the field exists
    // the code goes there, and Custom10 keeps G1 from the first call.
    panel->AddCtrl(CtrlType::TextBox, QStringLiteral("CLCode"), QStringLiteral("CLCode"), 0, 0, 1000, 300);
    // Reset because the first SetMtl call may have changed it; otherwise the last check would
    // prove nothing about the second call.
    goods.Amount = 0;
    goods.Code = QStringLiteral("G2");
    w->SetMtl(goods);
    EXPECT_EQ(text("CLCode"), "G2");
    EXPECT_EQ(text("Custom10"), "G1") << "with CLCode the custom fields stay";
    EXPECT_EQ(text("JGAmount"), "0");
    EXPECT_EQ(goods.Amount, 1);
}

TEST_P(ReportWindowTest, UnexecutedOnlyNarrowsTheExecutionReports) {
    auto w = open(-1);
    click(*w, QStringLiteral("销售执行明细"));
    EXPECT_EQ(w->GetConditionSql().toStdString(), "");
    w->chkShowUnExec->setChecked(true);
    // The condition begins with And, so it can be appended to a Where clause that already has a
    // condition.
    EXPECT_EQ(w->GetConditionSql().toStdString(), " And  Amount-AmountExec>0 ");
    // The box is not unchecked here. The empty result must come from the change of report alone.
    click(*w, QStringLiteral("部门人数统计"));
    EXPECT_EQ(w->GetConditionSql().toStdString(), "") << "other reports ignore it";
}

VR_INSTANTIATE_DB_TEST(ReportWindowTest);

} // namespace
