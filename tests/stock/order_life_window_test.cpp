// The order window's save, line checks, state commands, browsing, toolbar, opinions and approval,
// driven as a user drives them, on both engines.
#include "order_life_fixture.h"
#include "shell/shell_links.h"
#include "stock/order_form/order_form_links.h"

#include "platform/grid/flex_grid.h"
#include "security/perm_cache.h"
#include "support/fail_each_statement.h"
#include "app/msg_box_ui.h"
#include "core/core_links.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QTableView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTest>

namespace {

using ordertest::OrderLifeTest;

// The first save goes through the toolbar button and the second through ProcSaveOrder directly.
// The prompts tell the two paths apart: a new order reports one message, a rewritten order
// another. The receipt starts with M1 at 5 and M2 at 3.
TEST_P(OrderLifeTest, AReceiptWithTwoLinesIsSavedWithItsStockAndLogAndThenRewritten) {
    gSettings.AutoLog = 1;
    auto w = receipt({{"M1", 5}, {"M2", 3}});
    ASSERT_TRUE(w);
    const QString code = w->txtCode->text();
    // Drops what was prompted while the window was opened and filled, so that the exact list
    // comparison below sees the save's own message and nothing else.
    boxes().Clear();
    w->ToolButton(QStringLiteral("Save"))->trigger();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("已经成功保存到数据库中!")});
    EXPECT_EQ(w->mRet, 1);
    EXPECT_TRUE(w->IsSaved());
    EXPECT_FALSE(w->IsChanged());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK Where Code=?"), {code}), 1);
    EXPECT_EQ(count(QStringLiteral(
                        "Select Count(*) From JXC_IOCKCJB Where BillCode=? And IOType=1 And CKName='原料库'"),
                    {code}),
              2);
    // The query given to count() need not be a row count: here it selects a quantity, so 5 is the
    // stock of M1 in the store, equal to the received amount.
    EXPECT_EQ(count(QStringLiteral("Select Amount From JXC_CKCJB Where CKName='原料库' And CLCode='M1'")), 5);
    EXPECT_GE(count(QStringLiteral("Select Count(*) From Sys_Log")), 1);
    // A second save rewrites the stored order instead of adding one.
    addLine(*w, QStringLiteral("M3"), 2);
    // The rewrite has to keep one header under the same code and bring the lines from 2 to 3. Two
    // headers, or 5 lines, would mean the second save had added to the stored order.
    boxes().Clear();
    EXPECT_TRUE(w->ProcSaveOrder(false));
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("保存或修改单据成功！")});
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK")), 1);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode=?"), {code}), 3);
}

// A date cell of the lines, as a user edits it: the picker lies over the cell, and a day picked
// from its calendar or a date typed into it is what the cell shows and what the saved line holds.
TEST_P(OrderLifeTest, ALineDateCellTakesTheDayPickedOrTypedAndItsPickerCoversTheCell) {
    auto w = open(9);
    ASSERT_TRUE(w);
    // A fixed, wide window gives the lines grid room for the date column. The mouse clicks and the
    // comparison of rectangles below work on real geometry.
    w->resize(1200, 800);
    setField(*w, "ProjName", QStringLiteral("采购审批"));
    addLine(*w, QStringLiteral("M1"), 1);
    addLine(*w, QStringLiteral("M2"), 1);
    vgrid::FlexGrid* g = w->grdPage;
    const int col = g->ColIndex(QStringLiteral("XQDate"));
    ASSERT_GE(col, 1);
    // Opens the date picker on one row. The ASSERT inside leaves just this lambda, not the test,
    // which is why the callers wrap it in ASSERT_NO_FATAL_FAILURE; without that the test would go
    // on with a picker that is not there.
    const auto startEdit = [&](int row) {
        g->ShowCell(row, col);
        const QRect cell = g->CellRect(row, col);
        // CellRect is used as a rectangle in the grid's own coordinates, while the click is sent
        // to the viewport, so the centre has to be mapped from one to the other.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->viewport()->mapFrom(g, cell.center()));
        g->EditCell();
        QApplication::processEvents();
        ASSERT_TRUE(w->dtPick->isVisible());
        // The picker's position is relative to its parent. Mapping it to the grid brings it into
        // the coordinates of the cell rectangle, so position and size can be compared in one step.
        EXPECT_EQ(QRect(w->dtPick->parentWidget()->mapTo(g, w->dtPick->pos()), w->dtPick->size()), cell)
            << "the picker covers its cell";
    };
    // Row indexes count the fixed heading rows, so FixedRows() is the index of the first line with
    // data and first + 1 that of the second.
    const int first = g->FixedRows();

    // Picked: the calendar dropped down by its arrow, three days on from the day it opens on, Enter.
    ASSERT_NO_FATAL_FAILURE(startEdit(first));
    // Read before the calendar changes it. The expected day is counted from this date, so the test
    // does not depend on the day it runs; opening on 30 January, for example, gives 2 February.
    const QDate opened = w->dtPick->date();
    // Four pixels in from the right edge, at half height, lands on the drop-down arrow. A click
    // further left would go into the text and leave the calendar closed.
    QTest::mouseClick(w->dtPick, Qt::LeftButton, {}, QPoint(w->dtPick->width() - 4, w->dtPick->height() / 2));
    QCalendarWidget* calendar = w->dtPick->calendarWidget();
    ASSERT_TRUE(calendar);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calendar->window()));
    // The days are shown by a table view inside QCalendarWidget, found here by its type. The arrow
    // keys are sent to that view because it handles the moving from day to day.
    QWidget* days = calendar->findChild<QTableView*>();
    ASSERT_TRUE(days);
    for (int i = 0; i < 3; ++i) QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(calendar->window()->isVisible());
    const QString picked = opened.addDays(3).toString(QStringLiteral("yyyy-MM-dd"));
    // Checked before Enter is sent to the picker: the choice in the calendar alone has to reach
    // the cell.
    EXPECT_EQ(g->TextMatrix(first, col), picked);
    QTest::keyClick(w->dtPick, Qt::Key_Return);

    // Typed into the picker, then Enter.
    ASSERT_NO_FATAL_FAILURE(startEdit(first + 1));
    QTest::keyClicks(w->dtPick, QStringLiteral("2026-12-26"));
    // The picker's date is checked before Enter, so a failure shows whether the typing was misread
    // or the value was lost on its way into the cell.
    EXPECT_EQ(w->dtPick->date(), QDate(2026, 12, 26));
    QTest::keyClick(w->dtPick, Qt::Key_Return);
    EXPECT_FALSE(w->dtPick->isVisible());
    EXPECT_EQ(g->TextMatrix(first + 1, col), QStringLiteral("2026-12-26"));

    boxes().Clear();
    w->ToolButton(QStringLiteral("Save"))->trigger();
    ASSERT_TRUE(w->IsSaved()) << boxes().LastPrompt().toStdString();
    // Reads the date back from the database and keeps its first 10 characters. A value returned
    // with a time, such as 2026-12-26 00:00:00, then compares equal to the plain date shown in the
    // cell.
    const auto stored = [&](const char* code) {
        return conn()
            .Scalar(QStringLiteral("Select XQDate From JXC_OrderCJB Where BillCode=? And CLCode=?"),
                    {w->txtCode->text(), QString::fromLatin1(code)})
            .toString()
            .left(10);
    };
    EXPECT_EQ(stored("M1"), picked);
    EXPECT_EQ(stored("M2"), QStringLiteral("2026-12-26"));
}

