// The template tree: read from the rows of RptList on both engines and from a folder on disk; adding,
// inserting, finding, removing and page totals.
#include "platform/db/recordset.h"
#include "reports/cls_rpt.h"
#include "support/db_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a detached node that the caller owns until it is moved into Add or AddNew. The key is
// taken as given, without the K that nodes read from RptList carry.
std::unique_ptr<clsRpt> RptNode(const QString& key, const QString& file, bool folder = false) {
    auto n = std::make_unique<clsRpt>();
    n->key = key;
    n->FileName = file;
    n->IsFolder = folder;
    return n;
}

// Reads each child's key field in child order, not the key it is stored under. The two differ for
// nodes placed by AddNew, which are found under key and K, so a list of "9" here still means
// Item("9K").
QStringList RptKeys(const clsRpt& node) {
    QStringList keys;
    for (const clsRpt* c : node.Children())
        keys << c->key;
    return keys;
}

class RptTreeTest : public vrtest::DbTest {};

// Only the top rows are opened here. InitEx also gets the connection, and the deeper rows come
// through that.
TEST_P(RptTreeTest, RowsOfRptListBecomeFoldersAndTemplatesInOrder) {
    ASSERT_NO_FATAL_FAILURE(
        MakeSchema("table RptList\n    ID long key\n    ParentID long\n    FileName text\n    RptType long\n"
                   "    OrderNo long\n"));
    // Row 3 is the top folder, 6 and 5 are its children with OrderNo running against the ID, and 8
    // hangs below 5. That makes 5 a folder although its name ends in .tab. The apostrophe in the
    // last name must survive as plain text.
    struct Row {
        int id, parent;
        const char* file;
        int order;
    } const rows[] = {
        {3, 0, "单据", 1}, {6, 3, "出库单.tab", 1}, {5, 3, "入库单.tab", 2}, {8, 5, "O'Neil.tab", 1}};
    for (const Row& r : rows)
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into RptList (ID,ParentID,FileName,RptType,OrderNo) Values (?,?,?,?,?)"),
            {r.id, r.parent, QString::fromUtf8(r.file), 2, r.order}));
    auto top =
        conn().OpenRecordsetP(QStringLiteral("Select * From RptList Where ParentID=? Order By OrderNo"), {0});
    clsRpt root;
    root.InitEx(conn(), *top);
    ASSERT_EQ(RptKeys(root), QStringList{"3K"});
    const clsRpt& folder = root.Item(1);
    EXPECT_TRUE(folder.IsFolder);
    EXPECT_EQ(folder.Parent, &root);
    EXPECT_EQ(RptKeys(folder), (QStringList{"6K", "5K"})) << "children in OrderNo order";
    // The stored key is "5K", so this also proves that the text overload of Item finds a child by
    // key, while Item(2) below counts positions from 1.
    EXPECT_EQ(folder.Item(QStringLiteral("5k")).FileName, QStringLiteral("入库单.tab"))
        << "keys match in any case";
    EXPECT_EQ(folder.Item(2).RptType, 2);
    EXPECT_TRUE(folder.Item(2).IsFolder) << "a row with child rows is a folder";
    ASSERT_TRUE(root.FindItem(QStringLiteral("8K")));
    // The path joins the file names from the root down with a slash. The root's own name is empty
    // here, hence the leading slash.
    EXPECT_EQ(root.FindItem(QStringLiteral("8K"))->GetFileName(),
              QStringLiteral("/单据/入库单.tab/O'Neil.tab"));
    EXPECT_FALSE(root.GetRptByFileName(QStringLiteral("入库单.tab"))) << "children only";
}

VR_INSTANTIATE_DB_TEST(RptTreeTest);

// The third node shares a file name with key 1 and the fourth shares key 2. Either match drops the
// old node, and the new one goes to the end rather than into the old place: 1,2 becomes 2,3 and
// then 3,2.
TEST(RptTree, AddReplacesByFileNameOrKeyAndAppends) {
    clsRpt root;
    root.Add(RptNode("1", "a.tab"));
    root.Add(RptNode("2", "b.tab"));
    root.Add(RptNode("3", "a.tab"));
    EXPECT_EQ(RptKeys(root), (QStringList{"2", "3"})) << "same file name: replaced, appended at the end";
    root.Add(RptNode("2", "c.tab"));
    EXPECT_EQ(RptKeys(root), (QStringList{"3", "2"}));
    EXPECT_EQ(root.Item(2).FileName, QStringLiteral("c.tab"));
    EXPECT_EQ(root.Item(2).Parent, &root);
}

