// Tree loading, checked-ID lists, group rights and node look-ups on a small group table.
#include "tree_fixture.h"

#include "platform/db/recordset.h"

#include <QComboBox>

namespace {

using treetest::TreeTest;
using namespace mdlIndex;

// The expectations in these tests rest on one shape of GroupT: 1, 6 and 11 at the top, 2, 3 and 5
// under 1, 4 under 2, and one hidden row under 6. Keys are the ID plus K, and a placeholder child
// has its parent's key plus ^T.
TEST_P(TreeTest, LazyLoadingRunsEachLevelOnceAndMarksOnlyGroupsWithChildRows) {
    auto tree = lazyTree();
    EXPECT_EQ(topKeys(tree.get()), QStringLiteral("1K 6K 11K"));
    QTreeWidgetItem* g1 = node(tree.get(), "1K");
    EXPECT_EQ(childKeys(g1), QStringLiteral("1K^T")); // a placeholder draws the expand sign
    EXPECT_EQ(node(tree.get(), "11K")->childCount(), 0);
    EXPECT_EQ(NodeTag(g1).toInt(), 1);

    // Opening a group: one query for its level, one grouped read for which of its rows have rows
    // under them.
    EXPECT_EQ(statements([&] { g1->setExpanded(true); }), 2);
    EXPECT_EQ(childKeys(g1), QStringLiteral("2K 3K 5K"));
    EXPECT_EQ(node(tree.get(), "2K")->text(0), QStringLiteral("泵"));
    EXPECT_EQ(NodeTag(node(tree.get(), "2K")).toInt(), 2);
    EXPECT_EQ(childKeys(node(tree.get(), "2K")), QStringLiteral("2K^T"));
    // Opening it again, or after closing it, asks nothing.
    g1->setExpanded(false);
    // The first opening swapped the placeholder for real rows, so nothing is left to tell the
    // handler to load. A count above 0 here would mean that each reopening reads the level again.
    EXPECT_EQ(statements([&] { g1->setExpanded(true); }), 0);
    // A group whose only child is hidden shows an expand sign; opening it shows nothing.
    QTreeWidgetItem* g6 = node(tree.get(), "6K");
    // This one child is the placeholder. The sign depends on rows existing under 6, while the load
    // applies IsHide=0, so the sign can promise more than the opening delivers.
    EXPECT_EQ(g6->childCount(), 1);
    ExpandNode(tree.get()); // opens every node there, loading 2K and 6K through the handler
    EXPECT_EQ(childKeys(node(tree.get(), "2K")), QStringLiteral("4K"));
    EXPECT_EQ(g6->childCount(), 0);
    EXPECT_TRUE(g6->isExpanded());

    // Where the level's read fails it is read through a record set: the same signs.
    auto again = std::make_unique<QTreeWidget>();
    SetTreeTable(again.get(), QStringLiteral("GroupT"));
    bool showCode = false;
    QString condition = QStringLiteral("IsHide=0");
    // Makes the level's first read fail. The setting belongs to the connection, so it goes back to
    // 0 straight after the load, before anything else uses the connection.
    conn().SetFailAfter(1);
    LoadIndex(again.get(), conn(), nullptr, 0, showCode, QString(), condition);
    conn().SetFailAfter(0);
    EXPECT_EQ(topKeys(again.get()), QStringLiteral("1K 6K 11K"));
    EXPECT_EQ(childKeys(node(again.get(), "1K")), QStringLiteral("1K^T"));
    EXPECT_EQ(node(again.get(), "11K")->childCount(), 0);
}

TEST_P(TreeTest, LevelQueriesTakeConditionsRootsAndIdLists) {
    struct Case {
        const char* what;
        int root;
        QString ids, condition, trimmed, keys;
    } cases[] = {
        {"condition without And",
         0,
         {},
         QStringLiteral("  IsHide=0 "),
         QStringLiteral("IsHide=0"),
         QStringLiteral("1K 6K 11K")},
        {"condition with And in any case",
         0,
         {},
         QStringLiteral("aNd Code<>'B'"),
         QStringLiteral("aNd Code<>'B'"),
         QStringLiteral("1K 11K")},
        {"ID list", 0, QStringLiteral("11,6"), {}, {}, QStringLiteral("6K 11K")},
        {"an ID list keeps to its numbers", 0, QStringLiteral("6,11) Or (1=1"), {}, {}, QStringLiteral("6K")},
        {"a root shows that row alone", 2, QStringLiteral("6"), {}, {}, QStringLiteral("2K")},
        {"the condition applies to the root",
         2,
         {},
         QStringLiteral("IsHide=1"),
         QStringLiteral("IsHide=1"),
         QString()},
    };
    // Rows come in table order, not list order: "11,6" gives 6 then 11. In "6,11) Or (1=1" the
    // second entry is not a plain number and is dropped whole, so not even 11 appears. A root of 2
    // overrides the list "6" and shows row 2 itself, not its children; row 2 is not hidden, so
    // IsHide=1 leaves nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTreeWidget tree;
        // The loaders take no table name; they find it on the widget, so this has to come before
        // every load.
        SetTreeTable(&tree, QStringLiteral("GroupT"));
        bool showCode = false;
        // LoadIndex takes the condition by reference and hands it back trimmed, so it needs a copy
        // that can be written to. The last check of the loop reads that result.
        QString condition = c.condition;
        LoadIndex(&tree, conn(), nullptr, c.root, showCode, c.ids, condition);
        EXPECT_EQ(topKeys(&tree), c.keys);
        EXPECT_EQ(condition, c.trimmed);
    }
}