// Each case spoils one thing in an order, tries to save it and expects one prompt, a false result
// and empty header tables. The message is matched as a part of the prompt, since the
// required-field case names just the field's label.
TEST_P(OrderLifeTest, ASaveIsRefusedBeforeAnythingIsWrittenInTheOrderOfItsChecks) {
    const struct {
        const char* what;
        long kind;
        std::function<void(dlgOrder&)> prepare;
        const char* message;
    } cases[] = {
        {"audited", 31, [](dlgOrder& w) { w.Order()->CheckFlag = 1; }, "单据已经审核过，不能修改!"},
        {"no number", 31, [](dlgOrder& w) { w.txtCode->clear(); },
         "单据号为空无法保存，可能是因为网络不畅通导致！"},
        {"no lines", 31, [](dlgOrder& w) { w.grdPage->SetRows(w.grdPage->FixedRows()); },
         "单据没有数据，将无法保存！"},
        {"zero payment", 71, [](dlgOrder&) {}, "付款金额不能为零！"},
        {"required field", 31,
         [](dlgOrder& w) { w.CtrlItems()->GetItem(QStringLiteral("Vender"))->SetText(QString()); }, "供应商"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The receipt starts with a line, so the prepare step alone makes it unfit to save. The
        // payment is opened blank and gets a vendor below, which leaves its zero amount as the
        // thing to refuse.
        auto w = c.kind == 31 ? receipt({{"M1", 1}}) : open(c.kind);
        ASSERT_TRUE(w);
        if (c.kind == 71) setField(*w, "Vender", QStringLiteral("供应商甲"));
        c.prepare(*w);
        boxes().Clear();
        EXPECT_FALSE(w->ProcSaveOrder(false));
        // Exactly one prompt is expected: a check that told its message but let the save run on
        // would show up here as a second one.
        ASSERT_EQ(boxes().Count(), 1);
        EXPECT_TRUE(boxes().LastPrompt().contains(QString::fromUtf8(c.message)))
            << boxes().LastPrompt().toStdString();
        EXPECT_FALSE(w->IsSaved());
        // Receipts are stored in JXC_IOCK and payments in JXC_SFB. Adding both counts lets one
        // check serve both kinds used in the cases.
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK")) +
                      count(QStringLiteral("Select Count(*) From JXC_SFB")),
                  0);
        w.reset(); // unsaved changes are dropped without the closing question
    }
}

// Runs the line checks as a table of cases over four order kinds. A case sets the option, fills
// the header and lines, queues the answers, and then compares the result, the last prompt and the
// rows left in the grid.
TEST_P(OrderLifeTest, LineChecksAskWarnRemoveAndRefuseByKindAndAutoCKTip) {
    // Negative stock forbidden, as the account set stores the option.
    exec(QStringLiteral("Update Pub_ParmSet Set Value='0' Where Code='AllowZeroKC'"));
    // A stored receipt RK0 puts 4 of M1 into 原料库. The issue cases are measured against it: 4 is
    // accepted, 5 in one line is refused, and 3 + 2 over two lines is refused although either line
    // alone would fit.
    exec(QStringLiteral(
        "Insert Into JXC_IOCK (ID, Code, OrderType, InOutType, InCK, CheckFlag, FlagE, BillDate) "
        "Values (90, 'RK0', 31, 1, '原料库', 0, 0, '2024-01-01 00:00:00')"));
    exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, CLCode, Amount, IOType, CKName, EditFlag) "
                        "Values (90, 'RK0', 'M1', 4, 1, '原料库', 0)"));
    const struct {
        const char* what;
        long kind;
        // Goes into AutoCKTip. With 1 a zero quantity refuses the save and the line stays; with 0
        // the line is taken out and the rest is saved. Stock that does not suffice is refused
        // under both values.
        int autoTip;
        std::vector<std::pair<const char*, double>> lines;
        // Answers for the question about a repeated code. The issue of 3 + 2 also needs one,
        // because its two lines share M1: the Yes gets it past that question and on to the stock
        // check.
        std::vector<int> answers;
        bool saved;
        // Data rows left in the grid after the attempt, not rows stored. A refusal leaves the
        // lines as entered, while removed lines count as gone: "", M1, "" ends with 1.
        int rowsLeft;
        const char* lastMessage;
    } cases[] = {
        {"same code, yes", 31, 1, {{"M1", 1}, {"M1", 2}}, {vbYes}, true, 2, "已经成功保存到数据库中!"},
        {"same code, no",
         31,
         1,
         {{"M1", 1}, {"M1", 2}},
         {vbNo},
         false,
         2,
         "编码【M1】存在相同的，是否继续保存，点击是继续保存！"},
        {"zero quantity",
         31,
         1,
         {{"M1", 1}, {"M2", 0}},
         {},
         false,
         2,
         "商品[M2]数量为0,请输入数量或者删除！"},
        {"zero quantity, advice", 31, 0, {{"M1", 1}, {"M2", 0}}, {}, true, 1, "已经成功保存到数据库中!"},
        {"empty rows removed", 31, 1, {{"", 1}, {"M1", 1}, {"", 2}}, {}, true, 1, "已经成功保存到数据库中!"},
        {"issue within stock", 51, 1, {{"M1", 4}}, {}, true, 1, "已经成功保存到数据库中!"},
        {"issue past stock", 51, 1, {{"M1", 3}, {"M1", 2}}, {vbYes}, false, 2, "M1"},
        {"past stock refused even as advice", 51, 0, {{"M1", 5}}, {}, false, 1, "M1"},
        {"transfer past the issuing store", 57, 1, {{"M1", 5}}, {}, false, 1, "M1"},
        {"orders check duplicates only", 1, 1, {{"M2", 0}}, {}, true, 0, "已经成功保存到数据库中!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gSettings.AutoCKTip = c.autoTip;
        auto w = open(c.kind);
        ASSERT_TRUE(w);
        // The kinds need different header fields: receipts a vendor and a receiving store, orders
        // a vendor, issues an issuing store, and transfers both stores. The transfer issues from
        // 原料库, so its 5 is measured against the 4 held there and not against 成品库.
        if (c.kind == 31 || c.kind == 1) setField(*w, "Vender", QStringLiteral("供应商甲"));
        if (c.kind == 31 || c.kind == 57)
            setField(*w, "InCK", c.kind == 57 ? QStringLiteral("成品库") : QStringLiteral("原料库"));
        if (c.kind == 51 || c.kind == 57) setField(*w, "OutCK", QStringLiteral("原料库"));
        for (const auto& [code, amount] : c.lines)
            addLine(*w, QString::fromUtf8(code), amount);
        // The line of RK0 is part of this count, so a refused save is recognised by an unchanged
        // number and not by zero. Both line tables are added because kind 1 stores its lines in
        // JXC_OrderCJB.
        const int before = count(QStringLiteral("Select Count(*) From JXC_IOCKCJB")) +
                           count(QStringLiteral("Select Count(*) From JXC_OrderCJB"));
        boxes().Clear();
        for (int a : c.answers)
            boxes().Queue({a});
        EXPECT_EQ(w->ProcSaveOrder(false), c.saved);
        EXPECT_TRUE(boxes().LastPrompt().contains(QString::fromUtf8(c.lastMessage)))
            << boxes().LastPrompt().toStdString();
        EXPECT_EQ(w->grdPage->Rows() - w->grdPage->FixedRows(), c.rowsLeft);
        const int after = count(QStringLiteral("Select Count(*) From JXC_IOCKCJB")) +
                          count(QStringLiteral("Select Count(*) From JXC_OrderCJB"));
        if (!c.saved) {
            EXPECT_EQ(after, before);
        }
        // After this refusal the grid's current row has to be the faulty line. M2 is the second
        // line, hence one past the first data row.
        if (QString::fromUtf8(c.what) == QStringLiteral("zero quantity")) {
            EXPECT_EQ(w->grdPage->Row(), w->grdPage->FixedRows() + 1);
        }
        w.reset(); // unsaved changes are dropped without the closing question
        // Removes what the case stored but keeps RK0, since the later cases count on its 4 pieces.
        // An issue of 4 left behind would use them up before the next case starts.
        exec(QStringLiteral("Delete From JXC_IOCKCJB Where BillCode<>'RK0'"));
        exec(QStringLiteral("Delete From JXC_IOCK Where Code<>'RK0'"));
        exec(QStringLiteral("Delete From JXC_OrderCJB"));
        exec(QStringLiteral("Delete From JXC_Order"));
    }
}

