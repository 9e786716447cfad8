// The monthly depreciation run as a user reaches it from the main window: the workbench's 固定管理
// page opens the depreciation list, whose first key 资产计提 books a month; the list's right guards
// both the page's icon and the run.
#include "records/list/list_fixture.h"

#include "data/modal_script.h"
#include "platform/cmdbars/command_bars.h"
#include "shell/cmd_centre.h"
#include "shell/command_layout.h"
#include "shell/frm_main.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The first test takes the permitted route and the second the refused one. Both share the seeded
// equipment, the helpers that click through real widgets, and the message capture, which lets a
// test count the prompts shown.
class DepreciationReachTest : public listtest::ListTest {
protected:
    // Each EndValue is JRate percent of OriginValue: 5 percent of 12000 gives 600, and of 6000
    // gives 300. Row 13 carries DelFlag -1 where the others carry 0, and the first test expects no
    // depreciation lines for it.
    void SetUp() override {
        ListTest::SetUp();
        // A skip or fatal assertion in the base SetUp returns only from that function, so it has
        // to be checked here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Two lathes in use since 2023 and one scrapped, all straight-line.
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into EquipMent (ID, Code, Name, OriginValue, EndValue, JRate, UseYears, ZJType, "
                           "ZJMethod, BeginDate, DelFlag) Values "
                           "(11, 'E11', '车床', 12000, 600, 5, 5, 1, '平均年限法', ?, 0), "
                           "(12, 'E12', '铣床', 6000, 300, 5, 5, 1, '平均年限法', ?, 0), "
                           "(13, 'E13', '刨床', 3000, 150, 5, 5, 1, '平均年限法', ?, -1)"),
            {day(2023, 1, 10), day(2023, 3, 1), day(2023, 3, 1)}))
            << conn().LastError().toStdString();
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        // A window deleted on close only has its deletion posted. No event loop is running here,
        // so the deletion is carried out by naming its event type, before the base class takes
        // down what the windows may use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ListTest::TearDown();
    }
    static QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
    int count(const char* sql) { return conn().Scalar(QString::fromUtf8(sql)).toInt(); }

    // The workbench shown from the main window's toolbar, on its 固定管理 tab.
    dlgCommand* fixedAssetPage(frmMain& w) {
        CommandBarControl* c = w.CmdBars->Item(2)->FindControl(mdlCmdLayout::ID_WORKBENCH);
        // The helper returns a value, so gtest's ASSERT macros cannot be used in it. Each step
        // records its failure with EXPECT and then returns null, which the calling test turns into
        // a stop with its own ASSERT.
        EXPECT_TRUE(c && c->Action());
        if (!c || !c->Action()) return nullptr;
        auto* button = qobject_cast<QToolButton*>(w.CmdBars->ToolBarWidget(2)->widgetForAction(c->Action()));
        EXPECT_TRUE(button);
        if (!button) return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        auto* centre = qobject_cast<dlgCommand*>(w.GetActiveFormByName(QStringLiteral("dlgCommand")));
        EXPECT_TRUE(centre);
        if (!centre) return nullptr;
        for (int i = 0; i < centre->TabMain->Count(); ++i)
            if (centre->TabMain->Caption(i) == QStringLiteral("固定管理"))
                QTest::mouseClick(centre->TabMain->Button(i), Qt::LeftButton);
        // If no caption matched, no tab was clicked, and this check is what would show it. It is
        // not fatal: the workbench is returned either way.
        EXPECT_EQ(centre->CurPage(), 30);
        return centre;
    }
    // A missing icon ends only this helper, not the test that called it, so the checks after the
    // call still run.
    static void clickIcon(QListWidget* list, const QString& text) {
        QListWidgetItem* item = nullptr;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == text) item = list->item(i);
        ASSERT_TRUE(item) << text.toStdString();
        // The item's rectangle is in viewport coordinates, so it is scrolled into view first.
        // Otherwise its centre could lie outside the viewport and the click would miss.
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        QCoreApplication::sendPostedEvents(); // the command runs once the click has been handled
    }
    // Only top-level windows are searched, so a list embedded in another window is not found. Null
    // means that no list is showing, which the second test relies on.
    static frmDocument* shownList() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmDocument*>(top); d && d->isVisible()) return d;
        return nullptr;
    }

    listtest::ProgramLinksForTest links;
    MsgBoxCapture answers; // after the program's links, which bring the message window
};

