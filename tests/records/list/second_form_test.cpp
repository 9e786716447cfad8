// The second form of the record list window as a user meets it: opened by the main window's
// commands and the navigation, a window of its own that the main window hands no command to, with
// its own option, pane and placement keys, and nothing carried over from an earlier command.
#include "records/list/list_fixture.h"

#include "app/pane_sizes.h"
#include "core/settings_store.h"
#include "data/modal_script.h"
#include "data/tree_index.h"
#include "platform/cmdbars/command_bars.h"
#include "platform/grid/flex_grid.h"
#include "records/input/list_grid_events.h"
#include "records/list/list_opener.h"
#include "records/pickers/doc_pickers.h"
#include "shell/frm_main.h"
#include "shell/nav_dispatch.h"
#include "shell/nav_recipe.h"
#include "support/list_ready.h"
#include "support/wait.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QLineEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class SecondFormTest : public listtest::ListTest {
protected:
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        listtest::ListTest::TearDown();
    }
    // The visible second-form windows.
    static QList<frmDocument*> secondForms() {
        QList<frmDocument*> out;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmDocument*>(top);
                d && d->isVisible() && d->objectName() == QLatin1String("dlgCustomer"))
                out << d;
        for (frmDocument* d : out)
            EXPECT_TRUE(vrtest::WaitSetUp(*d));
        return out;
    }
    static QList<qint64> listedIDs(frmDocument& w) {
        EXPECT_TRUE(listtest::SettleList(w));
        QList<qint64> ids;
        const int c = w.grdPage->ColIndex(QStringLiteral("ID"));
        for (int r = w.grdPage->FixedRows(); c >= 0 && r < w.grdPage->Rows(); ++r)
            ids << w.grdPage->TextMatrix(r, c).toLongLong();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // A click on the group tree's node of that key.
    static void clickNode(frmDocument& w, const char* key) {
        ASSERT_TRUE(vrtest::WaitSetUp(w)); // the tree is filled in the window's set-up
        QTreeWidgetItem* node = mdlIndex::NodeByKey(w.treeGroup, QString::fromLatin1(key));
        ASSERT_TRUE(node) << key;
        w.treeGroup->scrollToItem(node);
        QTest::mouseClick(w.treeGroup->viewport(), Qt::LeftButton, {},
                          w.treeGroup->visualItemRect(node).center());
    }
    QStringList paneRows(const QString& like) {
        QStringList names;
        auto rs = gDbSys->OpenRecordsetP(
            QStringLiteral("Select Name From RegPostion Where Name Like ? Order By Name"), {like});
        for (; rs && !rs->EOF_(); rs->MoveNext())
            names << rs->Value(0).toString();
        return names;
    }
    listtest::ProgramLinksForTest links;
    MsgBoxCapture answers; // after the program's links, which bring the message window
};

// Records the ids that reach any list window's commands.
class ReachedIds {
public:
    ReachedIds() {
        auto& handlers = frmDocument::CommandHandlers();
        handlers.insert(handlers.begin(), [this](frmDocument& w, long id, const QVariant&, const QVariant&) {
            reached << qMakePair(w.objectName(), id);
            return false;
        });
    }
    ~ReachedIds() {
        auto& handlers = frmDocument::CommandHandlers();
        handlers.erase(handlers.begin());
    }
    QList<QPair<QString, long>> reached;
};

} // namespace

// 待我维修: the user's own repairs that are not finished, the name bound as a value.
TEST_P(SecondFormTest, MyRepairsListTheUsersOpenRepairsOnly) {
    const struct {
        int id;
        const char* man;
        const char* state;
    } repairs[] = {
        {1, "O'Brien", "维修中"}, {2, "O'Brien", "已结束"},           {3, "Admin", "维修中"},
        {4, "o'brien", "待修"},   {5, "O'Brien' Or 'a'='a", "维修中"}, {6, "O'Brien", ""},
    };
    for (const auto& r : repairs)
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into Equip_WX (ID,BillCode,WXMan,WXState) Values (?,?,?,?)"),
            {r.id, QStringLiteral("WX-%1").arg(r.id), QString::fromUtf8(r.man), QString::fromUtf8(r.state)}))
            << conn().LastError().toStdString();
    gSession.UserName = QStringLiteral("O'Brien");
    frmMain w;
    w.show();
    w.ExecuteCommand(1807);
    ASSERT_EQ(secondForms().size(), 1);
    frmDocument* list = secondForms().first();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("待我维修"));
    EXPECT_EQ(listedIDs(*list), (QList<qint64>{1, 4, 6}));
    EXPECT_EQ(answers.Count(), 0) << answers.LastPrompt().toStdString();
}