// Makes the database statements of one save fail in turn and looks at the tables after each run.
// The save has to be all or nothing: header, lines and stock are either stored together or not at
// all.
TEST_P(OrderLifeTest, AFailedSaveLeavesNothingStoredAndTheWindowUnsaved) {
    // What a complete save leaves: one header, two lines, and a stock of 5 for M1. A stock of 10
    // would mean that a quantity had been booked twice.
    auto savedWhole = [&] {
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK")), 1);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB")), 2);
        EXPECT_EQ(count(QStringLiteral("Select Amount From JXC_CKCJB Where CLCode='M1'")), 5);
    };
    std::unique_ptr<dlgOrder> w;
    // A run whose failing statement stops the save must end in a message, an unsaved window and
    // empty tables. A run that the helper passes over must instead show the complete order.
    const int failed = vrtest::FailEachStatementInTurn(
        conn(), {.prepare =
                     [&] {
                         w.reset(); // unsaved changes are dropped without the closing question
                         // The stock table is emptied along with the order tables. Otherwise the 5
                         // pieces of an earlier run would be added to the next and the exact
                         // amount in savedWhole would no longer hold.
                         exec(QStringLiteral("Delete From JXC_IOCKCJB"));
                         exec(QStringLiteral("Delete From JXC_IOCK"));
                         exec(QStringLiteral("Delete From JXC_CKCJB"));
                         w = receipt({{"M1", 5}, {"M2", 3}});
                         ASSERT_TRUE(w);
                         boxes().Clear();
                     },
                 .op = [&] { return w->ProcSaveOrder(false); },
                 .afterFailure =
                     [&](int) {
                         EXPECT_TRUE(boxes().LastPrompt().startsWith(QStringLiteral("保存失败")))
                             << boxes().LastPrompt().toStdString();
                         EXPECT_FALSE(w->IsSaved());
                         // The window still counts as changed, so the user's entries remain there
                         // to be saved again.
                         EXPECT_TRUE(w->IsChanged());
                         EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK")) +
                                       count(QStringLiteral("Select Count(*) From JXC_IOCKCJB")),
                                   0);
                         // A stock row with the amount 0 is tolerated; what may not remain after a
                         // failed save is a booked quantity.
                         EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_CKCJB Where Amount<>0")),
                                   0);
                     },
                 .afterPassedOver = [&](int) { savedWhole(); }});
    savedWhole();
    w.reset();
    // Guards the test itself: if hardly a statement had been made to fail, the checks in
    // afterFailure would have had nothing to look at and the test would pass without proving much.
    EXPECT_GE(failed, 5);
}

// One saved receipt goes through its states in a fixed sequence. The steps build on each other, so
// "audit again" needs the audit before it, and moving or removing a step changes what the later
// ones meet.
TEST_P(OrderLifeTest, StateCommandsFollowTheOrdersStateWithTheirMessages) {
    auto w = receipt({{"M1", 5}});
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->ProcSaveOrder(false));
    const QString code = w->txtCode->text();
    // Packs the three stored state columns into one number: audited gives 100, executed 10,
    // referenced 1. A voided order has FlagE at -1 and so reads as -10.
    auto flags = [&] {
        return conn()
            .Scalar(QStringLiteral("Select CheckFlag*100 + FlagE*10 + FlagF From JXC_IOCK Where Code=?"),
                    {code})
            .toInt();
    };
    const struct {
        const char* what;
        std::function<void(dlgOrder&)> run;
        const char* message;
        int flagsAfter;
        // Whether the window is locked after the step. Taking back the audit unlocks it, whereas
        // taking back an execution or a reference clears the flag but leaves the window locked.
        bool locked;
    } steps[] = {
        {"audit", [](dlgOrder& o) { o.ToolButton(QStringLiteral("Audit"))->trigger(); }, "单据审核成功！",
         100, true},
        {"audit again", [](dlgOrder& o) { o.ProcAudit(1); }, "已经审核不能再审核！", 100, true},
        {"save audited", [](dlgOrder& o) { o.ProcSaveOrder(false); }, "单据已经审核过，不能修改!", 100, true},
        {"delete audited", [](dlgOrder& o) { o.ProcOrder(4, true); },
         "该单据已被审核，无法修改或删除，请先反审！", 100, true},
        {"unaudit", [](dlgOrder& o) { o.ToolButton(QStringLiteral("Audit"))->trigger(); }, "单据反审核成功！",
         0, false},
        {"execute", [](dlgOrder& o) { o.RunDropItem(QStringLiteral("Exec")); }, "单据执行成功！", 10, true},
        {"execute again", [](dlgOrder& o) { o.RunDropItem(QStringLiteral("EXEC")); }, "已经执行不能再执行！",
         10, true},
        {"unexecute", [](dlgOrder& o) { o.RunDropItem(QStringLiteral("unexec")); }, "单据反执行成功！", 0,
         true},
        {"reference", [](dlgOrder& o) { o.RunDropItem(QStringLiteral("ExecF")); }, "单据引用成功！", 1, true},
        {"clear reference", [](dlgOrder& o) { o.RunDropItem(QStringLiteral("unexecf")); }, "单据反引用成功！",
         0, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        boxes().Clear();
        // The commands are named in mixed case across the steps, such as Exec, EXEC and unexec, so
        // RunDropItem has to find them without regard to case.
        s.run(*w);
        EXPECT_EQ(boxes().LastPrompt().trimmed(), QString::fromUtf8(s.message));
        EXPECT_EQ(flags(), s.flagsAfter);
        EXPECT_EQ(w->IsLocked(), s.locked);
    }
    // The audit was taken back earlier in the steps, so the button has to offer auditing again.
    EXPECT_EQ(w->ToolButton(QStringLiteral("Audit"))->text(), gAuditCaption);
    // Void: asked, red, locked; a voided order is neither executed nor saved again.
    boxes().Clear();
    boxes().Queue({vbYes});
    // The queued Yes answers the question asked before the void. Afterwards the header reads -10
    // and its one line carries EditFlag -1, so header and lines are marked together.
    EXPECT_TRUE(w->ProcOrder(9, true));
    EXPECT_EQ(w->lblFlag->text(), QStringLiteral("作废"));
    EXPECT_EQ(w->lblFlag->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(flags(), -10);
    EXPECT_EQ(
        count(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode=? And EditFlag=-1"), {code}),
        1);
    // Tries both directions, execute with 1 and take back with 0. FlagE holds the execution state
    // as well as the void mark, so writing either value would turn a voided order back into an
    // ordinary one.
    for (long n : {1L, 0L}) {
        boxes().Clear();
        w->ProcExec(n);
        EXPECT_TRUE(boxes().LastPrompt().startsWith(QStringLiteral("单据已经作废"))) << n;
        EXPECT_EQ(flags(), -10);
    }
}

// After an audit and its taking back: every arrow on the toolbars opens a menu. The totals row starts
// every column at "0", whatever its type, and a total too wide for its column leaves the width as it is.
TEST_P(OrderLifeTest, AfterUnauditArrowsOpenMenusAndTheTotalsRowStartsEveryColumnAtZero) {
    auto w = receipt({{"M1", 5}, {"M2", 3}});
    ASSERT_TRUE(w);
    w->ToolButton(QStringLiteral("Save"))->trigger();
    // The same button audits on the first click and takes the audit back on the second. The click
    // at (4, 4) hits the button's body near its corner; on the arrow it would open the menu
    // instead.
    for (int i = 0; i < 2; ++i) {
        QAction* audit = w->ToolButton(QStringLiteral("Audit"));
        QTest::mouseClick(w->tbrTop[0]->widgetForAction(audit), Qt::LeftButton, {}, QPoint(4, 4));
    }
    EXPECT_EQ(prompts().last(), QStringLiteral("单据反审核成功！"));
    for (QToolBar* bar : {w->tbrTop[0], w->tbrTop[1], w->tbrTop[2]})
        for (QAction* a : bar->actions()) {
            auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            // Looks at buttons that are shown and have a separate arrow part. Other widgets on the
            // bars, such as separators, do not cast to a tool button or have no arrow to check.
            if (!b || !a->isVisible() || b->popupMode() != QToolButton::MenuButtonPopup) continue;
            ASSERT_TRUE(a->menu()) << a->text().toStdString() << " shows an arrow without a menu";
            EXPECT_FALSE(a->menu()->actions().isEmpty()) << a->text().toStdString();
        }
    vgrid::FlexGrid* lines = w->grdPage;
    vgrid::FlexGrid* sum = w->grdSum;
    const int amount = lines->ColIndex(QStringLiteral("Amount"));
    ASSERT_GT(amount, 0);
    EXPECT_EQ(sum->TextMatrix(0, amount), QStringLiteral("8"));
    const int label = mdlGridEx::GridLabelCol(lines);
    int textCols = 0;
    // Compares the cells of the totals row column by column, up to the narrower of the two grids
    // so that both indexes exist. Numeric columns are skipped because they hold real totals, such
    // as the 8 from 5 + 3.
    for (int c = lines->FixedCols(); c < std::min(lines->Cols(), sum->Cols()); ++c) {
        const int type = lines->ColDataType(c);
        if (type == vgrid::DataType::Long || type == vgrid::DataType::Double) continue;
        ++textCols;
        EXPECT_EQ(sum->TextMatrix(0, c), c == label ? QStringLiteral("合计：") : QStringLiteral("0"))
            << lines->ColKey(c).toStdString();
    }
    // More than one such column must have been met. With just one it could have been the label
    // column, and the "0" would not have been checked at all.
    EXPECT_GT(textCols, 1);
    lines->SetColWidth(amount, 200);
    sum->SetColWidth(amount, 200);
    addLine(*w, QStringLiteral("M3"), 123456789012.0);
    // 8 + 123456789012 gives 123456789020. The cell text is read back as a number, so the way the
    // total is formatted does not matter, and the widths set to 200 above must outlast the new
    // total.
    EXPECT_EQ(mdlGridEx::CellNumber(sum->TextMatrix(0, amount)), 123456789020.0);
    EXPECT_EQ(lines->ColWidth(amount), 200);
    EXPECT_EQ(sum->ColWidth(amount), 200);
}

// Covers two rules of auditing: with AuditSame on, another user may not take an audit back; and
// auditing an order with an advance payment creates a payment bill for it.
TEST_P(OrderLifeTest, UnauditByAnotherUserIsRefusedWithAuditSameAndTheAdvanceBillFollowsTheAudit) {
    gParms.AuditSame = 1;
    storeHeader(31, QStringLiteral("RK1"), 1, 1);
    // Records 李四 as the auditor of the stored receipt, which makes the session's user somebody
    // else. The refusal has to name 李四 and leave both CheckFlag and the lock as they were.
    exec(QStringLiteral("Update JXC_IOCK Set AuthMan='李四' Where ID=1"));
    auto w = open(31, orderOf(31, QStringLiteral("RK1")));
    ASSERT_TRUE(w);
    boxes().Clear();
    w->ProcAudit(0);
    EXPECT_EQ(
        boxes().LastPrompt(),
        QStringLiteral("系统设置了单据审核和反审核必须是同一个人！该单据被[李四]审核，请联系[李四反审]"));
    EXPECT_EQ(count(QStringLiteral("Select CheckFlag From JXC_IOCK Where ID=1")), 1);
    EXPECT_TRUE(w->IsLocked());

    // An advance of 0 audits silently and makes no bill; an advance of 30 makes one bill and says
    // so. In both cases the order itself ends up audited.
    const struct {
        double advance;
        const char* message;
        int bills;
    } cases[] = {{0, "", 0}, {30, "单据审核成功,自动产生了一张预收付款单，请注意查看！", 1}};
    // Incremented before use, so the two orders become CG11 and CG12 with the IDs 11 and 12.
    int id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.advance);
        const QString code = QStringLiteral("CG%1").arg(++id);
        storeHeader(1, code, id);
        exec(QStringLiteral("Update JXC_Order Set YUSFK=?, Vender='供应商甲', TotalPrice=100 Where ID=?"),
             {c.advance, id});
        auto o = open(1, orderOf(1, code));
        ASSERT_TRUE(o);
        boxes().Clear();
        o->ProcAudit(1);
        EXPECT_EQ(boxes().LastPrompt(), QString::fromUtf8(c.message));
        EXPECT_EQ(count(QStringLiteral("Select CheckFlag From JXC_Order Where ID=?"), {id}), 1);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_SFB Where RelBillCode=?"), {code}), c.bills);
    }
}

