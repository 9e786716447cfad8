// The category maintenance window on both engines, driven as a user drives it: entries edited in
// the grid and read back from their table, lists switched, refused rights, read mode, the custodian
// check, tree entries added and moved, and the navigation pane's width kept.
#include "type_set_fixture.h"

#include "app/pane_sizes.h"
#include "core/file_dialogs.h"
#include "support/wait.h"

#include <QFile>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QAbstractItemView>
#include <QTimer>
#include <QToolButton>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace {

using namespace typesettest;

class TypeSetTest : public TypeSetFixture {
protected:
    std::unique_ptr<dlgTypeSet> dlg;
    void TearDown() override {
        dlg.reset();
        TypeSetFixture::TearDown();
    }

    // The window as the navigation opens it on a list (msgID 0: no command right is checked).
    bool open(const QString& key, int msgID = 0, bool readMode = false, bool showNav = true) {
        dlg = std::make_unique<dlgTypeSet>();
        dlg->Init(key, db->conn, QStringLiteral("Pub_TypeDetail"), showNav);
        dlg->SetMsgID(msgID);
        if (readMode) dlg->SetReadMode();
        if (!dlg->Form_Load()) return false;
        dlg->show();
        return QTest::qWaitForWindowExposed(dlg.get());
    }
    vgrid::FlexGrid* grid() { return dlg->grdPage; }
    int rowOf(const QString& name) {
        const int c = grid()->ColIndex(QStringLiteral("Name"));
        for (int r = grid()->FixedRows(); r < grid()->Rows(); ++r)
            if (grid()->TextMatrix(r, c) == name) return r;
        return -1;
    }
    // Types the text into the cell and presses Enter; false when the cell would not open.
    bool typeInto(int row, const char* key, const QString& text) {
        vgrid::FlexGrid* g = grid();
        g->SetRow(row);
        g->SetCol(g->ColIndex(QString::fromLatin1(key)));
        g->EditCell();
        auto* editor = qobject_cast<QLineEdit*>(g->EditWindow());
        if (!editor) return false;
        // Typed as an input method delivers it (key clicks carry Latin-1 only).
        editor->selectAll();
        editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the editor commits on a queued call
        return true;
    }
    QString cell(int row, const char* key) {
        return grid()->TextMatrix(row, grid()->ColIndex(QString::fromLatin1(key)));
    }
    void clickNav(const char* key) {
        QTreeWidgetItem* node = mdlIndex::NodeByKey(dlg->treeNavigate, QString::fromLatin1(key));
        ASSERT_TRUE(node) << key;
        dlg->treeNavigate->setCurrentItem(node);
        dlg->treeNavigate_NodeClick(node);
    }
    QList<int> menuIDs(QWidget* control) {
        QList<int> ids;
        auto menu = dlg->PopupMenu(control);
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) ids << a->data().toInt();
        return ids;
    }
};