// The main window hands its commands to its own documents only; F3 in the second form is its
// query shortcut.
TEST_P(SecondFormTest, TheMainWindowHandsItNoCommand) {
    ASSERT_NO_FATAL_FAILURE(equipment(5));
    frmMain w;
    w.show();
    // As a user meets it: the main window is up and active before the command opens the list (a
    // late activation of the main window would otherwise take the list's keys).
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.ExecuteCommand(1161);
    ASSERT_EQ(secondForms().size(), 1);
    frmDocument* list = secondForms().first();
    list->activateWindow();
    // The offscreen platform answers qWaitForWindowActive at once; the activation itself comes
    // through the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isActiveWindow(); }, vrtest::kWaitMs));
    ReachedIds ids;
    answers.Clear();
    for (int id : {1134, 1136, 1142, 1158})
        w.ExecuteCommand(id);
    EXPECT_EQ(answers.Count(), 0) << answers.LastPrompt().toStdString();
    EXPECT_TRUE(ids.reached.isEmpty());

    list->txtValue->setVisible(true);
    list->grdPage->setFocus();
    QTest::keyClick(list->grdPage, Qt::Key_F3);
    ASSERT_EQ(ids.reached.size(), 1);
    EXPECT_EQ(ids.reached[0], qMakePair(QStringLiteral("dlgCustomer"), 65532L));
    EXPECT_TRUE(list->txtValue->hasFocus() || list->cmbValue->hasFocus());
}

// Each command makes the shared window anew: nothing an earlier command set carries over.
TEST_P(SecondFormTest, NoSettingCarriesOverToTheNextCommand) {
    frmMain w;
    w.show();
    w.ExecuteCommand(1808); // the upkeep plans: property tabs of their own (-1)
    ASSERT_EQ(secondForms().size(), 1);
    EXPECT_EQ(secondForms().first()->PropID(), -1);
    w.ExecuteCommand(1198); // the technicians: every row at once
    ASSERT_EQ(secondForms().size(), 1);
    w.ExecuteCommand(1807);
    ASSERT_EQ(secondForms().size(), 1);
    frmDocument* list = secondForms().first();
    EXPECT_EQ(list->PropID(), 0);
    EXPECT_EQ(list->GetMsgID(), 16003);
    EXPECT_FALSE(list->ShowNav());
    EXPECT_EQ(list->SqlCont().values, QVariantList{QStringLiteral("Admin")});
}

// 医疗机构 shows no property pane from its first layout on, and leaves the kind's saved height alone.
TEST_P(SecondFormTest, TheClinicListNeverShowsItsPropertyPane) {
    ASSERT_TRUE(gDbSys->ExecuteP(
        QStringLiteral("Insert Into RegPostion (Name,State,Left,Top,Width,Height) Values (?,1,0,0,0,2500)"),
        {QStringLiteral("dlgCustomer1021elcRight")}));
    frmMain w;
    w.show();
    CommandBarControl* clinics = w.CmdBars->Item(2)->Add(xtpControlButton, 1189, QStringLiteral("医疗机构"));
    w.CmdBars->Click(clinics);
    ASSERT_EQ(secondForms().size(), 1);
    frmDocument* list = secondForms().first();
    EXPECT_EQ(list->GetGridTye(), 1021);
    EXPECT_EQ(list->GetMsgID(), 11021); // the kind's row names its right, over the command's id
    EXPECT_TRUE(list->ShowNav());
    EXPECT_FALSE(list->ShowProp());
    EXPECT_LE(mdlControl::PaneSize(*list->elcRight[0], 2), 20);
    mdlControl::SetPaneSize(*list->elcRight[0], 2, 900);
    list->close();
    auto rs = gDbSys->OpenRecordsetP(QStringLiteral("Select Height From RegPostion Where Name=?"),
                                     {QStringLiteral("dlgCustomer1021elcRight")});
    ASSERT_TRUE(rs && !rs->EOF_());
    EXPECT_EQ(rs->Value(0).toInt(), 2500);
}

