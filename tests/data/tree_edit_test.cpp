// Moving, adding, deleting, hiding and renaming groups: the tree and the table change together,
// and a change that fails half way leaves both as they were.
#include "tree_fixture.h"

#include "core/input_box.h"
#include "data/data_scope.h"
#include "platform/db/db_values.h"
#include "platform/vb/codepage.h"

namespace {

using namespace mdlIndex;

class TreeEditTest : public treetest::TreeTest {
protected:
    // The whole tree open, as after the user opened every group.
    std::unique_ptr<QTreeWidget> openTree() {
        auto tree = lazyTree();
        ExpandNode(tree.get());
        return tree;
    }
};

TEST_P(TreeEditTest, MovesAmongSiblingsRenumberOnlyWhatMoved) {
    auto tree = openTree();
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update GroupT Set OrderNo=7 Where ID=4"))); // another level
    tree->setCurrentItem(node(tree.get(), "3K"));
    int writes = 0;
    writes = statements([&] { IndexMove(tree.get(), conn(), 0); });
    EXPECT_EQ(childKeys(node(tree.get(), "1K")), QStringLiteral("3K 2K 5K"));
    EXPECT_EQ(orderOf(1), QStringLiteral("2:1 3:0 5:2"));
    EXPECT_EQ(orderOf(2), QStringLiteral("4:7")); // untouched
    EXPECT_EQ(writes, 1 + 2 + 2);                 // read the siblings, write two, begin and commit
    EXPECT_EQ(childKeys(node(tree.get(), "2K")), QStringLiteral("4K")); // the subtree came along
    EXPECT_EQ(tree->currentItem(), node(tree.get(), "3K"));

    // Down, and at the top level the numbers run from 1.
    IndexMove(tree.get(), conn(), 1);
    EXPECT_EQ(childKeys(node(tree.get(), "1K")), QStringLiteral("2K 3K 5K"));
    tree->setCurrentItem(node(tree.get(), "11K"));
    IndexMove(tree.get(), conn(), 0);
    EXPECT_EQ(topKeys(tree.get()), QStringLiteral("1K 11K 6K"));
    EXPECT_EQ(orderOf(0), QStringLiteral("1:1 6:3 11:2"));

    // The first sibling cannot go up, the last not down: nothing changes.
    const QString before = tableState();
    tree->setCurrentItem(node(tree.get(), "1K"));
    IndexMove(tree.get(), conn(), 0);
    tree->setCurrentItem(node(tree.get(), "5K"));
    IndexMove(tree.get(), conn(), 1);
    EXPECT_EQ(tableState(), before);
    EXPECT_EQ(childKeys(node(tree.get(), "1K")), QStringLiteral("2K 3K 5K"));
}

TEST_P(TreeEditTest, MovesInAndOutCarryTheSubtreeAndChangeOnlyTheParent) {
    auto tree = lazyTree();
    node(tree.get(), "1K")->setExpanded(true); // 2K not opened yet
    tree->setCurrentItem(node(tree.get(), "3K"));
    IndexMoveLevel(tree.get(), conn(), 0); // in: below 泵, after its own children
    EXPECT_EQ(value(QStringLiteral("Select ParentID From GroupT Where ID=3")).toInt(), 2);
    // The order numbers stay as they were, old and new siblings alike.
    EXPECT_EQ(orderOf(2), QStringLiteral("3:1 4:0"));
    EXPECT_EQ(orderOf(1), QStringLiteral("2:0 5:2"));
    // 泵 was not open: opening it shows the moved group in its stored place, selected.
    EXPECT_EQ(childKeys(node(tree.get(), "2K")), QStringLiteral("4K 3K"));
    EXPECT_EQ(tree->currentItem(), node(tree.get(), "3K"));

    // Out: just after its former parent, with its subtree.
    tree->setCurrentItem(node(tree.get(), "2K"));
    IndexMoveLevel(tree.get(), conn(), 1);
    EXPECT_EQ(topKeys(tree.get()), QStringLiteral("1K 2K 6K 11K"));
    EXPECT_EQ(childKeys(node(tree.get(), "2K")), QStringLiteral("4K 3K"));
    EXPECT_EQ(orderOf(0), QStringLiteral("1:1 2:0 6:2 11:3"));
    EXPECT_EQ(orderOf(1), QStringLiteral("5:2"));
    EXPECT_EQ(value(QStringLiteral("Select ParentID From GroupT Where ID=2")).toInt(), 0);

    // A top-level node does not go out, a first child not in: nothing changes, nothing is said.
    const QString before = tableState();
    MsgBoxCapture box;
    IndexMoveLevel(tree.get(), conn(), 1);
    tree->setCurrentItem(node(tree.get(), "1K"));
    IndexMoveLevel(tree.get(), conn(), 0);
    EXPECT_EQ(tableState(), before);
    EXPECT_EQ(box.Count(), 0);
}

TEST_P(TreeEditTest, AFailedMoveLeavesTableAndTreeAsTheyWere) {
    auto tree = openTree();
    for (int failAt : {1}) {
        SCOPED_TRACE(failAt);
        const QString before = tableState();
        tree->setCurrentItem(node(tree.get(), "5K"));
        conn().SetFailAfter(failAt);
        IndexMoveLevel(tree.get(), conn(), 0); // in, below 阀
        conn().SetFailAfter(0);
        EXPECT_EQ(tableState(), before);
        EXPECT_EQ(childKeys(node(tree.get(), "1K")), QStringLiteral("2K 3K 5K"));
    }
}

TEST_P(TreeEditTest, DeleteMovesRecordsToGroupZeroAndRefusesChildrenTheTreeDoesNotShow) {
    auto tree = lazyTree();
    MsgBoxCapture box(vbOK);
    // 仪表 shows no child (its only one is hidden) but the table has one.
    tree->setCurrentItem(node(tree.get(), "6K"));
    node(tree.get(), "6K")->setExpanded(true);
    EXPECT_EQ(node(tree.get(), "6K")->childCount(), 0);
    IndexDel(tree.get(), conn(), QStringLiteral("Recs"), true, true);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("不能删除此目录,请先删除该目录的子目录!\n\n"));
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From GroupT Where ID=6")).toInt(), 1);
    // 设备 is not opened: its groups are not in the tree yet.
    tree->setCurrentItem(node(tree.get(), "1K"));
    IndexDel(tree.get(), conn(), QStringLiteral("Recs"), true, true);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("不能删除此目录,请先删除该目录的子目录!\n\n"));
    // A top-level group is kept unless the caller allows it.
    tree->setCurrentItem(node(tree.get(), "11K"));
    IndexDel(tree.get(), conn(), QStringLiteral("Recs"), true, false);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("根目录不能删除！"));

    node(tree.get(), "1K")->setExpanded(true);
    tree->setCurrentItem(node(tree.get(), "3K"));
    // A failure half way changes nothing.
    for (int failAt : {1, 2, 3}) {
        const QString before = tableState();
        conn().SetFailAfter(failAt + 1); // after the children count
        IndexDel(tree.get(), conn(), QStringLiteral("Recs"), true, false);
        conn().SetFailAfter(0);
        EXPECT_EQ(tableState(), before) << failAt;
        EXPECT_NE(node(tree.get(), "3K"), nullptr);
    }
    box.Queue({vbCancel});
    IndexDel(tree.get(), conn(), QStringLiteral("Recs"), true, false);
    EXPECT_NE(node(tree.get(), "3K"), nullptr);
    IndexDel(tree.get(), conn(), QStringLiteral("Recs"), true, false);
    EXPECT_EQ(box.LastPrompt(),
              QStringLiteral("确实要删除分组：\n\n阀吗？删除后该分组所属的信息将会转移到所有分组下！"));
    EXPECT_EQ(node(tree.get(), "3K"), nullptr);
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From GroupT Where ID=3")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("Select GroupID From Recs Where ID=3")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("Select GroupID From Recs Where ID=1")).toInt(), 2);
}

