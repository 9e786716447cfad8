// Large trees: the look-up by key stays right through every way a tree changes, and a group table
// of ten thousand rows loads quickly.
#include "tree_fixture.h"

#include "data/grid_tree.h"
#include "platform/grid/flex_grid.h"

#include <QTreeWidgetItemIterator>

namespace {

using treetest::TreeTest;
using namespace mdlIndex;

// What a walk of the whole tree finds for the key: the look-up must agree with it.
QTreeWidgetItem* walkFind(QTreeWidget* tree, const QString& key) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (NodeKey(*it) == key) return *it;
    return nullptr;
}

QString key(int id) {
    return QString::number(id) + u'K';
}

TEST(TreeLookUp, KeysStayRightThroughAddRemoveMoveRekeyAndClear) {
    QTreeWidget tree;
    constexpr int groups = 50, perGroup = 60;
    QList<QTreeWidgetItem*> tops;
    for (int g = 0; g < groups; ++g) {
        QTreeWidgetItem* top = AddNode(&tree, nullptr, key(g + 1), QStringLiteral("g"));
        tops << top;
        for (int c = 0; c < perGroup; ++c)
            AddNode(&tree, top, key(1000 + g * perGroup + c), QStringLiteral("c"));
    }
    // Looked up once so the index exists before the tree changes under it.
    ASSERT_EQ(NodeByKey(&tree, key(1)), tops[0]);
    const auto agrees = [&](const QList<int>& ids) {
        for (int id : ids)
            if (NodeByKey(&tree, key(id)) != walkFind(&tree, key(id)))
                return ::testing::AssertionFailure() << id;
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(agrees({1, 25, 50, 1000, 1000 + 25 * perGroup + 7, 1000 + groups * perGroup - 1}));

    // Removing a group takes its subtree out of the index; the nodes are gone.
    delete tops[3];
    EXPECT_EQ(NodeByKey(&tree, key(4)), nullptr);
    EXPECT_EQ(NodeByKey(&tree, key(1000 + 3 * perGroup + 5)), nullptr);
    // A child taken off and put under another group is found in its new place.
    QTreeWidgetItem* moved = tops[5]->takeChild(2);
    EXPECT_EQ(NodeByKey(&tree, NodeKey(moved)), nullptr);
    tops[9]->insertChild(0, moved);
    EXPECT_EQ(NodeByKey(&tree, NodeKey(moved)), moved);
    EXPECT_EQ(NodeByKey(&tree, NodeKey(moved))->parent(), tops[9]);
    // A whole group moved to the top level, and a subtree built off the tree and put in.
    QTreeWidgetItem* lifted =
        tops[7]->parent() ? nullptr : tree.takeTopLevelItem(tree.indexOfTopLevelItem(tops[7]));
    ASSERT_TRUE(lifted);
    tops[0]->addChild(lifted);
    EXPECT_EQ(NodeByKey(&tree, key(1000 + 7 * perGroup + 59))->parent(), lifted);
    QTreeWidgetItem* offTree = AddNode(nullptr, nullptr, key(90000), QStringLiteral("n"));
    AddNode(nullptr, offTree, key(90001), QStringLiteral("n"));
    EXPECT_EQ(NodeByKey(&tree, key(90001)), nullptr);
    tree.addTopLevelItem(offTree);
    EXPECT_EQ(NodeByKey(&tree, key(90001))->parent(), offTree);
    // A node given a new key answers to it alone.
    SetNodeKey(tops[10], key(77777));
    EXPECT_EQ(NodeByKey(&tree, key(11)), nullptr);
    EXPECT_EQ(NodeByKey(&tree, key(77777)), tops[10]);
    // Two nodes of one key: the first in tree order, as a walk finds it.
    QTreeWidgetItem* twin = AddNode(&tree, tops[0], key(30), QStringLiteral("twin"));
    EXPECT_EQ(NodeByKey(&tree, key(30)), twin);
    delete twin;
    EXPECT_EQ(NodeByKey(&tree, key(30)), tops[29]);
    EXPECT_TRUE(agrees({4, 6, 10, 11, 30, 1000 + 5 * perGroup + 2, 1000 + 9 * perGroup, 90000, 77777}));

    tree.clear();
    EXPECT_EQ(NodeByKey(&tree, key(1)), nullptr);
    EXPECT_EQ(NodeByKey(&tree, key(90001)), nullptr);
    QTreeWidgetItem* fresh = AddNode(&tree, nullptr, key(1), QStringLiteral("again"));
    EXPECT_EQ(NodeByKey(&tree, key(1)), fresh);
    EXPECT_EQ(NodeByKey(&tree, QString()), nullptr);
}

TEST(TreeLookUp, EveryNodeOfTheFolderPictureSharesOneIcon) {
    QTreeWidget tree;
    QTreeWidgetItem* a = AddNode(&tree, nullptr, key(1), QStringLiteral("a"), 1);
    QTreeWidgetItem* b = AddNode(&tree, a, key(2), QStringLiteral("b"), 3);
    QTreeWidgetItem* open = AddNode(&tree, a, key(3), QStringLiteral("c"), 2);
    EXPECT_FALSE(a->icon(0).isNull());
    EXPECT_EQ(a->icon(0).cacheKey(), b->icon(0).cacheKey());
    EXPECT_NE(a->icon(0).cacheKey(), open->icon(0).cacheKey());
}

class TreeLargeTest : public TreeTest {
protected:
    static constexpr int kGroups = 10000;
    // Ten thousand groups: 100 at the top, each with 99 children in two levels.
    void fillGroups() {
        ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From GroupT")));
        vdb::TransGuard guard(conn());
        for (int id = 1; id <= kGroups; ++id) {
            const int parent = id <= 100 ? 0 : id <= 5000 ? (id - 101) / 49 + 1 : id - 4900;
            ASSERT_TRUE(conn().ExecuteP(
                QStringLiteral(
                    "Insert Into GroupT (ID, ParentID, OrderNo, Code, Name, IsHide) Values (?,?,?,?,?,0)"),
                {id, parent, id, QStringLiteral("C%1").arg(id), QStringLiteral("组%1").arg(id)}));
        }
        ASSERT_TRUE(guard.Commit());
    }
};

TEST_P(TreeLargeTest, TenThousandGroupsLoadWholeAndQuickly) {
    ASSERT_NO_FATAL_FAILURE(fillGroups());
    QTreeWidget tree;
    SetTreeTable(&tree, QStringLiteral("GroupT"));
    tree.show();
    vrtest::WorkClock clock(&conn());
    LoadIndexAll(&tree, conn(), nullptr, 0, false, QString());
    const qint64 wholeMs = clock.elapsedMs();
    EXPECT_EQ(AllNodes(&tree).size(), kGroups);
    EXPECT_EQ(tree.topLevelItemCount(), 100);
    ASSERT_TRUE(NodeByKey(&tree, key(5100)) && NodeByKey(&tree, key(200)));
    EXPECT_EQ(NodeByKey(&tree, key(5100))->parent(), NodeByKey(&tree, key(200)));
    EXPECT_EQ(NodeByKey(&tree, key(200))->parent(), NodeByKey(&tree, key(3)));
    EXPECT_TRUE(NodeByKey(&tree, key(200))->isExpanded());
    // A walk of the tree per node added took tens of seconds here; the bound (processor time, so
    // a busy machine does not fail it) leaves room for slow machines and still catches it.
    EXPECT_LT(wholeMs, 3000) << "ms " << wholeMs;

    // The same level by level: the first level, then every group opened through the loader.
    QTreeWidget lazy;
    SetTreeTable(&lazy, QStringLiteral("GroupT"));
    QObject::connect(&lazy, &QTreeWidget::itemExpanded, &lazy, [&](QTreeWidgetItem* item) {
        bool showCode = false;
        QString c;
        LoadIndex(&lazy, conn(), item, 0, showCode, QString(), c);
    });
    clock.restart();
    bool showCode = true;
    QString condition = QStringLiteral("IsHide=0");
    LoadIndex(&lazy, conn(), nullptr, 0, showCode, QString(), condition);
    ExpandNode(&lazy);
    const qint64 lazyMs = clock.elapsedMs();
    EXPECT_EQ(lazy.topLevelItemCount(), 100);
    // The nodes at the indexes 1 to N, N as many as there were when it started (the groups and
    // their placeholders), in the order they were added: every first-level group opens, and then the
    // first of the nodes its loads appended; the rest stay closed.
    ASSERT_TRUE(NodeByKey(&lazy, key(101)) && NodeByKey(&lazy, key(5001)));
    EXPECT_EQ(NodeByKey(&lazy, key(101))->parent(), NodeByKey(&lazy, key(1)));
    EXPECT_TRUE(NodeByKey(&lazy, key(101))->isExpanded());
    EXPECT_EQ(NodeByKey(&lazy, key(5001))->parent(), NodeByKey(&lazy, key(101)));
    EXPECT_EQ(NodeByKey(&lazy, key(100))->text(0), QStringLiteral("C100|组100"));
    ASSERT_TRUE(NodeByKey(&lazy, key(150)) && NodeByKey(&lazy, key(4999)));
    EXPECT_EQ(NodeByKey(&lazy, key(150))->parent(), NodeByKey(&lazy, key(2))); // the second group opened
    EXPECT_TRUE(NodeByKey(&lazy, key(100))->isExpanded());
    EXPECT_FALSE(NodeByKey(&lazy, key(4999))->isExpanded()); // appended past N
    EXPECT_EQ(NodeByKey(&lazy, key(9899)), nullptr);
    EXPECT_LT(lazyMs, 3000) << "ms " << lazyMs;
}

TEST_P(TreeLargeTest, CheckedListsAndRightsOverManyNodes) {
    ASSERT_NO_FATAL_FAILURE(fillGroups());
    QTreeWidget tree;
    SetTreeTable(&tree, QStringLiteral("GroupT"));
    LoadIndexAll(&tree, conn(), nullptr, 0, false, QString());
    QStringList ids;
    for (int id = 3; id <= kGroups; id += 3)
        ids << QString::number(id);
    SetSelectNodeIndex(&tree, ids.join(u','));
    const QStringList checked = GetSelectNodeIndex(&tree).split(u',');
    EXPECT_EQ(QSet<QString>(checked.begin(), checked.end()), QSet<QString>(ids.begin(), ids.end()));
    EXPECT_EQ(PermStringOf(&tree).count(u'|'), ids.size() + 1);
}

// A wide level after its sub-groups came in behind the server's last look at the table (its
// statistics say every group is at the top): the sub-group signs must not cost a scan of the table
// per group. The tree and the outline grid both show the level with the right signs in bounded time.
TEST_P(TreeLargeTest, WideLevelOpensQuicklyWithStatisticsTakenBeforeItsSubGroups) {
    constexpr int kTop = 10000;
    const bool pg = isPg();
    const QString series = pg ? QStringLiteral("generate_series(1, %1) i").arg(kTop) : QStringLiteral("n");
    const QString with = pg ? QString()
                            : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                             "WHERE i < %1) ")
                                  .arg(kTop);
    // The top level first, then the statistics, then a sub-group under every odd group.
    ASSERT_TRUE(conn().ExecuteScript(
        QStringLiteral("DELETE FROM GroupT; CREATE INDEX GroupT_Parent ON GroupT (ParentID);"
                       "%1INSERT INTO GroupT (ID, ParentID, OrderNo, Code, Name, IsHide) "
                       "SELECT i, 0, i, 'C' || i, 'G' || i, 0 FROM %2; ANALYZE;"
                       "%1INSERT INTO GroupT (ID, ParentID, OrderNo, Code, Name, IsHide) "
                       "SELECT %3 + i, i, i, 'S' || i, 'S' || i, 0 FROM %2 WHERE i % 2 = 1;")
            .arg(with, series)
            .arg(kTop)))
        << conn().LastError().toStdString();

    vrtest::WorkClock clock(&conn());
    QTreeWidget tree;
    SetTreeTable(&tree, QStringLiteral("GroupT"));
    bool showCode = false;
    QString condition;
    LoadIndex(&tree, conn(), nullptr, 0, showCode, QString(), condition);
    const qint64 treeMs = clock.elapsedMs();
    ASSERT_EQ(tree.topLevelItemCount(), kTop);
    for (int id : {1, 2, 9999, 10000}) // odd groups open, even ones do not
        EXPECT_EQ(NodeByKey(&tree, key(id))->childCount(), id % 2) << id;

    FlexGrid grid;
    grid.SetCols(3);
    grid.SetFixedRows(1);
    grid.SetRows(1);
    grid.SetColKey(1, QStringLiteral("Code"));
    grid.SetColKey(2, QStringLiteral("ID"));
    clock.restart();
    mdlGridEx::LoadGridIndex(&grid, conn(), QStringLiteral("GroupT"));
    const qint64 gridMs = clock.elapsedMs();
    ASSERT_EQ(grid.Rows(), 1 + 2 * kTop); // a group and its placeholder each
    // The placeholder tells sub-groups (-2) from members only (-1).
    // The top level comes reversed: 10000 (members only) first, then 9999 (with sub-groups).
    EXPECT_EQ(grid.RowData(2).toInt(), -1);
    EXPECT_EQ(grid.RowData(4).toInt(), -2);
    // A scan per group took over ten seconds of the server's processor here; the level alone takes
    // a fraction of a second.
    EXPECT_LT(treeMs, 3000) << "ms " << treeMs;
    EXPECT_LT(gridMs, 3000) << "ms " << gridMs;
}

VR_INSTANTIATE_DB_TEST(TreeLargeTest);

} // namespace
