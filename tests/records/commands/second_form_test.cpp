// The second list form as a user meets it: the right button on each of its panes, entries chosen
// from the menus (greyed ones in an approval list do nothing), copy-add offered without effect, the
// property pane switched on and off, the tab settings reached through their link, and closing.
#include "commands_fixture.h"

#include "app/pane_sizes.h"
#include "platform/cmdbars/command_bars.h"
#include "shell/frm_main.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "data/dlg_type_set.h"
#include "records/input/dlg_input_ex.h"
#include "records/commands/toolbar_commands.h"
#include "records/prop/prop_pane.h"
#include "support/list_ready.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <optional>

namespace {

using cmdtest::CommandsTest;

// Opens the equipment ledger as dlgCustomer with the property pane installed, then drives it
// through right clicks, toolbar buttons and command ids. Windows reached through links are
// replaced by lambdas that note their arguments, so a test can check what was asked for without
// the real window. Steps for modal windows are queued before the action that opens them.
class SecondFormCommandsTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        // A skip or fatal failure in the base set-up returns only from that function, so it has to
        // be checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        // Done before a test creates its window, so that the window has its property tabs from the
        // start.
        mdlDoc::InstallPropPane();
    }

    // The ledger in the second form with its module's tabs.
    std::unique_ptr<frmDocument> openSecondForm() {
        auto w = listtest::LedgerWindow(6, QSize(1100, 800), QStringLiteral("dlgCustomer"));
        w->show();
        // Waits for the list to finish loading; the tests count records straight after this
        // returns.
        listtest::SettleList(*w);
        return w;
    }

    // Returns the menu's entries as text, with greyed ones written "~id". With an id in choose
    // that entry is also chosen; 0 only reads the menu.
    static QString rightClick(QWidget* pane, long choose = 0) { return cmdtest::RightClick(pane, choose); }

    // The input window's next showing: its caption and the Name field, then Cancel.
    void readInputWindow(QString& title, QString& name) {
        // Both texts are held by reference and filled when the window shows, so they must outlive
        // the step. A window without a Name field leaves name unchanged.
        script.steps.push_back([&title, &name](QDialog& d) {
            auto* in = dynamic_cast<dlgInputEx*>(&d);
            ASSERT_TRUE(in);
            title = in->windowTitle();
            if (ControlItem* item = in->mCtrlItems ? in->mCtrlItems->GetItem(QStringLiteral("Name")) : nullptr)
                name = item->Text();
            if (QAction* cancel = in->TopButton(QStringLiteral("Cancel"))) cancel->trigger();
        });
    }
};

