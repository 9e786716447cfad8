// The report window's results and commands as a user meets them: page turning, date presets, popup
// menus, hidden reports, reminder days and the day start, link cells and receipts from a row, the
// documents behind rows, the pie chart and its printing, templates and print parameters, reminder
// marks and the fill-in of the login statistics.
#include "report_results_fixture.h"

#include "app/soft_parm.h"
#include "support/wait.h"

namespace {

using reporttest::dt;
using reporttest::ReportResultsTest;

// The range runs from the day start on its first day to one second before the day start that
// follows its last day. For "daypre" on 1 March 2024 with 08:00:00 that gives 29 February 08:00:00
// to 1 March 07:59:59, so leap day and month change are both crossed. The keys are given in mixed
// and in lower case on purpose, and both spellings have to be found. A day start that is no time,
// "bad", counts as midnight.
TEST(ReportPresets, RangesOnChosenDays) {
    const struct {
        const char* key;
        QDate today;
        const char* dayStart;
        QDateTime start, end;
    } cases[] = {
        {"DayCur", {2024, 5, 15}, "00:00:00", dt(2024, 5, 15), dt(2024, 5, 15, 23, 59, 59)},
        {"daypre", {2024, 3, 1}, "08:00:00", dt(2024, 2, 29, 8), dt(2024, 3, 1, 7, 59, 59)},
        {"DayPrePre", {2024, 5, 15}, "00:00:00", dt(2024, 5, 13), dt(2024, 5, 13, 23, 59, 59)},
        {"DayThree", {2024, 5, 15}, "00:00:00", dt(2024, 5, 13), dt(2024, 5, 15, 23, 59, 59)},
        {"Week", {2024, 5, 15}, "06:30:00", dt(2024, 5, 9, 6, 30), dt(2024, 5, 16, 6, 29, 59)},
        // Monday: last week ends yesterday, this week starts today at midnight whatever the day start.
        {"lastweek", {2024, 5, 20}, "08:00:00", dt(2024, 5, 13), dt(2024, 5, 19, 23, 59, 59)},
        {"thisweek", {2024, 5, 20}, "08:00:00", dt(2024, 5, 20), dt(2024, 5, 21, 7, 59, 59)},
        // Sunday belongs to the week that began six days before.
        {"thisweek", {2024, 5, 26}, "00:00:00", dt(2024, 5, 20), dt(2024, 5, 26, 23, 59, 59)},
        {"lastweek", {2024, 5, 26}, "00:00:00", dt(2024, 5, 13), dt(2024, 5, 19, 23, 59, 59)},
        {"MonthCur", {2024, 3, 1}, "00:00:00", dt(2024, 3, 1), dt(2024, 3, 1, 23, 59, 59)},
        {"MonthOne", {2024, 1, 15}, "08:00:00", dt(2023, 12, 1, 8), dt(2024, 1, 1, 7, 59, 59)},
        {"HalfYear", {2024, 9, 9}, "00:00:00", dt(2024, 1, 1), dt(2024, 6, 30, 23, 59, 59)},
        {"halfyearnext", {2024, 1, 1}, "00:00:00", dt(2024, 7, 1), dt(2024, 12, 31, 23, 59, 59)},
        {"Year", {2024, 1, 1}, "00:00:00", dt(2024, 1, 1), dt(2024, 1, 1, 23, 59, 59)},
        {"AllDate", {2024, 5, 15}, "bad", dt(2000, 1, 1), dt(2024, 5, 15, 23, 59, 59)},
    };
    // The call is asserted and not just expected, because s and e have nothing worth comparing
    // once a key is refused. Current periods end with today: "MonthCur" on 1 March covers that one
    // day and not the whole of March.
    for (const auto& c : cases) {
        QDateTime s, e;
        ASSERT_TRUE(
            mdlRpt::PresetRange(QString::fromLatin1(c.key), c.today, QString::fromLatin1(c.dayStart), s, e))
            << c.key;
        EXPECT_EQ(s, c.start) << c.key << " " << c.today.toString().toStdString();
        EXPECT_EQ(e, c.end) << c.key << " " << c.today.toString().toStdString();
    }
    // The quarter key has no range, so PresetRange answers false. The toolbar keeps a hidden item
    // for the same key, which PresetsSetTheDatesAndRun looks at.
    QDateTime s, e;
    EXPECT_FALSE(mdlRpt::PresetRange(QStringLiteral("MonthThree"), QDate(2024, 5, 15), QString(), s, e));
}

TEST_P(ReportResultsTest, PageTurning) {
    // The IDs begin at 4 because the label below expects 450 records and only 447 are added here;
    // the first three must already be in the table. With 200 rows a page this makes pages of 200,
    // 200 and 50, so the last page starts at ID 401.
    QStringList values;
    for (int i = 4; i <= 450; ++i)
        values << QStringLiteral("(%1, 'E%1', '部门')").arg(i);
    exec(QStringLiteral("Insert Into RS_Employee (ID, Name, Department) Values ") + values.join(u','));
    auto w = open();
    // The page size has to be in its box before the run, since the page count in the label follows
    // from it: 450 rows by 200 give 3 pages.
    w->txtPageSize->setText(QStringLiteral("200"));
    run(*w, QStringLiteral("设备台账明细"));
    ASSERT_EQ(w->PagingFlag(), 1);
    EXPECT_EQ(w->lblPageInfo->text(), QStringLiteral("当前页[1]共[3]页：共[450]条记录"));
    const struct {
        const char* key;
        const char* message; // empty: no message
        int page, rows;
        const char* firstID;
    } steps[] = {
        {"Pre", "已经是最前页了", 1, 200, "1"},
        {"Last", "", 3, 50, "401"},
        {"Next", "已经是最末页了", 3, 50, "401"},
        {"Pre", "", 2, 200, "201"},
        {"First", "", 1, 200, "1"},
        {"First", "", 1, 200, "1"},
    };
    // The steps build on each other, each starting on the page the one before left, so their order
    // matters. Turning past either end gives a message and keeps the page, while "First" on the
    // first page is silent. An empty message in the table matches because the boxes are cleared
    // before each step.
    for (const auto& s : steps) {
        boxes.Clear();
        w->tbrPage->findChild<QAction*>(QStringLiteral("tbrPage_") + QLatin1String(s.key))->trigger();
        QTest::qWait(30);
        EXPECT_EQ(boxes.LastPrompt(), QString::fromUtf8(s.message)) << s.key;
        EXPECT_EQ(w->CurrentPage(), s.page) << s.key;
        EXPECT_EQ(w->grdPage->Rows() - w->grdPage->FixedRows(), s.rows) << s.key;
        // The row count is checked at once, but the cell texts may arrive later. Waiting until the
        // first ID cell is filled keeps the comparison after it from reading an empty cell.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !w->grdPage->TextMatrix(w->grdPage->FixedRows(), w->grdPage->ColIndex("ID")).isEmpty();
            },
            vrtest::kWaitMs));
        EXPECT_EQ(column(*w, "ID").value(0), QString::fromLatin1(s.firstID)) << s.key;
    }
    EXPECT_EQ(w->lblPageInfo->text(), QStringLiteral("当前页[1]共[3]页：共[450]条记录"));
    // A result without rows: only the message, the page stays.
    run(*w, QStringLiteral("销售执行明细"));
    boxes.Clear();
    w->tbrPage_ButtonClick(QStringLiteral("Next"));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("无数据库记录"));
    EXPECT_EQ(boxes.Messages().back().Icon(), 0);
}

