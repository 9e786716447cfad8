// A group tree edited as a user does it: clicks, the context menu and the real group box.
#include "accounts/account_set_open.h"
#include "accounts/accounts_links.h"
#include "accounts/dlg_input_db.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "data/data_links.h"
#include "data/group_tree_pane.h"
#include "data/tree_index.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Drives a group tree pane with synthesized mouse, key and input-method events against a small
// seeded database, then compares the nodes shown with the rows stored. The fixture creates and
// fills two tables and replaces the link that runs modal dialogs, so a scripted handler plays the
// user inside the group box. Context-menu commands are picked by a timer that fires while the menu
// is open. The test is one long sequence in which each step starts from the tree and rows left by
// the one before, so steps can't be reordered freely.
const char* kSchema = R"(
table GroupT
    ID long key
    ParentID long default 0
    OrderNo long default 0
    Code text
    Name text
    IsHide long default 0
    RelKey text
table Recs
    ID long key
    GroupID long default 0
    GroupName text
    Name text
)";

class GroupTreeWindowTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir programDir;
    // Both holders are members, so they exist before SetUp replaces the links and go only after
    // TearDown. The runModal replacement captures this and is meaningful only within that span.
    mdlLinks::KeepLinks<DataLinks> keepData{mdlLinks::Data()};
    mdlLinks::KeepLinks<AccountsLinks> keepAccounts{mdlLinks::Accounts()};
    // Read at each dialog run, so a test assigns it before the command that opens the box. When
    // empty, the box is just shown and closed.
    std::function<void(dlgInputDB&)> onBox; // what the user does in the group box
    QStringList boxTitles;

    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        // RelKey holds the path of IDs from the top group down: group 2 under group 1 has ',1,2'.
        ASSERT_TRUE(conn().Execute(QStringLiteral(
            "Insert Into GroupT (ID, ParentID, OrderNo, Code, Name, RelKey) Values "
            "(1, 0, 1, 'A', '设备', ',1'), (2, 1, 0, 'A1', '泵', ',1,2'), (3, 1, 1, 'A2', '阀', ',1,3'), "
            "(11, 0, 2, 'C', '工具', ',11')")));
        ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Recs (ID, GroupID, GroupName, Name) Values "
                                                  "(1, 2, '泵', 'P-1'), (2, 3, '阀', 'V-1')")));
        mdlLinks::Data().groupDialog = AskGroup;
        // The handler runs synchronously instead of in a dialog loop, and close() follows even if
        // it clicked neither button. A dialog of another type makes the reference cast throw.
        mdlLinks::Accounts().runModal = [this](QDialog& d) {
            auto& box = dynamic_cast<dlgInputDB&>(d);
            box.show();
            boxTitles << box.windowTitle();
            if (onBox) onBox(box);
            box.close();
        };
    }
    void TearDown() override {
        DbTest::TearDown();
    }

    static void typeName(dlgInputDB& box, const QString& name) {
        box.txtName->selectAll();
        // Empties the prefilled name, so that the committed text replaces it instead of joining
        // it.
        QTest::keyClick(box.txtName, Qt::Key_Backspace);
        // Chinese comes from the input method, as one committed text.
        box.txtName->setFocus();
        QInputMethodEvent ime;
        ime.setCommitString(name);
        QApplication::sendEvent(box.txtName, &ime);
        // OK is pressed here, so a handler must finish its other edits, such as the code, before
        // calling typeName.
        QTest::mouseClick(box.cmdOK, Qt::LeftButton);
    }

    // Right-clicks the node and picks the command from the menu that opens.
    static bool menuCommand(GroupTreePane& pane, QTreeWidgetItem* item, const char* command) {
        bool picked = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // The timer keeps ticking while the click below is handled; picked, set before that
            // click, stops a later tick from acting on another popup.
            if (!menu || picked) return;
            picked = true;
            QAction* action = menu->findChild<QAction*>(QLatin1String(command));
            if (!action) {
                menu->close();
                return;
            }
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        });
        poll.start();
        // The item's rectangle is in viewport coordinates, so the event goes to the viewport and
        // its global position is mapped from there.
        const QPoint at = pane.tvwGroup->visualItemRect(item).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, pane.tvwGroup->viewport()->mapToGlobal(at));
        // Events are processed only inside this call, while the menu is open, so the poll must
        // already be running when it starts.
        QApplication::sendEvent(pane.tvwGroup->viewport(), &event);
        return picked;
    }
    static QTreeWidgetItem* find(GroupTreePane& pane, const QString& text) {
        // Searches all depths for the whole text, so '阀' does not find '闸阀'. With equal names the
        // first hit wins.
        const auto items = pane.tvwGroup->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }
    static QString childTexts(QTreeWidgetItem* node) {
        QStringList t;
        for (int i = 0; i < node->childCount(); ++i)
            t << node->child(i)->text(0);
        return t.join(u' ');
    }
    QVariant value(const QString& sql) { return conn().Scalar(sql); }
};