TEST_P(TreeEditTest, AGroupTreeHasItsRootBelowWhichTopLevelGroupsAreAdded) {
    QTreeWidget tree;
    SetTreeTable(&tree, QStringLiteral("GroupT"));
    bool showCode = false;
    QString condition = QStringLiteral("IsHide=0");
    QTreeWidgetItem* root = LoadGroupIndex(&tree, conn(), showCode, condition);
    ASSERT_TRUE(root);
    EXPECT_EQ(topKeys(&tree), QStringLiteral("0K"));
    EXPECT_EQ(root->text(0), QStringLiteral("所有"));
    EXPECT_EQ(childKeys(root), QStringLiteral("1K 6K 11K"));
    EXPECT_EQ(NodeTag(node(&tree, "6K")).toInt(), 1);
    MsgBoxCapture box(vbOK);

    // A child of the root is a new top-level group: no parent row, a path of its own ID.
    tree.setCurrentItem(root);
    answers.push_back(GroupInput{QStringLiteral("D"), QStringLiteral("备件")});
    IndexAdd(&tree, conn(), 1);
    EXPECT_EQ(presets.value(0), QStringLiteral("|"));
    const int spare = value(QStringLiteral("Select ID From GroupT Where Name='备件'")).toInt();
    ASSERT_GT(spare, 0) << box.LastPrompt().toStdString();
    EXPECT_EQ(value(QStringLiteral("Select ParentID From GroupT Where ID=%1").arg(spare)).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("Select RelKey From GroupT Where ID=%1").arg(spare)).toString(),
              QStringLiteral(",%1").arg(spare));
    EXPECT_EQ(childKeys(root), QStringLiteral("1K 6K 11K %1K").arg(spare));

    // A sibling of a top-level group lands beside it, at the top level too.
    tree.setCurrentItem(node(&tree, "6K"));
    answers.push_back(GroupInput{QStringLiteral("E"), QStringLiteral("耗材")});
    IndexAdd(&tree, conn(), 0);
    EXPECT_EQ(value(QStringLiteral("Select ParentID From GroupT Where Name='耗材'")).toInt(), 0);
    EXPECT_EQ(root->childCount(), 5);

    // The root itself has no sibling, and is never deleted.
    const QString before = tableState();
    tree.setCurrentItem(root);
    IndexAdd(&tree, conn(), 0);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("该节点为根节点，不能增加同级节点！"));
    IndexDel(&tree, conn(), QStringLiteral("Recs"), true, false);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("不能删除此目录,请先删除该目录的子目录!\n\n"));
    EXPECT_EQ(tableState(), before);
    EXPECT_EQ(topKeys(&tree), QStringLiteral("0K"));
}