TEST_P(ReportResultsTest, PresetsSetTheDatesAndRun) {
    auto w = open();
    click(*w, QStringLiteral("销售执行明细"));
    // The trigger goes through the real toolbar action, so the wiring from the item's name to the
    // preset is tested too. The expected April range holds only while the window takes a day in
    // May 2024 as today and midnight as the day start.
    w->tbrTop->findChild<QAction*>(QStringLiteral("mnu_monthone"))->trigger();
    EXPECT_EQ(w->dtpStart[0]->dateTime(), dt(2024, 4, 1));
    EXPECT_EQ(w->dtpEnd[0]->dateTime(), dt(2024, 4, 30, 23, 59, 59));
    EXPECT_TRUE(w->LastRunOk());
    EXPECT_TRUE(w->ResultRows() != nullptr) << "the preset runs the report";
    // A year frame keeps its values and runs; a group asks for a report.
    click(*w, QStringLiteral("采购执行明细"));
    // The start is read after the click on the report, so a change made by the selection itself is
    // not taken for one made by the preset.
    const QDateTime before = w->dtpStart[0]->dateTime();
    w->tbrTop->findChild<QAction*>(QStringLiteral("mnu_thisweek"))->trigger();
    EXPECT_EQ(w->dtpStart[0]->dateTime(), before);
    EXPECT_EQ(w->CurrentReportID(), 310);
    // The current item is set to a group here, which has no query to run. The preset must then
    // stop at the request to choose a report.
    w->treeGroup->setCurrentItem(node(*w, QStringLiteral("人事报表")));
    boxes.Clear();
    w->tbrTop->findChild<QAction*>(QStringLiteral("mnu_daycur"))->trigger();
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("请选择 要查询的报表！"));
    // The hidden quarter item stays in the drop-down without a command.
    QAction* quarter = w->tbrTop->findChild<QAction*>(QStringLiteral("mnu_monththree"));
    ASSERT_NE(quarter, nullptr);
    EXPECT_FALSE(quarter->isVisible());
}

TEST_P(ReportResultsTest, PopupItemsByReportAndShowDebug) {
    exec("Insert Into RS_Employee (ID, Name) Values (9, 'x')");
    const struct {
        const char* node;
        const char* items;
    } grids[] = {
        {"采购执行明细", "显示隐藏列 重新计算已经执行量 | 导出网格样式 导入网格样式 自定义排列顺序"},
        {"已过期维修计划", "显示隐藏列 执行维修计划 | 导出网格样式 导入网格样式 自定义排列顺序"},
        {"用户登录统计", "显示隐藏列 初始化未上线用户次数 | 导出网格样式 导入网格样式 自定义排列顺序"},
        {"部门人数统计", "显示隐藏列 | 导出网格样式 导入网格样式 自定义排列顺序"},
    };
    // One window serves the four reports, so the menu has to follow the selected report each time.
    // An item that belongs to one report, such as 重新计算已经执行量 for the purchase details, must be gone
    // again when the next one is selected.
    auto w = open();
    for (const auto& c : grids) {
        click(*w, QString::fromUtf8(c.node));
        // Kind 0 is the grid's menu and kind 1 the tree's. The call hands back the menu without
        // waiting for a choice, so its captions can be read directly; "|" in the joined text marks
        // where one group of items ends.
        EXPECT_EQ(captions(*w->ShowPopupMenu(0, false)).join(u' '), QString::fromUtf8(c.items)) << c.node;
    }
    // 查看文件 only when FilePath is past the first column.
    for (const auto& [cols, shown] : {std::pair{QStringList{"FilePath", "Name"}, false},
                                      std::pair{QStringList{"Name", "FilePath"}, true}}) {
        // The grid is given two bare columns, without running a report, so only the column keys
        // can decide about the item. A column at index 0 is treated as missing, the same rule
        // DocumentBehindARow checks for the code column.
        w->grdPage->SetCols(2);
        for (int c = 0; c < 2; ++c)
            w->grdPage->SetColKey(c, cols[c]);
        EXPECT_EQ(captions(*w->ShowPopupMenu(0, false)).contains(QStringLiteral("查看文件")), shown);
    }
    EXPECT_EQ(
        captions(*w->ShowPopupMenu(1, false)).join(u' '),
        QStringLiteral(
            "修改报表名称 | 上移 下移 | 显示所有报表 隐藏选中报表 | 导出所有网格样式 导入所有网格样式"));
    // With SetParm(1) the tree's menu starts with three more commands for groups, ahead of the
    // rename command that opens the ordinary menu. Only the first four captions are compared, so
    // changes further down the menu do not touch this check.
    auto debug = open(-1, [](frmReport& r) { r.SetParm(1); });
    EXPECT_EQ(captions(*debug->ShowPopupMenu(1, false)).mid(0, 4).join(u' '),
              QStringLiteral("增加分组 增加子分组 删除类型 修改报表名称"));
}