// The approval worklists open from the navigation, a new window each time (asked twice, each list
// is open twice), in their approval states.
TEST_P(SecondFormTest, ApprovalWorklistsFromTheNavigation) {
    frmMain w;
    w.show();
    const struct {
        long id;
        long authState;
        bool nav;
        long browse;
    } lists[] = {{1431, 1, false, 0}, {1434, 0, true, 0}, {1435, 0, false, 1}};
    for (int round = 0; round < 2; ++round)
        for (const auto& c : lists) {
            SCOPED_TRACE(c.id);
            mdlNav::WinCmdMsg(c.id);
            EXPECT_EQ(answers.Count(), 0) << answers.LastPrompt().toStdString();
        }
    const QList<frmDocument*> open = secondForms();
    ASSERT_EQ(open.size(), 6);
    EXPECT_FALSE(open.contains(mdlDoc::SharedCustomer(nullptr, false)));
    for (const auto& c : lists) {
        SCOPED_TRACE(c.id);
        frmDocument* found = nullptr;
        int windows = 0;
        for (frmDocument* d : open)
            if (d->GetAuthState() == c.authState && d->ShowNav() == c.nav && d->BrowState() == c.browse) {
                found = d;
                ++windows;
            }
        EXPECT_EQ(windows, 2);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->GetGridTye(), 4213);
        EXPECT_EQ(found->AuthBatch(), 1);
        EXPECT_EQ(found->parentWidget(), &w);
        EXPECT_TRUE(found->SqlCont().text.endsWith(QStringLiteral(" And ParentID=0")));
    }
}

// A picker keeps a placement per calling window, a list without one its own; options and pane
// sizes are kept under the second form's name.
TEST_P(SecondFormTest, PlacementsPerCallingWindowAndKeysOfItsOwn) {
    ASSERT_NO_FATAL_FAILURE(equipment(5));
    QWidget input, order;
    input.setObjectName(QStringLiteral("dlgInputEx"));
    order.setObjectName(QStringLiteral("dlgOrder"));
    const struct {
        QWidget* parent;
        QSize size;
    } uses[] = {{&input, {700, 582}}, {&order, {730, 588}}, {nullptr, {760, 594}}}; // on an 800 x 600 screen
    for (const auto& u : uses) {
        frmDocument w(QStringLiteral("dlgCustomer"));
        w.InitEx(6020, QStringLiteral("DBTblList"), u.parent);
        w.SetShowNav(true);
        w.show();
        w.resize(u.size);
        w.txtPageSize->setText(QStringLiteral("40"));
        w.close();
    }
    EXPECT_EQ(paneRows(QStringLiteral("dlgCustomer6020%")),
              (QStringList{QStringLiteral("dlgCustomer6020"), QStringLiteral("dlgCustomer6020dlgInputEx"),
                           QStringLiteral("dlgCustomer6020dlgOrder"), QStringLiteral("dlgCustomer6020elcLeft0N0S"),
                           QStringLiteral("dlgCustomer6020elcMain"), QStringLiteral("dlgCustomer6020elcRight")}));
    EXPECT_TRUE(paneRows(QStringLiteral("frmDocument%")).isEmpty());
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("dlgCustomerPageSize"), 0).toInt(), 40);
    EXPECT_FALSE(mdlReg::GetRegSetting(QStringLiteral("frmDocumentPageSize"), 0).toInt());
    for (const auto& u : uses) {
        frmDocument again(QStringLiteral("dlgCustomer"));
        again.InitEx(6020, QStringLiteral("DBTblList"), u.parent);
        again.show();
        EXPECT_EQ(again.size(), u.size) << (u.parent ? u.parent->objectName().toStdString() : "none");
        EXPECT_EQ(again.txtPageSize->text(), QStringLiteral("40"));
    }
}