TEST_P(TreeEditTest, HidingKeepsTheRecordsAndShowingKeepsTheNode) {
    auto tree = openTree();
    MsgBoxCapture box(vbOK);
    tree->setCurrentItem(node(tree.get(), "2K"));
    IndexHide(tree.get(), conn(), QStringLiteral("Recs"), 1);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("不能隐藏此目录,请先删隐藏该目录的子目录!\n\n"));
    tree->setCurrentItem(node(tree.get(), "1K"));
    IndexHide(tree.get(), conn(), QStringLiteral("Recs"), 1);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("根目录不能隐藏！"));
    // Records hung under a group are nodes under it: it is not hidden, nor deleted.
    QTreeWidgetItem* item = AddNode(tree.get(), node(tree.get(), "5K"), QStringLiteral("5K9C"), QStringLiteral("记录"), 1, 2);
    tree->setCurrentItem(node(tree.get(), "5K"));
    IndexHide(tree.get(), conn(), QStringLiteral("Recs"), 1);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("不能隐藏此目录,请先删隐藏该目录的子目录!\n\n"));
    IndexDel(tree.get(), conn(), QStringLiteral("Recs"), true, false);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("不能删除此目录,请先删除该目录的子目录!\n\n"));
    EXPECT_NE(node(tree.get(), "5K"), nullptr);
    delete item;

    tree->setCurrentItem(node(tree.get(), "3K"));
    IndexHide(tree.get(), conn(), QStringLiteral("Recs"), 1);
    EXPECT_EQ(box.LastPrompt(),
              QStringLiteral("确实要隐藏分组：\n\n阀吗？隐藏后该分组所属的信息将会转移到所有分组下！"));
    EXPECT_EQ(node(tree.get(), "3K"), nullptr);
    EXPECT_EQ(value(QStringLiteral("Select IsHide From GroupT Where ID=3")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("Select GroupID From Recs Where ID=3")).toInt(), 3);

    // Showing asks the same question and keeps the node.
    tree->setCurrentItem(node(tree.get(), "5K"));
    IndexHide(tree.get(), conn(), QStringLiteral("Recs"), 0);
    EXPECT_EQ(box.LastPrompt(),
              QStringLiteral("确实要隐藏分组：\n\n管吗？隐藏后该分组所属的信息将会转移到所有分组下！"));
    EXPECT_NE(node(tree.get(), "5K"), nullptr);
    EXPECT_EQ(value(QStringLiteral("Select IsHide From GroupT Where ID=5")).toInt(), 0);
}