TEST_P(ReportResultsTest, RightClicksOpenThePopups) {
    auto w = open();
    click(*w, QStringLiteral("采购执行明细"));
    QStringList seen;
    int readings = 0;
    // The reading is put on a timer before the click, because a menu may run its own event loop
    // and hold the click until it closes; code after the click would then come too late to close
    // it. The counter rises even when no menu is open, so a missing popup shows as a short list in
    // seen and not as an endless wait.
    auto readPopup = [&] {
        QTimer::singleShot(50, [&] {
            ++readings;
            if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                seen << captions(*m).join(u' ');
                m->close();
            }
        });
    };
    readPopup();
    // The right button on another node selects nothing: the menu is the selected node's.
    QTreeWidgetItem* selected = w->treeGroup->currentItem();
    ASSERT_EQ(selected, node(*w, QStringLiteral("采购执行明细")));
    QTreeWidgetItem* other = node(*w, QStringLiteral("部门人数统计"));
    ASSERT_TRUE(other);
    // The node must lie inside the viewport before its rectangle is taken, or the click position
    // would miss it.
    w->treeGroup->scrollToItem(other);
    const QPoint at = w->treeGroup->visualItemRect(other).center();
    QTest::mouseClick(w->treeGroup->viewport(), Qt::RightButton, {}, at);
    // A simulated right click does not bring the context menu event that a real one causes, so the
    // event is sent by hand at the same position. The tree is thus tested against both: the mouse
    // button must not move the selection, and the event must open the menu.
    QContextMenuEvent menuKey(QContextMenuEvent::Mouse, at, w->treeGroup->viewport()->mapToGlobal(at));
    QApplication::sendEvent(w->treeGroup->viewport(), &menuKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings == 1; }, vrtest::kWaitMs));
    EXPECT_EQ(w->treeGroup->currentItem(), selected);
    EXPECT_TRUE(selected->isSelected());
    EXPECT_FALSE(other->isSelected());
    readPopup();
    // For the grid the press alone has to open the popup; no release and no context menu event are
    // sent.
    QTest::mousePress(w->grdPage->viewport(), Qt::RightButton, {}, QPoint(20, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings == 2; }, vrtest::kWaitMs));
    ASSERT_EQ(seen.size(), 2) << seen.join(u'/').toStdString();
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("修改报表名称"))) << seen[0].toStdString();
    EXPECT_TRUE(seen[1].startsWith(QStringLiteral("显示隐藏列 重新计算已经执行量"))) << seen[1].toStdString();
}

