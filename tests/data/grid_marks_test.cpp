// Sort clauses of grid types, bookmarks on list rows and drops of grid rows on a group tree.
#include "tree_fixture.h"

#include "data/grid_disp.h"
#include "data/grid_marks.h"
#include "platform/grid/flex_grid.h"

namespace {

using namespace mdlGridEx;

// Sort clauses are built from GridDisp rows reached through gDbSys and kept with the cached
// layouts, so this fixture clears both around each test. The MarkTest fixture below links a grid
// to the table Recs by its tag and to the records by its ID column, and compares the marks shown
// with the MarkF values stored. Drag feedback on the group tree works through the global
// gDragSource, which has to be set before a drag counts and cleared afterwards.
class SortClauseTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        shippedTables = QStringLiteral("vrcfg");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrcfg", &err)) << err.toStdString();
        // SqlNo gives the place in the clause, not OrderNo: Code with 1 comes before Name with 2.
        // Memo has 0 and stays out although it has a sort mode. A null mode adds no direction
        // word.
        ASSERT_TRUE(conn().Execute(QStringLiteral(
            "Insert Into GridDisp (ID, GridType, OrderNo, Key, Caption, SqlNo, SortMode) Values "
            "(1, 901, 1, 'Name', '名称', 2, Null), (2, 901, 2, 'Code', '编号', 1, 'Desc'), (3, 901, 3, "
            "'Memo', '备注', 0, 'Asc'),"
            "(4, 902, 1, 'Name', '名称', 0, Null)")));
        gDbSys = db->conn;
        gGridDispCache.Clear();
    }
    void TearDown() override {
        gDbSys.reset();
        gGridDispCache.Clear();
        DbTest::TearDown();
    }
};

TEST_P(SortClauseTest, ClausesWithAndWithoutTheAlias) {
    struct Case {
        int gridType;
        // Asks for a fallback to ID when the type has no sort columns. It changes nothing for 901,
        // which has some; for 902 false gives an empty clause.
        bool dft;
        const char* alias;
        const char* clause;
    } cases[] = {
        {901, false, "", " Order By Code Desc,Name"},
        {901, true, "M", " Order By M.Code Desc,M.Name"},
        // The list built for "M" never reaches a caller without it, nor the other way round.
        {901, false, "", " Order By Code Desc,Name"},
        {901, false, "M", " Order By M.Code Desc,M.Name"},
        {902, true, "", " Order By ID"},
        {902, true, "M", " Order By M.ID"},
        {902, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gridType) + c.alias);
        EXPECT_EQ(GetGridSortSQL(c.gridType, c.dft, QLatin1String(c.alias)), QLatin1String(c.clause));
    }
    // The lists are kept until the layout is built again.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update GridDisp Set SqlNo=0 Where ID=2")));
    // The table already says otherwise, but the kept list still answers.
    EXPECT_EQ(GetGridSortSQL(901, false, QString()), QStringLiteral(" Order By Code Desc,Name"));
    // Reloading must discard the lists for every alias, so both forms are asked for afterwards.
    // Code now has SqlNo 0, which leaves Name alone.
    ReloadGridDisp(901);
    EXPECT_EQ(GetGridSortSQL(901, false, QStringLiteral("M")), QStringLiteral(" Order By M.Name"));
    EXPECT_EQ(GetGridSortSQL(901, false, QString()), QStringLiteral(" Order By Name"));
}

VR_INSTANTIATE_DB_TEST(SortClauseTest);