TEST_P(TreeEditTest, AddingMakesTheRootFirstThenUniqueBoundNames) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From GroupT")));
    QTreeWidget tree;
    SetTreeTable(&tree, QStringLiteral("GroupT"));
    MsgBoxCapture box;
    IndexAdd(&tree, conn(), 1); // an empty tree gets the root "所有", no box
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("所有"));
    EXPECT_TRUE(presets.isEmpty());
    const int root = NodeID(tree.topLevelItem(0));

    tree.setCurrentItem(tree.topLevelItem(0));
    IndexAdd(&tree, conn(), 0);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("该节点为根节点，不能增加同级节点！"));

    const QString hostile = QStringLiteral("O'Brien'); Delete From GroupT; --");
    answers.push_back(GroupInput{QStringLiteral("X1"), hostile});
    IndexAdd(&tree, conn(), 1);
    QTreeWidgetItem* added = tree.currentItem();
    ASSERT_NE(added, tree.topLevelItem(0));
    EXPECT_EQ(added->text(0), hostile);
    const int id = NodeID(added);
    EXPECT_EQ(value(QStringLiteral("Select Name From GroupT Where ID=") + QString::number(id)).toString(),
              hostile);
    EXPECT_EQ(value(QStringLiteral("Select ParentID From GroupT Where ID=") + QString::number(id)).toInt(),
              root);
    EXPECT_EQ(value(QStringLiteral("Select RelKey From GroupT Where ID=") + QString::number(id)).toString(),
              u',' + QString::number(id)); // below the root without a path

    // A sibling of it: the box opens with the anchor's code and an empty name.
    answers.push_back(GroupInput{QStringLiteral("X2"), QStringLiteral("  ")});
    answers.push_back(GroupInput{QStringLiteral("X2"), hostile});
    answers.push_back(GroupInput{QStringLiteral("X2"), QStringLiteral("第二组")});
    IndexAdd(&tree, conn(), 0);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("分组名称不能为空！"));
    IndexAdd(&tree, conn(), 0);
    EXPECT_EQ(box.LastPrompt(),
              QStringLiteral("分组[") + hostile + QStringLiteral("]已经存在，请重新输入！"));
    IndexAdd(&tree, conn(), 0);
    EXPECT_EQ(presets.last(), QStringLiteral("|"));
    EXPECT_EQ(childKeys(tree.topLevelItem(0)).count(u'K'), 2);
    EXPECT_EQ(orderOf(root), QString::number(id) + QStringLiteral(":0 ") +
                                 QString::number(NodeID(tree.currentItem())) + QStringLiteral(":1"));

    // Without the right nothing is asked.
    struct Deny : mdlSystem::PermissionSource {
        int GetGroupPermBase(const QString&) override { return 0; }
        QString GetGroupPermList(int, int) override { return {}; }
        bool IsOperDenied(int id, int pos) override { return id == 1034 && pos == 2; }
        bool HasUserOperPerm(int, int, int) override { return true; }
    } deny;
    mdlLinks::Data().permissions = &deny;
    gSession.UserName = QStringLiteral("张工");
    const int asked = int(presets.size());
    IndexAdd(&tree, conn(), 1);
    mdlLinks::Data().permissions = nullptr;
    EXPECT_TRUE(box.LastPrompt().startsWith(QStringLiteral("用户张工没有对该操作的权限")));
    EXPECT_EQ(presets.size(), asked);
}