TEST_P(ReportResultsTest, HiddenReportsShownTickedAndHidden) {
    // The report is hidden in the table before the window opens, so the tree is built without it
    // and the first lookup finds no node.
    cfgExec("Update AnlyList Set IsHide=1 Where ID=5313");
    auto w = open();
    EXPECT_EQ(node(*w, QStringLiteral("设备台账明细")), nullptr);
    // Command 8 switches between the short tree and the one with hidden reports and check boxes. A
    // tick means hidden: the report with IsHide=1 comes up ticked, the others unticked, and the
    // state is kept in the setting ShowHideRpt.
    w->CmdBars_Execute(8);
    QTreeWidgetItem* hidden = node(*w, QStringLiteral("设备台账明细"));
    ASSERT_NE(hidden, nullptr) << "shown with the others";
    EXPECT_EQ(hidden->checkState(0), Qt::Checked);
    EXPECT_EQ(node(*w, QStringLiteral("部门人数统计"))->checkState(0), Qt::Unchecked);
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("ShowHideRpt")).toInt(), 1);
    // Tick one more, untick the hidden one: 7 stores the ticks and removes the ticked nodes.
    node(*w, QStringLiteral("部门人数统计"))->setCheckState(0, Qt::Checked);
    hidden->setCheckState(0, Qt::Unchecked);
    w->CmdBars_Execute(7);
    // 7004 is the newly ticked report and 5313 the one whose tick was taken away, so both
    // directions are stored by one command. The tree drops 7004 at once, without being opened
    // again.
    EXPECT_EQ(cfg->conn->Scalar(QStringLiteral("Select IsHide From AnlyList Where ID=7004")).toInt(), 1);
    EXPECT_EQ(cfg->conn->Scalar(QStringLiteral("Select IsHide From AnlyList Where ID=5313")).toInt(), 0);
    EXPECT_EQ(node(*w, QStringLiteral("部门人数统计")), nullptr);
    // Twice: the check boxes go again and the setting is back where it began.
    w->CmdBars_Execute(8);
    // An item without a check box has no value for this role, while an unticked box would still
    // give a valid one. Asking checkState would return Unchecked in both cases and prove nothing.
    EXPECT_FALSE(node(*w, QStringLiteral("设备台账明细"))->data(0, Qt::CheckStateRole).isValid());
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("ShowHideRpt")).toInt(), 0);
    // Without check boxes 7 marks every listed report shown, for a user without any rights too.
    w->CmdBars_Execute(7);
    // The one report still hidden is 7004. It was removed from the tree above, and the command
    // reaches only the reports that are listed.
    EXPECT_EQ(cfg->conn->Scalar(QStringLiteral("Select Count(*) From AnlyList Where IsHide=1")).toInt(), 1);
    grant(false);
    // The flag is set behind the window's back while the tree still lists 6041. That lets the
    // command find a listed report marked as hidden and clear the mark, now for a user without
    // rights.
    cfgExec("Update AnlyList Set IsHide=1 Where ID=6041");
    boxes.Clear();
    w->CmdBars_Execute(7);
    EXPECT_EQ(cfg->conn->Scalar(QStringLiteral("Select IsHide From AnlyList Where ID=6041")).toInt(), 0);
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_P(ReportResultsTest, TipDaysAndDayStartAnswers) {
    auto w = open();
    click(*w, QStringLiteral("已过期维修计划"));
    // A user without the administrator rights sets the days too; an answer that is no whole number
    // saves nothing and shows nothing.
    grant(false);
    // The rows share one stored value, which is 30 until an answer is accepted. "2.5" is stored as
    // 2 and " 12 " as 12. The answer that starts with a digit and goes on with other text is
    // refused as a whole, unlike the receipt amounts in ReceiptsFromARow, where the leading number
    // counts.
    const struct {
        const char* answer;
        int stored;
    } tips[] = {{"\x01", 30}, {"abc", 30}, {"1; Drop Table AnlyList", 30}, {"2.5", 2}, {" 12 ", 12}};
    for (const auto& c : tips) {
        boxes.Clear();
        answers = {QString::fromUtf8(c.answer)};
        w->tbrTop->findChild<QAction*>(QStringLiteral("mnu_settipdays"))->trigger();
        EXPECT_EQ(cfg->conn->Scalar(QStringLiteral("Select TipDays From AnlyList Where ID=6041")).toInt(),
                  c.stored)
            << c.answer;
        EXPECT_EQ(boxes.Count(), 0) << c.answer;
    }
    EXPECT_EQ(asked.back().prompt, QStringLiteral("请输入相应提前提醒天数"));
    // The box offers the value stored at the time it opens. The last question was the one answered
    // with " 12 ", so it still offered the 2 left by the answer before it.
    EXPECT_EQ(asked.back().defaultText, QStringLiteral("2"));
    grant(true);
    const struct {
        const char* typed;
        const char* kept;
        bool warned;
    } starts[] = {{"25:00:00", "00:00:00", true}, {"  08:30:00 ", "08:30:00", false}};
    for (const auto& c : starts) {
        boxes.Clear();
        // The link takes the place of showing the dialog: it types the text and sets the result
        // that stands for acceptance. The cast to a reference throws if some other dialog turns
        // up, so a wrong dialog cannot pass unnoticed.
        mdlLinks::Records().runModal = [&](QDialog& d) {
            auto& input = dynamic_cast<dlgInput&>(d);
            input.txtEdit->setText(QString::fromUtf8(c.typed));
            input.mRet = 1;
        };
        w->tbrTop->findChild<QAction*>(QStringLiteral("mnu_setbc"))->trigger();
        // An hour of 25 is no time, so the warning appears and the day start stays at 00:00:00.
        // The second answer loses its surrounding blanks and is taken over by the window, and the
        // check after the loop finds it in the settings as well.
        EXPECT_EQ(w->DayStart(), QString::fromUtf8(c.kept));
        EXPECT_EQ(boxes.LastPrompt() == QStringLiteral("输入的不是有效的时间格式，请重新输入！"), c.warned);
    }
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("DayTimeStart")).toString(), QStringLiteral("08:30:00"));
}

TEST_P(ReportResultsTest, ReceiptsFromARow) {
    exec("Insert Into Pub_Customer (ID, Name, QMMoney) Values (1, '甲公司', 80.5)");
    auto w = open();
    run(*w, QStringLiteral("应收管理"));
    const int row = w->grdPage->FixedRows();
    ASSERT_EQ(column(*w, "Customer").value(0), QStringLiteral("甲公司"));
    // The receipts column is a running total over the rows, not a count for each answer. An empty
    // answer ends quietly, whereas zero, a negative amount and plain text bring the amount
    // message. An amount above the debt is accepted: 300 is saved although the customer owes 80.5.
    const struct {
        const char* answer;
        bool refused; // the amount message
        int receipts;
    } cases[] = {{"\x01", false, 0}, {"", false, 0},    {"0", true, 0},   {"-5", true, 0},
                 {"abc", true, 0},   {"0.5", false, 1}, {"300", false, 2}, {"12abc", false, 3}};
    for (const auto& c : cases) {
        boxes.Clear();
        answers = {QString::fromUtf8(c.answer)};
        w->ProcBuildOrder(1404, row);
        EXPECT_EQ(boxes.LastPrompt() == QStringLiteral("请输入收付款金额，必须大于0！"), c.refused)
            << c.answer;
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_SFB Where OrderType=82")), c.receipts)
            << c.answer;
    }
    // Two receipts had been saved before the last question, yet it still names 80.5. The report is
    // not run again between the answers, and the question goes by the amount the row showed from
    // the start.
    EXPECT_EQ(asked.back().prompt, QStringLiteral("请输入收付款金额当前欠款总额[80.5]"));
    EXPECT_EQ(asked.back().defaultText, QStringLiteral("80.5"));
    // The customer comes from the clicked row, and the account is filled in without being asked
    // for. Comparing the amount 0.5 shows that a fraction reaches the table unrounded.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_SFB Where OrderType=82 And Customer=? And "
                                   "InAccount=? And BCSFMoney=0.5"),
                    {QStringLiteral("甲公司"), QStringLiteral("现金")}),
              1);
    // The amount is the number the answer begins with.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_SFB Where OrderType=82 And BCSFMoney=12")), 1);
    // Three of the eight answers were valid, so three documents open. The receipt is shown
    // modally, whereas DocumentBehindARow expects a plain window for viewing. The first recorded
    // call carries the order type 82 as its second argument.
    ASSERT_EQ(opened.size(), 3) << "each saved receipt opens";
    EXPECT_TRUE(opened.back().modal);
    EXPECT_EQ(opened.back().calls.value(0).args.value(1).toInt(), 82);
    // Without the right to add receipts nothing is asked or saved.
    grant(false);
    // The list still holds the earlier questions, so it is emptied first; otherwise the check for
    // no question could not hold.
    asked.clear();
    w->ProcBuildOrder(1404, row);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_SFB Where OrderType=82")), 3);
}