TEST_P(DepreciationReachTest, TheFixedAssetPageOpensTheDepreciationListWhoseKeyBooksAMonth) {
    frmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    dlgCommand* centre = fixedAssetPage(w);
    ASSERT_TRUE(centre);
    clickIcon(centre->lstNav, QStringLiteral("资产计提"));
    EXPECT_EQ(answers.Count(), 0) << answers.LastPrompt().toStdString();
    frmDocument* list = shownList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(listtest::SettleList(*list));
    EXPECT_EQ(list->GetGridTye(), 5076);
    // The second test sets its rights under this same number, 15076, to have the list refused.
    EXPECT_EQ(list->GetMsgID(), 15076);
    QAction* key = frmDocument::Button(list->tbrTop[0], QStringLiteral("ZCJT"));
    ASSERT_TRUE(key && key->isVisible());
    EXPECT_EQ(key->text(), QStringLiteral("资产计提"));

    // June 2024 picked in the period dialog, then OK.
    vrtest::ModalScript period("dlgInputDate", [](QWidget* d) {
        auto* year = d->findChild<QLineEdit*>(QStringLiteral("txtYear"));
        auto* month = d->findChild<QComboBox*>(QStringLiteral("cmbPeriod"));
        ASSERT_TRUE(year && month);
        year->setText(QStringLiteral("2024"));
        // The index counts from 0, so 5 picks the sixth entry, which the queries below look for as
        // ZJMonth=6.
        month->setCurrentIndex(5);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    // The click enters the modal dialog and comes back only once that is closed, so the script
    // answering it has to be in place beforehand.
    QTest::mouseClick(list->tbrTop[0]->widgetForAction(key), Qt::LeftButton);
    period.stop();
    EXPECT_EQ(period.shown, 1);
    EXPECT_EQ(count("Select Count(*) From Equip_ZJB Where ZJYear=2024 And ZJMonth=6"), 1);
    // The assets in use got their lines and cost rows; the scrapped one none.
    EXPECT_EQ(count("Select Count(*) From Equip_ZJDetail Where ZJYear=2024 And ZJMonth=6 And CurMonthZJVal>0"),
              2);
    // There is no year or month in this condition: equipment 13 must have no line in any period.
    EXPECT_EQ(count("Select Count(*) From Equip_ZJDetail Where ObjID=13"), 0);
    EXPECT_EQ(count("Select Count(*) From Equip_FY Where FYLY='折旧费'"), 2);
    // The list shows the month booked.
    EXPECT_EQ(list->RecordCount(), 2);
}

TEST_P(DepreciationReachTest, AUserWithoutTheDepreciationRightIsToldAndNoListOpens) {
    frmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    dlgCommand* centre = fixedAssetPage(w);
    ASSERT_TRUE(centre);
    gSession.UserName = QStringLiteral("李四");
    // The rights change only after the workbench is open, so the refusal comes from clicking the
    // icon and not from reaching the page.
    listtest::SetRights(false, {{15076, QStringLiteral("NNNNNN")}}, {mdlCmdLayout::ID_WORKBENCH});
    clickIcon(centre->lstNav, QStringLiteral("资产计提"));
    ASSERT_EQ(answers.Count(), 1);
    EXPECT_TRUE(answers.LastPrompt().contains(QStringLiteral("没有对该操作的权限")));
    EXPECT_EQ(shownList(), nullptr);
    // The whole table is counted, so a booking for any month would show.
    EXPECT_EQ(count("Select Count(*) From Equip_ZJB"), 0);
}

VR_INSTANTIATE_DB_TEST(DepreciationReachTest);

} // namespace