TEST_P(SecondFormCommandsTest, TheUserWorksThroughEveryPaneMenuAndCloses) {
    ASSERT_NO_FATAL_FAILURE(equipment(3));
    auto w = openSecondForm();
    ASSERT_EQ(w->objectName(), QStringLiteral("dlgCustomer"));
    ASSERT_EQ(w->RecordCount(), 3);
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {2}));

    // The list: add; copy-add is offered and does nothing.
    QString title, name;
    // Queued ahead of the right click, since choosing 1134 opens the window before rightClick
    // returns.
    readInputWindow(title, name);
    const QString list = rightClick(w->grdPage, 1134);
    EXPECT_TRUE(list.startsWith(QStringLiteral("1134 1135 1137"))) << list.toStdString();
    EXPECT_TRUE(list.endsWith(QStringLiteral("-2 -4"))) << list.toStdString();
    EXPECT_EQ(title, QStringLiteral("设备台账_增加"));
    EXPECT_TRUE(name.isEmpty());
    rightClick(w->grdPage, 1135);
    // The one window counted is the add above; choosing copy-add brought up neither a window nor a
    // message.
    EXPECT_EQ(script.shown, 1);
    EXPECT_EQ(boxes.Count(), 0) << allSaid().toStdString();

    // The property pane opens folded away; 显示隐藏属性 opens it at once, then folds and opens it in turn.
    const auto paneShown = [&] { return mdlControl::PaneSize(*w->elcRight[0], 2) > 0; };
    EXPECT_FALSE(paneShown());
    rightClick(w->grdPage, 1158);
    EXPECT_TRUE(paneShown());
    rightClick(w->grdPage, 1158);
    EXPECT_FALSE(paneShown());
    rightClick(w->grdPage, 1158); // open for the panes below
    EXPECT_TRUE(paneShown());

    // The other panes.
    long settingsKind = 0, settingsSet = 0;
    // Stands in for the settings window and keeps the last arguments. Both start at 0, so the
    // checks for 112 and 6 fail if the link is never called.
    mdlLinks::Records().propTabSettings = [&](QWidget*, long kind, long set) {
        settingsKind = kind;
        settingsSet = set;
    };
    EXPECT_EQ(rightClick(w->TabPropEx, 1150), QStringLiteral("1150"));
    EXPECT_EQ(settingsKind, 112);
    EXPECT_EQ(settingsSet, 6);
    // Starts as null, so the check below also proves that the export link was called.
    vgrid::FlexGrid* exported = nullptr;
    mdlLinks::Records().exportGrid = [&](QWidget*, vgrid::FlexGrid* g, const QString&) { exported = g; };
    const QString tab = rightClick(w->grdProp, 1129);
    EXPECT_TRUE(tab.startsWith(QStringLiteral("1124 1126 1131 1129 1127 20"))) << tab.toStdString();
    // Either of the pane's two grids is accepted as the one exported.
    EXPECT_TRUE(exported == w->grdProp || exported == w->grdPropPic);
    EXPECT_EQ(rightClick(w->treeGroup), QStringLiteral("1035 1036 1037 1038 1041 1042 1034"));
    EXPECT_EQ(rightClick(w->treeNavigate), QStringLiteral("1123"));
    EXPECT_EQ(rightClick(w->grdPropEx), QStringLiteral("-3"));
    EXPECT_EQ(rightClick(w->grdPropPic), QStringLiteral("1124 1126 1131 1129 7 22"));
    EXPECT_EQ(rightClick(w->lstProp), QStringLiteral("1125 23"));

    // Opened for approval: the entries the list does not offer there are greyed and do nothing.
    w->SetAuthState(1);
    // Compared after choosing the greyed 1134: an unchanged count means that no window opened.
    const int shown = script.shown;
    const QString greyed = rightClick(w->grdPage, 1134);
    EXPECT_TRUE(greyed.startsWith(QStringLiteral("~1134 ~1135 ~1137 ~1138 1155"))) << greyed.toStdString();
    // These two stay enabled in an approval list, so not everything in the menu is greyed.
    EXPECT_TRUE(greyed.contains(QStringLiteral("1142 1158"))) << greyed.toStdString();
    EXPECT_EQ(script.shown, shown);
    // Of the group tree's entries only 1041 is greyed.
    EXPECT_EQ(rightClick(w->treeGroup), QStringLiteral("1035 1036 1037 1038 ~1041 1042 1034"));
    EXPECT_EQ(count(QStringLiteral("EquipMent")), 3);
    EXPECT_EQ(boxes.Count(), 0) << allSaid().toStdString();

    // The picker's menus in the same form.
    w->SetAuthState(0);
    QWidget caller;
    // A parent form makes the window a picker: the list's menu shrinks to two entries and the
    // group tree's to one.
    w->Init(106, &caller);
    EXPECT_EQ(rightClick(w->grdPage), QStringLiteral("1145 1142"));
    EXPECT_EQ(rightClick(w->treeGroup), QStringLiteral("15"));

    w->close();
    EXPECT_FALSE(w->isVisible());
}