// A saved option that is no number is told when the window opens; the options read before it in
// the same step are taken, it and the rest of that step keep what the window held.
TEST_P(SecondFormTest, ASavedOptionThatIsNoNumberIsToldAndTheOthersStay) {
    ASSERT_NO_FATAL_FAILURE(equipment(2));
    mdlReg::SaveRegSetting(QStringLiteral("dlgCustomerchkShowSum"), 1);
    mdlReg::SaveRegSetting(QStringLiteral("GridCollapsed6020"), QStringLiteral("收起"));
    mdlReg::SaveRegSetting(QStringLiteral("dlgCustomerPageSize"), 40);
    mdlReg::SaveRegSetting(QStringLiteral("dlgCustomerchkSelType"), 0);
    frmDocument w(QStringLiteral("dlgCustomer"));
    w.InitEx(6020, QStringLiteral("DBTblList"), nullptr);
    const QString designed = w.txtPageSize->text();
    answers.Clear();
    w.show();
    ASSERT_TRUE(vrtest::WaitSetUp(w));
    EXPECT_EQ(answers.Count(), 1);
    EXPECT_EQ(answers.LastPrompt(), QStringLiteral("类型不匹配"));
    EXPECT_TRUE(w.chkShowSum->isChecked());
    EXPECT_EQ(w.txtPageSize->text(), designed); // after the bad option in its step
    EXPECT_FALSE(w.chkSelType->isChecked());    // a later step
}

// A user opens the ledger as the navigation does, looks a record up by a query field, clicks a
// group, drags two of its rows onto another group, closes the window and finds it as it was left.
TEST_P(SecondFormTest, AUserQueriesClicksDragsAndFindsTheListAsLeft) {
    ASSERT_NO_FATAL_FAILURE(equipment(12)); // 3, 6, 9 and 12 in group 6 (under 2), the rest in 1
    mdlDoc::InstallListGridEvents();
    frmMain main;
    main.show();
    mdlNav::NavRecipe ledger;
    ledger.kind = mdlNav::NavRecipe::Window;
    ledger.window = QStringLiteral("dlgCustomer");
    ledger.calls << mdlNav::NavCall{QStringLiteral("InitEx"), {6020, QStringLiteral("DBTblList"), QVariant()}}
                 << mdlNav::NavCall{QStringLiteral("SetShowNav"), {true}}
                 << mdlNav::NavCall{QStringLiteral("SetMsgID"), {16020}};
    const auto open = [&] {
        EXPECT_EQ(mdlDoc::OpenListByRecipe(ledger, &main), QString());
        frmDocument* w = mdlDoc::SharedCustomer(nullptr, false);
        EXPECT_TRUE(w && QTest::qWaitForWindowExposed(w));
        return w;
    };
    frmDocument* w = open();
    ASSERT_TRUE(w);
    w->resize(760, 590);
    ASSERT_NO_FATAL_FAILURE(clickNode(*w, "0K"));
    EXPECT_EQ(listedIDs(*w).size(), 12);

    // A query field chosen and a name typed, Enter.
    const int byName = w->cmbField->findText(QStringLiteral("设备名称"));
    ASSERT_GE(byName, 0);
    w->cmbField->setCurrentIndex(byName);
    emit w->cmbField->activated(byName);
    QLineEdit* typed = w->cmbValue->lineEdit();
    ASSERT_TRUE(typed);
    typed->clear();
    QInputMethodEvent chinese; // typed through the input method, as Chinese text is
    chinese.setCommitString(QStringLiteral("设备7"));
    QApplication::sendEvent(typed, &chinese);
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(listedIDs(*w), QList<qint64>{7});

    // A group: its records and those of its sub-groups.
    ASSERT_NO_FATAL_FAILURE(clickNode(*w, "2K"));
    EXPECT_EQ(listedIDs(*w), (QList<qint64>{3, 6, 9, 12}));

    // Two rows dragged onto another group move there; the list shows that group.
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {3, 6}, true));
    vgrid::FlexGrid* g = w->grdPage;
    const QPoint from = g->viewport()->mapFrom(g, g->CellRect(w->FindRecordRow(3), 1).center());
    mdlIndex::gDragSource = nullptr;
    QTest::mousePress(g->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, from + QPoint(0, QApplication::startDragDistance() + 5),
                     g->viewport()->mapToGlobal(from), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &move);
    ASSERT_EQ(mdlIndex::gDragSource, g);
    QTreeWidgetItem* target = mdlIndex::NodeByKey(w->treeGroup, QStringLiteral("4K"));
    ASSERT_TRUE(target);
    w->treeGroup->scrollToItem(target);
    const QPoint over = w->treeGroup->visualItemRect(target).center();
    QMimeData rows;
    rows.setData(QStringLiteral("application/x-vr-list-rows"), QByteArray());
    QDragEnterEvent enter(over, Qt::MoveAction, &rows, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->treeGroup->viewport(), &enter);
    QDragMoveEvent hover(over, Qt::MoveAction, &rows, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->treeGroup->viewport(), &hover);
    ASSERT_TRUE(hover.isAccepted());
    QDropEvent drop(QPointF(over), Qt::MoveAction, &rows, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->treeGroup->viewport(), &drop);
    mdlIndex::gDragSource = nullptr;
    EXPECT_EQ(w->mCurGroupIndex, 4);
    EXPECT_EQ(listedIDs(*w), (QList<qint64>{3, 6}));

    // Closed with a page size of its own, opened again: as it was left.
    w->txtPageSize->setText(QStringLiteral("25"));
    const QSize size = w->size();
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), size);
    EXPECT_EQ(w->txtPageSize->text(), QStringLiteral("25"));
    ASSERT_TRUE(vrtest::WaitSetUp(*w));
    EXPECT_EQ(w->cmbField->currentText(), QStringLiteral("设备名称"));
    ASSERT_TRUE(w->treeGroup->currentItem());
    EXPECT_EQ(mdlIndex::NodeKey(w->treeGroup->currentItem()), QStringLiteral("4K"));
    EXPECT_EQ(answers.Count(), 0) << answers.LastPrompt().toStdString();
}

