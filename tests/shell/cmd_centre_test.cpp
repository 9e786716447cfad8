// The command centre on both engines with the shipped configuration: pages by tab, the function
// icons sending their ids to the dispatcher, arranging mode and the pages' layouts, the reports of a
// page's group, and the picture of the window as it shows.
#include "shell_fixture.h"

#include "accounts/backup_restore.h"
#include "accounts/dlg_back_restore.h"
#include "app/user_settings.h"
#include "core/settings_store.h"
#include "platform/db/recordset.h"
#include "shell/cmd_centre.h"
#include "shell/extern_programs.h"
#include "shell/nav_pane.h"
#include "shell/shell_links.h"
#include "support/program_links_for_test.h"
#include "support/test_dirs.h"
#include "support/wait.h"

#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// Item texts in row order, so a comparison with a QStringList checks the order as well as the set
// of entries.
QStringList texts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Gives the first item with exactly this text, or nullptr when the list has none; callers assert
// on the result before using it.
QListWidgetItem* itemOf(QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) return list->item(i);
    return nullptr;
}

// Clicks as a user would. The item is scrolled into view first because visualItemRect is in
// viewport coordinates, and the centre of an item scrolled out of view would lie outside the
// widget. The click goes to the viewport, which is the widget that takes mouse events in an item
// view.
void clickItem(QListWidget* list, QListWidgetItem* item) {
    // A fatal assertion returns from this helper alone, so after a null item the calling test
    // still goes on to its next check.
    ASSERT_TRUE(item);
    list->scrollToItem(item);
    const QRect r = list->visualItemRect(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QCoreApplication::sendPostedEvents(); // the command runs once the click has been handled
}

// Works on the shipped configuration but replaces the windows the dispatcher can open with
// recorders. A test clicks an icon and then reads from asked what was requested, without any real
// customer, order or report window.
class CmdCentreTest : public ConfiguredAccountSetTest {
protected:
    void SetUp() override {
        ConfiguredAccountSetTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the session and the links are touched.
        if (IsSkipped() || HasFatalFailure()) return;
        gSession.UserName = QStringLiteral("Admin");
        // After the clear only the three names below have a handler. Each handler captures this
        // fixture and appends to asked, so it must not be called once the fixture is gone.
        mdlLinks::Shell().navWindows.clear();
        for (const char* name : {"dlgCustomer", "ShowReport", "dlgOrder"})
            mdlLinks::Shell().navWindows[QString::fromLatin1(name)] = [this](const mdlNav::NavRecipe& r,
                                                                             QWidget*) {
                asked.push_back(r);
                return QString();
            };
    }
    void TearDown() override {
        // This is a global that one test sets to 1. Resetting it here works even when an assertion
        // ends that test early, because gtest still runs TearDown.
        gSettings.ShowHideRpt = 0;
        ConfiguredAccountSetTest::TearDown();
    }
    // The window as a user opens it, shown.
    std::unique_ptr<dlgCommand> open(long page = 0, long single = 0) {
        // Init comes before show, so the window is already set up for its page when it appears.
        // With page 0 and single 0 it opens with its tabs; open(11, 1) opens page 11 alone. The
        // fixed size gives the icons the same room on each run.
        auto w = std::make_unique<dlgCommand>();
        w->Init(page, single, QString());
        w->resize(900, 600);
        w->show();
        // An EXPECT, because a fatal assertion returns without a value and cannot stand in a
        // function that returns the window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // A table name cannot be a bound parameter, so it is put into the text and must be a constant
    // of the tests; the page number is bound.
    int rowsOf(const QString& table, long page) {
        return gDbSys
            ->Scalar(QStringLiteral("Select Count(*) From %1 Where CurPage=?").arg(table), {qlonglong(page)})
            .toInt();
    }
    // Built together with the fixture, hence before SetUp clears and refills navWindows.
    mdlLinks::KeepLinks<ShellLinks> keepShell{mdlLinks::Shell()};
    // Requests in the order they arrive. Its size also shows that a click sent exactly one
    // request, or none.
    std::vector<mdlNav::NavRecipe> asked;
};

// Tabs are counted from 0 and are not page numbers: tab 10 shows page 35 and tab 5 shows page 30.
// The test goes through both, clicking one entry of each kind, and ends with a second window to
// see what outlives the first.
TEST_P(CmdCentreTest, APageOfItsTabListsItsFunctionsAndReports) {
    auto w = open();
    // First opening: no tab, nothing listed.
    EXPECT_EQ(w->TabMain->CurrentIndex(), -1);
    EXPECT_TRUE(w->TabMain->isVisible());
    // Counts cannot be negative, so a sum of 0 means that each of the three lists is empty.
    EXPECT_EQ(w->lstNav->count() + w->lstRelFunc->count() + w->lstRpt->count(), 0);
    ASSERT_EQ(w->TabMain->Count(), 11);
    EXPECT_EQ(w->TabMain->Caption(10), QStringLiteral("系统维护"));
    QTest::mouseClick(w->TabMain->Button(10), Qt::LeftButton);
    EXPECT_EQ(w->CurPage(), 35);
    EXPECT_EQ(texts(w->lstNav), (QStringList{"用户设置", "操作员管理", "密码修改", "系统设置", "单位资料",
                                             "系统日志", "备份数据", "恢复数据", "系统锁定"}));
    EXPECT_EQ(texts(w->lstRelFunc), (QStringList{"待我审批", "我提交的", "我审批的"}));
    for (int i = 0; i < w->lstNav->count(); ++i)
        EXPECT_FALSE(w->lstNav->item(i)->icon().isNull());
    // Icons stand where the layout puts them: four to a line.
    EXPECT_EQ(w->lstNav->ItemPos(w->lstNav->item(1)).x() - w->lstNav->ItemPos(w->lstNav->item(0)).x(), 100);
    // Index 4 is the fifth icon and so the first of the second line; it has to lie lower than
    // index 0.
    EXPECT_GT(w->lstNav->ItemPos(w->lstNav->item(4)).y(), w->lstNav->ItemPos(w->lstNav->item(0)).y());

    // A related function goes to the dispatcher with the user's worklist.
    clickItem(w->lstRelFunc, itemOf(w->lstRelFunc, QStringLiteral("待我审批")));
    // Fatal, because asked[0] is read next and would be out of range if the click had sent
    // nothing.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].id, 1431);
    EXPECT_EQ(asked[0].window, QStringLiteral("dlgCustomer"));
    // A function of this program opens its window.
    clickItem(w->lstNav, itemOf(w->lstNav, QStringLiteral("系统日志")));
    // The centre hands back no pointer to the window it opened, so it is looked for by object name
    // among the visible top-level windows, and closed so that it does not stay open behind the
    // rest of the test.
    bool logShown = false;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == QStringLiteral("dlgSysLog")) {
            logShown = true;
            top->close();
        }
    EXPECT_TRUE(logShown);
    // Another tab: its page, its report group.
    QTest::mouseClick(w->TabMain->Button(5), Qt::LeftButton);
    EXPECT_EQ(w->CurPage(), 30);
    EXPECT_EQ(texts(w->lstNav), (QStringList{"设备出库", "设备入库", "调拨管理", "资产管理", "资产计提"}));
    // The expected number is read from the configuration instead of being written here. In SQL a
    // null IsHide does not satisfy IsHide<>1, so such a row is not counted either.
    const int reports =
        gDbSys->Scalar(QStringLiteral("Select Count(*) From AnlyList Where ParentID=30 And IsHide<>1"))
            .toInt();
    EXPECT_EQ(w->lstRpt->count(), reports);
    ASSERT_GT(reports, 0);
    clickItem(w->lstRpt, w->lstRpt->item(0));
    // One request from the related function and one from the report make 2, which also shows that
    // opening the system log did not pass through the recorders.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].window, QStringLiteral("ShowReport"));
    // The first argument is compared with the number the row itself carries in Qt::UserRole + 1,
    // so the test does not depend on a particular report id.
    EXPECT_EQ(asked[1].Arg(QStringLiteral("ShowReport"), 0).toLongLong(),
              w->lstRpt->item(0)->data(Qt::UserRole + 1).toLongLong());
    EXPECT_FALSE(asked[1].Arg(QStringLiteral("ShowReport"), 1).toBool());
    // The tab is kept for the next opening.
    w->close();
    // The first window is closed but still owned by w, so this is a second, separate object. Its
    // tab index can only have come from somewhere outside the window.
    auto again = open();
    EXPECT_EQ(again->TabMain->CurrentIndex(), 5);
    EXPECT_EQ(again->lstNav->count(), 5);
    // 57665 closes it instead of going on.
    again->WinCmdMsg(57665);
    EXPECT_FALSE(again->isVisible());
}

// The same move of the same icon is made twice, first with arranging off and then with it on, and
// only the second may reach the layout tables. The last part moves another icon and closes the
// window, which must leave the stored row alone.
TEST_P(CmdCentreTest, ArrangingMovesIconsSavesThePageLeftAndSendsNothing) {
    auto w = open();
    QTest::mouseClick(w->TabMain->Button(0), Qt::LeftButton);
    ASSERT_EQ(w->lstNav->count(), 7);
    // Out of arranging mode a switch saves nothing.
    w->lstNav->SetItemPos(w->lstNav->item(0), QPoint(400, 200));
    QTest::mouseClick(w->TabMain->Button(1), Qt::LeftButton);
    QTest::mouseClick(w->TabMain->Button(0), Qt::LeftButton);
    // Coming back lists the page afresh, so the unsaved move to (400, 200) is lost and the icon is
    // at (20, 20) again.
    EXPECT_EQ(w->lstNav->ItemPos(w->lstNav->item(0)), QPoint(20, 20));
    // The menu's entry turns arranging on; clicks then send nothing, reports still open.
    {
        // The caller owns the menu, and it is gone at the end of this block. The arranging entry
        // is reached as the last action, so its text is asserted before it is triggered.
        std::unique_ptr<QMenu> menu = w->PopupMenu();
        ASSERT_EQ(menu->actions().last()->text(), QStringLiteral("设置拖动"));
        EXPECT_FALSE(menu->actions().last()->isChecked());
        menu->actions().last()->trigger();
    }
    EXPECT_TRUE(w->CanDrag());
    // A menu built anew shows the check mark, so the mark follows the window's state and not the
    // action that was triggered.
    EXPECT_TRUE(w->PopupMenu()->actions().last()->isChecked());
    EXPECT_TRUE(w->lstNav->dragEnabled());
    clickItem(w->lstNav, w->lstNav->item(0));
    clickItem(w->lstRelFunc, w->lstRelFunc->item(0));
    EXPECT_TRUE(asked.empty());
    // The page's report group may be empty, in which case there is nothing to click.
    if (w->lstRpt->count() > 0) {
        clickItem(w->lstRpt, w->lstRpt->item(0));
        EXPECT_EQ(asked.size(), 1u);
    }
    // Leaving the page keeps the places of its icons.
    w->lstNav->SetItemPos(w->lstNav->item(0), QPoint(400, 200));
    QTest::mouseClick(w->TabMain->Button(2), Qt::LeftButton);
    // Tab 0 is page 1, and 1221 is the key of its first icon, the one just moved.
    auto rs = gDbSys->OpenRecordsetP(
        QStringLiteral("Select * From ListViewPos Where CurPage=1 And Key='1221'"), {});
    ASSERT_TRUE(rs && !rs->EOF_());
    // Places are stored at 15 units to a pixel: 400 pixels give 6000 and 200 give 3000.
    EXPECT_DOUBLE_EQ(rs->Value(QStringLiteral("Left")).toDouble(), 6000);
    EXPECT_DOUBLE_EQ(rs->Value(QStringLiteral("Top")).toDouble(), 3000);
    // A save writes the whole page, not just the moved icon: 7 rows for the 7 functions listed,
    // and 2 in the table of the related functions. Rows are replaced, since additions would push
    // the counts higher.
    EXPECT_EQ(rowsOf(QStringLiteral("ListViewPos"), 1), 7);
    EXPECT_EQ(rowsOf(QStringLiteral("ListRelViewPos"), 1), 2);
    QTest::mouseClick(w->TabMain->Button(0), Qt::LeftButton);
    EXPECT_EQ(w->lstNav->ItemPos(w->lstNav->item(0)), QPoint(400, 200));
    // Closing in navigation mode does not save the page shown.
    w->lstNav->SetItemPos(w->lstNav->item(1), QPoint(600, 300));
    w->close();
    rs = gDbSys->OpenRecordsetP(QStringLiteral("Select * From ListViewPos Where CurPage=1 And Key='1056'"),
                                {});
    ASSERT_TRUE(rs && !rs->EOF_());
    // 1800 is 120 pixels, the second icon's place before the move. Had the close saved the page,
    // 600 pixels would have given 9000.
    EXPECT_DOUBLE_EQ(rs->Value(QStringLiteral("Left")).toDouble(), 1800);
}

TEST_P(CmdCentreTest, SinglePageModeShowsItsPageAndSavesItWhenItCloses) {
    auto w = open(11, 1);
    EXPECT_TRUE(w->SinglePage());
    EXPECT_FALSE(w->TabMain->isVisible());
    EXPECT_EQ(texts(w->lstNav),
              (QStringList{"类别维护", "常用摘要", "计量单位", "经费管理部门", "流程设置", "项目设置"}));
    EXPECT_EQ(texts(w->lstRelFunc), (QStringList{"自定义1", "自定义2", "自定义3"}));
    // Arranging is turned on directly instead of through the menu. The close that follows must
    // write the page, where the close of the window with tabs did not.
    w->ToggleDrag();
    w->lstRelFunc->SetItemPos(w->lstRelFunc->item(2), QPoint(0, 0));
    w->close();
    auto rs = gDbSys->OpenRecordsetP(
        QStringLiteral("Select * From ListRelViewPos Where CurPage=11 And Key='1518'"), {});
    ASSERT_TRUE(rs && !rs->EOF_());
    EXPECT_DOUBLE_EQ(rs->Value(QStringLiteral("Left")).toDouble(), 0);
    // Rows are numbered from 1 in list order: item(2) is number 3, and moving it to the top left
    // corner does not renumber it.
    EXPECT_EQ(rs->Value(QStringLiteral("No")).toInt(), 3);
}

// Calls the load and save functions on bare lists without a command centre, so that page 99 can be
// filled, broken and read back freely.
TEST_P(CmdCentreTest, ALayoutRoundTripsAndAFailedSaveKeepsTheOldRows) {
    NavListWidget list;
    // The Tag property names the table that holds the list's layout; the list that loads must
    // carry the same Tag as the list that saved.
    list.setProperty("Tag", QStringLiteral("ListViewPos"));
    list.resize(800, 600);
    mdlSystem::LoadNavLayout(&list, 99);
    EXPECT_EQ(list.count(), 0); // a page without rows
    // The cases are a plain row, a key with a letter and a name with a quote, which would break a
    // statement put together as text, and a place off the usual grid.
    const struct {
        const char* key;
        const char* name;
        QPoint pos;
    } items[] = {{"1221", "采购订单", {20, 20}},
                 {"1609x", "查询 ' 订单", {120, 40}},
                 {"1906", "系统锁定", {300, 180}}};
    for (const auto& it : items) {
        // Giving the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(QString::fromUtf8(it.name), &list);
        item->setData(Qt::UserRole, QString::fromLatin1(it.key));
        list.SetItemPos(item, it.pos);
    }
    mdlSystem::SaveNavLayout(&list, 99);
    NavListWidget back;
    back.setProperty("Tag", QStringLiteral("ListViewPos"));
    mdlSystem::LoadNavLayout(&back, 99);
    ASSERT_EQ(back.count(), 3);
    // Comparing by index checks that the order comes back too, not just the keys, names and
    // places.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.item(i)->data(Qt::UserRole).toString(), QString::fromLatin1(items[i].key));
        EXPECT_EQ(back.item(i)->text(), QString::fromUtf8(items[i].name));
        EXPECT_EQ(back.ItemPos(back.item(i)), items[i].pos);
    }
    // A write that fails halfway leaves the page as it was.
    delete list.takeItem(0);
    gDbSys->SetFailAfter(3); // after the page's rows were deleted
    mdlSystem::SaveNavLayout(&list, 99);
    // Turned off before the count and the insert below, which use the same connection.
    gDbSys->SetFailAfter(0);
    EXPECT_EQ(rowsOf(QStringLiteral("ListViewPos"), 99), 3);
    // A duplicate key is listed once.
    ASSERT_TRUE(gDbSys->ExecuteP(
        QStringLiteral(
            "Insert Into ListViewPos (CurPage, No, Key, Name, Left, Top) Values (99,4,'1221','again',0,0)"),
        {}));
    // The page now has four rows with three different keys. back still holds three items from the
    // first load, so a count of 3 also shows that a load replaces the list instead of adding to
    // it.
    mdlSystem::LoadNavLayout(&back, 99);
    EXPECT_EQ(back.count(), 3);
}

