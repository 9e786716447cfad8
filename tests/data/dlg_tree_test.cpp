// The tree picker on both engines: the user's group scope decides what is shown and what can be
// picked, a pick reaches the calling window's SetControlText and closes the picker, leaving calls
// nothing.
#include "app/session.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/data_links.h"
#include "data/dlg_tree.h"
#include "data/tree_index.h"
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"
#include "window_env.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

// A window that receives picks as the record windows do: by name.
class PickReceiver : public QWidget {
    Q_OBJECT
public:
    // One entry per pick, in order of arrival, so an exact list comparison also catches a pick
    // delivered twice.
    QStringList calls;
    // Q_INVOKABLE puts the method into Qt's meta-object, where it can be found by name. The name
    // and the parameter types form the signature for such a call, so a change here can break it
    // without a compile error.
    Q_INVOKABLE void SetControlText(const QString& code, const QString& text, int id) {
        calls << code + u'|' + text + u'|' + QString::number(id);
    }
};

namespace {

//   1 设备          5 仪表
//     15 泵
//     25 阀
const char* kSchema = R"(
table GroupT
    ID long key
    ParentID long default 0
    OrderNo long default 0
    Code text
    Name text
)";

class Scope : public mdlSystem::PermissionSource {
public:
    // Comma-separated group IDs. The tests change it while the picker is open, and the next pick
    // is judged by the new value.
    QString permitted = QStringLiteral("15,25");
    int GetGroupPermBase(const QString& table) override { return table == QLatin1String("GroupT") ? 300 : 0; }
    QString GetGroupPermList(int, int) override { return permitted; }
    bool IsOperDenied(int, int) override { return false; }
    bool HasUserOperPerm(int, int, int) override { return true; }
};

class TreePickerTest : public vrtest::DbTest {
protected:
    // Handed to env by address, so it has to outlive env.
    Scope scope;
    std::unique_ptr<datatest::WindowEnv> env;
    PickReceiver caller;
    std::unique_ptr<dlgTree> dlg;

    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked again here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        ASSERT_TRUE(
            conn().Execute(QStringLiteral("Insert Into GroupT (ID, ParentID, OrderNo, Code, Name) Values (1, "
                                          "0, 1, 'A', '设备'), (5, 0, 2, 'B', "
                                          "'仪表'), (15, 1, 0, 'A1', '泵'), (25, 1, 1, 'A2', '阀')")));
        env = std::make_unique<datatest::WindowEnv>(db->conn, &scope);
    }
    void TearDown() override {
        // The picker holds the connection and the caller's address, so it goes before the
        // environment and the database.
        dlg.reset();
        env.reset();
        DbTest::TearDown();
    }
    // allRight 0 leaves the permitted list in force, 1 lifts it; id is the group to start on, 0
    // for none.
    void open(int allRight, int id = 0) {
        dlg = std::make_unique<dlgTree>();
        dlg->Init(db->conn, &caller, QStringLiteral("GroupT"), 1001, id);
        dlg->SetAllRight(allRight);
        dlg->Form_Load();
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    // Covers the top level only: "1K 5K" means both roots are present, in that order.
    QString topKeys() {
        QStringList keys;
        for (int i = 0; i < dlg->treeGroup->topLevelItemCount(); ++i)
            keys << mdlIndex::NodeKey(dlg->treeGroup->topLevelItem(i));
        return keys.join(u' ');
    }
    QTreeWidgetItem* node(const char* key) { return mdlIndex::NodeByKey(dlg->treeGroup, QLatin1String(key)); }
    // Clicks the toolbar's own widget for the action, so the button's wiring is tested along with
    // the pick.
    void pressSelect() {
        QTest::mouseClick(dlg->tbrGroup->widgetForAction(dlg->Button(QStringLiteral("Sel"))), Qt::LeftButton);
    }
};

TEST_P(TreePickerTest, OnlyPermittedGroupsArePicked) {
    open(0);
    // The way down to the permitted groups is shown; the group outside the scope is not.
    EXPECT_EQ(topKeys(), QStringLiteral("1K"));
    MsgBoxCapture box;
    dlg->treeGroup->setCurrentItem(node("1K"));
    pressSelect();
    ASSERT_EQ(box.Messages().size(), 1u);
    EXPECT_EQ(box.Messages()[0].prompt, QStringLiteral("用户无法操作分组[设备],请选择该分组子节点，重试！"));
    EXPECT_TRUE(caller.calls.isEmpty());
    EXPECT_TRUE(dlg->isVisible());
    // An item under a collapsed parent has no visible rectangle, so the clicks below would miss
    // it.
    node("1K")->setExpanded(true);
    QTreeWidgetItem* pump = node("15K");
    ASSERT_TRUE(pump);
    dlg->treeGroup->setCurrentItem(pump);
    dlg->treeGroup->scrollToItem(pump);
    QApplication::processEvents();
    QTest::mouseClick(dlg->treeGroup->viewport(), Qt::LeftButton, {},
                      dlg->treeGroup->visualItemRect(pump).center());
    QTest::mouseDClick(dlg->treeGroup->viewport(), Qt::LeftButton, {},
                       dlg->treeGroup->visualItemRect(pump).center());
    // The code part arrives empty, hence the leading bar, and the two clicks together make exactly
    // one call.
    EXPECT_EQ(caller.calls, QStringList{QStringLiteral("|泵|15")});
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->PickedID(), 15);
}

TEST_P(TreePickerTest, WholeIDsAreCompared) {
    // Shown while 5 was permitted; then only 15 and 25 are, whose digits hold a 5.
    scope.permitted = QStringLiteral("15,25,5");
    open(0);
    // The loaded tree still holds 5K, so the refusal must come from the check at pick time. A
    // plain text search for "5" would succeed inside "15".
    scope.permitted = QStringLiteral("15,25");
    MsgBoxCapture box;
    ASSERT_TRUE(node("5K"));
    dlg->treeGroup->setCurrentItem(node("5K"));
    EXPECT_FALSE(dlg->PickSelected());
    EXPECT_EQ(box.Messages().size(), 1u);
    EXPECT_TRUE(caller.calls.isEmpty());
}

TEST_P(TreePickerTest, AllGroupsGrantedAndTheStartingGroup) {
    open(1, 25);
    EXPECT_EQ(topKeys(), QStringLiteral("1K 5K"));
    ASSERT_TRUE(dlg->treeGroup->currentItem());
    EXPECT_EQ(mdlIndex::NodeKey(dlg->treeGroup->currentItem()), QStringLiteral("25K"));
    // The permitted list is still "15,25", so it is the flag that makes group 1 pickable here.
    dlg->treeGroup->setCurrentItem(node("1K"));
    pressSelect();
    EXPECT_EQ(caller.calls, QStringList{QStringLiteral("|设备|1")});
}

TEST_P(TreePickerTest, LeavingCallsNothing) {
    open(1);
    // With all groups granted, 5 would be a valid pick, so an empty call list shows that Exit
    // drops the selection.
    dlg->treeGroup->setCurrentItem(node("5K"));
    QTest::mouseClick(dlg->tbrGroup->widgetForAction(dlg->Button(QStringLiteral("Exit"))), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(caller.calls.isEmpty());
}

// TEST_P bodies run only through an instantiation, which supplies their parameter.
VR_INSTANTIATE_DB_TEST(TreePickerTest);

} // namespace

#include "dlg_tree_test.moc"
