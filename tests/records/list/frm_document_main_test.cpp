// The equipment list as the main window opens it after login: shown, paged, closed and opened again
// with the options the user left.
#include "records/list/list_fixture.h"
#include "shell/shell_fixture.h"

#include "platform/grid/flex_grid.h"
#include "records/list/frm_document.h"
#include "records/list/list_opener.h"
#include "shell/nav_pane.h"
#include "shell/shell_links.h"
#include "support/list_ready.h"
#include "support/wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

using apptest::AppFolder;

namespace {

frmDocument* activeList(frmMain& w) {
    return dynamic_cast<frmDocument*>(w.GetActiveDoc());
}

bool settle(frmDocument& d) {
    listtest::SettleList(d);
    return d.RecordCount() >= 0 && !d.grdPage->DataSource();
}

} // namespace

TEST(FrmDocumentMain, TheEquipmentListOpensAfterLoginPagesAndComesBack) {
    AppFolder folder(1);
    ASSERT_NO_FATAL_FAILURE(listtest::ShippedAccountSetForMainWindow(
        folder, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700) "
                               "INSERT INTO EquipMent (ID,Code,Name,GroupID) SELECT i, 'E' || i, '设备' || i, 1 "
                               "+ i % 4 FROM n")));
    mdlLinks::KeepLinks<ShellLinks> keep(mdlLinks::Shell());
    mdlLinks::Shell().newDocument = [](int soft) -> QWidget* { return mdlDoc::NewDocument(soft); };

    frmMain w;
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(w.OpenFile(0)) << folder.boxes.LastPrompt().toStdString();
    frmDocument* doc = activeList(w);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->objectName(), QStringLiteral("frmDocument"));
    EXPECT_EQ(doc->GetGridTye(), 6020);
    EXPECT_EQ(doc->windowTitle(), QStringLiteral("设备台账"));
    ASSERT_TRUE(vrtest::WaitSetUp(*doc));
    ASSERT_EQ(doc->treeGroup->topLevelItemCount(), 1); // the root "所有"
    EXPECT_EQ(doc->treeGroup->topLevelItem(0)->childCount(), 4);
    EXPECT_GE(doc->grdPage->ColIndex(QStringLiteral("Code")), 1);
    ASSERT_TRUE(settle(*doc));
    EXPECT_EQ(doc->lblPageInfo->text(), QStringLiteral("当前页[1]共[2]页：共[700]条记录"));
    EXPECT_EQ(doc->grdPage->Rows() - doc->grdPage->FixedRows(), 600);

    // F3 reaches the list's command dispatcher as 65532.
    std::vector<long> ids;
    // First in line, ahead of the window's command table.
    auto& handlers = frmDocument::CommandHandlers();
    handlers.insert(handlers.begin(), [&](frmDocument&, long id, const QVariant&, const QVariant&) {
        ids.push_back(id);
        return true;
    });
    QApplication::setActiveWindow(&w);
    doc->grdPage->setFocus();
    QTest::keyClick(doc->grdPage, Qt::Key_F3);
    handlers.erase(handlers.begin());
    EXPECT_EQ(ids, std::vector<long>{65532});

    doc->tbrPage_ButtonClick(QStringLiteral("Next"));
    ASSERT_TRUE(settle(*doc));
    EXPECT_EQ(doc->CurPageNo(), 2);
    EXPECT_EQ(doc->grdPage->Rows() - doc->grdPage->FixedRows(), 100);

    doc->txtPageSize->setText(QStringLiteral("250"));
    QPointer<frmDocument> gone = doc;
    w.CloseActiveChild();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_FALSE(w.GetActiveDoc());

    ASSERT_TRUE(w.OpenFile(106));
    doc = activeList(w);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(settle(*doc));
    EXPECT_EQ(doc->txtPageSize->text(), QStringLiteral("250"));
    EXPECT_EQ(doc->lblPageInfo->text(), QStringLiteral("当前页[1]共[3]页：共[700]条记录"));
    EXPECT_TRUE(folder.boxes.Messages().empty()) << folder.boxes.LastPrompt().toStdString();
    w.CloseActiveChild();

    // The list can be started before the window makes its controls (as the main window opens it):
    // nothing but its settings is used until they are made.
    {
        frmDocument early(QStringLiteral("frmDocument"), frmDocument::ControlsLater{});
        early.SetSoftID(106);
        early.Init(106, nullptr);
        early.SetLoadAll(1);
        early.ReadListAhead();
        EXPECT_EQ(early.grdPage, nullptr);
        early.BuildUi();
        early.resize(1000, 700);
        early.show();
        ASSERT_TRUE(settle(early));
        EXPECT_EQ(early.lblPageInfo->text(), QStringLiteral("当前页[1]共[3]页：共[700]条记录"));
        early.close();
    }
    gSession.DbConn.reset();
    gDbSys.reset();
}

namespace {

// The list window made ahead in idle turns, when one is ready.
frmDocument* windowMadeAhead() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("ListWindowsAhead")) return top->findChild<frmDocument*>();
    return nullptr;
}

} // namespace