TEST_P(TypeSetTest, EditsInTheGridReachTheTableBoundAndAsNumbers) {
    ASSERT_TRUE(open(QStringLiteral("51K")));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("部门"));
    ASSERT_EQ(grid()->Rows() - grid()->FixedRows(), 3);
    const int r = rowOf(QStringLiteral("设备部"));
    ASSERT_GT(r, 0);
    // A quote and a statement in the text are just characters.
    const QString hostile = QStringLiteral("设备'部; Delete From Pub_TypeDetail; --");
    ASSERT_TRUE(typeInto(r, "Name", hostile));
    EXPECT_EQ(cell(r, "Name"), hostile);
    EXPECT_EQ(value(QStringLiteral("Select Name From Pub_TypeDetail Where ID=2")), hostile);
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From Pub_TypeDetail")), QStringLiteral("8"));
    // A numeric column takes the leading number of what was typed.
    ASSERT_TRUE(typeInto(r, "Data", QStringLiteral("12abc")));
    EXPECT_EQ(cell(r, "Data"), QStringLiteral("12"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Data From Pub_TypeDetail Where ID=2")).toDouble(), 12.0);
    ASSERT_TRUE(typeInto(r, "Data", QStringLiteral("abc")));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Data From Pub_TypeDetail Where ID=2")).toDouble(), 0.0);
    // The same text again writes nothing.
    auto driver = conn().Driver();
    driver->failAfter = 1;
    ASSERT_TRUE(typeInto(r, "Code", QStringLiteral("02")));
    EXPECT_EQ(driver->failAfter, 1);
    driver->failAfter = 0;
}

TEST_P(TypeSetTest, SwitchingListsWritesEachListsOwnTable) {
    ASSERT_TRUE(open(QStringLiteral("51K")));
    clickNav("601K");
    EXPECT_EQ(dlg->TableName(), QStringLiteral("OwnT"));
    ASSERT_EQ(grid()->Rows() - grid()->FixedRows(), 2);
    ASSERT_TRUE(typeInto(rowOf(QStringLiteral("类二")), "Name", QStringLiteral("类二改")));
    EXPECT_EQ(value(QStringLiteral("Select Name From OwnT Where ID=2")), QStringLiteral("类二改"));
    // ID 2 of the entries table is another list's entry: untouched.
    EXPECT_EQ(value(QStringLiteral("Select Name From Pub_TypeDetail Where ID=2")), QStringLiteral("设备部"));
    clickNav("51K");
    EXPECT_EQ(dlg->TableName(), QStringLiteral("Pub_TypeDetail"));
    ASSERT_TRUE(typeInto(rowOf(QStringLiteral("公司")), "Name", QStringLiteral("总公司")));
    EXPECT_EQ(value(QStringLiteral("Select Name From Pub_TypeDetail Where ID=1")), QStringLiteral("总公司"));
    EXPECT_EQ(value(QStringLiteral("Select Name From OwnT Where ID=1")), QStringLiteral("类一"));
}

// A refused write is only logged: the cell keeps the typed text, the table its old one.
TEST_P(TypeSetTest, AFailedWriteIsLoggedAndTheCellKeepsTheText) {
    ASSERT_TRUE(open(QStringLiteral("51K")));
    MsgBoxCapture box;
    const int r = rowOf(QStringLiteral("公司"));
    conn().Driver()->failAfter = 1;
    ASSERT_TRUE(typeInto(r, "Name", QStringLiteral("新名")));
    conn().Driver()->failAfter = 0;
    EXPECT_EQ(cell(r, "Name"), QStringLiteral("新名"));
    EXPECT_EQ(value(QStringLiteral("Select Name From Pub_TypeDetail Where ID=1")), QStringLiteral("公司"));
    EXPECT_TRUE(box.Messages().empty());
    QFile log(env->programDir.filePath(QStringLiteral("Log/ErrorOper.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("grdPage_ValidateEdit"));
}

// The search code of a renamed entry and a picked colour show in their cells before they are
// written: a write that fails is only logged and the cell keeps what it shows.
TEST_P(TypeSetTest, TheSearchCodeAndAPickedColourShowEvenWhenTheirWriteFails) {
    // The entries' layout with a search code, which the table lacks, and a background colour.
    exec("Insert Into GridDisp (ID, GridType, OrderNo, [Key], Caption, Width, DataType, Alignment, IsHidden, "
         "SqlNo, SQLFlag, DBNotExist) Values (6, 12, 6, 'SName', '简码', 1000, 8, 1, 0, 0, 0, 0), "
         "(7, 12, 7, 'BackColor', '背景色', 1000, 5, 1, 0, 0, 0, 0)");
    ASSERT_TRUE(open(QStringLiteral("51K")));
    MsgBoxCapture box;
    auto logged = [&] {
        QFile log(env->programDir.filePath(QStringLiteral("Log/ErrorOper.log")));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("grdPage_ValidateEdit")) : 0;
    };
    const int r = rowOf(QStringLiteral("公司"));
    ASSERT_TRUE(typeInto(r, "Name", QStringLiteral("总公司")));
    EXPECT_EQ(value(QStringLiteral("Select Name From Pub_TypeDetail Where ID=1")), QStringLiteral("总公司"));
    EXPECT_EQ(cell(r, "SName"), QStringLiteral("ZGS"));
    EXPECT_EQ(logged(), 1);

    // The colour dialog answered with a colour, its write refused.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            d->setCurrentColor(QColor(10, 20, 30));
            d->accept();
        }
    });
    answer.start(5);
    grid()->SetRow(r);
    grid()->SetCol(grid()->ColIndex(QStringLiteral("BackColor")));
    grid()->EditCell();
    ASSERT_TRUE(grid()->EditWindow());
    auto* button = grid()->EditWindow()->findChild<QToolButton*>(QStringLiteral("CellButton"));
    ASSERT_TRUE(button);
    conn().Driver()->failAfter = 1;
    QTest::mouseClick(button, Qt::LeftButton);
    conn().Driver()->failAfter = 0;
    EXPECT_EQ(cell(r, "BackColor"), QString::number((30 << 16) | (20 << 8) | 10)); // blue-green-red
    EXPECT_EQ(value(QStringLiteral("Select BackColor From Pub_TypeDetail Where ID=1")).toDouble(), 0.0);
    EXPECT_EQ(logged(), 2);
    EXPECT_TRUE(box.Messages().empty());
}