TEST_P(CmdCentreTest, ThePageNumberGivesTheReportGroup) {
    // Pages 131 to 155 here give their last digit, with 0 counting as 10: 145 gives 5 and 150
    // gives 10. 156 starts the pages that are their own group, while 171 and 172 share 20, and 181
    // and 182 part into 1 and 11.
    const std::pair<long, long> cases[] = {{162, 2},  {151, 1},  {145, 5},  {135, 5}, {156, 156}, {200, 200},
                                           {171, 20}, {172, 20}, {161, 1},  {181, 1}, {182, 11},  {35, 35},
                                           {131, 1},  {155, 5},  {150, 10}, {1, 1}};
    for (const auto& [page, group] : cases)
        EXPECT_EQ(mdlSystem::RptGroupOfPage(page), group) << page;
    // Hides one report of group 30, the one with the lowest ID, so the two loads below must differ
    // by one row.
    ASSERT_TRUE(gDbSys->ExecuteP(
        QStringLiteral(
            "Update AnlyList Set IsHide=1 Where ID=(Select Min(ID) From AnlyList Where ParentID=30)"),
        {}));
    QListWidget list;
    mdlSystem::LoadRptList(&list, 30);
    const int shown = list.count();
    gSettings.ShowHideRpt = 1;
    // The setting takes effect when the list is loaded, so it has to be loaded again after the
    // change.
    mdlSystem::LoadRptList(&list, 30);
    EXPECT_EQ(list.count(), shown + 1);
    EXPECT_TRUE(list.item(0)->data(Qt::UserRole).toString().endsWith(QLatin1Char('K')));
}