TEST_P(TreeTest, CodesShowWhereTheTableHasThem) {
    QTreeWidget tree;
    SetTreeTable(&tree, QStringLiteral("GroupT"));
    bool showCode = true;
    QString condition;
    LoadIndex(&tree, conn(), nullptr, 0, showCode, QString(), condition);
    EXPECT_TRUE(showCode);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("A|设备"));

    QTreeWidget noCode;
    SetTreeTable(&noCode, QStringLiteral("NoCode"));
    // showCode is still true from the load above. NoCode has no codes to show, so the load falls
    // back to names and reports this through the flag.
    LoadIndex(&noCode, conn(), nullptr, 0, showCode, QString(), condition);
    EXPECT_FALSE(showCode); // the caller's flag is cleared
    EXPECT_EQ(noCode.topLevelItem(0)->text(0), QStringLiteral("x"));

    QTreeWidget noCodeEx;
    SetTreeTable(&noCodeEx, QStringLiteral("NoCode"));
    LoadIndexEx(&noCodeEx, conn(), nullptr, 0, true, QString());
    // LoadIndexEx gets the flag by value and cannot clear it for the caller. Asked for codes that
    // the table lacks, it leaves the tree empty instead of falling back to names.
    EXPECT_EQ(noCodeEx.topLevelItemCount(), 0);

    // A row whose key the tree holds already is passed over, and the rows after it show names only.
    QTreeWidget twice;
    SetTreeTable(&twice, QStringLiteral("GroupT"));
    AddNode(&twice, nullptr, QStringLiteral("6K"), QStringLiteral("在前"), 1, 0);
    // The NoCode load cleared the flag, so it is set again; otherwise no row here would show a
    // code and the change part way through the level would go unnoticed.
    showCode = true;
    LoadIndex(&twice, conn(), nullptr, 0, showCode, QString(), condition);
    EXPECT_FALSE(showCode);
    EXPECT_EQ(topKeys(&twice), QStringLiteral("6K 1K 11K"));
    // The node that was there first keeps its place and text. Row 1 was added before the clash and
    // has its code; row 11 comes after it and shows 工具 without "C|".
    EXPECT_EQ(twice.topLevelItem(0)->text(0), QStringLiteral("在前"));
    EXPECT_EQ(twice.topLevelItem(1)->text(0), QStringLiteral("A|设备"));
    EXPECT_EQ(twice.topLevelItem(2)->text(0), QStringLiteral("工具"));
}