// Sent to the window's command entry (the menu offers 提醒显示 greyed).
TEST_P(SecondFormCommandsTest, IdsWithoutACommandDoNothingAndSayNothing) {
    ASSERT_NO_FATAL_FAILURE(equipment(2));
    auto w = openSecondForm();
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {1}));
    // The ids go straight to WinCmdMsg, so no greyed menu entry stands in the way. 1139 is the
    // entry that carries the check-data sub-menu, and 1156 is 提醒显示.
    for (long id : {1139L, 1156L, 1182L, 57664L, 143L, 1065L, 1133L}) {
        // Cleared for each id, so that a failure points at the id that caused it.
        boxes.Clear();
        script.shown = 0;
        w->WinCmdMsg(id);
        EXPECT_EQ(boxes.Count(), 0) << id << " " << allSaid().toStdString();
        EXPECT_EQ(script.shown, 0) << id;
    }
    // The stored records and the rows shown are checked separately, as a command could change one
    // without the other.
    EXPECT_EQ(count(QStringLiteral("EquipMent")), 2);
    EXPECT_EQ(w->RecordCount(), 2);
}

TEST_P(SecondFormCommandsTest, SettingsDesignersAndGroupKindsReachTheirWindowsThroughTheLinks) {
    ASSERT_NO_FATAL_FAILURE(equipment(2));
    auto w = openSecondForm();
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {1}));
    QStringList calls;
    mdlLinks::Records().propTabSettings = [&](QWidget*, long kind, long set) {
        calls << QStringLiteral("settings %1 %2").arg(kind).arg(set);
    };
    // Notes the grid type and id it was called with and returns 1 in place of the designer's
    // result.
    mdlLinks::Records().designLayout = [&](QWidget*, int gridType, long softID) {
        calls << QStringLiteral("design %1 %2").arg(gridType).arg(softID);
        return 1L;
    };
    mdlLinks::Records().pickGroupGridType = [&](QWidget*, int gridType, int, int, int current,
                                                const QString& group) -> std::optional<int> {
        calls << QStringLiteral("group kind %1 %2 %3").arg(gridType).arg(current).arg(group);
        // The kind handed back as the user's choice; the end of the test expects to find it stored
        // with the group.
        return 6021;
    };
    QTreeWidgetItem* group = nullptr;
    // Walks the tree at all levels and stops at the first node with this text.
    for (QTreeWidgetItemIterator it(w->treeGroup); *it && !group; ++it)
        if ((*it)->text(0) == QStringLiteral("检测仪器")) group = *it;
    ASSERT_TRUE(group);
    w->treeGroup->setCurrentItem(group);
    // Making the node current does not by itself run the window's click handler, so that is called
    // as well. The group command below needs this group to be the chosen one.
    w->treeGroup_NodeClick(group);
    clsProp* tab = mdlDoc::PropPane::Of(*w)->CurProp();
    ASSERT_TRUE(tab);
    // Read from the loaded tab instead of being written into the test, so the expected designer
    // call follows whatever tab is current.
    const int tabKind = tab->GridType;
    struct Case {
        const char* what;
        std::function<void()> send;
        QString call;
    };
    // Each case pairs a user action with the one link call it should cause. For the group these
    // are the list's grid type 6020, the group's present kind 0 and its name.
    const Case cases[] = {
        {"the tab toolbar's button", [&] { click(w->tbrTab, "Set"); }, QStringLiteral("settings 112 6")},
        {"the list's designer", [&] { mdlDoc::tbrTop_ButtonClick(*w, QStringLiteral("Design")); },
         QStringLiteral("design 6020 106")},
        {"the tab's designer", [&] { click(w->tbrPropEx, "Design"); },
         QStringLiteral("design %1 106").arg(tabKind)},
        {"the group's record kind", [&] { w->WinCmdMsg(1903); }, QStringLiteral("group kind 6020 0 检测仪器")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        c.send();
        // Joining with a bar also catches repeated calls: two would read "settings 112 6|settings
        // 112 6" and fail the comparison.
        EXPECT_EQ(calls.join(u'|'), c.call);
    }
    // The kind returned by the link has been written to the group's record.
    EXPECT_EQ(scalar(QStringLiteral("Select GridType From Equip_Group Where ID=3")).toInt(), 6021);
    EXPECT_EQ(boxes.Count(), 0) << allSaid().toStdString();
}