TEST_P(CmdCentreTest, TheMainWindowShowsItsCommandCentreAndThePicture) {
    gSettings.ShowIconSize = 1;
    frmMain w;
    w.resize(1280, 760);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.ToggleCommandCentre());
    // The cast gives null both when no such window is open and when the one found is of another
    // type.
    auto* centre = qobject_cast<dlgCommand*>(w.GetActiveFormByName(QStringLiteral("dlgCommand")));
    ASSERT_TRUE(centre);
    EXPECT_TRUE(centre->isVisible());
    // The centre sits inside a frame widget in the main window, and it is the frame that has to be
    // maximised.
    centre->parentWidget()->showMaximized();
    // Every function of every page shows a picture.
    for (int t = 0; t < centre->TabMain->Count(); ++t) {
        // An icon made from a missing file name is not null in Qt, so the checks ask for a 32 by
        // 32 pixmap, which is null when there is no picture to draw.
        QTest::mouseClick(centre->TabMain->Button(t), Qt::LeftButton);
        for (int i = 0; i < centre->lstNav->count(); ++i)
            EXPECT_FALSE(centre->lstNav->item(i)->icon().pixmap(32, 32).isNull())
                << centre->lstNav->item(i)->text().toStdString();
    }
    QTest::mouseClick(centre->TabMain->Button(10), Qt::LeftButton);
    // Lets the event loop finish layout and painting before the item rectangles are compared and
    // the window is grabbed.
    QTest::qWait(50);
    ASSERT_EQ(centre->lstNav->count(), 9);
    for (int i = 0; i < centre->lstNav->count(); ++i) {
        QListWidgetItem* item = centre->lstNav->item(i);
        EXPECT_FALSE(item->icon().pixmap(32, 32).isNull()) << item->text().toStdString();
        EXPECT_TRUE(centre->lstNav->viewport()->rect().intersects(centre->lstNav->visualItemRect(item)))
            << item->text().toStdString();
    }
    EXPECT_TRUE(w.NavPane && w.NavPane->isVisible());
    const QImage shot = w.grab().toImage();
    // Only the writing of the picture is checked; what it shows is for a person to look at.
    EXPECT_TRUE(shot.save(vrtest::BinaryPath("/dlgCommand.png")));
    // The same command closes it again.
    EXPECT_FALSE(w.ToggleCommandCentre());
    // Deferred deletions wait for an event loop, so they are carried out here by hand. The check
    // below accepts a centre that is gone as well as one that is hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w.GetActiveFormByName(QStringLiteral("dlgCommand")) &&
                 w.GetActiveFormByName(QStringLiteral("dlgCommand"))->isVisible());
}