TEST_P(ReportResultsTest, LinkCellsActOnTheirTextOnly) {
    exec("Insert Into Pub_Customer (ID, Name, QMMoney) Values (1, '甲公司', 10)");
    auto w = open();
    w->resize(1200, 700);
    run(*w, QStringLiteral("应收管理"));
    const int row = w->grdPage->FixedRows(), col = w->grdPage->ColIndex(QStringLiteral("procsk"));
    ASSERT_GE(col, 0);
    // The column is made much wider than its text, so the cell has a blank part on the right to
    // aim at. The rectangle is taken only after the short wait, when the new width has taken
    // effect.
    w->grdPage->SetColWidth(col, 4000);
    QTest::qWait(20);
    const QRect cell = w->grdPage->visualRect(w->grdPage->CellIndex(row, col));
    // A link needs three things at once: a data row, a link column and a position over the text
    // itself. The rows of the table fail one of them each: the blank right part of the cell, the
    // header row, the ordinary Customer column, and row -1, which stands for a mouse outside the
    // rows.
    const struct {
        int row, col, x;
        bool link;
    } cases[] = {{row, col, cell.left() + 4, true},
                 {row, col, cell.right() - 2, false},
                 {0, col, cell.left() + 4, false},
                 {row, w->grdPage->ColIndex(QStringLiteral("Customer")), cell.left() + 4, false},
                 {-1, col, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(w->OverLinkText(c.row, c.col, c.x), c.link) << c.row << "," << c.col << "," << c.x;
    // Over the text: the hand and the tip after the second "#"; a click asks for the amount.
    QTest::mouseMove(w->grdPage->viewport(), QPoint(cell.left() + 4, cell.center().y()));
    QTest::qWait(20);
    EXPECT_EQ(w->grdPage->viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(w->grdPage->toolTip(), QStringLiteral("共计"));
    // This answer leaves the receipt unsaved, as in ReceiptsFromARow, so the click can be judged
    // by the question alone.
    answers = {QStringLiteral("\x01")};
    QTest::mouseClick(w->grdPage->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 4, cell.center().y()));
    EXPECT_EQ(asked.size(), 1);
    // Moving within the same cell, from the text to the blank part, must take back both the hand
    // and the tip. A check by cell alone would keep them.
    QTest::mouseMove(w->grdPage->viewport(), QPoint(cell.right() - 2, cell.center().y()));
    QTest::qWait(20);
    EXPECT_NE(w->grdPage->viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(w->grdPage->toolTip().isEmpty());
    QTest::mouseClick(w->grdPage->viewport(), Qt::LeftButton, {},
                      QPoint(cell.right() - 2, cell.center().y()));
    EXPECT_EQ(asked.size(), 1) << "the blank part of the cell does nothing";
}

TEST_P(ReportResultsTest, DocumentBehindARow) {
    exec("Insert Into JXC_Order (ID, Code, OrderType, BillDate) Values (1, 'XS001', 2, '2024-05-01 "
         "00:00:00')");
    auto w = open();
    // The rows fill the grid by hand, so only column keys and texts decide. In the first one Code
    // sits at index 0 and is passed over, and the code comes from BillCode: "XS001" and not
    // "nope". A kind of "2.4" does not stop the opening, but a row without an OrderType column
    // does.
    const struct {
        QStringList keys;
        QStringList cells;
        bool opens;
    } cases[] = {
        {{"Code", "BillCode", "OrderType"}, {"nope", "XS001", "2"}, true}, // Code at 0 counts as missing
        {{"Name", "BillCode", "OrderType"}, {"x", "XS001", "2.4"}, true},
        {{"Name", "Code", "OrderType"}, {"x", "XS001", "2"}, true},
        {{"Name", "BillCode", "Remark"}, {"x", "XS001", "2"}, false}, // no order kind
        {{"Name", "Code", "OrderType"}, {"x", "XS999", "2"}, true},   // no such order: opened on its code
    };
    for (const auto& c : cases) {
        opened.clear();
        w->grdPage->SetRows(2);
        w->grdPage->SetCols(3);
        for (int i = 0; i < 3; ++i) {
            w->grdPage->SetColKey(i, c.keys[i]);
            w->grdPage->SetTextMatrix(1, i, c.cells[i]);
        }
        // ProcSeeOrder works on the selected row, so the selection must stand on row 1; row 0 is
        // the header.
        w->grdPage->Select(1, 1);
        w->ProcSeeOrder();
        ASSERT_EQ(opened.size(), c.opens ? 1 : 0) << c.keys.join(u',').toStdString();
        if (!c.opens) continue;
        EXPECT_EQ(opened[0].calls.value(0).args.value(0).toString(), c.cells[1]) << "the code of the row";
        // The view mode is expected as the third recorded call, after the one that passes the
        // code. The test therefore fixes the order of the calls as well as their presence.
        EXPECT_EQ(opened[0].calls.value(2).name, QStringLiteral("SetSeeMode"));
        EXPECT_FALSE(opened[0].modal);
    }
}

// A double click on a result row opens the order the row stands for where the grid's layout has
// its code and kind columns; a layout showing the code but not the kind opens nothing, though the
// row's result holds the kind.
TEST_P(ReportResultsTest, DoubleClickOpensTheOrderOnlyWhereTheLayoutNamesIt) {
    exec("Insert Into JXC_Order (ID, Code, OrderType, BillDate) Values (1, 'XS001', 2, '2024-05-01 00:00:00'), "
         "(2, 'CG001', 1, '2024-05-02 00:00:00')");
    const QString keepIndex = gSoftParm.StrGridListIndex;
    // The index must match the SoftID 106 in the GridList rows below, or the two layouts would not
    // belong to the program's grid set. The setting is global, so the old value is put back at the
    // end of the test.
    gSoftParm.StrGridListIndex = QStringLiteral("106");
    cfgExec("Insert Into GridList (GridType, SoftID, FixRows) Values (99001, 106, 1), (99002, 106, 1)");
    cfgExec("Insert Into GridDisp (ID, GridType, OrderNo, [Key], Caption, Width, IsHidden) Values "
            "(1, 99001, 1, 'Code', '单号', 1200, 0), (2, 99001, 2, 'BillDate', '日期', 1600, 0), "
            "(3, 99002, 1, 'Code', '单号', 1200, 0), (4, 99002, 2, 'OrderType', '类型', 600, 0)");
    // Both queries return OrderType, and only the layouts differ: 99001 shows Code and BillDate,
    // 99002 shows Code and OrderType. A different outcome can thus come only from the layout.
    cfgExec("Insert Into AnlyList (ID, ParentID, OrderNo, Name, GridType, BuildType, SqlConType, IsTip, TipDays, "
            "IsHide, SqlQuery, DateCode, ChartType) Values (990, 32, 9, '单据一览', 99001, 0, -1, 0, 0, 0, "
            "'Select Code, BillDate, OrderType From JXC_Order Order By ID', Null, Null), "
            "(991, 32, 10, '单据全列', 99002, 0, -1, 0, 0, 0, "
            "'Select ID, Code, OrderType From JXC_Order Order By ID', Null, Null)");
    // The new reports need the user's right, which is a list of IDs ended by "|" in the cached
    // permission entry. They are added before the window opens, so that it finds them when it
    // builds its tree.
    gPermCache->Item(QStringLiteral("%1K%2").arg(gSession.PermUserID).arg(gSoftID + 100000))->PermString +=
        QStringLiteral("990|991|");
    auto w = open();
    w->resize(1000, 600);
    const struct {
        const char* report;
        bool opens;
    } cases[] = {{"单据一览", false}, {"单据全列", true}};
    for (const auto& [report, opens] : cases) {
        SCOPED_TRACE(report);
        run(*w, QString::fromUtf8(report));
        vgrid::FlexGrid* g = w->grdPage;
        const int codeCol = g->ColIndex(QStringLiteral("Code"));
        // The index must be above 0 and not just valid, since a code column at index 0 is treated
        // as missing and the double click would then open nothing for another reason.
        ASSERT_GT(codeCol, 0);
        ASSERT_EQ(g->TextMatrix(g->FixedRows() + 1, codeCol), QStringLiteral("CG001"));
        opened.clear();
        // The second data row is used on purpose. Its code CG001 and kind 1 differ from those of
        // the first row, so opening the wrong row would be noticed.
        const QRect cell = g->visualRect(g->CellIndex(g->FixedRows() + 1, codeCol));
        // A real double click begins with a single one, which also selects the row. The messages
        // are cleared between the two, so that only the double click is judged.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        boxes.Clear();
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
        ASSERT_EQ(opened.size(), opens ? 1u : 0u);
        if (!opens) continue;
        EXPECT_EQ(opened[0].calls.value(0).args.value(0).toString(), QStringLiteral("CG001"));
        EXPECT_EQ(opened[0].calls.value(0).args.value(1).toInt(), 1);
        EXPECT_EQ(opened[0].calls.value(2).name, QStringLiteral("SetSeeMode"));
    }
    gSoftParm.StrGridListIndex = keepIndex;
}

TEST_P(ReportResultsTest, PieChartAndItsPrint) {
    auto w = open(-1, [](frmReport& r) { r.SetClickSql(); });
    w->resize(900, 600);
    click(*w, QStringLiteral("部门人数统计"));
    waitCounted(*w);
    auto* view = w->msChartRpt->findChild<QChartView*>(QStringLiteral("picChart"));
    ASSERT_NE(view, nullptr);
    auto* pie = qobject_cast<QPieSeries*>(view->chart()->series().value(0));
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->count(), 2);
    QStringList legend, labels;
    for (QLegendMarker* m : view->chart()->legend()->markers(pie))
        legend << m->label();
    for (QPieSlice* s : pie->slices()) {
        labels << s->label();
        EXPECT_EQ(s->labelPosition(), QPieSlice::LabelOutside);
        EXPECT_EQ(s->labelFont().pointSize(), 10);
    }
    // The legend carries number, name and count, while the slices carry only the share. Two of
    // three people give 66.67 percent and one gives 33.33, both rounded to two places.
    EXPECT_EQ(legend, (QStringList{"1. 工程部[2]", "2. 财务部[1]"}));
    EXPECT_EQ(labels, (QStringList{"66.67%", "33.33%"}));
    // The chart page prints the chart, on a PDF here, and leaves the clipboard alone.
    w->tabRpt->setCurrentIndex(0);
    const QString pdf = programDir.filePath(QStringLiteral("chart.pdf"));
    // ChartPrintFile hands out a reference, and setting it sends the chart print to a file, so the
    // test needs no printer.
    frmReport::ChartPrintFile() = pdf;
    QApplication::clipboard()->setText(QStringLiteral("用户的剪贴板"));
    w->ProcPrintPreview(1);
    EXPECT_FALSE(QFile::exists(pdf)) << "no template: the warning only";
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("报表文件[")));
    QDir().mkpath(programDir.filePath(QStringLiteral("Report/人事报表")));
    // An empty file is enough here: the print asks for the template to exist before it goes on,
    // but the chart does not take its content from it. The same call that only warned before now
    // writes the PDF.
    QFile tpl(programDir.filePath(QStringLiteral("Report/人事报表/默认报表.tab")));
    ASSERT_TRUE(tpl.open(QIODevice::WriteOnly));
    tpl.close();
    w->ProcPrintPreview(1);
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.read(5).startsWith("%PDF"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("用户的剪贴板"));
}