// The numeric list columns: an entry chosen stores its number (the kinds with the list's owner); text
// typed that is no entry stores nothing, is only logged for the state, and the cell keeps what the
// edit left in it.
TEST_P(TypeSetTest, TextTypedIntoANumericListThatIsNoEntryStoresNothing) {
    exec("Insert Into GridDisp (ID, GridType, OrderNo, [Key], Caption, Width, DataType, Alignment, IsHidden, "
         "SqlNo, SQLFlag, DBNotExist) Values (6, 12, 6, 'State', '状态', 1000, 3, 1, 0, 0, 0, 0), "
         "(7, 12, 7, 'InOutType', '方向', 1000, 3, 1, 0, 0, 0, 0)");
    ASSERT_TRUE(open(QStringLiteral("51K")));
    MsgBoxCapture box;
    auto logged = [&] {
        QFile log(env->programDir.filePath(QStringLiteral("Log/ErrorOper.log")));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("grdPage_ValidateEdit")) : 0;
    };
    const int r = rowOf(QStringLiteral("设备部"));
    auto openList = [&](const char* key) -> QComboBox* {
        grid()->SetRow(r);
        grid()->SetCol(grid()->ColIndex(QString::fromLatin1(key)));
        grid()->EditCell();
        return qobject_cast<QComboBox*>(grid()->EditWindow());
    };
    auto choose = [&](const char* key, const QString& entry) {
        QComboBox* combo = openList(key);
        ASSERT_TRUE(combo);
        const int index = combo->findText(entry);
        ASSERT_GE(index, 0);
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    auto type = [&](const char* key, const char* text) {
        QComboBox* combo = openList(key);
        ASSERT_TRUE(combo && combo->lineEdit());
        QTest::keyClicks(combo->lineEdit(), QString::fromLatin1(text));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    ASSERT_NO_FATAL_FAILURE(choose("State", QStringLiteral("维修")));
    ASSERT_NO_FATAL_FAILURE(choose("InOutType", QStringLiteral("出库类")));
    EXPECT_EQ(value(QStringLiteral("Select State From Pub_TypeDetail Where ID=2")), QStringLiteral("4"));
    EXPECT_EQ(value(QStringLiteral("Select InOutType From Pub_TypeDetail Where ID=2")), QStringLiteral("-1"));
    EXPECT_EQ(logged(), 0);

    ASSERT_NO_FATAL_FAILURE(type("State", "7abc"));
    EXPECT_EQ(value(QStringLiteral("Select State From Pub_TypeDetail Where ID=2")), QStringLiteral("4"));
    EXPECT_EQ(cell(r, "State"), QStringLiteral("7"));
    EXPECT_EQ(logged(), 1);
    ASSERT_NO_FATAL_FAILURE(type("InOutType", "abc"));
    EXPECT_EQ(value(QStringLiteral("Select InOutType From Pub_TypeDetail Where ID=2")), QStringLiteral("-1"));
    EXPECT_EQ(cell(r, "InOutType"), QStringLiteral("abc"));
    EXPECT_EQ(logged(), 1);
    EXPECT_TRUE(box.Messages().empty());
}

// Without the edit right the grid is read-only and adding and deleting are refused, but moves stay.
TEST_P(TypeSetTest, RightsRefuseEditsAddsAndDeletesButNotMoves) {
    rights.denied = {{1001, 2}, {1001, 3}, {1001, 4}};
    ASSERT_TRUE(open(QStringLiteral("51K"), 1001));
    MsgBoxCapture box(vbYes);
    const int r = rowOf(QStringLiteral("公司"));
    EXPECT_FALSE(typeInto(r, "Name", QStringLiteral("改名")));
    QToolBar* bar = dlg->tbrTop;
    QTest::mouseClick(bar->widgetForAction(dlg->Button(QStringLiteral("Add"))), Qt::LeftButton);
    grid()->SetRow(r);
    grid()->SetIsSelected(r, true);
    QTest::mouseClick(bar->widgetForAction(dlg->Button(QStringLiteral("Delete"))), Qt::LeftButton);
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From Pub_TypeDetail Where ObjID=51")),
              QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("Select Name From Pub_TypeDetail Where ID=1")), QStringLiteral("公司"));
    ASSERT_EQ(box.Messages().size(), 2u);
    for (const auto& m : box.Messages())
        EXPECT_TRUE(m.prompt.startsWith(QStringLiteral("用户张工没有对该操作的权限")))
            << m.prompt.toStdString();
    grid()->SetRow(rowOf(QStringLiteral("公司")));
    QTest::mouseClick(bar->widgetForAction(dlg->Button(QStringLiteral("Bottom"))), Qt::LeftButton);
    EXPECT_EQ(value(QStringLiteral("Select OrderNo From Pub_TypeDetail Where ID=1")), QStringLiteral("3"));
    EXPECT_EQ(box.Messages().size(), 2u);

    // Opening itself needs the rights of the category settings.
    rights.denied = {{1246, 1}};
    EXPECT_FALSE(open(QStringLiteral("51K")));
}