// The query page of the second form has no fields: a department picked changes nothing, a project
// narrows the list.
TEST_P(SecondFormCommandsTest, ADepartmentPickChangesNothingAndAProjectNarrowsTheList) {
    ASSERT_NO_FATAL_FAILURE(equipment(3));
    // An issue to project 二期 with one line, whose PID points at this header and whose ObjID is
    // equipment 2. Narrowing by the project must therefore leave just that record out of three.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Equip_IOM (ID, Code, ProjName) Values (1, 'C1', '二期')")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Equip_IOD (ID, PID, ObjID) Values (1, 1, 2)")));
    auto w = openSecondForm();
    w->TabNav->setCurrentIndex(1); // the query page
    EXPECT_FALSE(w->SearchItems());
    // With no widgets on the page, a picked text has no field to appear in.
    EXPECT_TRUE(w->FrameParent->findChildren<QWidget*>().isEmpty());
    // Names the field being picked for, then calls SetControlText by name. The result says only
    // that the method was found and called; the effect on the list is checked apart from it.
    const auto pick = [&](const char* field, const char* text) {
        w->mstrPickField = QString::fromLatin1(field);
        return QMetaObject::invokeMethod(w.get(), "SetControlText", Q_ARG(QString, QStringLiteral("C1")),
                                         Q_ARG(QString, QString::fromUtf8(text)), Q_ARG(int, 1));
    };
    // Connected after the first load, so it counts only what the picks cause.
    int loads = 0;
    QObject::connect(w.get(), &frmDocument::ListLoaded, w.get(), [&] { ++loads; });
    ASSERT_TRUE(pick("UseDepartMent", "车间"));
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(w->RecordCount(), 3);
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    ASSERT_TRUE(pick("ProjName", "二期"));
    // The project pick reloads the list, so the count is taken once that has finished.
    listtest::SettleList(*w);
    EXPECT_EQ(w->RecordCount(), 1);
    EXPECT_GE(w->FindRecordRow(2), w->grdPage->FixedRows());
}

// 历史工程 picks a project from its list and lists the equipment issued to it.
TEST_P(SecondFormCommandsTest, TheProjectButtonPicksAProjectAndListsItsEquipment) {
    ASSERT_NO_FATAL_FAILURE(equipment(3));
    // Removes whatever the test database holds under this id or code, so that the picker offers
    // just the two projects added here.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Pub_TypeList Where ID=613 Or Code='ProjName'")));
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Insert Into Pub_TypeList (ID, Code, Name, ParentID) Values (613, 'ProjName', '项目', 0)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Pub_TypeDetail Where ObjID=613")));
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Insert Into Pub_TypeDetail (ID, ObjID, ParentID, Code, Name, OrderNo) Values "
                       "(9001, 613, 0, 'P1', '一期', 1), (9002, 613, 0, 'P2', '二期', 2)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Equip_IOM (ID, Code, ProjName) Values (1, 'C1', '二期')")));
    // Only 二期 has equipment issued to it, namely record 2; 一期 is there as the row that must not be
    // picked.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Equip_IOD (ID, PID, ObjID) Values (1, 1, 2)")));
    auto w = openSecondForm();
    QAction* button = frmDocument::Button(w->tbrTop[2], QStringLiteral("FindProjIO"));
    ASSERT_TRUE(button && button->isVisible());
    ASSERT_EQ(w->RecordCount(), 3);

    // Queues a step that selects the named row and presses Select. The lambda keeps only the
    // pointer to the name, which is enough for the string literal passed here.
    const auto pickRow = [&](const char* name) {
        script.steps.push_back([name](QDialog& d) {
            auto* dlg = dynamic_cast<dlgTypeSet*>(&d);
            ASSERT_TRUE(dlg);
            vgrid::FlexGrid* g = dlg->grdPage;
            const int col = g->ColIndex(QStringLiteral("Name"));
            for (int r = g->FixedRows(); r < g->Rows(); ++r)
                if (g->TextMatrix(r, col) == QString::fromUtf8(name)) g->SetRow(r);
            // If no row matched, the current row is some other one; the step then stops before
            // Select can return the wrong project.
            ASSERT_EQ(g->TextMatrix(g->Row(), col), QString::fromUtf8(name));
            QAction* select = dlg->Button(QStringLiteral("Select"));
            ASSERT_TRUE(select && select->isVisible());
            select->trigger();
        });
    };
    // Closed without a choice: the list stays.
    script.steps.push_back([](QDialog& d) { d.close(); });
    button->trigger();
    EXPECT_EQ(script.shown, 1);
    EXPECT_EQ(w->RecordCount(), 3);

    pickRow("二期");
    button->trigger();
    listtest::SettleList(*w);
    // One window closed without a choice and one used to pick.
    EXPECT_EQ(script.shown, 2);
    EXPECT_EQ(w->RecordCount(), 1);
    EXPECT_GE(w->FindRecordRow(2), w->grdPage->FixedRows());
    EXPECT_EQ(boxes.Count(), 0) << allSaid().toStdString();
}