TEST_P(TreeEditTest, ATableWithoutCodesTakesNewAndRenamedGroups) {
    QTreeWidget tree;
    SetTreeTable(&tree, QStringLiteral("NoCode"));
    bool showCode = false;
    QString condition;
    LoadIndex(&tree, conn(), nullptr, 0, showCode, QString(), condition);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    tree.setCurrentItem(tree.topLevelItem(0));
    answers.push_back(GroupInput{QStringLiteral("ignored"), QStringLiteral("新组")});
    IndexAdd(&tree, conn(), 1);
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From NoCode Where ParentID=1 And Name='新组'")).toInt(),
              1);
    ASSERT_EQ(tree.currentItem()->text(0), QStringLiteral("新组"));
    answers.push_back(GroupInput{QStringLiteral("ignored"), QStringLiteral("改名")});
    IndexReName(&tree, conn(), QString());
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From NoCode Where Name='改名'")).toInt(), 1);
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("改名"));
}

TEST_P(TreeEditTest, RenameTakesAnyNameAndKeepsTheLinkedRecordsInStep) {
    auto tree = openTree();
    MsgBoxCapture box;
    // A name another group has is taken: renaming checks no uniqueness.
    tree->setCurrentItem(node(tree.get(), "5K"));
    answers.push_back(GroupInput{QStringLiteral("A3"), QStringLiteral("阀")});
    IndexReName(tree.get(), conn(), QStringLiteral("Recs"));
    EXPECT_EQ(box.Count(), 0);
    EXPECT_EQ(presets.last(), QStringLiteral("A3|管"));
    EXPECT_EQ(node(tree.get(), "5K")->text(0), QStringLiteral("阀"));
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From GroupT Where Name='阀'")).toInt(), 2);
    tree->setCurrentItem(node(tree.get(), "2K"));

    // A failure in the linked records leaves the name as it was.
    const QString before = tableState();
    answers.push_back(GroupInput{QStringLiteral("A9"), QStringLiteral("水泵")});
    conn().SetFailAfter(4); // read, begin, name, code, then the records
    IndexReName(tree.get(), conn(), QStringLiteral("Recs"));
    conn().SetFailAfter(0);
    EXPECT_EQ(tableState(), before);
    EXPECT_EQ(node(tree.get(), "2K")->text(0), QStringLiteral("泵"));

    answers.push_back(GroupInput{QStringLiteral("A9"), QStringLiteral("水'泵")});
    IndexReName(tree.get(), conn(), QStringLiteral("Recs"));
    EXPECT_EQ(node(tree.get(), "2K")->text(0), QStringLiteral("水'泵"));
    EXPECT_EQ(value(QStringLiteral("Select Code From GroupT Where ID=2")).toString(), QStringLiteral("A9"));
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From Recs Where GroupName='水''泵'")).toInt(), 2);

    // The input box keeps a numbered prefix.
    node(tree.get(), "3K")->setText(0, QStringLiteral("2.阀"));
    tree->setCurrentItem(node(tree.get(), "3K"));
    QString offered;
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::Core().inputBox = [&](const InputBoxRequest& r) -> std::optional<QString> {
        offered = r.defaultText;
        return QStringLiteral("闸阀");
    };
    IndexReNameEx(tree.get(), conn(), QStringLiteral("Recs"));
    EXPECT_EQ(offered, QStringLiteral("阀"));
    EXPECT_EQ(node(tree.get(), "3K")->text(0), QStringLiteral("2.闸阀"));
    EXPECT_EQ(value(QStringLiteral("Select GroupName From Recs Where ID=3")).toString(),
              QStringLiteral("闸阀"));
    // The answer is taken as typed, blanks included.
    mdlLinks::Core().inputBox = [&](const InputBoxRequest&) -> std::optional<QString> {
        return QStringLiteral(" 球阀 ");
    };
    IndexReNameEx(tree.get(), conn(), QStringLiteral("Recs"));
    EXPECT_EQ(node(tree.get(), "3K")->text(0), QStringLiteral("2. 球阀 "));
    EXPECT_EQ(value(QStringLiteral("Select Name From GroupT Where ID=3")).toString(), QStringLiteral(" 球阀 "));
    EXPECT_EQ(box.Count(), 0);
}