// 恢复数据 double-clicked in the main window's command centre: the restore closes every window, the
// command centre and its icon list among them, after the list has handled the click; its dialog shows
// and restores.
TEST_P(CmdCentreTest, RestoreDoubleClickedInTheCommandCentreClosesItAndGoesOn) {
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Sys_Info (ID, Code, Name) Values (1, 'C1', ?)"),
                                {QStringLiteral("原值")}));
    // The order makes the proof: the row holds 原值 when the backup is taken and is changed to 改过
    // afterwards, so 原值 at the end can only have come from the file.
    const QString file = QDir(folder->work).filePath(QStringLiteral("before.bak"));
    ASSERT_EQ(mdlSystem::DBBackupDatabase(file, isPg() ? db->dbName : QString(), conn()), QString());
    ASSERT_TRUE(db->OpenAnother()->ExecuteP(QStringLiteral("Update Sys_Info Set Name=? Where ID=1"),
                                            {QStringLiteral("改过")}));
    vrtest::ProgramLinksForTest links; // the windows are closed as the program closes them
    MsgBoxCapture answers;             // after the program's links, which bring the message window
    frmMain w;
    w.resize(1280, 760);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.ToggleCommandCentre());
    // The restore closes this window while the test still refers to it. A QPointer turns null on
    // destruction, where a plain pointer would dangle.
    QPointer<dlgCommand> centre =
        qobject_cast<dlgCommand*>(w.GetActiveFormByName(QStringLiteral("dlgCommand")));
    ASSERT_TRUE(centre);
    QTest::mouseClick(centre->TabMain->Button(10), Qt::LeftButton);
    QListWidgetItem* item = itemOf(centre->lstNav, QStringLiteral("恢复数据"));
    ASSERT_TRUE(item);
    centre->lstNav->scrollToItem(item);
    // Worked out before the first click, since afterwards the item may no longer exist.
    const QPoint at = centre->lstNav->visualItemRect(item).center();
    QPointer<QWidget> viewport = centre->lstNav->viewport();

    // The answer has to be queued before the clicks, because the question comes up while they and
    // the events after them are handled.
    answers.Queue({vbYes});
    // The double click is sent as its four separate events, so that the viewport can be checked
    // between them: it has to outlive the handling of each, and the closing of windows must wait
    // until then.
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    ASSERT_TRUE(viewport);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    ASSERT_TRUE(viewport);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    dlgBackRestore* dlg = nullptr;
    // Waiting runs the event loop, which is where the command, its question and the closing of the
    // windows take place. On a timeout the last prompt is printed, as an unexpected message is a
    // likely reason.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<dlgBackRestore*>(top); d && d->isVisible()) dlg = d;
            return dlg != nullptr;
        },
        vrtest::kWaitMs))
        << answers.LastPrompt().toStdString();
    ASSERT_GE(answers.Count(), 1);
    EXPECT_EQ(answers.Messages()[0].prompt, QStringLiteral("恢复必须关掉当前窗口,是否继续恢复？"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(centre && centre->isVisible());
    EXPECT_FALSE(gSession.DbConn->IsOpen());
    ASSERT_TRUE(dlg->cmdRestore->isVisible());

    dlg->txtFileName->setText(file);
    bool ended = false;
    try {
        // In the tests the end of the program arrives as an exception thrown out of this click, so
        // the lines after it would run only if the restore had not ended the program.
        QTest::mouseClick(dlg->cmdRestore, Qt::LeftButton);
    } catch (const apptest::ProgramEnded&) {
        ended = true; // a restore ends the program, which starts again on the restored account set
    }
    EXPECT_TRUE(ended) << answers.LastPrompt().toStdString();
    // Read over a new connection, as the session's own was closed before the restore.
    EXPECT_EQ(db->OpenAnother()->Scalar(QStringLiteral("Select Name From Sys_Info Where ID=1")).toString(),
              QStringLiteral("原值"));
}

// The window manager's part in a click: the window a press lands in becomes the active one.
class ClickActivates : public QObject {
public:
    // A filter on the application sees events before their receivers do. It works for as long as
    // the object lives, so a test limits it by scope.
    ClickActivates() { qApp->installEventFilter(this); }
    ~ClickActivates() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The application filter also sees events for objects that are not widgets; for those the
        // cast gives null and nothing is activated.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick))
            QApplication::setActiveWindow(widget->window());
        // The event goes on to its receiver; the filter only adds the activation.
        return false;
    }
};