TEST_P(ReportResultsTest, TemplateFolderByTreeLevel) {
    auto w = open();
    const QString root = programDir.filePath(QStringLiteral("Report"));
    const struct {
        // The folder is the top group's name, whatever the depth: a report on the third level
        // still lands in 计划提醒. A typed path is cut down to its file name, and ".tab" is added only
        // where it is missing, so "默认报表" becomes "默认报表.tab" and an empty name becomes ".tab".
        const char* node;
        const char* file;
        const char* path;
    } cases[] = {
        {"已过期维修计划", "D:\\Reports\\销售日报.tab", "计划提醒/销售日报.tab"},
        {"三级提醒", "默认报表", "计划提醒/默认报表.tab"},
        {"人事报表", "x.tab", "人事报表/x.tab"},
        {"部门人数统计", "", "人事报表/.tab"},
    };
    for (const auto& c : cases) {
        w->treeGroup->setCurrentItem(node(*w, QString::fromUtf8(c.node)));
        w->cmbFile->setEditText(QString::fromUtf8(c.file));
        // Setting the text from code does not raise this signal, so it is emitted by hand, as if
        // the user had made the choice.
        emit w->cmbFile->activated(0);
        EXPECT_EQ(w->GetRptFilePath(), root + u'/' + QString::fromUtf8(c.path)) << c.node;
    }
}