TEST_P(TreeTest, WholeTreeLoadersAndTheIndentedCombo) {
    QTreeWidget ex;
    SetTreeTable(&ex, QStringLiteral("GroupT"));
    LoadIndexEx(&ex, conn(), nullptr, 0, true, QString());
    EXPECT_EQ(topKeys(&ex), QStringLiteral("1K 6K 11K"));
    // Row 11 has no children, and LoadIndex gave it no sign. LoadIndexEx puts a placeholder under
    // it all the same.
    EXPECT_EQ(childKeys(node(&ex, "11K")), QStringLiteral("11K^T")); // every group can open
    EXPECT_EQ(ex.topLevelItem(0)->text(0), QStringLiteral("A设备"));
    EXPECT_EQ(NodeTag(ex.topLevelItem(0)).toInt(), 0);
    // The ID argument stays 0; the node passed in decides which level is read. Its placeholder
    // must be gone afterwards, leaving just the three sub-groups.
    LoadIndexEx(&ex, conn(), node(&ex, "1K"), 0, true, QString());
    EXPECT_EQ(childKeys(node(&ex, "1K")), QStringLiteral("2K 3K 5K"));
    EXPECT_EQ(NodeTag(node(&ex, "3K")).toInt(), 3);

    QTreeWidget all;
    SetTreeTable(&all, QStringLiteral("GroupT"));
    // The whole table comes in one statement and is nested from there, so the count does not grow
    // with the number of groups. No condition is given, so the hidden 旧表 appears too.
    EXPECT_EQ(statements([&] { LoadIndexAll(&all, conn(), nullptr, 0, true, QString()); }), 1);
    QStringList order;
    for (QTreeWidgetItem* n : AllNodes(&all))
        order << n->text(0);
    EXPECT_EQ(order.join(u' '),
              QStringLiteral("A设备 泵 离心泵 阀 管 B仪表 旧表 C工具")); // codes on the first level only
    EXPECT_TRUE(node(&all, "2K")->isExpanded());

    // A five-level chain for the combo.
    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "Insert Into GroupT (ID, ParentID, OrderNo, Name) Values (40, 4, 0, 'L4'), (41, 40, 0, 'L5')")));
    QComboBox combo;
    SetTreeTable(&combo, QStringLiteral("GroupT"));
    LoadIndexCmb(&combo, conn(), 1, 0, QString(), false);
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i) + u'/' + combo.itemData(i, IndentRole).toString() + u'/' +
                     combo.itemData(i, ImageRole).toString() +
                     combo.itemData(i, SelectedImageRole).toString();
    // Each entry reads text/indent/normal and selected image. The image pair changes with the
    // level, 12, 34, 56, 78, and stays at 78 from the fourth level on, which is why L4 and L5
    // share it.
    EXPECT_EQ(items.join(u' '),
              QStringLiteral("设备/1/12 泵/2/34 离心泵/3/56 L4/4/78 L5/5/78 阀/2/34 管/2/34 "
                             "仪表/1/12 旧表/2/34 工具/1/12"));
    combo.setCurrentIndex(1); // 泵 with two deeper items below, then 阀 at its level
    // The chosen group's own ID comes first. Items 4, 40 and 41 follow with indents 3, 4 and 5,
    // all deeper than 2; 阀 is back at indent 2 and ends the run.
    EXPECT_EQ(GetChildIndex(&combo), QStringLiteral("2,4,40,41"));
    combo.setCurrentIndex(-1);
    EXPECT_EQ(GetChildIndex(&combo), QString());
}

TEST_P(TreeTest, RecordsHangUnderTheirGroupOnce) {
    auto tree = lazyTree();
    QTreeWidgetItem* g2 = node(tree.get(), "2K");
    ASSERT_EQ(g2, nullptr); // not loaded yet
    node(tree.get(), "1K")->setExpanded(true);
    g2 = node(tree.get(), "2K");
    // The second pass must find the records already there and add nothing.
    for (int i = 0; i < 2; ++i)
        LoadIndexChild(tree.get(), conn(), QStringLiteral("Recs"), QStringLiteral("GroupID"), g2, false,
                       QStringLiteral("Name"), QStringLiteral("GroupName"));
    // Records already hanging under the group must not make it look loaded: opening it still has
    // to fetch sub-group 4.
    g2->setExpanded(true); // the sub-groups come after the records
    EXPECT_EQ(childKeys(g2), QStringLiteral("2K1C 2K2C 4K"));
    EXPECT_EQ(node(tree.get(), "2K1C")->text(0), QStringLiteral("P-1[泵]"));
    // Checked items stand for their group; the subtree list leaves them out.
    node(tree.get(), "2K1C")->setCheckState(0, Qt::Checked);
    // The record's key 2K1C begins with its group's key 2K, and the result is the group's ID 2,
    // although 2K itself is not checked.
    EXPECT_EQ(GetSelectNodeIndex(tree.get()), QStringLiteral("2"));
    // Children come before their parent: 4 before 2, then 3 and 5, and the starting group 1 last.
    // A group without children gives just its own ID.
    EXPECT_EQ(GetNodeChildIndexS(node(tree.get(), "1K")), QStringLiteral("4,2,3,5,1"));
    EXPECT_EQ(GetNodeChildIndexS(node(tree.get(), "5K")), QStringLiteral("5"));
}