TEST_P(TypeSetTest, AddedAndDeletedEntriesWithTheRights) {
    ASSERT_TRUE(open(QStringLiteral("51K"), 1001));
    grid()->SetRow(rowOf(QStringLiteral("设备部")));
    dlg->WinCmdMsg(1);
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From Pub_TypeDetail Where ObjID=51")),
              QStringLiteral("4"));
    ASSERT_EQ(grid()->Rows() - grid()->FixedRows(), 4);
    MsgBoxCapture box(vbYes);
    const int r = rowOf(QStringLiteral("生产部"));
    grid()->Select(r, 1);
    dlg->WinCmdMsg(3);
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From Pub_TypeDetail Where ID=3")), QStringLiteral("0"));
    EXPECT_EQ(rowOf(QStringLiteral("生产部")), -1);
}

// An inserted entry is stored with the order number after its row (the row's index plus one); the
// entries below keep theirs.
TEST_P(TypeSetTest, AnInsertedEntryTakesTheOrderAfterItsRow) {
    ASSERT_TRUE(open(QStringLiteral("51K"), 1001));
    grid()->SetRow(rowOf(QStringLiteral("设备部")));
    dlg->WinCmdMsg(1);
    const QString added =
        value(QStringLiteral("Select Max(ID) From Pub_TypeDetail Where ObjID=51"));
    auto orders = [&] {
        QStringList out;
        auto rs = conn().OpenRecordset(
            QStringLiteral("Select ID, OrderNo From Pub_TypeDetail Where ObjID=51 Order By OrderNo, ID"));
        for (; rs && !rs->EOF_(); rs->MoveNext()) out << rs->Value(0).toString() + u':' + rs->Value(1).toString();
        return out.join(u' ');
    };
    EXPECT_EQ(orders(), QStringLiteral("1:1 2:2 3:3 %1:3").arg(added));
    // In the grid: the new row right after 设备部, showing its stored order.
    QStringList shown;
    for (int r = grid()->FixedRows(); r < grid()->Rows(); ++r) shown << cell(r, "OrderNo");
    EXPECT_EQ(shown.join(u' '), QStringLiteral("1 2 3 3"));
    EXPECT_EQ(rowOf(QStringLiteral("生产部")), grid()->FixedRows() + 3);

    // A second insert on the first row: order number 2, nothing else moves.
    grid()->SetRow(rowOf(QStringLiteral("公司")));
    dlg->WinCmdMsg(1);
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From Pub_TypeDetail Where ObjID=51 And OrderNo=2")),
              QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("Select OrderNo From Pub_TypeDetail Where ID=3")), QStringLiteral("3"));
}

// The custodian check is for callers: the window's own delete goes ahead.
TEST_P(TypeSetTest, TheCustodianCheckTellsCallersAndTheWindowsDeleteGoesAhead) {
    ASSERT_TRUE(open(QStringLiteral("86K")));
    MsgBoxCapture box(vbYes);
    grid()->SetRow(rowOf(QStringLiteral("张三")));
    EXPECT_TRUE(dlg->IsNotCanDel(grid(), 86));
    ASSERT_EQ(box.Messages().size(), 1u);
    EXPECT_TRUE(box.Messages()[0].prompt.startsWith(QStringLiteral("保管员【张三】还有在保管的资产")));
    EXPECT_FALSE(dlg->IsNotCanDel(grid(), 51));
    grid()->SetRow(rowOf(QStringLiteral("李四")));
    EXPECT_FALSE(dlg->IsNotCanDel(grid(), 86));
    grid()->Select(rowOf(QStringLiteral("张三")), 1);
    QTest::mouseClick(dlg->tbrTop->widgetForAction(dlg->Button(QStringLiteral("Delete"))), Qt::LeftButton);
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From Pub_TypeDetail Where ID=10")), QStringLiteral("0"));
    EXPECT_EQ(box.Messages().size(), 2u); // the grid's own confirmation
}