// A name or code holding a NUL fails before any statement, as a statement would: the database
// layer's words go to the error log, on both engines alike; nothing is added or renamed.
TEST_P(TreeEditTest, AGroupNameWithANulIsRefused) {
    auto tree = openTree();
    MsgBoxCapture box(vbOK);
    const QString nul = QStringLiteral("水") + QChar(0) + QStringLiteral("泵");
    QString why;
    ASSERT_FALSE(vdb::CheckBoundText(nul, &why));
    const QString before = tableState();
    tree->setCurrentItem(node(tree.get(), "2K"));
    const struct {
        const char* what;
        GroupInput input;
        int mode; // 0 add a sibling, 1 add below, 2 rename, 3 rename by name only
    } cases[] = {
        {"add, name", {QStringLiteral("A1"), nul}, 1},
        {"add, code", {QStringLiteral("A") + QChar(0), QStringLiteral("新组")}, 0},
        {"rename, name", {QStringLiteral("A1"), nul}, 2},
        {"rename, code", {QStringLiteral("A") + QChar(0), QStringLiteral("新名")}, 2},
        {"rename by name", {QString(), nul}, 3},
    };
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box.Clear();
        answers.push_back(c.input);
        mdlLinks::Core().inputBox = [&](const InputBoxRequest&) -> std::optional<QString> { return c.input.name; };
        const int nodes = int(AllNodes(tree.get()).size());
        if (c.mode < 2)
            IndexAdd(tree.get(), conn(), c.mode);
        else if (c.mode == 2)
            IndexReName(tree.get(), conn(), QStringLiteral("Recs"));
        else
            IndexReNameEx(tree.get(), conn(), QStringLiteral("Recs"));
        EXPECT_EQ(box.Count(), 0);
        EXPECT_TRUE(vb::FromCP936(programDir.ErrorLog()).contains(why));
        EXPECT_EQ(int(AllNodes(tree.get()).size()), nodes);
        EXPECT_EQ(node(tree.get(), "2K")->text(0), QStringLiteral("泵"));
        EXPECT_EQ(tableState(), before);
        answers.clear();
    }
}

TEST_P(TreeEditTest, EntriesOfOneListMoveToTheTopLevel) {
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Insert Into Pub_TypeDetail (ID, ObjID, ParentID, OrderNo, Name) Values "
                       "(1, 5, 0, 1, 'a'), (2, 5, 1, 0, 'b'), (3, 6, 1, 0, 'c')")));
    auto groups = openTree();
    const QString before = tableState();
    IndexMoveAllToRoot(groups.get(), conn(), 5); // only the lookup-list entries move so
    EXPECT_EQ(tableState(), before);

    QTreeWidget tree;
    SetTreeTable(&tree, QStringLiteral("Pub_TypeDetail"));
    IndexMoveAllToRoot(&tree, conn(), 5);
    EXPECT_EQ(topKeys(&tree), QStringLiteral("2K 1K"));
    EXPECT_EQ(value(QStringLiteral("Select ParentID From Pub_TypeDetail Where ID=2")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("Select ParentID From Pub_TypeDetail Where ID=3")).toInt(),
              1); // another list
}

TEST_P(TreeEditTest, SubtreeCopiesGetTheirKeysBack) {
    auto tree = openTree();
    QTreeWidgetItem* copy = CopyChildNodes(node(tree.get(), "2K"), node(tree.get(), "11K"), tree.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(NodeKey(copy), QStringLiteral("2KM"));
    EXPECT_EQ(childKeys(copy), QStringLiteral("4KM"));
    delete node(tree.get(), "2K");
    ResetNodeKeys(copy);
    EXPECT_EQ(childKeys(node(tree.get(), "11K")), QStringLiteral("2K"));
    EXPECT_EQ(NodeTag(node(tree.get(), "4K")).toInt(), 3); // its new parent's tag plus 1
    EXPECT_EQ(childKeys(node(tree.get(), "2K")), QStringLiteral("4K"));
}

VR_INSTANTIATE_DB_TEST(TreeEditTest);

} // namespace