// 资产计提 double-clicked in the main window's command centre: the depreciation list opens at the
// first click, and is the window in front once the second click, on the main window, is over.
TEST_P(CmdCentreTest, AWindowOpenedByADoubleClickStaysInFront) {
    vrtest::ProgramLinksForTest links;
    MsgBoxCapture answers;
    frmMain w;
    w.resize(1280, 760);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.ToggleCommandCentre());
    QPointer<dlgCommand> centre =
        qobject_cast<dlgCommand*>(w.GetActiveFormByName(QStringLiteral("dlgCommand")));
    ASSERT_TRUE(centre);
    ASSERT_EQ(centre->TabMain->Caption(5), QStringLiteral("固定管理"));
    QTest::mouseClick(centre->TabMain->Button(5), Qt::LeftButton);
    QListWidgetItem* item = itemOf(centre->lstNav, QStringLiteral("资产计提"));
    ASSERT_TRUE(item);
    centre->lstNav->scrollToItem(item);
    const QPoint at = centre->lstNav->visualItemRect(item).center();
    QWidget* viewport = centre->lstNav->viewport();
    // Put in place only now, after the tab click, so that it affects just the clicks under test.
    ClickActivates windowManager;
    QApplication::setActiveWindow(&w);
    // Goes by the title of the active window and allows for there being none, which can happen
    // while windows change places.
    const auto listInFront = [] {
        QWidget* active = QApplication::activeWindow();
        return active && active->windowTitle() == QStringLiteral("折旧计提");
    };
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor(listInFront, 60000)); // opened by the first click
    // The filter makes the main window active again on this press, so the wait below starts with
    // the list behind and succeeds only once the list has come back to the front.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    EXPECT_TRUE(QTest::qWaitFor(listInFront, 60000))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString()
                                         : "none");
    // Each visible window with the title adds 1. A total of 1 shows that the second click did not
    // open the list again.
    int lists = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        lists += top->isVisible() && top->windowTitle() == QStringLiteral("折旧计提");
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(answers.Count(), 0) << answers.LastPrompt().toStdString();
}