// Read mode hides the Add, Edit and Delete buttons; the context menus keep their commands.
TEST_P(TypeSetTest, ReadModeHidesTheButtonsButTheMenusStillAddAndDelete) {
    ASSERT_TRUE(open(QStringLiteral("51K"), 0, true));
    for (const char* key : {"Add", "Edit", "Delete"})
        EXPECT_FALSE(dlg->Button(QString::fromLatin1(key))->isVisible()) << key;
    const QList<int> gridIDs = menuIDs(dlg->grdPage);
    EXPECT_TRUE(gridIDs.contains(1));
    EXPECT_TRUE(gridIDs.contains(3));
    EXPECT_FALSE(typeInto(rowOf(QStringLiteral("公司")), "Name", QStringLiteral("x")));
    MsgBoxCapture box(vbYes);
    grid()->SetRow(rowOf(QStringLiteral("公司")));
    auto run = [&](QWidget* control, int id) {
        auto menu = dlg->PopupMenu(control);
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->data().toInt() == id) return a->trigger();
        ADD_FAILURE() << "no menu item " << id;
    };
    run(dlg->grdPage, 1);
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From Pub_TypeDetail Where ObjID=51")),
              QStringLiteral("4"));
    // The tree of a tree list keeps its whole menu too.
    clickNav("611K");
    const QList<int> treeIDs = menuIDs(dlg->treeRight);
    for (int id : {9, 10, 13, 14, 17})
        EXPECT_TRUE(treeIDs.contains(id)) << id;
    answers.push_back(mdlIndex::GroupInput{QStringLiteral("C"), QStringLiteral("三号楼")});
    dlg->treeRight->setCurrentItem(mdlIndex::NodeByKey(dlg->treeRight, QStringLiteral("21K")));
    run(dlg->treeRight, 9);
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From Pub_TypeDetail Where ObjID=611")),
              QStringLiteral("4"));
}

// Read mode hides Add, Edit and Delete when the window opens; a tree list the user picks later shows
// its Edit button and "增加下级" again, and Edit renames the entry.
TEST_P(TypeSetTest, ATreeListChosenLaterInReadModeShowsEditAndAddChild) {
    ASSERT_TRUE(open(QStringLiteral("51K"), 0, true));
    QWidget* edit = dlg->tbrTop->widgetForAction(dlg->Button(QStringLiteral("Edit")));
    ASSERT_TRUE(edit);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_FALSE(dlg->AddMenuItem(QStringLiteral("AddChild"))->isVisible());
    // The user clicks the tree list in the navigation.
    QTreeWidget* nav = dlg->treeNavigate;
    QTreeWidgetItem* node = mdlIndex::NodeByKey(nav, QStringLiteral("611K"));
    ASSERT_TRUE(node);
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        p->setExpanded(true);
    nav->scrollToItem(node);
    QTest::mouseClick(nav->viewport(), Qt::LeftButton, {}, nav->visualItemRect(node).center());
    ASSERT_TRUE(dlg->treeRight->isVisible());
    // The toolbar shows a button again at its next layout.
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }, vrtest::kWaitMs));
    EXPECT_TRUE(dlg->AddMenuItem(QStringLiteral("AddChild"))->isVisible());
    // Edit renames the selected entry.
    dlg->treeRight->setCurrentItem(mdlIndex::NodeByKey(dlg->treeRight, QStringLiteral("21K")));
    answers.push_back(mdlIndex::GroupInput{QStringLiteral("B"), QStringLiteral("二号楼东")});
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(value(QStringLiteral("Select Name From Pub_TypeDetail Where ID=21")), QStringLiteral("二号楼东"));
}

TEST_P(TypeSetTest, TreeEntriesAreAddedAndMoved) {
    ASSERT_TRUE(open(QStringLiteral("611K")));
    ASSERT_TRUE(dlg->treeRight->isVisible());
    EXPECT_FALSE(dlg->grdPage->isVisible());
    EXPECT_TRUE(dlg->Button(QStringLiteral("Right"))->isVisible());
    EXPECT_FALSE(dlg->Button(QStringLiteral("Import"))->isVisible());
    QTreeWidget* tree = dlg->treeRight;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    // 二号楼 goes in, below 一号楼, after its first floor.
    tree->setCurrentItem(mdlIndex::NodeByKey(tree, QStringLiteral("21K")));
    dlg->tbrTop_ButtonClick(QStringLiteral("Right"));
    EXPECT_EQ(value(QStringLiteral("Select ParentID From Pub_TypeDetail Where ID=21")), QStringLiteral("20"));
    QTreeWidgetItem* moved = mdlIndex::NodeByKey(tree, QStringLiteral("21K"));
    ASSERT_TRUE(moved && moved->parent());
    EXPECT_EQ(mdlIndex::NodeKey(moved->parent()), QStringLiteral("20K"));
    // Then up, before 一层.
    tree->setCurrentItem(moved);
    dlg->tbrTop_ButtonClick(QStringLiteral("Up"));
    EXPECT_EQ(value(QStringLiteral("Select OrderNo From Pub_TypeDetail Where ID=21")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("Select OrderNo From Pub_TypeDetail Where ID=22")), QStringLiteral("1"));
    // A child entry of 一号楼 through the code-and-name box: it belongs to the list.
    tree->setCurrentItem(mdlIndex::NodeByKey(tree, QStringLiteral("20K")));
    answers.push_back(mdlIndex::GroupInput{QStringLiteral("A2"), QStringLiteral("二层")});
    dlg->AddMenuItem(QStringLiteral("AddChild"))->trigger();
    EXPECT_EQ(
        value(QStringLiteral("Select ParentID From Pub_TypeDetail Where Name=?"), {QStringLiteral("二层")}),
        QStringLiteral("20"));
    EXPECT_EQ(
        value(QStringLiteral("Select ObjID From Pub_TypeDetail Where Name=?"), {QStringLiteral("二层")}),
        QStringLiteral("611"));
    ASSERT_TRUE(tree->currentItem());
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("A2|二层"));
    // Renaming the selected entry.
    answers.push_back(mdlIndex::GroupInput{QStringLiteral("A2"), QStringLiteral("二层东")});
    dlg->tbrTop_ButtonClick(QStringLiteral("Edit"));
    EXPECT_EQ(
        value(QStringLiteral("Select Count(*) From Pub_TypeDetail Where Name=?"), {QStringLiteral("二层东")}),
        QStringLiteral("1"));
}