// Of the four orders R2 belongs to another user and R3 to another store. Without restriction the
// buttons walk over all four; with it just R1 and R4 remain, so Next goes from R1 straight to R4.
TEST_P(OrderLifeTest, BrowsingStopsAtTheEndsAndKeepsToOwnOrdersInTheUsersStores) {
    const struct {
        int id;
        const char *code, *man, *inCK;
    } orders[] = {{1, "R1", "张三", "原料库"},
                  {2, "R2", "李四", "原料库"},
                  {3, "R3", "张三", "成品库"},
                  {4, "R4", "张三", "原料库"}};
    for (const auto& o : orders) {
        storeHeader(31, QString::fromLatin1(o.code), o.id);
        exec(QStringLiteral("Update JXC_IOCK Set BillMan=?, InCK=?, InOutType=1 Where ID=?"),
             {QString::fromUtf8(o.man), QString::fromUtf8(o.inCK), o.id});
    }
    const struct {
        const char* what;
        bool restricted;
        // An expected text that begins with R is the code to be shown, otherwise it is a prompt. A
        // refused step must not move: after Pre is refused on R1, Next has to show R2.
        std::vector<std::pair<const char*, const char*>> steps; // button, code shown or message
    } cases[] = {
        {"all",
         false,
         {{"First", "R1"},
          {"Pre", "已经是最前项了"},
          {"Next", "R2"},
          {"Last", "R4"},
          {"Next", "已经是最后项了"}}},
        {"own orders in own stores", true, {{"First", "R1"}, {"Next", "R4"}, {"Pre", "R1"}, {"Last", "R4"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gParms.OnlySeeMe = c.restricted ? 1 : 0;
        // The user's stores are given as a quoted list in SQL form, and an empty text stands for
        // no restriction by store.
        gUserCKList = c.restricted ? QStringLiteral("'原料库'") : QString();
        if (c.restricted) shelltest::SetRights(false, {}, {1133});
        auto w = open(31);
        ASSERT_TRUE(w);
        w->SetMsgID(1133);
        for (const auto& [button, expected] : c.steps) {
            SCOPED_TRACE(button);
            boxes().Clear();
            w->ToolButton(QString::fromLatin1(button))->trigger();
            if (QString::fromLatin1(expected).startsWith(QLatin1Char('R'))) {
                EXPECT_EQ(w->txtCode->text(), QString::fromLatin1(expected));
                // Filling the window with another order must not count as an edit, or the next
                // step would ask whether to save.
                EXPECT_FALSE(w->IsChanged());
            } else {
                EXPECT_EQ(boxes().LastPrompt(), QString::fromUtf8(expected));
            }
        }
        w.reset(); // unsaved changes are dropped without the closing question
    }
    gUserCKList.clear();
    exec(QStringLiteral("Delete From JXC_IOCK"));
    shelltest::SetRights(true, {});
    auto empty = open(31);
    boxes().Clear();
    // With the table emptied there is no first order to go to, and the search has to say so.
    empty->FindOrder(0);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("数据库中不存在记录！"));
}

// A save answered Yes that is refused does not stop the command that asked: browsing goes on, and
// Add begins the new order.
TEST_P(OrderLifeTest, ASaveAnsweredYesThatIsRefusedLetsTheCommandGoOn) {
    storeHeader(31, QStringLiteral("R1"), 1);
    storeHeader(31, QStringLiteral("R2"), 2);
    auto w = open(31, orderOf(31, QStringLiteral("R2")));
    ASSERT_TRUE(w);
    // Leaves the open order changed and at the same time unfit to save: vendor and store are
    // filled in, but the quantity 0 is refused by the line check.
    const auto changed = [&] {
        setField(*w, "Vender", QStringLiteral("供应商甲"));
        setField(*w, "InCK", QStringLiteral("原料库"));
        addLine(*w, QStringLiteral("M1"), 0);
        ASSERT_TRUE(w->IsChanged());
    };
    ASSERT_NO_FATAL_FAILURE(changed());
    boxes().Clear();
    boxes().Queue({vbYes});
    // The queued Yes starts a save that the zero quantity stops. The prompt shows that the save
    // was really tried, and the code R1 that browsing went on afterwards.
    w->ToolButton(QStringLiteral("First"))->trigger();
    EXPECT_TRUE(prompts().contains(QStringLiteral("商品[M1]数量为0,请输入数量或者删除！"))) << said();
    EXPECT_EQ(w->txtCode->text(), QStringLiteral("R1"));
    ASSERT_NO_FATAL_FAILURE(changed());
    boxes().Clear();
    boxes().Queue({vbYes});
    w->ToolButton(QStringLiteral("Add"))->trigger();
    EXPECT_TRUE(prompts().contains(QStringLiteral("商品[M1]数量为0,请输入数量或者删除！"))) << said();
    // ID 0 marks an order that is not stored yet. Together with a code other than R1 it shows that
    // Add began a new order.
    EXPECT_EQ(w->Order()->ID, 0);
    EXPECT_NE(w->txtCode->text(), QStringLiteral("R1"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB")), 0);
}

TEST_P(OrderLifeTest, ToolbarLayoutFollowsModalViewDeleteStateAndKind) {
    const struct {
        const char* what;
        // The order here is modal before see, while open() is called with see first. Swapping them
        // in the call would exchange the "modal" and "view" cases.
        long kind, modal, see;
        int delState;
        // Button names separated by single blanks, split and looked up one by one. The two lists
        // name the buttons that matter for the case and need not cover the whole toolbar.
        const char* shown;
        const char* hidden;
        const char* deleteCaption;
    } cases[] = {
        {"plain", 31, 0, 0, 0, "Save Add Delete Audit Oper First Last", "OK Auth Card Edit", "删除"},
        {"modal", 31, 1, 0, 0, "OK Audit Oper", "Save Add Delete First Pre Next Last", "删除"},
        {"view", 31, 0, 1, 0, "Audit Oper", "OK Save Add Delete First Last", "删除"},
        {"void instead of delete", 31, 0, 0, 1, "Delete", "OK", "作废"},
        {"approval bill", 9, 0, 0, 0, "Audit Auth", "OK", "删除"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gParms.DelState = c.delState;
        auto w = open(c.kind, nullptr, c.see, c.modal);
        ASSERT_TRUE(w);
        for (const QString& key : QString::fromLatin1(c.shown).split(QLatin1Char(' ')))
            EXPECT_TRUE(w->ToolButton(key)->isVisible()) << key.toStdString();
        for (const QString& key : QString::fromLatin1(c.hidden).split(QLatin1Char(' ')))
            EXPECT_FALSE(w->ToolButton(key)->isVisible()) << key.toStdString();
        EXPECT_EQ(w->ToolButton(QStringLiteral("Delete"))->text(), QString::fromUtf8(c.deleteCaption));
        // Reviews are offered on the approval bill only.
        EXPECT_EQ(w->ToolButton(QStringLiteral("Audit"))->menu() != nullptr, c.kind == 9);
        // isVisibleTo asks whether the bar would show within its window, so the result does not
        // depend on the window's own state. The second toolbar is there for ordinary windows and
        // gone in modal ones.
        EXPECT_TRUE(w->tbrTop[1]->isVisibleTo(w.get()) == (c.modal == 0));
        w.reset(); // unsaved changes are dropped without the closing question
    }
}

// The preview saves a new order without a question, while the export asks first and a No ends it
// with nothing stored. The prompt about the report file shows that the print was reached after the
// save.
TEST_P(OrderLifeTest, PrintAndExportSaveFirstOnlyWhereTheyMust) {
    const struct {
        const char* button;
        std::vector<int> answers;
        bool saved;
        const char* last;
    } cases[] = {
        // No template is shipped for the kind: the print, once saved, says so.
        {"PrintPreview", {}, true, "报表文件["},
        {"Excel", {vbNo}, false, "单据已经改变，需先保存修改才能打印，是否保存当前单据?"},
        {"Excel", {vbYes}, true, "报表文件["},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The stored headers are counted from zero in each case, so the order saved by the case
        // before has to go first.
        exec(QStringLiteral("Delete From JXC_IOCKCJB"));
        exec(QStringLiteral("Delete From JXC_IOCK"));
        auto w = receipt({{"M1", 1}});
        ASSERT_TRUE(w);
        boxes().Clear();
        for (int a : c.answers)
            boxes().Queue({a});
        QAction* button = nullptr;
        // The preview button sits on the third toolbar and the export on the first. The first
        // letter of the name picks the bar, and the object name then finds the action on it.
        for (QAction* a : w->tbrTop[c.button[0] == 'P' ? 2 : 0]->actions())
            if (a->objectName() == QLatin1String(c.button)) button = a;
        ASSERT_TRUE(button);
        button->trigger();
        EXPECT_TRUE(boxes().LastPrompt().startsWith(QString::fromUtf8(c.last))) << boxes().LastPrompt().toStdString();
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK")), c.saved ? 1 : 0);
        w.reset(); // unsaved changes are dropped without the closing question
    }
}

// Works on a modal window. A refused OK leaves it open with mRet at 2; once the order can be
// saved, OK stores it, hides the window, sets mRet to 1 and calls the saved handler with the new
// ID.
TEST_P(OrderLifeTest, OkSavesHidesAndTellsTheCaller) {
    auto w = open(31, nullptr, 0, 1);
    ASSERT_TRUE(w);
    QList<qint64> saved;
    w->SetSavedHandler([&saved](qint64 id) { saved << id; });
    boxes().Clear();
    w->ToolButton(QStringLiteral("OK"))->trigger();
    EXPECT_TRUE(w->isVisible()); // no lines: refused
    EXPECT_EQ(w->mRet, 2);
    setField(*w, "Vender", QStringLiteral("供应商甲"));
    setField(*w, "InCK", QStringLiteral("原料库"));
    addLine(*w, QStringLiteral("M1"), 1);
    w->ToolButton(QStringLiteral("OK"))->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->mRet, 1);
    // Exactly one call is expected in total, which also proves that the refused OK did not tell
    // the caller. As an ASSERT it protects the access to the first element below.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0], conn().Scalar(QStringLiteral("Select ID From JXC_IOCK")).toLongLong());
}

// Opinions are entered through the AUTH command, whose text comes from the queued answers. The
// stored opinion of 李四 with ID 5 is there so that new IDs have something to collide with.
TEST_P(OrderLifeTest, OpinionsAreAddedWithTheirOwnIDsAndOnlyTheirAuthorChangesThem) {
    storeHeader(9, QStringLiteral("SP1"), 7);
    exec(QStringLiteral(
        "Insert Into JXC_OrderAuth (ID, BillCode, AuthMan, AuthCont) Values (5, 'SP1', '李四', '再议')"));
    auto w = open(9, orderOf(9, QStringLiteral("SP1")));
    ASSERT_TRUE(w);
    // The row count before the additions is also the index of the first added row, so the new
    // opinions stand at first and first + 1.
    const int first = w->grdDetail->Rows();
    // Two texts and one empty answer for three calls. The empty one must add nothing, which leaves
    // two opinions of 张三 and, with the existing one, three distinct IDs.
    inputAnswers = {QStringLiteral("同意采购"), QStringLiteral("价格偏高"), QString()};
    for (int i = 0; i < 3; ++i)
        w->RunDropItem(QStringLiteral("AUTH"));
    EXPECT_EQ(
        count(QStringLiteral("Select Count(*) From JXC_OrderAuth Where BillCode='SP1' And AuthMan='张三'")),
        2);
    EXPECT_EQ(count(QStringLiteral("Select Count(Distinct ID) From JXC_OrderAuth")), 3);
    ASSERT_EQ(w->grdDetail->Rows(), first + 2);
    const int cont = w->grdDetail->ColIndex(QStringLiteral("AuthCont"));
    EXPECT_EQ(w->grdDetail->TextMatrix(first + 1, cont), QStringLiteral("价格偏高"));
    // The own opinion of a row is changed by a double click on it, or by the history's 修改.
    w->resize(1200, 800);
    QApplication::processEvents();
    vgrid::FlexGrid* g = w->grdDetail;
    ASSERT_TRUE(g->isVisible());
    // Scrolls the cell into view before asking for its rectangle, since a click outside the
    // visible part of the viewport would miss it.
    auto at = [g, cont](int row) {
        g->scrollTo(g->model()->index(row, cont));
        return g->visualRect(g->model()->index(row, cont)).center();
    };
    // Changes an opinion as a user does from the history: a left click selects the row, a right
    // click opens the menu, and its 修改 entry is triggered. The new text comes from inputAnswers,
    // so that has to be set before the call.
    auto change = [&](int row) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at(row));
        QTest::mouseClick(g->viewport(), Qt::RightButton, {}, at(row));
        QMenu* menu = w->LastPopup();
        ASSERT_TRUE(menu);
        QAction* edit = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("修改")) edit = a;
        ASSERT_TRUE(edit);
        edit->trigger();
        menu->close();
    };
    inputAnswers = {QStringLiteral("价格可以")};
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at(first + 1));
    EXPECT_EQ(g->TextMatrix(first + 1, cont), QStringLiteral("价格可以"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_OrderAuth Where AuthCont='价格可以'")), 1);
    inputAnswers = {QStringLiteral("同意")};
    ASSERT_NO_FATAL_FAILURE(change(first + 1));
    EXPECT_EQ(g->TextMatrix(first + 1, cont), QStringLiteral("同意"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_OrderAuth Where AuthCont='同意' And AuthMan='张三'")),
              1);
    // Another user's opinion in the grid: refused, nothing written.
    const int man = g->ColIndex(QStringLiteral("AuthMan"));
    // Changes the name in the grid and not in the database. The refusal therefore follows from the
    // author shown in the row on which the command is called.
    g->SetTextMatrix(first, man, QStringLiteral("李四"));
    boxes().Clear();
    inputAnswers = {QStringLiteral("改掉")};
    ASSERT_NO_FATAL_FAILURE(change(first));
    EXPECT_EQ(boxes().LastPrompt(),
              QStringLiteral("系统评审只能修改自己的评审意见，不能修改其他人评审意见！"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_OrderAuth Where AuthCont='再议'")), 1);
    // An order that is not stored takes no opinion.
    auto fresh = open(9);
    boxes().Clear();
    fresh->RunDropItem(QStringLiteral("AUTH"));
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("还未选择单据，不能评审！"));
}

// Follows an approval bill through both halves: submitting it into a flow, and then opening it as
// the approver and passing it, which audits the order and its lines.
TEST_P(OrderLifeTest, AnApprovalBillIsSubmittedIntoTheShippedFlowAndItsPassAuditsIt) {
    gSession.UserName = QStringLiteral("Admin");
    auto w = open(9);
    ASSERT_TRUE(w);
    setField(*w, "ProjName", QStringLiteral("新设备"));
    addLine(*w, QStringLiteral("M1"), 2);
    // Confirmed without a flow: told, nothing written.
    inputAnswers = {QStringLiteral("不存在的流程")};
    boxes().Clear();
    w->ToolButton(QStringLiteral("Auth"))->trigger();
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("还未选定审核流程!"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_Order")), 0);
    inputAnswers = {QStringLiteral("审批单审批")};
    // With a known flow chosen, one click stores the order, submits it and closes the window. The
    // order then waits for its approver, with one flow record whose DBID is the order kind 9 and
    // whose ObjID is the order's ID.
    w->ToolButton(QStringLiteral("Auth"))->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->mRet, 1);
    const qlonglong id =
        conn().Scalar(QStringLiteral("Select ID From JXC_Order Where OrderType=9")).toLongLong();
    ASSERT_GT(id, 0);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select AuthStatus From JXC_Order Where ID=?"), {id}).toString(),
              QStringLiteral("等待办理"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From OA_FlowAuthList Where DBID=9 And ObjID=?"), {id}),
              1);
    // The approver opens it from the worklist, modal, and passes it.
    mdlLinks::KeepLinks<ShellLinks> keepShell{mdlLinks::Shell()};
    mdlOrderForm::InstallOrderWindow();
    const auto& openForAuth = mdlLinks::Records().openOrderForAuth;
    ASSERT_TRUE(openForAuth);
    // Takes the place of the blocking modal loop: the window is shown, checked and operated from
    // here, and the call returns. The approver's window offers OK instead of Save.
    mdlLinks::Records().runModal = [this](QDialog& d) {
        if (auto* order = dynamic_cast<dlgOrder*>(&d)) {
            order->show();
            EXPECT_EQ(order->AuthMode(), 1);
            EXPECT_TRUE(order->ToolButton(QStringLiteral("OK"))->isVisible());
            EXPECT_FALSE(order->ToolButton(QStringLiteral("Save"))->isVisible());
            // The Auth button opens an input box through the same link, so the link is switched to
            // a script that enters 通过 and confirms. The copy kept here is put back once the button
            // has done its work.
            auto script = mdlLinks::Records().runModal;
            mdlLinks::Records().runModal = [](QDialog& box) {
                auto* input = dynamic_cast<dlgInput*>(&box);
                ASSERT_TRUE(input);
                input->cmbEdit->setEditText(QStringLiteral("通过"));
                input->cmdOK->click();
            };
            order->ToolButton(QStringLiteral("Auth"))->trigger();
            mdlLinks::Records().runModal = script;
        }
    };
    EXPECT_EQ(openForAuth(9, long(id), 1, nullptr), 1);
    EXPECT_EQ(count(QStringLiteral("Select CheckFlag From JXC_Order Where ID=?"), {id}), 1);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select AuthStatus From JXC_Order Where ID=?"), {id}).toString(),
              QStringLiteral("办理审结"));
    // Its goods lines are audited with it.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_OrderCJB C Inner Join JXC_Order M On C.BillCode=M.Code "
                                   "Where M.ID=? And C.CheckFlag=1"),
                    {id}),
              1);
}