TEST(FrmDocumentMain, AListOpensInTheWindowMadeAheadAndTheNextOneIsMade) {
    AppFolder folder(1);
    ASSERT_NO_FATAL_FAILURE(listtest::ShippedAccountSetForMainWindow(
        folder, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                               "INSERT INTO EquipMent (ID,Code,Name,GroupID) SELECT i, 'E' || i, '设备' || i, 1 "
                               "+ i % 4 FROM n")));
    mdlLinks::KeepLinks<ShellLinks> keep(mdlLinks::Shell());
    mdlLinks::Shell().newDocument = [](int soft) -> QWidget* { return mdlDoc::NewDocument(soft); };
    bool prepared = false;
    mdlDoc::PrepareListWindows([&] { prepared = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return prepared && mdlDoc::SpareListWindowReady(); }, vrtest::kWaitMs));
    QPointer<frmDocument> ahead = windowMadeAhead();
    ASSERT_TRUE(ahead);
    EXPECT_FALSE(ahead->isVisible());

    frmMain w;
    w.resize(1200, 800);
    w.show();
    // The user clicks the module in the navigation pane's module bar.
    auto* bar = w.findChild<ShortcutBar*>();
    ASSERT_TRUE(bar);
    int module = -1;
    for (int i = 0; i < bar->Count() && module < 0; ++i)
        if (bar->Item(i).caption == QStringLiteral("设备管理")) module = i;
    ASSERT_GE(module, 0);
    QTest::mouseClick(bar->Item(module).large, Qt::LeftButton);
    frmDocument* doc = activeList(w);
    ASSERT_TRUE(doc) << folder.boxes.LastPrompt().toStdString();
    ASSERT_EQ(doc, ahead.data());
    EXPECT_FALSE(mdlDoc::SpareListWindowReady());
    // A child of the main window like any other, drawn into its buffer (no window of its own).
    EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(doc->parentWidget()));
    EXPECT_FALSE(doc->testAttribute(Qt::WA_NativeWindow));
    EXPECT_EQ(doc->windowTitle(), QStringLiteral("设备管理"));
    ASSERT_TRUE(vrtest::WaitSetUp(*doc));
    ASSERT_TRUE(settle(*doc));
    EXPECT_EQ(doc->lblPageInfo->text(), QStringLiteral("当前页[1]共[1]页：共[300]条记录"));
    EXPECT_EQ(doc->treeGroup->topLevelItem(0)->childCount(), 4);

    // The next list's window is made in later idle turns: a new one, the first staying open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mdlDoc::SpareListWindowReady(); }, vrtest::kWaitMs));
    frmDocument* next = windowMadeAhead();
    ASSERT_TRUE(next);
    EXPECT_NE(next, doc);
    EXPECT_EQ(activeList(w), doc);
    w.CloseActiveChild();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ahead.isNull());
    EXPECT_TRUE(folder.boxes.Messages().empty()) << folder.boxes.LastPrompt().toStdString();
    gSession.DbConn.reset();
    gDbSys.reset();
}

TEST(FrmDocumentMain, ModuleListsFillTheirTabsWhateverPlaceTheyWereLastClosedIn) {
    AppFolder folder(1);
    ASSERT_NO_FATAL_FAILURE(listtest::ShippedAccountSetForMainWindow(
        folder, QStringLiteral("INSERT INTO EquipMent (ID,Code,Name,GroupID) VALUES (1,'SB001','泵',1)")));
    listtest::ProgramLinksForTest links; // the module's lists as the program opens them
    // The lists of the last session were closed behind another tab: each kept a normal place.
    for (const char* name : {"frmDocument6020", "frmDocument8001", "frmDocument7011"})
        ASSERT_TRUE(gDbSys->ExecuteP(QStringLiteral("Insert Into RegPostion (Name, State, Left, Top, Width, Height) "
                                                    "Values (?, 0, 60, 360, 10185, 8670)"),
                                     {QString::fromLatin1(name)}))
            << gDbSys->LastError().toStdString();

    // The main window as a user works in it, maximised (its first start opens it at its own size).
    frmMain w;
    w.showMaximized();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_TRUE(w.OpenFile(0)) << folder.boxes.LastPrompt().toStdString();
    auto* bar = w.findChild<ShortcutBar*>();
    ASSERT_TRUE(bar);
    for (const QString& module : {QStringLiteral("工资管理"), QStringLiteral("人事管理")}) {
        int i = 0;
        while (i < bar->Count() && bar->Item(i).caption != module)
            ++i;
        ASSERT_LT(i, bar->Count()) << module.toStdString();
        QTest::mouseClick(bar->Item(i).large, Qt::LeftButton);
        ASSERT_TRUE(activeList(w)) << module.toStdString();
        ASSERT_TRUE(vrtest::WaitSetUp(*activeList(w)));
    }
    const QList<QMdiSubWindow*> subs = w.MDIClient->subWindowList();
    ASSERT_EQ(subs.size(), 3);
    auto* tabs = w.MDIClient->findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 3);
    const auto fillsItsTab = [&](QMdiSubWindow* sub) {
        const QRect area = w.MDIClient->viewport()->rect();
        // A list wider at its least than the tab area is scrolled in it, not shrunk.
        return sub->isMaximized() && sub->pos() == area.topLeft() && sub->height() == area.height() &&
               sub->width() >= area.width();
    };
    // Each tab the user brings forward shows its list over the whole tab area.
    for (int tab : {0, 1, 2}) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        QMdiSubWindow* sub = w.MDIClient->currentSubWindow();
        ASSERT_EQ(sub, subs[tab]);
        EXPECT_TRUE(fillsItsTab(sub)) << sub->windowTitle().toStdString();
    }
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_TRUE(fillsItsTab(subs[0]));

    EXPECT_TRUE(folder.boxes.Messages().empty()) << folder.boxes.LastPrompt().toStdString();
    for (QMdiSubWindow* sub : w.MDIClient->subWindowList())
        sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    gSession.DbConn.reset();
    gDbSys.reset();
}
