// The payroll month wizard as a user meets it: a new month typed into the year-and-month box, a
// sheet opened with or without its new members, a declined deletion, the attendance days typed in
// the grid, and the month closed and reopened from the navigation.
#include "app/tool_buttons.h"
#include "data/dlg_input_date.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/zjf_fixture.h"
#include "records/payroll/dlg_wzd_gz.h"
#include "shell/shell_links.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace {

// Drives the payroll wizard through real clicks and keystrokes and checks both what the window
// shows and what the tables hold. The fixture seeds one wage set with three members and a default
// January sheet with lines for only two of them. A replaced runModal link answers the date box
// from typedYear and typedMonth, and message boxes are answered from a queue, so a test sets its
// answers before it presses a button. Commands work on the grid's current row, which is why
// choose() comes before them. Mode 0 opens sheets, and mode 1 is the month-end form.
class PayrollWindowTest : public equiptest::ConfiguredAccountSetTest {
protected:
    mdlLinks::KeepLinks<ShellLinks> keepShell{mdlLinks::Shell()};
    std::unique_ptr<dlgWzdGZ> wzd;
    // The year and month the date box is given; empty: the user cancels it.
    QString typedYear, typedMonth;

    void SetUp() override {
        ConfiguredAccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The version at which a new sheet takes over the default sheet's amounts, which the first
        // test relies on.
        gSession.DBVer = 18;
        exec(QStringLiteral("Insert Into GZ_ZTB (ID, Name, OrderNo) Values (1, '管理人员', 1)"));
        exec(QStringLiteral("Insert Into RS_Employee (ID, Name, NewDepartMent) Values (11, 'A', '财务部'), "
                            "(12, 'B', '生产部'), (13, 'C', '销售部')"));
        exec(QStringLiteral("Insert Into GZ_ZTRYB (ZTID, EmpID) Values (1, 11), (1, 12), (1, 13)"));
        exec(QStringLiteral("Insert Into GZ_GZZT (ID, ZTID, Name, GZYear, GZMonth, GZDays, QQDays, IsDft, IsJZ) "
                            "Values (6, 1, '2024年1月', 2024, 1, 31, 20, 1, 0)"));
        // Member 13 is left without a line on purpose: the question about new members depends on
        // three members against two lines.
        exec(QStringLiteral("Insert Into GZ_GZDetail (ID, ObjID, EmpID, JBGZ) Values (201, 6, 11, 3000), "
                            "(202, 6, 12, 3100)"));
        // Stands in for a blocking dialog loop, which would wait for a user forever. It reads the
        // typed values when the dialog opens, so a test may change them between two presses.
        mdlLinks::Records().runModal = [this](QDialog& d) {
            d.show();
            if (auto* date = dynamic_cast<dlgInputDate*>(&d)) {
                if (typedYear.isEmpty()) {
                    QTest::mouseClick(date->cmdCancel, Qt::LeftButton);
                    return;
                }
                date->txtYear->setText(typedYear);
                // Sets the edit text, not an item of the list, so that a month the list may not
                // offer, such as 13, can be entered.
                date->cmbPeriod->setEditText(typedMonth);
                QTest::mouseClick(date->cmdOK, Qt::LeftButton);
                return;
            }
            // Other dialogs are dismissed at once, so an unexpected one cannot hang the test.
            d.reject();
        };
    }
    void TearDown() override {
        // The window goes first, while the account set it works on is still there.
        wzd.reset();
        ConfiguredAccountSetTest::TearDown();
    }
    // Replaces a wizard left from an earlier round. The ASSERT leaves only this helper, not the
    // test that calls it.
    void openWizard(int mode) {
        wzd = std::make_unique<dlgWzdGZ>();
        wzd->Init(mode);
        wzd->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wzd.get()));
    }
    // Clicks the button's own widget instead of triggering the action, and first requires it to be
    // visible, since a user could not press a hidden one.
    void press(dlgWzdGZ& w, const char* key) {
        QAction* a = mdlControl::ToolButton(w.tbrTop, QString::fromLatin1(key));
        ASSERT_NE(a, nullptr) << key;
        ASSERT_TRUE(a->isVisible()) << key;
        QTest::mouseClick(w.tbrTop->widgetForAction(a), Qt::LeftButton);
    }
    // Makes the sheet's row current; its row index.
    int choose(dlgWzdGZ& w, const QString& name) {
        // Fixed rows are headings, so the search starts below them. If the name is not found the
        // test is marked failed but goes on with -1.
        vgrid::FlexGrid* g = w.grdPage;
        const int col = g->ColIndex(QStringLiteral("Name"));
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            if (g->TextMatrix(r, col) == name) {
                g->SetRow(r);
                return r;
            }
        ADD_FAILURE() << "no sheet " << name.toStdString();
        return -1;
    }
    // The names in the order shown, so comparisons also check the sorting of the list.
    QStringList sheetNames(dlgWzdGZ& w) {
        QStringList out;
        for (int r = w.grdPage->FixedRows(); r < w.grdPage->Rows(); ++r)
            out << w.grdPage->TextMatrix(r, w.grdPage->ColIndex(QStringLiteral("Name")));
        return out;
    }
    // Types into the sheet's attendance cell and presses Return, as a user does.
    void typeDays(int row, const QString& text) {
        vgrid::FlexGrid* g = wzd->grdPage;
        g->SetRow(row);
        g->SetCol(g->ColIndex(QStringLiteral("QQDays")));
        g->EditCell();
        // The cell editor exists only once EditCell has run; without it the keystrokes would have
        // no target.
        auto* editor = qobject_cast<QLineEdit*>(g->EditWindow());
        ASSERT_NE(editor, nullptr);
        // The editor may hold the old value: typing 40 has to replace 20, not add to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets work that the grid or window has queued finish before the caller looks at the
        // table.
        QApplication::processEvents();
    }
};