// An approval step the flow refuses is told, and the window closes all the same.
TEST_P(OrderLifeTest, TheApprovalWindowClosesAlsoWhenTheFlowRefusesTheStep) {
    gSession.UserName = QStringLiteral("Admin");
    auto w = open(9);
    ASSERT_TRUE(w);
    setField(*w, "ProjName", QStringLiteral("新设备"));
    addLine(*w, QStringLiteral("M1"), 2);
    inputAnswers = {QStringLiteral("审批单审批")};
    w->ToolButton(QStringLiteral("Auth"))->trigger();
    ASSERT_FALSE(w->isVisible());
    const QString code = conn().Scalar(QStringLiteral("Select Code From JXC_Order Where OrderType=9")).toString();
    // The step waits for Admin only.
    exec(QStringLiteral("Update OA_AuthStep Set NextAuthMan='Admin' Where DBID=9"));
    gSession.UserName = QStringLiteral("李四");
    OrderPtr order = orderOf(9, code);
    // Set on the order before the window is opened; the window then starts in approval mode, as
    // AuthMode() shows below.
    order->OperType = 5;
    auto approver = open(9, order);
    ASSERT_TRUE(approver && approver->isVisible());
    ASSERT_EQ(approver->AuthMode(), 1);
    boxes().Clear();
    inputAnswers = {QStringLiteral("通过")};
    approver->ToolButton(QStringLiteral("Auth"))->trigger();
    EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("无审批该流程权限"))) << boxes().LastPrompt().toStdString();
    EXPECT_FALSE(approver->isVisible());
    // The refused step leaves the stored status where the submission put it, although the window
    // has closed.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select AuthStatus From JXC_Order Where Code=?"), {code}).toString(),
              QStringLiteral("等待办理"));
}