TEST_P(ReportResultsTest, PrintParameters) {
    // Parameter names are the codes in lower case behind "l_", so CorpName and corpname both
    // become l_corpname. The second one cannot be added, which ends the first print below.
    exec("Insert Into Sys_Info (ID, Code, Name, Cont) Values (1, 'CorpName', '单位', '甲厂'), "
         "(2, 'corpname', '单位', '重复'), (3, 'Tel', '电话', '123')");
    auto w = open();
    click(*w, QStringLiteral("销售执行明细"));
    w->dtpStart[0]->setDateTime(dt(2024, 5, 1));
    w->dtpEnd[0]->setDateTime(dt(2024, 5, 31, 23, 59, 59));
    // Two codes differing in letter case only end the print, in the error log alone.
    boxes.Clear();
    w->ProcPrintPreview(0);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_FALSE(w->ProjectRecordSet()) << "the print ended before its print record";
    EXPECT_EQ(*w->PrintParms().Find(QStringLiteral("billman")), QStringLiteral("管理员"))
        << "the window keeps the dictionary as far as it was filled";
    exec("Delete From Sys_Info Where ID=2");
    w->ProcPrintPreview(0);
    const mdlRpt::RptParmDict& p = w->PrintParms();
    EXPECT_EQ(*p.Find(QStringLiteral("begindate")), QStringLiteral("2024-05-01 00:00:00"));
    EXPECT_EQ(*p.Find(QStringLiteral("enddate")), QStringLiteral("2024-05-31 23:59:59"));
    EXPECT_EQ(*p.Find(QStringLiteral("billman")), QStringLiteral("管理员"));
    EXPECT_EQ(*p.Find(QStringLiteral("l_corpname")), QStringLiteral("甲厂"));
    EXPECT_EQ(*p.Find(QStringLiteral("l_tel")), QStringLiteral("123"));
    // The record for the print exists in memory with its values filled in, although the table
    // behind it stays empty.
    ASSERT_TRUE(w->ProjectRecordSet());
    EXPECT_EQ(w->ProjectRecordSet()->Value(QStringLiteral("BillMan")).toString(), QStringLiteral("管理员"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Anly_SqlContent")), 0)
        << "the print record is not written";
    // A year report: no range; a second print keeps nothing of the first.
    click(*w, QStringLiteral("采购执行明细"));
    w->ProcPrintPreview(0);
    // A frame without dates gives an empty start but still an end, written as the zero date of the
    // OLE date type. A template that reads enddate has to expect this value.
    EXPECT_EQ(*w->PrintParms().Find(QStringLiteral("begindate")), QString());
    EXPECT_EQ(*w->PrintParms().Find(QStringLiteral("enddate")), QStringLiteral("1899-12-30 00:00:00"));
    EXPECT_EQ(w->PrintParms().Count(), p.Count());
}

TEST_P(ReportResultsTest, ReminderMarks) {
    exec("Insert Into Equip_WXJH (ID, JHState) Values (1, 2), (2, 2), (3, 2), (4, 4)");
    mdlRpt::CalcTipCount(0, QStringLiteral("38"));
    // The keys are the report IDs with "K" behind them. They are sorted before comparing, so the
    // check does not depend on the order in which the dictionary yields them.
    QStringList marked = mdlRpt::gTipDic().keys();
    marked.sort();
    // Plain probe, the unchanged query after a broken probe, a writing query never run.
    EXPECT_EQ(marked, (QStringList{"6041K", "6043K"}));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Equip_WXJH")), 4);
    // A group is not probed but its children are; a lost mark goes, others outside stay.
    exec("Update Equip_WXJH Set JHState=5 Where ID=4");
    mdlRpt::gTipDic().insert(QStringLiteral("7004K"), QStringLiteral("*"));
    mdlRpt::CalcTipCount(0, QStringLiteral("38"));
    marked = mdlRpt::gTipDic().keys();
    marked.sort();
    EXPECT_EQ(marked, (QStringList{"6041K", "6044K", "7004K"}));
    auto w = open(-1, [](frmReport& r) { r.SetClickSql(); });
    EXPECT_EQ(node(*w, QStringLiteral("已过期维修计划"))->text(0), QStringLiteral("已过期维修计划[*]"));
    EXPECT_EQ(node(*w, QStringLiteral("今日维修计划"))->text(0), QStringLiteral("今日维修计划"));
    EXPECT_EQ(node(*w, QStringLiteral("子组"))->text(0), QStringLiteral("子组"));
    // The plan states' recount reaches the marks through its link.
    mdlRpt::InstallReportBrowserLinks();
    // The dictionary is emptied first, so a mark found afterwards can only come from the call
    // through the link.
    mdlRpt::gTipDic().clear();
    ASSERT_TRUE(mdlLinks::Records().calcTipCount);
    mdlLinks::Records().calcTipCount(0, QStringLiteral("38"));
    EXPECT_TRUE(mdlRpt::gTipDic().contains(QStringLiteral("6041K")));
}

TEST_P(ReportResultsTest, LoginStatisticsFillIn) {
    exec("Insert Into Sys_Users (ID, Name) Values (1, '甲'), (2, '乙'), (3, '丙')");
    exec("Insert Into Sys_Log (ID, LoginUserName, TJYear, TJMonth, FlagL) Values (1, '甲', 2024, 3, 1), "
         "(2, '乙', 2024, 4, 1)");
    // The second number is how many rows the call adds for the three users. Month 3 adds two
    // because 甲 already has a row, and repeating it adds none. Month 11 adds three, as the rows of
    // other months do not count. Month 0 is no month and adds nothing.
    const struct { int month, added; } runs[] = {{0, 0}, {3, 2}, {3, 0}, {11, 3}};
    for (const auto& r : runs)
        EXPECT_EQ(mdlRpt::InitUserOper(2024, r.month, QString()), r.added) << r.month;
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Sys_Log Where TJYear=2024 And TJMonth=3")), 3);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Sys_Log Where LoginUserName=? And TJMonth=3"),
                    {QStringLiteral("甲")}),
              1);
    EXPECT_EQ(
        conn()
            .Scalar(QStringLiteral("Select OccurTime From Sys_Log Where LoginUserName=? And TJMonth=11"),
                    {QStringLiteral("丙")})
            .toDateTime(),
        dt(2024, 11, 1));
    // From the report's popup, with the year and month of its frame.
    auto w = open();
    click(*w, QStringLiteral("用户登录统计"));
    w->txtYear[1]->setText(QStringLiteral("2024"));
    // The entry is looked up by its data and not by its position, so the test does not rely on
    // where month 5 stands in the list.
    w->cmbPeriod[1]->setCurrentIndex(w->cmbPeriod[1]->findData(5));
    w->CmdBars_Execute(19);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Sys_Log Where TJYear=2024 And TJMonth=5")), 3);
}