// The lists the main window opens in the second form.
class FromMainWindowTest : public SecondFormCommandsTest {
protected:
    // Closes windows that a test left open, for instance when an assertion ended it early.
    // Deletions put off by closing are then carried out at once, while the fixture's set-up still
    // stands, because no event loop runs here to do it.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SecondFormCommandsTest::TearDown();
    }
    // Members are destroyed in reverse order, so the message capture is gone before these links
    // are.
    listtest::ProgramLinksForTest links;
    MsgBoxCapture answers; // after the program's links, which bring the message window
};

TEST_P(FromMainWindowTest, ListsOpenedFromTheMainWindowOfferTheirKindsEntries) {
    frmMain main;
    main.show();
    // 设备报修 opens without its property pane: 显示隐藏属性 is greyed there.
    const struct {
        int id;
        const char* title;
        const char* entries;
    } cases[] = {
        {1802, "设备报修", "1134 1135 1137 1138 1155 1156 1159 1149 1142 ~1158 1092 2 3 9 11 10 -2"},
        {1808, "保养计划", "1134 1135 1137 1138 1155 1156 1159 1149 1142 1158 1092 2 3 9 11 10 -2"},
    };
    for (const auto& [id, title, expected] : cases) {
        SCOPED_TRACE(id);
        // Looks in the menu bar first, then in bar 2, and adds a button to bar 2 if neither has
        // the command, so that the test does not depend on how the bars are laid out.
        CommandBarControl* control = main.CmdBars->ActiveMenuBar()->FindControl(id, true);
        if (!control) control = main.CmdBars->Item(2)->FindControl(id);
        if (!control) control = main.CmdBars->Item(2)->Add(xtpControlButton, id, QString::fromUtf8(title));
        // A control with a Qt action is triggered as the user would do it; one without is clicked
        // through the command bars.
        if (control->Action())
            control->Action()->trigger();
        else
            main.CmdBars->Click(control);
        // The command does not hand back the window it opens, so the list is looked for among the
        // visible top-level windows.
        frmDocument* list = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmDocument*>(top); d && d->isVisible()) list = d;
        ASSERT_TRUE(list);
        EXPECT_EQ(list->objectName(), QStringLiteral("dlgCustomer"));
        EXPECT_EQ(list->windowTitle(), QString::fromUtf8(title));
        // The menu depends on the list's kind and on its property pane, so it is read only once
        // the window has finished setting up.
        ASSERT_TRUE(vrtest::WaitSetUp(*list));
        EXPECT_EQ(rightClick(list->grdPage), QString::fromLatin1(expected));
        EXPECT_EQ(rightClick(list->treeNavigate), QStringLiteral("1123"));
        list->close();
        // Deletes the closed list now, so that the next round's search can find only its own
        // window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Checks answers and not the fixture's boxes: it is set up after the program's links and so is
    // the one in place here.
    EXPECT_EQ(answers.Count(), 0) << answers.LastPrompt().toStdString();
}

// Runs over the database engines alone: these lists open in the second form, so there is no form
// to vary.
INSTANTIATE_TEST_SUITE_P(SecondForm, FromMainWindowTest, testing::ValuesIn(vrtest::TestEngines()),
                         vrtest::EngineName);

INSTANTIATE_TEST_SUITE_P(SecondForm, SecondFormCommandsTest, testing::ValuesIn(vrtest::TestEngines()), vrtest::EngineName);

} // namespace