// A stored order is saved through the edit command: its right and its refusals are told, and the
// save counts as done, so a command that asked for it goes on.
TEST_P(OrderLifeTest, SavingAStoredOrderRunsTheEditCommandAndCountsAsDoneAfterItsRefusals) {
    auto w = receipt({{"M1", 1}});
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->ProcSaveOrder(false));
    const QString code = w->txtCode->text();
    w->SetMsgID(1031);
    setField(*w, "Vender", QStringLiteral("供应商乙"));
    // The dash stands third in the rights text, and the edit is refused. In the printing part
    // below it stands seventh, and there the print is refused while the save goes through.
    shelltest::SetRights(false, {{1031, QStringLiteral("AA-AAAA")}});
    boxes().Clear();
    // True comes back although the right is missing and nothing was written. The result therefore
    // cannot be read as "stored"; the unchanged vendor in the database is what proves the refusal.
    EXPECT_TRUE(w->ProcSaveOrder(false));
    EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("没有对该操作的权限"))) << said();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Vender From JXC_IOCK Where Code=?"), {code}).toString(),
              QStringLiteral("供应商甲"));
    shelltest::SetRights(true, {});
    // Marks the order as executed in the window's object alone, which is enough for the edit
    // command to refuse it. The save-and-new that follows still moves on to an empty order.
    w->Order()->FlagE = 1;
    boxes().Clear();
    EXPECT_TRUE(w->ProcSaveOrder(true));
    EXPECT_TRUE(prompts().join(u'\n').contains(QStringLiteral("该单据已经执行"))) << said();
    EXPECT_EQ(w->Order()->ID, 0) << "save-and-new went on to a new order";

    // Printing saves a changed order first; the print right is the print's own check.
    auto p = receipt({{"M2", 1}});
    ASSERT_TRUE(p);
    p->SetMsgID(1031);
    shelltest::SetRights(false, {{1031, QStringLiteral("AAAAAA-")}});
    boxes().Clear();
    QAction* print = nullptr;
    for (QAction* a : p->tbrTop[2]->actions())
        if (a->objectName() == QLatin1String("PrintPreview")) print = a;
    ASSERT_TRUE(print);
    print->trigger();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK Where Code=?"), {p->txtCode->text()}), 1);
    EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("没有对该操作的权限"))) << said();
}

// A void with the controls taken tells their refusal and voids all the same: only the state is
// written.
TEST_P(OrderLifeTest, AVoidTellsARefusalOfTheHeaderAndVoidsAllTheSame) {
    gParms.DelState = 1;
    auto w = receipt({{"M1", 1}});
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->ProcSaveOrder(false));
    const QString second = w->txtCode->text();
    auto v = open(31, orderOf(31, second));
    ASSERT_TRUE(v);
    ASSERT_EQ(v->ToolButton(QStringLiteral("Delete"))->text(), QStringLiteral("作废"));
    // An empty number makes the check of the header refuse. The stored order has to be looked up
    // by the code kept earlier, since the box no longer holds it.
    v->txtCode->clear();
    boxes().Clear();
    boxes().Queue({vbYes});
    v->ToolButton(QStringLiteral("Delete"))->trigger();
    EXPECT_TRUE(prompts().join(u'\n').contains(QStringLiteral("单据号为空无法保存"))) << said();
    EXPECT_EQ(count(QStringLiteral("Select FlagE From JXC_IOCK Where Code=?"), {second}), -1);
}