namespace {

// A window that asks the equipment picker for records.
class EquipAsker : public QWidget, public mdlDoc::PickTarget {
public:
    QList<qint64> picked;
    void SetControlText(const QString&, const QString&, qint64 id) override { picked << id; }
};

} // namespace

// The picker shows modally over the asking window and hands rows back: a double-clicked one, then
// the selected ones through 选择插入 of its menu; a picker of single picks closes after the first.
TEST_P(SecondFormTest, APickerHandsRowsBackByDoubleClickAndSelectInsert) {
    ASSERT_NO_FATAL_FAILURE(equipment(6));
    mdlDoc::InstallListGridEvents();
    for (long several : {0L, 1L}) {
        SCOPED_TRACE(several);
        EquipAsker asker;
        asker.setObjectName(QStringLiteral("dlgAsker"));
        asker.show();
        int shown = 0;
        bool openAfterPick = false;
        vrtest::ModalScript pick("dlgCustomer", [&](QWidget* d) {
            auto* w = qobject_cast<frmDocument*>(d);
            ASSERT_TRUE(w);
            ++shown;
            EXPECT_TRUE(w->isModal());
            EXPECT_EQ(w->ParentForm(), &asker);
            ASSERT_NO_FATAL_FAILURE(clickNode(*w, "0K")); // every group
            EXPECT_EQ(listedIDs(*w), (QList<qint64>{2, 4, 6}));
            vgrid::FlexGrid* g = w->grdPage;
            const int row = w->FindRecordRow(4);
            ASSERT_GT(row, 0);
            g->SetRow(row);
            g->ShowCell(row, g->ColIndex(QStringLiteral("Code")));
            const QRect cell = g->CellRect(row, g->ColIndex(QStringLiteral("Code")));
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->viewport()->mapFrom(g, cell.center()));
            openAfterPick = w->isVisible();
            if (!openAfterPick) return;
            ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {2, 6}, true));
            auto menu = w->ShowPopupMenu(5, false);
            QAction* insert = nullptr;
            for (QAction* a : menu->actions())
                if (a->data().toLongLong() == 1145) insert = a;
            ASSERT_TRUE(insert);
            EXPECT_EQ(insert->text(), QStringLiteral("选择插入"));
            w->CommandBars_Execute(insert);
            w->close();
        });
        mdlDoc::ShowSelEquip(&asker, several, QStringLiteral("ID In (?,?,?)"), {2, 4, 6});
        pick.stop();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(openAfterPick, several == 1);
        EXPECT_EQ(asker.picked, several == 1 ? (QList<qint64>{4, 2, 6}) : QList<qint64>{4});
        EXPECT_TRUE(secondForms().isEmpty());
        EXPECT_EQ(answers.Count(), 0) << answers.LastPrompt().toStdString();
    }
}

VR_INSTANTIATE_DB_TEST(SecondFormTest);