TEST_P(PayrollWindowTest, ANewMonthIsMadeOnceWithItsDaysAndLines) {
    openWizard(0);
    EXPECT_EQ(wzd->windowTitle(), QStringLiteral("打开"));
    EXPECT_EQ(wzd->cmbZT->currentText(), QStringLiteral("管理人员"));
    EXPECT_EQ(sheetNames(*wzd), QStringList{QStringLiteral("2024年1月")});
    typedYear = QStringLiteral("2024");
    typedMonth = QStringLiteral("2");
    // The date box opened by this press is answered with February 2024 by the runModal link.
    press(*wzd, "Add");
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(sheetNames(*wzd), (QStringList{QStringLiteral("2024年1月"), QStringLiteral("2024年2月")}));
    // 2024 is a leap year, hence 29 days.
    EXPECT_EQ(rows(QStringLiteral("Select GZDays, GZYear, GZMonth From GZ_GZZT Where Name='2024年2月'")),
              QStringList{QStringLiteral("29|2024|2")});
    // The default sheet's amounts, a line for every member.
    EXPECT_EQ(rows(QStringLiteral("Select D.EmpID, D.JBGZ From GZ_GZDetail D Inner Join GZ_GZZT Z On D.ObjID=Z.ID "
                                  "Where Z.GZMonth=2 Order By D.EmpID"),
                   true),
              (QStringList{QStringLiteral("11|3000"), QStringLiteral("12|3100"), QStringLiteral("13|null")}));
    // The same month again is refused and writes nothing.
    press(*wzd, "Add");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("帐套 已经存在,请重新输入!"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From GZ_GZZT")).toInt(), 2);
    // Two lines of January and three of February; the refused second attempt added none.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From GZ_GZDetail")).toInt(), 5);
    // February of a common year; a cancelled box makes nothing.
    typedYear = QStringLiteral("2023");
    // typedMonth is still 2 from above, so only the year differs and the month is accepted as new.
    press(*wzd, "Add");
    EXPECT_EQ(scalar(QStringLiteral("Select GZDays From GZ_GZZT Where Name='2023年2月'")).toInt(), 28);
    typedYear.clear();
    press(*wzd, "Add");
    // January and February 2024 and February 2023: the cancelled box left no sheet behind.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From GZ_GZZT")).toInt(), 3);
    // The year and month are taken as typed: a thirteenth month has no days.
    typedYear = QStringLiteral("2024");
    typedMonth = QStringLiteral("13");
    boxes.Clear();
    press(*wzd, "Add");
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select GZDays From GZ_GZZT Where Name='2024年13月'")).toInt(), 0);
}

// The sheet opens whatever the answer; the answer only decides whether member 13 gets a line. No
// has to come first, because Yes adds the line and there would be nothing left to ask.
TEST_P(PayrollWindowTest, OpeningASheetOffersItsNewMembers) {
    for (int answer : {vbNo, vbYes}) {
        SCOPED_TRACE(answer);
        openWizard(0);
        choose(*wzd, QStringLiteral("2024年1月"));
        boxes.Clear();
        // Queued before the press, since the box comes up while the click is being handled.
        boxes.Queue({answer});
        press(*wzd, "OK");
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.LastPrompt(),
                  QStringLiteral("帐套的员工数[3]大于工资表的员工数[2]，是否把那些员工加入到工资表中？"));
        // The caller learns of the choice from these fields after the window has hidden itself:
        // the result, the sheet, the wage set and the sheet's name.
        EXPECT_EQ(wzd->ModalResult, 1);
        EXPECT_FALSE(wzd->isVisible());
        EXPECT_EQ(wzd->mlngGZZTID, 6);
        EXPECT_EQ(wzd->mlngZTID, 1);
        EXPECT_EQ(wzd->FileName, QStringLiteral("2024年1月"));
        EXPECT_EQ(rows(QStringLiteral("Select EmpID From GZ_GZDetail Where ObjID=6 Order By EmpID")),
                  answer == vbYes ? (QStringList{QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13")})
                                  : (QStringList{QStringLiteral("11"), QStringLiteral("12")}));
    }
    // Every member has a line now: no question.
    openWizard(0);
    choose(*wzd, QStringLiteral("2024年1月"));
    boxes.Clear();
    press(*wzd, "OK");
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_P(PayrollWindowTest, ADeclinedDeletionKeepsTheSheetAndItsLines) {
    openWizard(0);
    choose(*wzd, QStringLiteral("2024年1月"));
    boxes.Queue({vbNo});
    press(*wzd, "Delete");
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(sheetNames(*wzd).size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From GZ_GZDetail Where ObjID=6")).toInt(), 2);
    // The row is chosen anew for the second attempt, so the test does not depend on the selection
    // surviving the first.
    choose(*wzd, QStringLiteral("2024年1月"));
    boxes.Queue({vbYes});
    press(*wzd, "Delete");
    EXPECT_TRUE(sheetNames(*wzd).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From GZ_GZZT")).toInt(), 0);
    // The lines go together with their sheet; none is left pointing to a deleted one.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From GZ_GZDetail")).toInt(), 0);
}

TEST_P(PayrollWindowTest, AttendanceDaysAreWrittenAsTypedWhenTheyAreANumber) {
    openWizard(0);
    const int row = choose(*wzd, QStringLiteral("2024年1月"));
    const int col = wzd->grdPage->ColIndex(QStringLiteral("QQDays"));
    ASSERT_GT(col, 0);
    // No number: nothing written, nothing said, the grid keeps what was typed.
    for (const char* bad : {"abc", "20 Where 1=1"}) {
        SCOPED_TRACE(bad);
        boxes.Clear();
        typeDays(row, QString::fromLatin1(bad));
        EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
        EXPECT_EQ(wzd->grdPage->TextMatrix(row, col), QString::fromLatin1(bad));
        // Grid and table differ here: the cell shows the bad text while the stored value is still
        // the 20 of the fixture.
        EXPECT_EQ(scalar(QStringLiteral("Select QQDays From GZ_GZZT Where ID=6")).toInt(), 20);
    }
    // 40 is more than January has days and is still stored: the value must be a number, but it is
    // not held against the month's length.
    for (const char* days : {"40", "22"}) {
        SCOPED_TRACE(days);
        boxes.Clear();
        typeDays(row, QString::fromLatin1(days));
        EXPECT_EQ(boxes.Count(), 0);
        EXPECT_EQ(wzd->grdPage->TextMatrix(row, col), QString::fromLatin1(days));
        EXPECT_EQ(scalar(QStringLiteral("Select QQDays From GZ_GZZT Where ID=6")).toInt(), QString::fromLatin1(days).toInt());
    }
    // The other columns take nothing typed.
    const int nameCol = wzd->grdPage->ColIndex(QStringLiteral("Name"));
    wzd->grdPage->SetCol(nameCol);
    wzd->grdPage->EditCell();
    // The grid may refuse to open an editor or may open one and drop the text; either will do, as
    // long as the name below is unchanged.
    if (auto* editor = qobject_cast<QLineEdit*>(wzd->grdPage->EditWindow()); editor && editor->isVisible()) {
        QTest::keyClicks(editor, QStringLiteral("X"));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    EXPECT_EQ(wzd->grdPage->TextMatrix(row, nameCol), QStringLiteral("2024年1月"));
}

// Goes through the link the navigation uses instead of openWizard, so the registration under the
// window's name and the Init call of the recipe are covered too.
TEST_P(PayrollWindowTest, MonthEndFromTheNavigationClosesAndReopensAMonth) {
    mdlPayroll::InstallPayrollWindow();
    mdlNav::NavRecipe recipe;
    recipe.kind = mdlNav::NavRecipe::Window;
    recipe.window = QStringLiteral("dlgWzdGZ");
    // The argument 1 is the mode and selects the month-end form.
    recipe.calls << mdlNav::NavCall{QStringLiteral("Init"), {1}};
    ASSERT_TRUE(mdlLinks::Shell().navWindows.count(QStringLiteral("dlgWzdGZ")));
    EXPECT_TRUE(mdlLinks::Shell().navWindows[QStringLiteral("dlgWzdGZ")](recipe, nullptr).isEmpty());
    // The link does not hand back the window it made, so it is looked up among the visible
    // top-level windows.
    dlgWzdGZ* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<dlgWzdGZ*>(top); found && found->isVisible()) w = found;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("月末处理"));
    // The commands for opening and editing sheets must be hidden in this mode, leaving closing and
    // reopening.
    for (const char* key : {"OK", "Cancel", "Add", "Delete", "Import", "Set"})
        EXPECT_FALSE(mdlControl::ToolButton(w->tbrTop, QString::fromLatin1(key))->isVisible()) << key;
    choose(*w, QStringLiteral("2024年1月"));
    // A double click opens nothing in this mode.
    emit w->grdPage->DblClick();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->ModalResult, 0);

    press(*w, "Audit");
    EXPECT_EQ(scalar(QStringLiteral("Select IsJZ From GZ_GZZT Where ID=6")).toInt(), 1);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("结账成功，该月工资表已关闭！"));
    // Chosen again so that the second Audit surely meets the same, now closed, sheet; it must
    // report that and not claim a new success.
    choose(*w, QStringLiteral("2024年1月"));
    press(*w, "Audit");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("该工资表已经结账！"));
    press(*w, "UnAudit");
    EXPECT_EQ(scalar(QStringLiteral("Select IsJZ From GZ_GZZT Where ID=6")).toInt(), 0);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("反结账成功，该月工资表已重新打开！"));
    // This window is not held in wzd, so TearDown would not remove it.
    w->close();
    QApplication::processEvents();
}