// The option doubles as the expected number of issues: none with 0, one with 1. The search by
// OldCode ties an issue to its own receipt, so what an earlier pass stored does not disturb the
// count.
TEST_P(OrderLifeTest, AReceiptForADepartmentIssuesItsGoodsWhenTheOptionAsks) {
    for (int option : {0, 1}) {
        SCOPED_TRACE(option);
        gParms.AutoBuildLLD = option;
        auto w = receipt({{"M1", 3}});
        ASSERT_TRUE(w);
        w->Order()->InDepartMent = QStringLiteral("维修车间");
        boxes().Clear();
        ASSERT_TRUE(w->ProcSaveOrder(false)) << boxes().LastPrompt().toStdString();
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK Where OrderType=51 And OldCode=?"),
                        {w->txtCode->text()}),
                  option);
    }
}

TEST_P(OrderLifeTest, DerivedOrdersNeedTheTargetKindsAddRight) {
    storeHeader(1, QStringLiteral("CG1"), 1);
    auto w = open(1, orderOf(1, QStringLiteral("CG1")));
    ASSERT_TRUE(w);
    // Looks up the message id of the kind to be created. It has to be a real one, since the
    // refusal below is meant to come from the right of the target kind 31 and not from that of the
    // purchase order that is open.
    const long target = mdlSystem::GetMsgIDByOrderType(31);
    ASSERT_GT(target, 0);
    shelltest::SetRights(false, {}, {target});
    boxes().Clear();
    w->RunDropItem(QStringLiteral("BuildCGRKD"));
    EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("没有对该操作的权限")))
        << boxes().LastPrompt().toStdString();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK")), 0);
}

// A derive from the 操作 menu reads the window's order again as stored: a discount typed and not
// saved leaves the box, which shows the discount the order holds.
TEST_P(OrderLifeTest, AfterADeriveTheHeaderShowsTheOrderAsStored) {
    auto w = open(1);
    ASSERT_TRUE(w);
    setField(*w, "Vender", QStringLiteral("供应商甲"));
    addLine(*w, QStringLiteral("M1"), 4);
    ASSERT_TRUE(w->ProcSaveOrder(false)) << said();
    const QString code = w->txtCode->text();
    ControlItem* agio = w->CtrlItems()->GetItem(QStringLiteral("Agio"));
    ASSERT_TRUE(agio && agio->txtBox);
    // Keeps the discount shown after the save. It is compared with the database as a number,
    // because the two texts may be written differently, and it must not be 0.8 or the typed change
    // would be no change.
    const QString stored = agio->Text();
    ASSERT_EQ(conn().Scalar(QStringLiteral("Select Agio From JXC_Order Where Code=?"), {code}).toDouble(),
              stored.toDouble());
    ASSERT_NE(stored, QStringLiteral("0.8"));
    agio->txtBox->setFocus();
    // Selecting the whole text makes the typed 0.8 replace the old discount instead of being
    // inserted into it.
    agio->txtBox->selectAll();
    QTest::keyClicks(agio->txtBox, QStringLiteral("0.8"));
    ASSERT_EQ(agio->Text(), QStringLiteral("0.8"));
    QAction* oper = w->ToolButton(QStringLiteral("Oper"));
    ASSERT_TRUE(oper && oper->menu());
    // Looks for the menu entry by its exact object name first and then, if that finds nothing,
    // goes through the menu's actions without regard to case.
    QAction* derive = oper->menu()->findChild<QAction*>(QStringLiteral("buildcgrkd"));
    if (!derive)
        for (QAction* a : oper->menu()->actions())
            if (a->objectName().compare(QLatin1String("buildcgrkd"), Qt::CaseInsensitive) == 0) derive = a;
    ASSERT_TRUE(derive);
    boxes().Clear();
    derive->trigger();
    ASSERT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK Where OrderType=31 And OldCode=?"), {code}), 1)
        << said();
    ASSERT_TRUE(w->Order());
    // The discount typed but not saved has to be gone from the order object as well as from the
    // box. The label then shows that the derive marked this order as referenced.
    EXPECT_EQ(w->Order()->Agio, stored.toDouble());
    EXPECT_EQ(agio->Text(), stored);
    EXPECT_EQ(w->lblFlagF->text(), QStringLiteral("已被引用"));
}

// Every order kind asks its own place in the rights tree: a user without rights edits, deletes and
// audits no order of a kind that had no message id (fees, 61) or one the tree did not hold (work
// orders, 4702); the administrator the account set is made with audits them. Rights as a login
// loads them from the shipped account set; the window opened by the program's link for an order row.
TEST_P(OrderLifeTest, EveryKindAsksItsPlaceInTheRightsTree) {
    mdlOrderForm::InstallOrderWindow();
    exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name) Values (5, 1, '甲')"));
    storeHeader(61, QStringLiteral("FY1"), 1);
    exec(QStringLiteral("Insert Into SC_JGD (ID, Code, OrderType, CheckFlag, FlagE, BillDate, BillMan) "
                        "Values (1, 'JG1', 4702, 0, 0, '2024-05-07 10:00:00', '李四')"));
    const struct {
        long kind;
        const char* code;
        const char* table;
    } kinds[] = {{61, "FY1", "JXC_SFB"}, {4702, "JG1", "SC_JGD"}};
    // Sets the session's user and then loads that user's rights. The order matters: InitUserAll
    // has to find the new user in the session.
    const auto logIn = [](int user, const char* name, bool admin) {
        gSession.UserID = user;
        gSession.UserName = QString::fromUtf8(name);
        gSession.IsAdmin = admin;
        return mdlSystem::InitUserAll(0);
    };
    // Opens an order as a list window would: the link gets a grid with one heading row and the
    // code in the current row. It hands back the first visible order window it finds, so the
    // previous one must be deleted before the next call.
    const auto openRow = [&](long kind, const char* code) -> dlgOrder* {
        vgrid::FlexGrid grid;
        grid.SetRows(2);
        grid.SetCols(1);
        grid.SetFixedRows(1);
        grid.SetColKey(0, QStringLiteral("Code"));
        grid.SetTextMatrix(1, 0, QString::fromLatin1(code));
        grid.SetRow(1);
        mdlLinks::Records().openOrderRow(3, kind, &grid, {});
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<dlgOrder*>(top); w && w->isVisible()) return w;
        return nullptr;
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const QString checked =
            QStringLiteral("Select CheckFlag From %1 Where Code=?").arg(QLatin1String(k.table));
        ASSERT_TRUE(logIn(5, "甲", false));
        dlgOrder* w = openRow(k.kind, k.code);
        ASSERT_TRUE(w);
        EXPECT_GT(w->GetMsgID(), 0);
        for (const char* key : {"Edit", "Delete", "Audit"}) {
            SCOPED_TRACE(key);
            boxes().Clear();
            // Two answers are ready in case a command asks for confirmation before it gets to the
            // check of the right; a missing answer must not be what stops it.
            boxes().Queue({vbYes, vbYes});
            w->ToolButton(QString::fromLatin1(key))->trigger();
            EXPECT_TRUE(prompts().join(u'|').contains(QStringLiteral("用户甲没有对该操作的权限")))
                << prompts().join(u'|').toStdString();
        }
        // The refusals are also checked in the table: the order is still unaudited and still
        // there, so neither the audit nor the delete went through behind its message.
        EXPECT_EQ(count(checked, {QString::fromLatin1(k.code)}), 0);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From %1").arg(QLatin1String(k.table))), 1);
        delete w;

        ASSERT_TRUE(logIn(2, "Admin", true));
        w = openRow(k.kind, k.code);
        ASSERT_TRUE(w);
        boxes().Clear();
        w->ToolButton(QStringLiteral("Audit"))->trigger();
        EXPECT_EQ(boxes().LastPrompt().trimmed(), QStringLiteral("单据审核成功！"));
        EXPECT_EQ(count(checked, {QString::fromLatin1(k.code)}), 1);
        delete w;
    }
}