// Every own-SQL report the configuration ships runs on a fresh account set without a message.
TEST_P(ReportResultsTest, ShippedOwnSqlReportsRun) {
    auto shipped = std::make_unique<vrtest::TempDatabase>(GetParam());
    QString error;
    ASSERT_TRUE(shipped->ok()) << shipped->error.toStdString();
    ASSERT_TRUE(vrtest::MakeShipped(*shipped->conn, QStringLiteral("vrcfg"), &error)) << error.toStdString();
    // The global configuration connection is pointed at the shipped set for this test only. It
    // must be switched before the window opens, and goes back only after the window is gone, so
    // the window does not meet two configurations in its lifetime.
    gDbSys = shipped->conn;
    vdb::RowsRead reports;
    ASSERT_TRUE(
        gDbSys->ReadRows(QStringLiteral("Select ID, Name From AnlyList Where BuildType=0 And SqlQuery Is Not "
                                        "Null And SqlQuery<>'' Order By ID"),
                         {}, &reports));
    QStringList ids;
    for (const auto& r : reports.rows)
        ids << r.value(0).toString();
    // Without a lower bound an empty or badly read list would let the loop below pass without
    // running one report.
    ASSERT_GE(ids.size(), 20);
    auto perm = std::make_shared<clsPerm>();
    perm->PermString = u'|' + ids.join(u'|') + u'|';
    // The cached entry is taken out and replaced, so the user's rights are exactly the shipped
    // reports. The list begins and ends with "|", which encloses each ID on both sides.
    gPermCache->Remove(QStringLiteral("%1K%2").arg(gSession.PermUserID).arg(gSoftID + 100000));
    gPermCache->Add(QStringLiteral("%1K%2").arg(gSession.PermUserID).arg(gSoftID + 100000), perm);
    auto w = open();
    for (const auto& r : reports.rows) {
        boxes.Clear();
        w->ClickReport(long(r.value(0).toLongLong()));
        long id = w->CurrentReportID();
        // This stops the test if the click did not reach the report, for otherwise the run below
        // would be credited to the wrong one.
        ASSERT_EQ(id, r.value(0).toLongLong()) << r.value(1).toString().toStdString();
        w->LoadRsToGrid(id);
        waitCounted(*w);
        EXPECT_TRUE(w->LastRunOk()) << id << " " << r.value(1).toString().toStdString();
        // An own-SQL report shows its query's columns, no approval columns.
        EXPECT_LT(w->grdPage->ColIndex(QStringLiteral("@AuthSubmit")), 0) << id;
        EXPECT_EQ(boxes.Count(), 0) << id << " " << boxes.LastPrompt().toStdString();
    }
    w.reset();
    gDbSys = cfg->conn;
}

// Parameterised tests run only once they are given their parameters; this line supplies the
// database engines for the whole fixture.
VR_INSTANTIATE_DB_TEST(ReportResultsTest);

} // namespace