TEST_P(PayrollWindowTest, TheContextMenuMarksTheDefaultSheet) {
    // Added before the wizard opens, so that the list already holds it when it is first read.
    exec(QStringLiteral("Insert Into GZ_GZZT (ID, ZTID, Name, GZYear, GZMonth, IsDft) Values (7, 1, '2024年2月', "
                        "2024, 2, 0)"));
    openWizard(1);
    choose(*wzd, QStringLiteral("2024年2月"));
    QMenu menu;
    // Filled into a menu of the test's own and never popped up, which would wait for a click.
    wzd->BuildPopupMenu(menu, 0);
    QStringList captions;
    for (QAction* a : menu.actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("显示隐藏列"), QStringLiteral("设置为缺省帐套"),
                                     QStringLiteral("取消缺省帐套")}));
    // Entry 1 sets the default. Sheet 7 gains the mark and sheet 6, the fixture's default, loses
    // it.
    menu.actions().at(1)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(rows(QStringLiteral("Select ID, IsDft From GZ_GZZT Order By ID")),
              (QStringList{QStringLiteral("6|0"), QStringLiteral("7|1")}));
    choose(*wzd, QStringLiteral("2024年2月"));
    // Entry 2 takes the mark from the chosen sheet; sheet 6 does not get it back, so the sum is 0.
    menu.actions().at(2)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(scalar(QStringLiteral("Select Sum(IsDft) From GZ_GZZT")).toInt(), 0);
}

VR_INSTANTIATE_DB_TEST(PayrollWindowTest);

} // namespace