TEST_P(TreeTest, CheckedIdListsRoundTrip) {
    QTreeWidget tree;
    SetTreeTable(&tree, QStringLiteral("GroupT"));
    LoadIndexAll(&tree, conn(), nullptr, 0, false, QString());
    EXPECT_EQ(GetSelectNodeIndex(&tree), QString());
    SetSelectNodeIndex(&tree, QStringLiteral("1,2"));
    EXPECT_EQ(GetSelectNodeIndex(&tree), QStringLiteral("1,2")); // not 11 for 1
    SetSelectNodeIndex(&tree, QStringLiteral("11"));
    // The result follows the order of the tree, not the order in which marks were set.
    EXPECT_EQ(GetSelectNodeIndex(&tree), QStringLiteral("1,2,11")); // marks are only added
    EXPECT_TRUE(NodeKeyExists(QStringLiteral("11K"), &tree));
    EXPECT_FALSE(NodeKeyExists(QStringLiteral("11k"), &tree));
    ClearTreeNodes(&tree);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST_P(TreeTest, GroupRightsRoundTripThroughPermStrings) {
    // The rights row is filed under the base plus this number: 2000 + 106 = 2106, the RoleID that
    // stored() looks for. Its UserID 5 comes from the user node's key 5K.
    gSoftID = 106;
    const int base = 2000;
    QTreeWidget users;
    QTreeWidgetItem* group = AddNode(&users, nullptr, QStringLiteral("100K"), QStringLiteral("维修部"));
    QTreeWidgetItem* user = AddNode(&users, group, QStringLiteral("5K"), QStringLiteral("张工"));
    QTreeWidget groups;
    SetTreeTable(&groups, QStringLiteral("GroupT"));
    LoadIndexAll(&groups, conn(), nullptr, 0, false, QString());
    auto stored = [&] {
        return value(QStringLiteral("Select PermString From Sys_Permission Where UserID=5 And RoleID=2106"))
            .toString();
    };
    MsgBoxCapture box;

    // Both refusals come before anything is written: with no current node, and with a department
    // instead of a user. Each has its own prompt.
    users.setCurrentItem(nullptr);
    SaveUserGroupPerm(&users, &groups, base, 0);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("请选定要保存的用户！"));
    users.setCurrentItem(group);
    SaveUserGroupPerm(&users, &groups, base, 0);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("请选定要授权的用户"));

    users.setCurrentItem(user);
    SelectTree(&groups, QStringLiteral("UNSELALL"));
    SaveUserGroupPerm(&users, &groups, base, 0); // no row yet: one is added
    EXPECT_EQ(stored(), QStringLiteral("|"));
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经成功保存！"));
    SetSelectNodeIndex(&groups, QStringLiteral("3,11"));
    SaveUserGroupPerm(&users, &groups, base, 0);
    // Every ID stands between bars, so a group can be looked up as a whole entry. The count of 1
    // below shows that the second save updated the row that the first one added.
    EXPECT_EQ(stored(), QStringLiteral("|3|11|"));
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From Sys_Permission")).toInt(), 1);

    // Everything is marked first so that the load has marks to take away. Unlike
    // SetSelectNodeIndex, which only adds, LoadUserGroupPerm replaces the marks with the stored
    // ones.
    SelectTree(&groups, QStringLiteral("SelAll"));
    LoadUserGroupPerm(&users, &groups, base, 0);
    EXPECT_EQ(GetSelectNodeIndex(&groups), QStringLiteral("3,11")); // "|11|" grants no group 1
    // Two runs of unsel end with the marks they began with, and an unknown command changes
    // nothing.
    SelectTree(&groups, QStringLiteral("unsel"));
    SelectTree(&groups, QStringLiteral("unsel"));
    SelectTree(&groups, QStringLiteral("other"));
    EXPECT_EQ(GetSelectNodeIndex(&groups), QStringLiteral("3,11"));
    EXPECT_TRUE(PermGrants(QStringLiteral("|11|"), 11));
    EXPECT_FALSE(PermGrants(QStringLiteral("|11|"), 1));

    // A group chosen in the user tree leaves the marks alone; another user without a row has none.
    users.setCurrentItem(group);
    LoadUserGroupPerm(&users, &groups, base, 0);
    EXPECT_EQ(GetSelectNodeIndex(&groups), QStringLiteral("3,11"));
    users.setCurrentItem(user);
    // The current user is still 5; only the last argument differs, 9 instead of 0. No rights were
    // saved for it, and a missing row clears all marks.
    LoadUserGroupPerm(&users, &groups, base, 9);
    EXPECT_EQ(GetSelectNodeIndex(&groups), QString());
}