// The edit menu's commands with the icon list in focus: the list has nothing to cut, copy or
// paste, and nothing is printed.
TEST_P(CmdCentreTest, EditCommandsOnTheIconListPrintNothing) {
    frmMain w;
    w.resize(1280, 760);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.ToggleCommandCentre());
    auto* centre = qobject_cast<dlgCommand*>(w.GetActiveFormByName(QStringLiteral("dlgCommand")));
    ASSERT_TRUE(centre);
    QTest::mouseClick(centre->TabMain->Button(10), Qt::LeftButton);
    ASSERT_GT(centre->lstNav->count(), 0);
    QApplication::setActiveWindow(&w);
    // Focus is given after the main window is made active, since focusWidget only reports a widget
    // in the active window; the commands below need the list to be that widget.
    centre->lstNav->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), centre->lstNav);
    // Static, because a Qt message handler is a plain function pointer and its lambda cannot
    // capture. It outlives the test body, so it is cleared for the run on the next engine.
    static QStringList printed;
    printed.clear();
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { printed << text; });
    // Taken before the commands, so the last check shows that none of them removed or added an
    // icon.
    const int count = centre->lstNav->count();
    for (int id : {57637, 57634, 57635}) {
        CommandBarControl* c = w.CmdBars->ActiveMenuBar()->FindControl(id, true);
        ASSERT_TRUE(c && c->Action()) << id;
        c->Action()->trigger();
    }
    // The earlier handler goes back before the results are reported, so that later messages are no
    // longer collected here.
    qInstallMessageHandler(before);
    EXPECT_TRUE(printed.isEmpty()) << printed.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(centre->lstNav->count(), count);
}

// Runs each TEST_P above on the database engines; without an instantiation their bodies would not
// be run.
VR_INSTANTIATE_DB_TEST(CmdCentreTest);

} // namespace