TEST(RptTree, AddNewPlacesAndRefusesKnownKeysAndItsNodesFailRemovalByKey) {
    clsRpt root;
    root.Add(RptNode("1", "a.tab"));
    root.Add(RptNode("2", "b.tab"));
    EXPECT_EQ(root.AddNew(RptNode("1", "x.tab"), 0, 0), nullptr) << "a known key is refused";
    EXPECT_EQ(root.Count(), 2);
    // One of before and after is set per case, as a position counted from 1, and 0 means not
    // given. Each order builds on the one before: after 1 puts "8" behind "9", and 99, past the
    // end in either argument, appends.
    struct Case {
        const char* key;
        int before, after;
        QStringList order;
    } const cases[] = {{"9", 1, 0, {"9", "1", "2"}},
                       {"8", 0, 1, {"9", "8", "1", "2"}},
                       {"7", 0, 99, {"9", "8", "1", "2", "7"}},
                       {"6", 99, 0, {"9", "8", "1", "2", "7", "6"}}};
    for (const Case& c : cases) {
        // AddNew returns the stored node, or null for a refused key, so the pointer has to be
        // checked before the order means anything.
        clsRpt* added = root.AddNew(RptNode(c.key, QStringLiteral("%1.tab").arg(c.key)), c.before, c.after);
        ASSERT_TRUE(added);
        EXPECT_EQ(RptKeys(root), c.order) << c.key;
    }
    EXPECT_EQ(root.Item(QStringLiteral("9K")).key, QStringLiteral("9")) << "stored under its key and K";
    // Removal uses the node's key as collection key: a node that AddNew put in cannot be reached.
    EXPECT_THROW(root.RemoveByFileName(QStringLiteral("8.tab")), vb::VbError);
    EXPECT_TRUE(root.IsExist(QStringLiteral("8.tab")));
    // Add replaces a node of the same key by removing it first, and that removal looks for "9"
    // where the collection holds "9K". The call therefore throws with the old node still in place
    // and the new one not added.
    EXPECT_THROW(root.Add(RptNode("9", "neu.tab")), vb::VbError);
    EXPECT_TRUE(root.IsExist(QStringLiteral("9.tab")));
    EXPECT_FALSE(root.IsExist(QStringLiteral("neu.tab")));
}

// The name deep.tab is used twice, once three levels down under key 111 and once directly under
// the root under key 2. The look-ups below differ in which of the two they reach.
TEST(RptTree, LookUpsRemovalAndFailures) {
    clsRpt root;
    root.FileName = QStringLiteral("/r");
    root.Add(RptNode("1", "f1", true));
    root.Item(1).Add(RptNode("11", "f2", true));
    root.Item(1).Item(1).Add(RptNode("111", "deep.tab"));
    root.Add(RptNode("2", "deep.tab"));
    // FindItem descends through the folders, while GetRptByFileName two lines on stays with the
    // direct children and so returns key 2.
    EXPECT_EQ(root.FindItem(QStringLiteral("111"))->GetFileName(), QStringLiteral("/r/f1/f2/deep.tab"));
    EXPECT_EQ(root.GetFileName(), QStringLiteral("/r"));
    EXPECT_EQ(root.GetRptByFileName(QStringLiteral("deep.tab"))->key, QStringLiteral("2"));
    EXPECT_EQ(root.FindItem(QStringLiteral("nope")), nullptr);
    EXPECT_THROW(root.Item(3), vb::VbError);
    EXPECT_THROW(root.Item(QStringLiteral("x")), vb::VbError);
    // Positions start at 1, so 0 fails just as Item(3) does with two children.
    EXPECT_THROW(root.Remove(0), vb::VbError);
    // The folder met first loses its own match; this node's match goes too.
    root.RemoveByFileName(QStringLiteral("deep.tab"));
    // The folder f1 is what remains of the root's two children, and f2 inside it is now empty.
    EXPECT_EQ(root.Count(), 1);
    EXPECT_EQ(root.Item(1).Item(1).Count(), 0);
    root.Clear();
    EXPECT_EQ(root.Count(), 0);
}

// The total is added to the value passed in: 10 + 3 for a.tab + 4 for b.tab gives 17, and the
// folder's 100 stays out.
TEST(RptTree, PageTotalsAddFilesAndOverflowFails) {
    clsRpt root;
    root.Add(RptNode("1", "a.tab"));
    root.Item(1).SetPageNumber(3);
    root.Add(RptNode("2", "f", true));
    root.Item(2).SetPageNumber(100); // a folder's own number is not counted
    root.Item(2).Add(RptNode("3", "b.tab"));
    root.Item(2).Item(1).SetPageNumber(4);
    qint32 total = 10;
    root.GetTotalPageNumberEx(total);
    EXPECT_EQ(total, 17);
    root.Item(1).SetStartPageNumber(5);
    EXPECT_EQ(root.Item(1).StartPageNumber(), 5);
    // One below the largest qint32 leaves room for a single page, so adding the 3 of a.tab must
    // raise an error instead of wrapping to a negative total.
    qint32 big = std::numeric_limits<qint32>::max() - 1;
    EXPECT_THROW(root.GetTotalPageNumberEx(big), vb::VbError);
}

// c.txt has to be left out and sub has to be scanned in turn. The sub folder is made first because
// opening a file for writing does not create its folder.
TEST(RptTree, AFolderScanGivesEveryChildItsOwnKey) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    for (const char* f : {"a.tab", "b.tab", "c.txt", "sub/d.tab"}) {
        QFile file(dir.filePath(QString::fromUtf8(f)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    clsRpt root;
    // The root's name becomes the front of every path below it, so it must be the scanned folder
    // for GetFileName to give a real disk path at the end.
    root.FileName = dir.path();
    root.Init(dir.path());
    ASSERT_EQ(root.Count(), 3) << "two templates and the folder, each under its own key";
    QStringList files;
    for (const clsRpt* c : root.Children())
        files << c->FileName;
    // Sorted because the test does not depend on the order in which the scan delivers the entries.
    files.sort();
    EXPECT_EQ(files, (QStringList{"a.tab", "b.tab", "sub"}));
    clsRpt* sub = root.GetRptByFileName(QStringLiteral("sub"));
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->IsFolder);
    ASSERT_EQ(sub->Count(), 1);
    EXPECT_EQ(sub->Item(1).GetFileName(), dir.path() + QStringLiteral("/sub/d.tab"));
}

} // namespace