TEST_P(GroupTreeWindowTest, AUserEditsGroupsThroughTheContextMenu) {
    GroupTreePane pane(conn(), QStringLiteral("GroupT"), QStringLiteral("Recs"));
    pane.resize(320, 400);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    pane.Reload();
    QTreeWidgetItem* equipment = find(pane, QStringLiteral("设备"));
    ASSERT_NE(equipment, nullptr);
    EXPECT_EQ(childTexts(equipment), QStringLiteral("泵 阀"));

    // Clicking a group names the groups whose records are to be listed.
    QSignalSpy chosen(&pane, &GroupTreePane::GroupChosen);
    QTest::mouseClick(pane.tvwGroup->viewport(), Qt::LeftButton, {},
                      pane.tvwGroup->visualItemRect(equipment).center());
    ASSERT_EQ(chosen.count(), 1);
    // Subgroups come first and the clicked group last: 2 and 3, then 1.
    EXPECT_EQ(chosen.first().first().toString(), QStringLiteral("2,3,1"));

    // A new sub-group; an empty name first is refused in the box itself.
    MsgBoxCapture messages(vbOK);
    // The box starts with the parent's code 'A', so typing '3' gives 'A3'. The refused OK must
    // leave the box open for the typing that follows.
    onBox = [&](dlgInputDB& box) {
        EXPECT_EQ(box.txtCode->text(), QStringLiteral("A"));
        EXPECT_EQ(box.txtName->text(), QString());
        QTest::mouseClick(box.cmdOK, Qt::LeftButton);
        EXPECT_EQ(messages.LastPrompt(), QStringLiteral("名称不能为空!"));
        QTest::keyClicks(box.txtCode, QStringLiteral("3"));
        typeName(box, QStringLiteral("电机"));
    };
    ASSERT_TRUE(menuCommand(pane, equipment, "groupaddchild"));
    EXPECT_EQ(boxTitles.last(), QStringLiteral("分组维护"));
    EXPECT_EQ(childTexts(equipment), QStringLiteral("泵 阀 电机"));
    EXPECT_EQ(value(QStringLiteral("Select ParentID From GroupT Where Name='电机'")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("Select Code From GroupT Where Name='电机'")).toString(),
              QStringLiteral("A3"));
    // The siblings hold 0 and 1, so the new group is placed at 2.
    EXPECT_EQ(value(QStringLiteral("Select OrderNo From GroupT Where Name='电机'")).toInt(), 2);

    // Up one place.
    ASSERT_TRUE(menuCommand(pane, find(pane, QStringLiteral("电机")), "groupup"));
    EXPECT_EQ(childTexts(equipment), QStringLiteral("泵 电机 阀"));
    // The two neighbours swap numbers: the new group goes from 2 to 1 and group 3 from 1 to 2.
    EXPECT_EQ(value(QStringLiteral("Select OrderNo From GroupT Where Name='电机'")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("Select OrderNo From GroupT Where ID=3")).toInt(), 2);

    // Rename: the records filed under the old name follow.
    onBox = [&](dlgInputDB& box) {
        EXPECT_EQ(box.txtName->text(), QStringLiteral("阀"));
        typeName(box, QStringLiteral("闸阀"));
    };
    ASSERT_TRUE(menuCommand(pane, find(pane, QStringLiteral("阀")), "grouprename"));
    EXPECT_EQ(childTexts(equipment), QStringLiteral("泵 电机 闸阀"));
    EXPECT_EQ(value(QStringLiteral("Select GroupName From Recs Where ID=2")).toString(),
              QStringLiteral("闸阀"));

    // Out one level and back in, then delete it: its records go to group 0.
    ASSERT_TRUE(menuCommand(pane, find(pane, QStringLiteral("闸阀")), "groupout"));
    // It lands directly after its former parent, ahead of '工具'.
    EXPECT_EQ(pane.tvwGroup->topLevelItem(1)->text(0), QStringLiteral("闸阀"));
    EXPECT_EQ(value(QStringLiteral("Select ParentID From GroupT Where ID=3")).toInt(), 0);
    // Drops the rename handler, which expects the old name '阀' in the box.
    onBox = nullptr;
    ASSERT_TRUE(menuCommand(pane, find(pane, QStringLiteral("闸阀")), "groupin"));
    EXPECT_EQ(childTexts(equipment), QStringLiteral("泵 电机 闸阀"));
    ASSERT_TRUE(menuCommand(pane, find(pane, QStringLiteral("闸阀")), "groupdel"));
    EXPECT_TRUE(messages.LastPrompt().startsWith(QStringLiteral("确实要删除分组：")));
    EXPECT_EQ(find(pane, QStringLiteral("闸阀")), nullptr);
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From GroupT Where ID=3")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("Select GroupID From Recs Where ID=2")).toInt(), 0);

    // Cancelling the box changes nothing.
    onBox = [](dlgInputDB& box) { QTest::mouseClick(box.cmdCancel, Qt::LeftButton); };
    ASSERT_TRUE(menuCommand(pane, find(pane, QStringLiteral("泵")), "groupadd"));
    EXPECT_EQ(childTexts(equipment), QStringLiteral("泵 电机"));
    // Four seeded groups, plus one added, minus one deleted.
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From GroupT")).toInt(), 4);
}

VR_INSTANTIATE_DB_TEST(GroupTreeWindowTest);

} // namespace