TEST_P(TreeTest, LookUpsAndRevealingANodeInALazyTree) {
    // The chain runs from the nearest parent upwards and leaves out the group itself: 4 lies under
    // 2, and 2 under 1. A top group and an unknown ID both give an empty string, so the result
    // cannot tell them apart.
    EXPECT_EQ(GetParentChain(conn(), 4, QStringLiteral("GroupT")), QStringLiteral("2,1"));
    EXPECT_EQ(GetParentChain(conn(), 1, QStringLiteral("GroupT")), QString());
    EXPECT_EQ(GetParentChain(conn(), 99, QStringLiteral("GroupT")), QString());
    EXPECT_EQ(GetParentNodeName(conn(), 4, QStringLiteral("GroupT")), QStringLiteral("泵"));
    EXPECT_EQ(GetParentNodeName(conn(), 1, QStringLiteral("GroupT")), QString());
    QString name = QStringLiteral("kept");
    EXPECT_FALSE(GetParentName(conn(), 99, QStringLiteral("GroupT"), name).isValid());
    EXPECT_EQ(name, QStringLiteral("kept"));
    // The return value is the parent's ID, 1, but the name filled in is that of row 3 itself. For
    // an unknown ID the result is invalid and the caller's name stays as it was.
    EXPECT_EQ(GetParentName(conn(), 3, QStringLiteral("GroupT"), name).toInt(), 1);
    EXPECT_EQ(name, QStringLiteral("阀"));

    auto tree = lazyTree();
    // A fresh lazy tree holds only the top level, so the levels under 1K and then 2K must be
    // loaded before 4K exists. The node found also becomes the current one.
    QTreeWidgetItem* found = FindNodeByDB(conn(), tree.get(), 4, QStringLiteral("IsHide=0"), 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(NodeKey(found), QStringLiteral("4K"));
    EXPECT_EQ(tree->currentItem(), found);
    EXPECT_EQ(FindNodeByDB(conn(), tree.get(), 99, QString(), 0), nullptr);

    // The default group of a new record: the group named like the user's department.
    gSession.UserDept = QStringLiteral("阀");
    gSession.UseDftDept = 0;
    EXPECT_FALSE(GetDftDeptID(QStringLiteral("GroupT")).isValid());
    gSession.UseDftDept = 1;
    EXPECT_EQ(GetDftDeptID(QStringLiteral("GroupT")).toInt(), 3);
    // The quotes must stay part of the name being compared. No group is called that, so nothing is
    // found; read as SQL, the condition would match every row.
    gSession.UserDept = QStringLiteral("x' Or '1'='1");
    EXPECT_FALSE(GetDftDeptID(QStringLiteral("GroupT")).isValid());
    // The session is global, so both fields are put back for the tests that run after this one.
    gSession.UseDftDept = 0;
    gSession.UserDept.clear();
}

// TEST_P only defines the cases; they need an instantiation with parameters to run.
VR_INSTANTIATE_DB_TEST(TreeTest);

} // namespace