// Prepares a stored receipt of one line and a changed window of two, so the number of printed
// lines tells whether the stored or the edited order went to the printer.
TEST_P(OrderLifeTest, F10AsksBeforeSavingAChangedOrderAndCtrlPPreviewsTheStoredOrder) {
    const QString keptRpt = gSettings.DftPathRpt;
    gSettings.DftPathRpt = folder->work + QStringLiteral("/Report");
    QDir().mkpath(gSettings.DftPathRpt + QStringLiteral("/出入库"));
    // The print looks for a report file of this kind before it goes on. An empty one is enough
    // here, because the preview link below collects the jobs instead of drawing them.
    QFile tab(gSettings.DftPathRpt + QStringLiteral("/出入库/出入库单.tab"));
    ASSERT_TRUE(tab.open(QIODevice::WriteOnly));
    tab.close();
    std::vector<RecordPrintJob> jobs;
    mdlLinks::Records().printPreview = [&jobs](QWidget*, const RecordPrintJob& job) { jobs.push_back(job); };
    auto w = receipt({{"M1", 2}});
    ASSERT_TRUE(w);
    w->ToolButton(QStringLiteral("Save"))->trigger();
    ASSERT_TRUE(w->IsSaved()) << boxes().LastPrompt().toStdString();
    const QString code = w->txtCode->text();
    setField(*w, "Vender", QStringLiteral("供应商乙"));
    addLine(*w, QStringLiteral("M2"), 1);
    ASSERT_TRUE(w->IsChanged());
    w->chkPriintDirect->setChecked(true);
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int answer; // to the save question, 0 when none may come
        size_t jobs;
        bool direct;
        // Lines expected in the database after the step and in the print's data. The steps run on
        // one window: it stays at 1 until the Yes saves the second line, and the last step finds
        // nothing left to ask about.
        int storedLines;
    } steps[] = {
        {"F10 answered No prints nothing and saves nothing", Qt::Key_F10, {}, vbNo, 0, false, 1},
        {"Ctrl+P previews the stored order without asking", Qt::Key_P, Qt::ControlModifier, 0, 1, false, 1},
        {"F10 answered Yes saves, then prints as the box says", Qt::Key_F10, {}, vbYes, 1, true, 2},
        {"F10 on an unchanged order prints at once", Qt::Key_F10, {}, 0, 1, true, 2},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.name);
        jobs.clear();
        boxes().Clear();
        if (st.answer) boxes().Queue({st.answer});
        QTest::keyClick(w.get(), st.key, st.modifiers);
        const QString question = QStringLiteral("单据已经改变，需先保存修改才能打印，是否保存当前单据?");
        EXPECT_EQ(prompts().contains(question), st.answer != 0) << prompts().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(jobs.size(), st.jobs);
        if (st.jobs) {
            // The direct-print box stays checked throughout. F10 follows it, while Ctrl+P is a
            // preview and has to ignore it.
            EXPECT_EQ(jobs.front().direct, st.direct);
            ASSERT_TRUE(jobs.front().detail);
            EXPECT_EQ(jobs.front().detail->RecordCount(), st.storedLines);
        }
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode=?"), {code}), st.storedLines);
    }
    gSettings.DftPathRpt = keptRpt;
}

// F10 asks the save question before anything else; the print itself checks the print right, so a
// user without it saves the changed order and is then refused the print.
TEST_P(OrderLifeTest, F10AsksTheSaveQuestionBeforeThePrintChecksTheRight) {
    std::vector<RecordPrintJob> jobs;
    mdlLinks::Records().printPreview = [&jobs](QWidget*, const RecordPrintJob& job) { jobs.push_back(job); };
    auto w = receipt({{"M1", 2}});
    ASSERT_TRUE(w);
    constexpr long kMsg = 1401;
    w->SetMsgID(kMsg);
    shelltest::SetRights(true, {{kMsg, QStringLiteral("AAAAAAXAAAAA")}}); // all but printing
    ASSERT_TRUE(w->IsChanged());
    boxes().Clear();
    boxes().Queue({vbYes});
    QTest::keyClick(w.get(), Qt::Key_F10);
    const QStringList said = prompts();
    // Both the question and the refusal must be present. With a single prompt, first and last
    // would be the same entry and the order of the two could not be shown.
    ASSERT_GE(said.size(), 2) << said.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(said.first(), QStringLiteral("单据已经改变，需先保存修改才能打印，是否保存当前单据?"));
    EXPECT_TRUE(said.last().contains(QStringLiteral("没有对该操作的权限"))) << said.last().toStdString();
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK")), 1);
    EXPECT_FALSE(w->IsChanged());
}

// Escape on the close question of a changed order (是 and 否, no 取消) does nothing: the question
// stays until it is answered, and the order window stays open with its changes.
TEST_P(OrderLifeTest, EscapeOnTheCloseQuestionNeitherClosesNorDiscards) {
    auto w = receipt({{"M1", 1}});
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->IsChanged());
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    // Puts the program's real message box in place of the scripted one, because Escape has to be
    // pressed on an actual dialog.
    mdlLinks::Core().msgBox = mdlMsgBoxUi::ShowMsgBox;
    QString asked;
    bool boxStayed = false, windowStayed = false;
    // The question runs its own event loop, so the key press that brings it up does not return
    // until it is answered. The timer fires inside that loop and works on the box from there.
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        // Stopped before the keys are sent: events are processed further down, and the handler
        // must not be entered a second time meanwhile.
        timer.stop();
        // Takes the zero-width spaces out of the displayed text, so that it can be compared with
        // the plain question.
        asked = box->text().remove(QChar(0x200B));
        QTest::keyClick(box, Qt::Key_Escape);
        QTest::keyClick(box, Qt::Key_Escape);
        QApplication::processEvents();
        boxStayed = box->isVisible();
        windowStayed = w->isVisible();
        // Answered at last: 是 keeps the window on the saved order.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("是")) {
                // The save that follows 是 prompts as well. With the timer stopped nobody would
                // answer another real box, so from here on messages are answered by a function
                // that returns at once.
                mdlLinks::Core().msgBox = [](const MsgBoxRequest&) { return int(vbOK); };
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        box->reject();
    });
    timer.start();
    QTest::keyClick(w.get(), Qt::Key_Escape);
    timer.stop();
    EXPECT_EQ(asked, QStringLiteral("单据已经改变，是否保存当前单据?"));
    EXPECT_TRUE(boxStayed);
    EXPECT_TRUE(windowStayed);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK")), 1);
}

TEST_P(OrderLifeTest, AStartThatStopsHalfWayLeavesTheHeaderRulesOff) {
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "start stopped" : "complete start");
        // Builds the window step by step instead of through open(), because the toolbar has to be
        // changed between Init, which builds it, and show, which starts the window.
        auto w = std::make_unique<dlgOrder>();
        ASSERT_TRUE(w->Init(nullptr, 31, 0, 0, QString()));
        // Without its state commands the toolbar makes the start stop after the header was built.
        if (broken)
            for (QAction* a : w->tbrTop[0]->actions())
                if (a->objectName() == QLatin1String("Oper")) w->tbrTop[0]->removeAction(a);
        w->show();
        // A plain text field: Enter there has no look-up of its own.
        const QStringList lookups{"customer", "vender", "customercode", "empcode", "empman", "clcode", "custom10"};
        ControlItem* field = nullptr;
        // Takes the first text box that can be typed into and is not among the look-up fields, so
        // that Enter tests the header's own rules.
        for (ControlItem* item : w->CtrlItems()->Items())
            if (item->ControlType == CtrlType::TextBox && item->txtBox && item->txtBox->isEnabled() &&
                !item->txtBox->isReadOnly() && item->ControlTypeEx != 2 &&
                !lookups.contains(item->FieldName.toLower())) {
                field = item;
                break;
            }
        ASSERT_TRUE(field);
        field->txtBox->setFocus();
        QTest::keyClicks(field->txtBox, QStringLiteral("abc"));
        QTest::keyClick(field->txtBox, Qt::Key_Return);
        // The same typing marks the order as changed after a complete start and leaves it
        // unchanged after a stopped one, because the rules that react to the field are not
        // switched on there.
        EXPECT_EQ(w->IsChanged(), !broken);
        // Closing asks about saving only a window that started completely.
        boxes().Clear();
        // The No is queued in both passes but asked for in one: the complete window asks before it
        // closes, and the stopped one closes without a word.
        boxes().Queue({vbNo});
        w->close();
        EXPECT_EQ(boxes().Count(), broken ? 0 : 1) << boxes().LastPrompt().toStdString();
    }
}

// Supplies the parameter values for the TEST_P bodies above; without an instantiation GoogleTest
// would have nothing to run them with.
VR_INSTANTIATE_DB_TEST(OrderLifeTest);

} // namespace