// One header row and four data rows, where row r shows record ID r. That lets marks() and stored()
// be compared place by place.
class MarkTest : public treetest::TreeTest {
protected:
    std::unique_ptr<vgrid::FlexGrid> grid;
    void SetUp() override {
        TreeTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        grid = std::make_unique<vgrid::FlexGrid>();
        grid->SetCols(3);
        grid->SetRows(5);
        grid->SetFixedRows(1);
        grid->SetColKey(1, QStringLiteral("ID"));
        grid->SetColKey(2, QStringLiteral("Name"));
        // The tag names the table that the mark functions use when they are given an empty table
        // name.
        grid->SetTag(QStringLiteral("Recs"));
        for (int r = 1; r <= 4; ++r)
            grid->SetTextMatrix(r, 1, QString::number(r));
    }
    void select(int from, int to) { grid->Select(from, 1, to, 2); }
    // One character for each data row, x for marked. This reads only the grid; stored() reads only
    // the table, so a test can tell when the two disagree.
    QString marks() {
        QString s;
        for (int r = 1; r < grid->Rows(); ++r)
            s += RowMarked(grid.get(), r) ? u'x' : u'.';
        return s;
    }
    QString stored() {
        QStringList out;
        auto rs = conn().OpenRecordset(QStringLiteral("Select MarkF From Recs Order By ID"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toString();
        return out.join(u',');
    }
};

TEST_P(MarkTest, MarksToggleMoveAndClearForEveryUser) {
    // Only 1 counts as marked, so toggling record 2 must give 1 and not 0.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update Recs Set MarkF=2 Where ID=2"))); // 2 is no mark
    select(1, 2);
    GridMarkRow(grid.get(), conn(), QString());
    EXPECT_EQ(stored(), QStringLiteral("1,1,0,0"));
    EXPECT_EQ(marks(), QStringLiteral("xx.."));
    select(2, 3); // one marked, one not: both swap
    GridMarkRow(grid.get(), conn(), QStringLiteral("Recs"));
    EXPECT_EQ(stored(), QStringLiteral("1,0,1,0"));
    EXPECT_EQ(marks(), QStringLiteral("x.x."));

    // Moving between marks, without wrapping round.
    grid->SetRow(1);
    // Direction 2 looks down and 1 looks up. From row 1 the search passes the unmarked row 2 and
    // stops at 3; with no further mark the current row stays.
    GridGotoMarkRow(grid.get(), 2);
    EXPECT_EQ(grid->Row(), 3);
    GridGotoMarkRow(grid.get(), 2);
    EXPECT_EQ(grid->Row(), 3);
    GridGotoMarkRow(grid.get(), 1);
    EXPECT_EQ(grid->Row(), 1);
    GridGotoMarkRow(grid.get(), 1);
    EXPECT_EQ(grid->Row(), 1);

    // Clearing clears the whole table, rows not listed too.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Recs (ID, GroupID, GroupName, Name, MarkF) Values (9, 2, '泵', 'P-9', 1)")));
    GridClearMarks(grid.get(), conn(), QString());
    // Five zeros: record 9 is in the table but has no grid row, and is cleared all the same.
    EXPECT_EQ(stored(), QStringLiteral("0,0,0,0,0"));
    EXPECT_EQ(marks(), QStringLiteral("...."));

    // A table without MarkF marks nothing; an empty grid clears nothing.
    grid->SetTag(QStringLiteral("GroupT"));
    select(1, 1);
    // The update fails for want of the column, and the grid must not show a mark that was not
    // stored.
    GridMarkRow(grid.get(), conn(), QString());
    EXPECT_EQ(marks(), QStringLiteral("...."));
    grid->SetTag(QStringLiteral("Recs"));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update Recs Set MarkF=1 Where ID=9")));
    // Only the header row is left, so the clear does nothing and record 9 keeps its mark.
    grid->SetRows(1);
    GridClearMarks(grid.get(), conn(), QString());
    EXPECT_EQ(stored(), QStringLiteral("0,0,0,0,1"));
}

TEST_P(MarkTest, GridRowsDropOnlyOnAnotherRealGroup) {
    auto tree = lazyTree();
    tree->resize(300, 300);
    tree->show();
    mdlIndex::ExpandNode(tree.get());
    // 1K becomes the selected group, on which a drop must be refused.
    tree->setCurrentItem(node(tree.get(), "1K"));
    const QPoint onPump = tree->visualItemRect(node(tree.get(), "2K")).center();
    const QPoint onSelected = tree->visualItemRect(node(tree.get(), "1K")).center();
    // Neither of the answers 0 and 2, so an untouched value can be told apart from a refusal.
    int effect = -1;
    mdlIndex::gDragSource = nullptr;
    mdlIndex::IndexDragOver(tree.get(), onPump, effect);
    EXPECT_EQ(effect, -1); // no drag of grid rows yet: left as it was

    mdlIndex::gDragSource = grid.get();
    grid->SetRow(2);
    mdlIndex::IndexDragOver(tree.get(), onPump, effect);
    EXPECT_EQ(effect, 2);
    EXPECT_EQ(mdlIndex::DropHighlight(tree.get()), node(tree.get(), "2K"));
    // A refusal also takes away the highlight left on 2K by the call before.
    mdlIndex::IndexDragOver(tree.get(), onSelected, effect);
    EXPECT_EQ(effect, 0);
    EXPECT_EQ(mdlIndex::DropHighlight(tree.get()), nullptr);
    mdlIndex::IndexDragOver(tree.get(), QPoint(5, 290), effect); // below the last node
    EXPECT_EQ(effect, 0);
    // Row 0 is the header and has no record to drop, so even a valid target is refused.
    grid->SetRow(0);
    mdlIndex::IndexDragOver(tree.get(), onPump, effect);
    EXPECT_EQ(effect, 0);
    // The grid is destroyed with the fixture but the global lives on, so the pointer must not stay
    // behind for the next test.
    mdlIndex::gDragSource = nullptr;
}

TEST_P(MarkTest, EntryFormGridsGetTheFixedLook) {
    InitGridStyle(grid.get());
    EXPECT_TRUE(grid->WordWrap());
    EXPECT_EQ(grid->Editable(), 2);
    EXPECT_EQ(grid->AllowUserResizing(), 3);
}

VR_INSTANTIATE_DB_TEST(MarkTest);

} // namespace