// Below a group opened by the user the navigation shows "code|name" until 显示编码 is turned off;
// the choice is kept for the next opening.
TEST_P(TypeSetTest, TheNavigationShowsCodesUntilTheUserTurnsThemOff) {
    exec("Insert Into Pub_TypeList (ID, Code, Name, GridType, IsTree, NotDropDown, OrderNo, ParentID, tblName) "
         "Values (1, 'grp1', '基础资料', 12, 0, 1, 0, 0, '')");
    exec("Update Pub_TypeList Set ParentID=1 Where ID In (51, 601)");
    auto openGroup = [&] {
        QStringList shown;
        QTreeWidget* tree = dlg->treeNavigate;
        QTreeWidgetItem* group = mdlIndex::NodeByKey(tree, QStringLiteral("1K"));
        if (!group) return shown;
        tree->collapseItem(group);
        tree->setCurrentItem(group);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Right); // opened as a user opens it
        for (int i = 0; i < group->childCount(); ++i) shown << group->child(i)->text(0);
        return shown;
    };
    ASSERT_TRUE(open(QStringLiteral("86K")));
    EXPECT_EQ(openGroup(), (QStringList{"Department|部门", "EquipTypeX|设备类别"}));
    auto menu = dlg->PopupMenu(dlg->treeNavigate);
    QAction* showCode = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("显示编码")) showCode = a;
    ASSERT_TRUE(showCode);
    EXPECT_TRUE(showCode->isChecked());
    showCode->trigger();
    menu.reset();
    dlg->close();
    ASSERT_TRUE(open(QStringLiteral("86K")));
    EXPECT_EQ(openGroup(), (QStringList{"部门", "设备类别"}));
}

TEST_P(TypeSetTest, TheNavigationWidthIsKeptPerList) {
    ASSERT_TRUE(open(QStringLiteral("51K")));
    QSplitter* pane = dlg->elcMain;
    mdlControl::SetPaneSize(*pane, 0, 3000);
    const int width = mdlControl::PaneSize(*pane, 0);
    dlg->close();
    EXPECT_NEAR(value(QStringLiteral("Select Width From RegPostion Where Name=?"),
                      {QStringLiteral("dlgTypeSetelcMain51K")})
                    .toInt(),
                width, 20);
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("ObjID")).toString(), QStringLiteral("51K"));
    // Opened again on the list shown last, with that width.
    ASSERT_TRUE(open(QString()));
    EXPECT_EQ(dlg->CurrentKey(), QStringLiteral("51K"));
    EXPECT_NEAR(mdlControl::PaneSize(*dlg->elcMain, 0), width, 20);
}

TEST_P(TypeSetTest, TypeSetsKeepTheirEntriesAndTemplatesInsideTheReportFolder) {
    exec("Insert Into TypeList (ID, Code, Name, TableName, TableGroup, GridType, GridTypeG, GridTypeCmb) "
         "Values "
         "(28, 'dftrpt', '报表模板', 'AnlyDftRptFile', 'AnlyList', 116, 0, 0)");
    exec("Insert Into GridList (GridType, SoftID, FixRows, RowHeight, WordWrap, FrozenCols, FuncList, "
         "TblName, "
         "ChineseName) Values (116, 106, 1, 300, 0, 0, '', 'AnlyDftRptFile', '报表模板')");
    exec("Insert Into GridDisp (ID, GridType, OrderNo, [Key], Caption, Width, DataType, Alignment, IsHidden, "
         "SqlNo, "
         "SQLFlag, DBNotExist) Values (101, 116, 1, 'ID', 'ID', 0, 5, 1, -1, 0, 0, 0), (102, 116, 2, "
         "'FileName', "
         "'文件', 1500, 8, 1, 0, 0, 0, 0), (103, 116, 3, 'OrderNo', '顺序', 600, 5, 1, 0, 0, 0, 0)");
    // A group name that would climb out of the report folder.
    exec("Insert Into AnlyList (ID, ParentID, OrderNo, Name) Values (1, 0, 1, '../../外部'), (2, 1, 0, "
         "'台账')");
    exec("Insert Into AnlyDftRptFile (ID, ObjID, FileName, OrderNo) Values (1, 2, '默认报表', 1), (2, 2, "
         "'年报', 2), "
         "(3, 99, '别的', 1)");
    dlg = std::make_unique<dlgTypeSet>();
    dlg->InitEx(28, QStringLiteral("2K"));
    ASSERT_TRUE(dlg->Form_Load());
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("报表模板[台账]"));
    ASSERT_EQ(grid()->Rows() - grid()->FixedRows(), 2);
    grid()->SetRow(grid()->FixedRows());
    dlg->WinCmdMsg(1);
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From AnlyDftRptFile Where ObjID=2")),
              QStringLiteral("3"));

    mdlLinks::KeepLinks<CoreLinks> keepCore(mdlLinks::Core());
    auto dialogs = std::make_shared<OneFile>();
    mdlLinks::Core().fileDialogs = dialogs;
    dialogs->path = env->programDir.filePath(QStringLiteral("..\\tpl.tab"));
    QFile picked(dialogs->path);
    ASSERT_TRUE(picked.open(QIODevice::WriteOnly));
    picked.write("template");
    picked.close();
    const int fileCol = grid()->ColIndex(QStringLiteral("FileName"));
    int row = -1;
    for (int r = grid()->FixedRows(); r < grid()->Rows(); ++r)
        if (grid()->TextMatrix(r, fileCol) == QStringLiteral("默认报表")) row = r;
    ASSERT_GT(row, 0);
    emit grid()->CellButtonClick(row, fileCol);
    EXPECT_TRUE(QFile::exists(env->programDir.filePath(QStringLiteral("Report/外部/tpl.tab"))));
    EXPECT_EQ(grid()->TextMatrix(row, fileCol), QStringLiteral("tpl"));
    EXPECT_EQ(value(QStringLiteral("Select FileName From AnlyDftRptFile Where ID=1")), QStringLiteral("tpl"));

    // A cancelled choice leaves cell and table as they were; the copy that did not happen is logged.
    auto log = [&] {
        QFile f(env->programDir.filePath(QStringLiteral("Log/ErrorOper.log")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const int logged = int(log().count("grdPage_ValidateEdit"));
    dialogs->path.clear();
    emit grid()->CellButtonClick(row, fileCol);
    EXPECT_EQ(grid()->TextMatrix(row, fileCol), QStringLiteral("tpl"));
    EXPECT_EQ(value(QStringLiteral("Select FileName From AnlyDftRptFile Where ID=1")), QStringLiteral("tpl"));
    EXPECT_EQ(int(log().count("grdPage_ValidateEdit")), logged + 1);
}

TEST_P(TypeSetTest, CheckModeAndTheFormOfAList) {
    dlg = std::make_unique<dlgTypeSet>();
    dlg->Init(QStringLiteral("51K"), db->conn, QStringLiteral("Pub_TypeDetail"), true);
    dlg->SetParm(true, QStringLiteral("86"));
    ASSERT_TRUE(dlg->Form_Load());
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    EXPECT_TRUE(dlg->Button(QStringLiteral("OK"))->isVisible());
    EXPECT_FALSE(dlg->Button(QStringLiteral("Select"))->isVisible());
    EXPECT_FALSE(menuIDs(dlg->grdPage).contains(7)); // "选择" only for a picker
    QTreeWidgetItem* custodians = mdlIndex::NodeByKey(dlg->treeNavigate, QStringLiteral("86K"));
    ASSERT_TRUE(custodians);
    EXPECT_EQ(custodians->checkState(0), Qt::Checked);
    mdlIndex::NodeByKey(dlg->treeNavigate, QStringLiteral("601K"))->setCheckState(0, Qt::Checked);
    QTest::mouseClick(dlg->tbrTop->widgetForAction(dlg->Button(QStringLiteral("OK"))), Qt::LeftButton);
    EXPECT_EQ(dlg->mstrNavIndex, QStringLiteral("86,601"));
    EXPECT_EQ(dlg->ModalResult, 1);
    EXPECT_FALSE(dlg->isVisible());

    // A flat list made a tree shows as one from its next selection, and back.
    ASSERT_TRUE(open(QStringLiteral("51K")));
    dlg->WinCmdMsg(15);
    EXPECT_EQ(value(QStringLiteral("Select IsTree From Pub_TypeList Where ID=51")), QStringLiteral("1"));
    clickNav("51K");
    EXPECT_TRUE(dlg->treeRight->isVisible());
    EXPECT_EQ(dlg->treeRight->topLevelItemCount(), 3);
    dlg->WinCmdMsg(16);
    clickNav("51K");
    EXPECT_EQ(value(QStringLiteral("Select IsTree From Pub_TypeList Where ID=51")), QStringLiteral("0"));
    EXPECT_TRUE(dlg->grdPage->isVisible());
}

// The lists' own commands of the navigation's menu: renamed in place and in their table, moved
// among their neighbours with their order kept, refusing a name another list has.
TEST_P(TypeSetTest, ListsAreRenamedAndMovedFromTheNavigationMenu) {
    ASSERT_TRUE(open(QStringLiteral("51K")));
    QTreeWidget* nav = dlg->treeNavigate;
    auto navRun = [&](int id) {
        auto menu = dlg->PopupMenu(nav);
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->data().toInt() == id) return a->trigger();
        ADD_FAILURE() << "no menu item " << id;
    };
    auto order = [&] {
        QStringList keys;
        for (int i = 0; i < nav->topLevelItemCount(); ++i)
            keys << mdlIndex::NodeKey(nav->topLevelItem(i));
        return keys;
    };
    auto stored = [&] {
        QStringList ids;
        auto rs = conn().OpenRecordset(QStringLiteral("Select ID From Pub_TypeList Order By OrderNo, ID"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            ids << rs->Value(0).toString() + u'K';
        return ids;
    };
    ASSERT_EQ(order(), (QStringList{"51K", "86K", "601K", "611K"}));
    nav->setCurrentItem(mdlIndex::NodeByKey(nav, QStringLiteral("86K")));

    // The box opens on the list's code and name; the new name, quote and all, is the list's.
    QString askedCode, askedName;
    mdlLinks::Data().groupDialog = [&](QWidget*, const QString&, const QString& code,
                                       const QString& name) -> std::optional<mdlIndex::GroupInput> {
        askedCode = code;
        askedName = name;
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    };
    answers.push_back(mdlIndex::GroupInput{QStringLiteral("BGMan"), QStringLiteral("保管人'员")});
    navRun(6);
    EXPECT_EQ(askedCode, QStringLiteral("BGMan"));
    EXPECT_EQ(askedName, QStringLiteral("保管员"));
    EXPECT_EQ(value(QStringLiteral("Select Name From Pub_TypeList Where ID=86")),
              QStringLiteral("保管人'员"));
    EXPECT_EQ(nav->currentItem()->text(0), QStringLiteral("保管人'员"));
    // Cancelled: nothing changes. A name another list has is taken as it stands: renaming checks no
    // uniqueness.
    MsgBoxCapture box;
    navRun(6);
    EXPECT_EQ(value(QStringLiteral("Select Name From Pub_TypeList Where ID=86")),
              QStringLiteral("保管人'员"));
    answers.push_back(mdlIndex::GroupInput{QStringLiteral("BGMan"), QStringLiteral("部门")});
    navRun(6);
    EXPECT_EQ(box.Count(), 0);
    EXPECT_EQ(value(QStringLiteral("Select Name From Pub_TypeList Where ID=86")), QStringLiteral("部门"));
    EXPECT_EQ(value(QStringLiteral("Select Code From Pub_TypeList Where ID=86")), QStringLiteral("BGMan"));

    // Up past the first list, then down past the last: the tree and the table agree at each step.
    navRun(1041);
    EXPECT_EQ(order(), (QStringList{"86K", "51K", "601K", "611K"}));
    EXPECT_EQ(stored(), order());
    navRun(1041); // already first
    EXPECT_EQ(order(), (QStringList{"86K", "51K", "601K", "611K"}));
    for (int i = 0; i < 4; ++i)
        navRun(1042);
    EXPECT_EQ(order(), (QStringList{"51K", "601K", "611K", "86K"}));
    EXPECT_EQ(stored(), order());
    EXPECT_EQ(mdlIndex::NodeKey(nav->currentItem()), QStringLiteral("86K"));
}

// Import and export wait for their windows: until the program has them, the buttons say so.
TEST_P(TypeSetTest, ImportAndExportSayTheyAreNotThereYet) {
    ASSERT_TRUE(open(QStringLiteral("51K")));
    MsgBoxCapture box;
    for (const char* key : {"Import", "Export"}) {
        QAction* button = dlg->Button(QString::fromLatin1(key));
        ASSERT_TRUE(button && button->isVisible()) << key;
        QTest::mouseClick(dlg->tbrTop->widgetForAction(button), Qt::LeftButton);
    }
    ASSERT_EQ(box.Count(), 2);
    EXPECT_EQ(box.Messages()[0].prompt, QStringLiteral("【导入】功能暂未提供。"));
    EXPECT_EQ(box.Messages()[1].prompt, QStringLiteral("【导出】功能暂未提供。"));
}

VR_INSTANTIATE_DB_TEST(TypeSetTest);

} // namespace
