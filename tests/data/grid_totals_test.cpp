// Totals, subtotals and tree grids on both engines: the layout of subtotal and total rows, ratio
// columns over zero and non-zero bases, totals of a paged load, lazily loaded group outlines and
// paged two-level lists that fetch a missing parent.
#include "app/session.h"
#include "core/app_info.h"
#include "data/grid_totals.h"
#include "data/grid_tree.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

using vgrid::FlexGrid;
using namespace mdlGridEx;

// The tables differ where the tests need it: Flat has no ID column, so its groups cannot be looked
// up by ID, EqList has HasChild to ask for a child query, and Sales has the two share columns
// PerSumLR and PerAmount beside the figures they are worked out from.
const char* kSchema = R"(
table Sales
    ID long key
    GName text
    Qty long
    Amount double
    SumLR double
    SumRealPrice double
    PerSumLR double
    PreAmount double
    IncAmount double
    PerAmount double

table Grp
    ID long key
    ParentID long default 0
    OrderNo long
    Code text
    Name text

table Member
    ID long key
    GroupID long
    OrderNo long
    Code text
    Since date

table Flat
    ParentID long default 0
    OrderNo long
    Code text

table EqList
    ID long key
    ParentID long default 0
    Code text
    Name text
    HasChild long default 0
)";

// The key is matched with a field name of the record set. In these tests columns of type 3 and 5
// are summed unless they hold prices or shares, while type 8 columns are not.
struct Col {
    const char* key;
    int type;
};

// A grid with one fixed row and column 0 for row numbers, then the given columns.
std::unique_ptr<FlexGrid> makeGrid(const std::vector<Col>& cols) {
    auto g = std::make_unique<FlexGrid>();
    g->resize(800, 400);
    // One more than the given columns, because column 0 holds the row numbers. The first entry of
    // cols is therefore grid column 1, which is how the tests count.
    g->SetCols(int(cols.size()) + 1);
    g->SetFixedCols(1);
    g->SetRows(1);
    g->SetFixedRows(1);
    for (int i = 0; i < int(cols.size()); ++i) {
        g->SetColKey(i + 1, QString::fromLatin1(cols[size_t(i)].key));
        g->SetColDataType(i + 1, cols[size_t(i)].type);
    }
    return g;
}

// Starts below the fixed rows, so index 0 is grid row 1 in most grids here, but row 0 in a sum
// grid whose fixed rows were set to 0.
QStringList column(FlexGrid* g, int c) {
    QStringList out;
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        out << g->TextMatrix(r, c);
    return out;
}

class GridTotalsDbTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir programDir;

    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A fatal failure inside MakeSchema would end only that function. The macro passes it on,
        // so SetUp stops as well.
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
    }
    void TearDown() override {
        DbTest::TearDown();
    }
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params))
            << conn().LastError().toStdString() << " " << sql.toStdString();
    }
    // Sales rows of (group, quantity, amount) with IDs from 1.
    void sales(const QList<std::tuple<QString, int, double>>& rows) {
        // Numbering restarts at 1 on each call, so a test that fills the table more than once has
        // to empty it first or the keys collide. Queries sorted by ID return the rows in the order
        // given here.
        int id = 0;
        for (const auto& [g, q, a] : rows)
            exec(QStringLiteral("Insert Into Sales (ID, GName, Qty, Amount) Values (?, ?, ?, ?)"),
                 {++id, g, q, a});
    }
    // A failed query is reported with the engine's error, and the null record set is still handed
    // back to the caller.
    RecordsetPtr open(const QString& sql) {
        RecordsetPtr rs = conn().OpenRecordset(sql);
        EXPECT_TRUE(rs) << conn().LastError().toStdString();
        return rs;
    }
};

// Loads groups in record set order with a subtotal row after each, then checks labels, row
// numbers, sums and RowData column by column.
TEST_P(GridTotalsDbTest, SubtotalRowsCloseEachGroupAndTheTotalCountsOnlyThem) {
    struct Case {
        const char* what;
        QList<std::tuple<QString, int, double>> rows;
        // The numbers are row positions, not counts of data rows: a subtotal between two groups is
        // numbered too, while the last subtotal and the total row stay blank. In the first case
        // the four numbered rows are A, A, the subtotal of A, and B.
        QStringList labels, numbers, qty, amount;
        QList<int> rowData; // -9: no RowData
    };
    // In the first case A gives 2 + 3 = 5 and B gives 7, so the total is 5 + 7 = 12. Adding the
    // data rows as well would make it 24. The amounts work the same way: 3.75 + 10 = 13.75.
    const Case cases[] = {
        {"groups of several rows and of one row",
         {{"A", 2, 1.5}, {"A", 3, 2.25}, {"B", 7, 10}},
         {"A", "A", "小计：", "B", "小计：", "合计："},
         {"1", "2", "3", "4", "", ""},
         {"2", "3", "5", "7", "7", "12"},
         {"1.5", "2.25", "3.75", "10", "10", "13.75"},
         {0, 0, 1, 0, 1, -9}},
        {"one group of one row",
         {{"X", 4, 0.5}},
         {"X", "小计：", "合计："},
         {"1", "", ""},
         {"4", "4", "4"},
         {"0.5", "0.5", "0.5"},
         {0, 1, -9}},
        {"keys differing only in case are two groups",
         {{"a", 1, 1}, {"A", 1, 1}},
         {"a", "小计：", "A", "小计：", "合计："},
         {"1", "2", "3", "", ""},
         {"1", "1", "1", "1", "2"},
         {"1", "1", "1", "1", "2"},
         {0, 1, 0, 1, -9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // sales() starts again at ID 1, so the rows of the previous case must go first.
        exec(QStringLiteral("Delete From Sales"));
        sales(c.rows);
        auto g = makeGrid({{"GName", vgrid::DataType::String}, {"Qty", 3}, {"Amount", 5}});
        RecordsetPtr rs = open(QStringLiteral("Select * From Sales Order By ID"));
        // The first flag asks for subtotals and the number after the flags names the column to
        // group on, here GName. Page 1 with size 0 loads the whole record set.
        const QVariant res = LoadGridByRsSum(g.get(), rs.get(), true, true, true, 1, 1, 0);
        EXPECT_TRUE(res.isValid() && res.toBool());
        EXPECT_EQ(g->MergeCells(), vgrid::MergeMode::RestrictColumns);
        EXPECT_EQ(column(g.get(), 1), c.labels);
        EXPECT_EQ(column(g.get(), 0), c.numbers);
        EXPECT_EQ(column(g.get(), 2), c.qty);
        EXPECT_EQ(column(g.get(), 3), c.amount);
        QList<int> data;
        // Data rows carry 0 and subtotal rows 1, while the total row carries nothing. The -9
        // stands in for "nothing" so that the list can be compared in one go.
        for (int r = 1; r < g->Rows(); ++r)
            data << (g->RowData(r).isValid() ? g->RowData(r).toInt() : -9);
        EXPECT_EQ(data, c.rowData);
    }
}

// Shares in the total row are worked out from its own sums: PerSumLR from SumLR over SumRealPrice,
// PerAmount from IncAmount over PreAmount, each times 100.
TEST_P(GridTotalsDbTest, RatioColumnsOfTheTotalRowFromItsSums) {
    struct Case {
        const char* what;
        double lr, realPrice, pre, inc;
        const char* perSumLR;
        const char* perAmount;
    };
    // First case: 100 * 30 / 120 = 25 and 100 * 25 / 100 = 25. Third case: 100 * 30 / 60 = 50,
    // while the zero PreAmount gives a fixed 100. The two zero bases are treated differently, one
    // with an empty cell and the other with 100.
    const Case cases[] = {
        {"both bases non-zero", 30, 120, 100, 25, "25", "25"},
        {"a zero amount base leaves the share empty and goes on", 30, 0, 100, 25, "", "25"},
        {"a zero quantity base shows 100", 30, 60, 0, 25, "50", "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("Delete From Sales"));
        // Two rows splitting each figure in halves, each with a per-row share the total must not sum.
        for (int id = 1; id <= 2; ++id)
            exec(QStringLiteral(
                     "Insert Into Sales (ID, GName, SumLR, SumRealPrice, PerSumLR, PreAmount, IncAmount, "
                     "PerAmount) Values (?, 'G', ?, ?, 77, ?, ?, 88)"),
                 {id, c.lr / 2, c.realPrice / 2, c.pre / 2, c.inc / 2});
        // The order fixes the column numbers used below: PerSumLR is column 4 and PerAmount column
        // 7. Had they been summed like the rest, they would show 154 and 176.
        auto g = makeGrid({{"GName", 8},
                           {"SumLR", 5},
                           {"SumRealPrice", 5},
                           {"PerSumLR", 5},
                           {"PreAmount", 5},
                           {"IncAmount", 5},
                           {"PerAmount", 5}});
        RecordsetPtr rs = open(QStringLiteral("Select * From Sales Order By ID"));
        // Without subtotals the group column is 0, and the merge mode becomes FixedOnly instead of
        // RestrictColumns.
        const QVariant res = LoadGridByRsSum(g.get(), rs.get(), false, true, true, 0, 1, 0);
        ASSERT_TRUE(res.toBool());
        EXPECT_EQ(g->MergeCells(), vgrid::MergeMode::FixedOnly);
        const int t = g->Rows() - 1;
        EXPECT_EQ(g->TextMatrix(t, 1), QStringLiteral("合计："));
        EXPECT_EQ(g->TextMatrix(t, 4), QString::fromLatin1(c.perSumLR));
        EXPECT_EQ(g->TextMatrix(t, 7), QString::fromLatin1(c.perAmount));
        EXPECT_GT(g->ColWidth(0), 0); // the load ran to its end
    }
}

TEST_P(GridTotalsDbTest, PagesShowTheirRowsAndTotalsOfTheRowsShown) {
    QList<std::tuple<QString, int, double>> rows;
    // Quantities 1 to 7 equal the IDs, and the amounts are 1.5 times as much, so the expected
    // totals can be read off the IDs of a page.
    for (int i = 1; i <= 7; ++i)
        rows << std::make_tuple(QStringLiteral("G"), i, i * 1.5);
    sales(rows);
    struct Case {
        int page, size;
        QStringList ids; // empty: nothing loaded
        const char* qty;
        const char* amount;
    };
    // Page 3 of size 3 skips (3 - 1) * 3 = 6 rows and shows only row 7. Page 4 would skip 9 of the
    // 7 rows and loads nothing. Size 0 means no paging. Page 5 of size 1 skips four rows and then
    // runs to the end: 5 + 6 + 7 = 18.
    const Case cases[] = {{1, 3, {"1", "2", "3"}, "6", "9"},
                          {3, 3, {"7"}, "7", "10.5"},
                          {4, 3, {}, "", ""},
                          {1, 0, {"1", "2", "3", "4", "5", "6", "7"}, "28", "42"},
                          {5, 1, {"5", "6", "7"}, "18", "27"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " of " << c.size);
        auto g = makeGrid({{"GName", 8}, {"ID", 3}, {"Qty", 3}, {"Amount", 5}});
        g->SetColDataType(2, 8); // the ID is not summed
        RecordsetPtr rs = open(QStringLiteral("Select * From Sales Order By ID"));
        const QVariant res = LoadGridByRsSum(g.get(), rs.get(), false, true, true, 0, c.page, c.size);
        // A page past the end returns an invalid value, not false, and adds no total row: only the
        // fixed row is left.
        if (c.ids.isEmpty()) {
            EXPECT_FALSE(res.isValid());
            EXPECT_EQ(g->Rows(), 1);
            continue;
        }
        EXPECT_TRUE(res.toBool());
        // The last entry belongs to the total row and is no ID, so it is dropped before the
        // comparison.
        QStringList ids = column(g.get(), 2);
        ids.removeLast();
        EXPECT_EQ(ids, c.ids);
        const int t = g->Rows() - 1;
        EXPECT_EQ(g->TextMatrix(t, 1), QStringLiteral("合计："));
        EXPECT_EQ(g->TextMatrix(t, 3), QString::fromLatin1(c.qty));
        EXPECT_EQ(g->TextMatrix(t, 4), QString::fromLatin1(c.amount));
    }
}

TEST_P(GridTotalsDbTest, AnEmptyResultLeavesOnlyTheFixedRows) {
    auto g = makeGrid({{"GName", 8}, {"Qty", 3}});
    // Three leftover rows under the header, which the load must remove although it has nothing to
    // put in their place. The merge mode is set in this case too.
    g->SetRows(4);
    RecordsetPtr rs = open(QStringLiteral("Select * From Sales"));
    EXPECT_FALSE(LoadGridByRsSum(g.get(), rs.get(), true, true, true, 1, 1, 0).isValid());
    EXPECT_EQ(g->Rows(), 1);
    EXPECT_EQ(g->MergeCells(), vgrid::MergeMode::RestrictColumns);
}

// Groups: 10 (OrderNo 3) with sub-groups 11 and 12; 20 (OrderNo 1) with members; 30 (OrderNo 2) empty.
class GridTreeDbTest : public GridTotalsDbTest {
protected:
    // Group 11 has the sub-group 13 and group 12 the member M3, so the second level covers both
    // kinds of placeholder. The OrderNo values run against the IDs, so sorting by the wrong field
    // would show.
    void groups() {
        const QList<QVariantList> rows{{10, 0, 3, "G10"},  {20, 0, 1, "G20"},  {30, 0, 2, "G30"},
                                       {11, 10, 2, "G11"}, {12, 10, 1, "G12"}, {13, 11, 1, "G13"}};
        for (const QVariantList& r : rows)
            exec(QStringLiteral("Insert Into Grp (ID, ParentID, OrderNo, Code) Values (?, ?, ?, ?)"), r);
        const QList<QVariantList> members{{1, 20, 2, "M1"}, {2, 20, 1, "M2"}, {3, 12, 1, "M3"}};
        for (const QVariantList& r : members)
            exec(QStringLiteral("Insert Into Member (ID, GroupID, OrderNo, Code) Values (?, ?, ?, ?)"), r);
    }
    // "code:RowData@level" of every row.
    static QStringList outline(FlexGrid* g) {
        // A row without RowData leaves the part after the colon empty, as in "c5:@1".
        QStringList out;
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            out << QStringLiteral("%1:%2@%3")
                       .arg(g->TextMatrix(r, 1), g->RowData(r).toString())
                       .arg(g->RowOutlineLevel(r));
        return out;
    }
};

// The top level goes in row by row as the first data row, so it shows the record set reversed;
// lower levels keep its order.
TEST_P(GridTreeDbTest, GroupLevelsLoadWithPlaceholdersTheTopLevelReversedAndMembersOnExpansion) {
    groups();
    // The second key matches no field of the table. Its cells have to stay empty without stopping
    // the load.
    auto g = makeGrid({{"Code", 8}, {"NoSuchField", 8}});
    // Called without a node it loads the top level. With a node, as further down, it loads the
    // sub-groups of that row.
    LoadGridIndex(g.get(), conn(), QStringLiteral("Grp"));
    // By OrderNo the record set is 20, 30, 10, which shows as 10, 30, 20. The placeholder below a
    // group tells what to load on expansion: -2 where there are sub-groups, -1 where there are
    // none.
    EXPECT_EQ(outline(g.get()), QStringList({"G10:10@0", ":-2@1", "G30:30@0", ":-1@1", "G20:20@0", ":-1@1"}));
    EXPECT_EQ(g->IsCollapsed(1), vgrid::Collapse::Collapsed);
    EXPECT_TRUE(g->isRowHidden(2)); // the placeholder is never seen
    EXPECT_EQ(g->TextMatrix(1, 2), QString());

    // Sub-groups of 10, each with its own placeholder; a second expansion adds nothing.
    for (int i = 0; i < 2; ++i)
        LoadGridIndex(g.get(), conn(), QStringLiteral("Grp"), g->GetNode(1));
    // The placeholder of 10 has given way to 12 and 11 in OrderNo order. 11 gets -2 because of its
    // sub-group 13, and 12 gets -1.
    EXPECT_EQ(outline(g.get()), QStringList({"G10:10@0", "G12:12@1", ":-1@2", "G11:11@1", ":-2@2", "G30:30@0",
                                             ":-1@1", "G20:20@0", ":-1@1"}));

    // Members of 20 in OrderNo order; a group whose sub-groups are loaded gets none; a group without
    // members is left without children.
    for (int i = 0; i < 2; ++i)
        LoadGridChild(g.get(), conn(), QStringLiteral("Member"), g->GetNode(8), QStringLiteral("GroupID"));
    // Row 1 is G10, whose children are already real rows and no longer a placeholder, so the call
    // must change nothing.
    LoadGridChild(g.get(), conn(), QStringLiteral("Member"), g->GetNode(1), QStringLiteral("GroupID"));
    // The list starts at grid row 1, so index 7 is row 8, the G20 that was just expanded.
    EXPECT_EQ(outline(g.get()).mid(7, 3), QStringList({"G20:20@0", "M2:2@1", "M1:1@1"}));
    EXPECT_EQ(outline(g.get()).mid(0, 2), QStringList({"G10:10@0", "G12:12@1"}));
    // Row 6 is G30. Its placeholder goes although no member takes its place, so G20 moves up to
    // row 7.
    LoadGridChild(g.get(), conn(), QStringLiteral("Member"), g->GetNode(6), QStringLiteral("GroupID"));
    EXPECT_EQ(outline(g.get()).mid(5, 2), QStringList({"G30:30@0", "G20:20@0"}));
    EXPECT_EQ(g->GetNode(6).Children(), 0);
}

// Covers ties in OrderNo, the display of dates and missing values, and tables that have no ID or
// do not exist.
TEST_P(GridTreeDbTest, GroupLevelsShowValuesAsRecordSetsDoAndSurviveTablesThatCannotAnswer) {
    // Equal OrderNo: the lower ID first in the record set, whatever order the rows went in (the top
    // level shows it reversed).
    for (const QVariantList& r : QList<QVariantList>{{50, 0, 1, "G50"}, {40, 0, 1, "G40"}, {60, 0, 0, "G60"}})
        exec(QStringLiteral("Insert Into Grp (ID, ParentID, OrderNo, Code) Values (?, ?, ?, ?)"), r);
    exec(QStringLiteral("Insert Into Member (ID, GroupID, OrderNo, Code, Since) Values (?, ?, ?, ?, ?)"),
         {7, 40, 1, "M7", QDate(2024, 3, 5)});
    for (const QVariantList& r : QList<QVariantList>{{8, 40, 2, "M8"}, {6, 40, 2, "M6"}})
        exec(QStringLiteral("Insert Into Member (ID, GroupID, OrderNo, Code) Values (?, ?, ?, ?)"), r);
    auto g = makeGrid({{"Code", 8}, {"Since", 7}, {"ID", 3}});
    LoadGridIndex(g.get(), conn(), QStringLiteral("Grp"));
    // The record set is 60, 40, 50: OrderNo 0 first, then the two equal ones by ID. The top level
    // shows it the other way round.
    EXPECT_EQ(outline(g.get()), QStringList({"G50:50@0", ":-1@1", "G40:40@0", ":-1@1", "G60:60@0", ":-1@1"}));
    EXPECT_EQ(column(g.get(), 3), QStringList({"50", "", "40", "", "60", ""}));
    // Numbers are row positions. A placeholder has a blank cell but still uses up its position, so
    // the groups read 1, 3 and 5.
    EXPECT_EQ(column(g.get(), 0), QStringList({"1", "", "3", "", "5", ""}));

    // Members likewise; a date field shows as a date, a missing one empty.
    LoadGridChild(g.get(), conn(), QStringLiteral("Member"), g->GetNode(3), QStringLiteral("GroupID"));
    // Row 3 is G40. M7 comes first by OrderNo, then M6 before M8, which share OrderNo 2 and went
    // in the other way round.
    EXPECT_EQ(outline(g.get()).mid(2, 4), QStringList({"G40:40@0", "M7:7@1", "M6:6@1", "M8:8@1"}));
    EXPECT_EQ(column(g.get(), 2).mid(3, 2), QStringList({"2024-03-05", ""}));

    // A table without IDs gets its groups without placeholders; a table that is not there leaves the
    // grid as it was.
    exec(QStringLiteral("Insert Into Flat (ParentID, OrderNo, Code) Values (0, 2, 'F2'), (0, 1, 'F1')"));
    auto flat = makeGrid({{"Code", 8}});
    LoadGridIndex(flat.get(), conn(), QStringLiteral("Flat"));
    // Two groups give exactly two rows here, as there are no placeholders. The order is reversed
    // as on any top level.
    EXPECT_EQ(column(flat.get(), 1), QStringList({"F2", "F1"}));
    EXPECT_EQ(flat->RowOutlineLevel(1), 0);
    LoadGridIndex(flat.get(), conn(), QStringLiteral("NoSuchTable"));
    EXPECT_EQ(column(flat.get(), 1), QStringList({"F2", "F1"}));
}

// Loads a flat list as parents and children. A child may come before its parent, on a page without
// it, or have none at all, and the outline must still come out in two levels.
TEST_P(GridTreeDbTest, PagedTwoLevelListsFetchMissingParentsAndLoadChildren) {
    // 1 and 2 are parents; 3 and 4 children of 1, 5 of 2, 6 of a parent that does not exist; 2 has
    // a child not in the list's query, loaded through HasChild.
    const QList<QVariantList> rows{{1, 0, "P1", 0}, {2, 0, "P2", 1},  {3, 1, "c3", 0}, {4, 1, "c4", 0},
                                   {5, 2, "c5", 0}, {6, 99, "c6", 0}, {7, 2, "c'7", 0}};
    for (const QVariantList& r : rows)
        exec(QStringLiteral("Insert Into EqList (ID, ParentID, Code, HasChild) Values (?, ?, ?, ?)"), r);
    struct Case {
        int page, size;
        QStringList outline;
    };
    // The list query returns IDs 1 to 6, so page 2 of size 2 holds 3 and 4. In the full list only
    // parent 2 has HasChild set. Its child query returns 5 as well as 7, and 5 must appear once
    // although the list holds it too.
    const Case cases[] = {
        // Page 2 starts at the child 3: its parent 1 is fetched and put above it; 4 goes right
        // below the parent, above 3.
        {2, 2, {"P1:1@0", "c4:4@1", "c3:3@1"}},
        // Children of a parent already present come right below it, latest first; 2's child 7
        // comes from the child query (rows of a child query carry no RowData); 6 has no parent anywhere.
        {1, 0, {"P1:1@0", "c4:4@1", "c3:3@1", "P2:2@0", "c5:@1", "c'7:@1", "c6:6@1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page);
        auto g = makeGrid({{"Code", 8}, {"ID", 3}});
        // Leaves out row 7, so that it can reach the grid only through the child query in the next
        // call, which does not exclude it.
        RecordsetPtr rs = open(QStringLiteral("Select * From EqList Where ID <> 7 Order By ID"));
        // The query text has both a Where and an Order By, so the parent condition has to be put
        // between them for each parent, as ChildQuery does.
        LoadGridIndexEx(1, QStringLiteral("EqList"), g.get(), conn(), rs.get(),
                        QStringLiteral("Select * From EqList Where Code <> 'ZZ' Order By ID"),
                        QStringLiteral("ParentID"), QStringLiteral("ID"), c.page, c.size);
        EXPECT_EQ(outline(g.get()), c.outline);
        EXPECT_EQ(g->OutlineCol(), 1);
        EXPECT_EQ(g->IsCollapsed(1), vgrid::Collapse::Collapsed);
    }
}

VR_INSTANTIATE_DB_TEST(GridTotalsDbTest);
// The derived fixture is a suite of its own with its own tests, so the line above does not cover
// it.
VR_INSTANTIATE_DB_TEST(GridTreeDbTest);

// Reading stops at the first character that cannot continue the number, and a comma is such a
// character: "1,234.5" gives 1, not 1234.5. An exponent counts only with digits after it, so "1e3"
// is 1000 but "1e" is 1. Text without a leading number gives 0.
TEST(GridTotals, CellNumbersReadTheirLeadingNumber) {
    const std::pair<const char*, double> cases[] = {{"1,234.5", 1},
                                                    {"12,345,678", 12},
                                                    {"  -12.5kg", -12.5},
                                                    {"", 0},
                                                    {"abc", 0},
                                                    {"1e3", 1000},
                                                    {"2.5E-1x", 0.25},
                                                    {"12,", 12},
                                                    {",5", 0},
                                                    {"1.5,000", 1.5},
                                                    {"+7", 7},
                                                    {"1e", 1},
                                                    {"-", 0},
                                                    {"3.", 3}};
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(CellNumber(QString::fromLatin1(text)), value) << text;
    // In binary floating point 0.1 + 0.2 is slightly more than 0.3, and the text must not show it.
    // Sums are also written without thousands separators or trailing zeros.
    EXPECT_EQ(SumText(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(SumText(100), QStringLiteral("100"));
    EXPECT_EQ(SumText(1234.5), QStringLiteral("1234.5"));
}

// Rows: two data rows, a subtotal row (label "小计：", RowData 1) and, in some cases, a total row.
std::unique_ptr<FlexGrid> totalledGrid(bool withTotal) {
    // Price is there to tell the total functions apart, since some leave price columns out and one
    // adds them up. The third row holds the true sums of the first two.
    auto g = makeGrid({{"Name", 8}, {"Qty", 3}, {"Price", 5}, {"Amount", 5}});
    const QStringList rows{"a\t2\t10\t1000.5", "b\t3\t20\t2", "小计：\t5\t30\t1002.5"};
    // The leading tab skips column 0, so the first value lands in Name.
    for (const QString& r : rows)
        g->AddItem(QStringLiteral("\t") + r);
    g->SetRowData(1, 7);
    g->SetRowData(2, 1); // a record ID 1 is still a data row
    // The same RowData as the data row above it, so RowData 1 alone does not mark a subtotal. The
    // label has to be looked at too.
    g->SetRowData(3, 1);
    // The 99s are wrong on purpose: a total row that is already there must be recalculated, not
    // kept or added to.
    if (withTotal) g->AddItem(QStringLiteral("\t合计：\t99\t99\t99"));
    return g;
}

TEST(GridTotals, TotalRowsCountDataRowsOnceAndNeverOverwriteThem) {
    // Both variants must end with five rows: header, two data rows, subtotal and one total. An
    // existing total row is reused, a missing one is appended.
    for (bool withTotal : {false, true}) {
        SCOPED_TRACE(withTotal ? "with a total row" : "without a total row");
        auto g = totalledGrid(withTotal);
        RefreshGridTotalRow(g.get());
        // The second call must neither add another total row nor count the one from the first
        // call.
        RefreshGridTotalRow(g.get());
        ASSERT_EQ(g->Rows(), 5);
        EXPECT_EQ(g->TextMatrix(3, 1), QStringLiteral("小计：")); // untouched
        EXPECT_EQ(g->TextMatrix(4, 1), QStringLiteral("合计："));
        // 2 + 3 from the data rows. Counting the subtotal row as well would give 10.
        EXPECT_EQ(g->TextMatrix(4, 2), QStringLiteral("5"));
        EXPECT_EQ(g->TextMatrix(4, 3), QStringLiteral("0")); // price columns are not summed
        EXPECT_EQ(g->TextMatrix(4, 4), QStringLiteral("1002.5"));
        EXPECT_TRUE(g->IsSubtotal(4));

        auto h = totalledGrid(withTotal);
        GridAddTotalRow(h.get(), false, false);
        ASSERT_EQ(h->Rows(), 5);
        EXPECT_EQ(h->TextMatrix(2, 1), QStringLiteral("b")); // the last data row is kept
        EXPECT_EQ(h->TextMatrix(4, 4), QStringLiteral("1002.5"));
    }
    // Only the subtotal rows, prices included, on a new row.
    auto g = totalledGrid(false);
    // No record set is passed. With the flag set the new row takes its figures from the subtotal
    // row alone, hence 30 under Price where the refresh above writes 0.
    GridAddTotalRowByRs(g.get(), nullptr, true);
    EXPECT_EQ(g->Rows(), 5);
    EXPECT_EQ(g->TextMatrix(4, 3), QStringLiteral("30"));
    EXPECT_EQ(g->TextMatrix(4, 4), QStringLiteral("1002.5"));
}

// Each top-level line counts with the sign in its StockIO column, so lines of opposite direction
// offset each other. The rate is then worked out from the summed columns.
TEST(GridTotals, SumGridTotalsTopLevelLinesTimesStockIO) {
    auto detail = makeGrid({{"Name", 8},
                            {"Amount", 3},
                            {"CJPrice", 5},
                            {"StockIO", 3},
                            {"SumLR", 5},
                            {"SumCost", 5},
                            {"SumLRRate", 5}});
    auto sum = makeGrid({{"Name", 8},
                         {"Amount", 3},
                         {"CJPrice", 5},
                         {"StockIO", 3},
                         {"SumLR", 5},
                         {"SumCost", 5},
                         {"SumLRRate", 5}});
    // A sum grid has no header. Its single row 0 is the one that is written, and column() starts
    // there.
    sum->SetFixedRows(0);
    // Old text that the refresh has to replace even when the detail grid has no lines.
    sum->SetTextMatrix(0, 1, QStringLiteral("old"));
    RefreshSumGrid(detail.get(), sum.get());
    EXPECT_EQ(column(sum.get(), 2), QStringList({"0"}));
    EXPECT_EQ(sum->TextMatrix(0, 1), QStringLiteral("0")); // no label without lines, "0" under text too

    // Amount comes to 5 * 1 + 3 * -1 = 2, SumLR to 10 - 2 = 8 and SumCost to 40 - 10 = 30. CJPrice
    // is a price and stays at 0.
    detail->AddItem(QStringLiteral("\ta\t5\t9\t1\t10\t40\t"));
    detail->AddItem(QStringLiteral("\tb\t3\t9\t-1\t2\t10\t"));
    detail->AddItem(QStringLiteral("\tsub\t100\t9\t1\t100\t100\t")); // a line's detail row
    // Level 1 takes this row out of the totals. Otherwise Amount would be 102 instead of 2.
    detail->SetRowOutlineLevel(3, 1);
    // An unusual width, set only on the detail grid, so finding it on the sum grid shows that
    // widths are carried over.
    detail->SetColWidth(0, 777);
    RefreshSumGrid(detail.get(), sum.get());
    EXPECT_EQ(sum->TextMatrix(0, 1), QStringLiteral("合计："));
    EXPECT_EQ(sum->TextMatrix(0, 2), QStringLiteral("2"));
    EXPECT_EQ(sum->TextMatrix(0, 3), QStringLiteral("0"));
    EXPECT_EQ(sum->TextMatrix(0, 5), QStringLiteral("8"));
    EXPECT_EQ(sum->TextMatrix(0, 6), QStringLiteral("30"));
    // 100 * 8 / 30 does not come out even, so the expected text is built with the same 15
    // significant digits. The rate cells of the lines themselves are empty and play no part.
    EXPECT_EQ(sum->TextMatrix(0, 7), QString::number(100.0 * 8 / 30, 'g', 15));
    EXPECT_EQ(sum->ColWidth(0), 777);
}

// There is no StockIO column here, and the lines are added as they are: 12345678.5 + 1. The label
// goes into the first column only, so Unit gets "0".
TEST(GridTotals, SumGridWritesZeroUnderTextColumnsAndKeepsTheColumnsWidths) {
    auto detail = makeGrid({{"Name", 8}, {"Unit", 8}, {"SumP", 5}});
    auto sum = makeGrid({{"Name", 8}, {"Unit", 8}, {"SumP", 5}});
    sum->SetFixedRows(0);
    for (auto* g : {detail.get(), sum.get()}) {
        // TextMatrix returns the plain number whatever the column format, which is why the
        // expected text has no separators.
        g->SetColFormat(3, QStringLiteral("#,##0.00"));
        g->SetColWidth(3, 300);
    }
    detail->AddItem(QStringLiteral("\ta\t个\t12345678.5"));
    detail->AddItem(QStringLiteral("\tb\t箱\t1"));
    RefreshSumGrid(detail.get(), sum.get());
    EXPECT_EQ(sum->TextMatrix(0, 1), QStringLiteral("合计："));
    EXPECT_EQ(sum->TextMatrix(0, 2), QStringLiteral("0"));
    EXPECT_EQ(sum->TextMatrix(0, 3), QStringLiteral("12345679.5"));
    EXPECT_EQ(sum->ColWidth(3), 300);
    EXPECT_EQ(detail->ColWidth(3), 300);
}

TEST(GridTree, ChildQueriesJoinTheParentConditionAndKeepTheTextAsWritten) {
    // The condition goes before the Order By, with And if there is a Where and with Where if not.
    // Keywords are found in any case, but not inside quotes, as the first query shows. The
    // comparison is exact, down to the doubled blanks.
    const std::tuple<const char*, const char*> cases[] = {
        {"Select * From T Where Name<>'Order By X' Order By Code",
         "Select * From T Where Name<>'Order By X'  And ParentID = 5  Order By Code"},
        {"select * from T order by ID", "select * from T  Where ParentID = 5  order by ID"},
        {"Select * From T Where Kind='A'", "Select * From T Where Kind='A' And ParentID = 5 "},
        {"Select * From Nowhere", "Select * From Nowhere Where ParentID = 5 "},
    };
    for (const auto& [base, want] : cases)
        EXPECT_EQ(ChildQuery(QString::fromLatin1(base), QStringLiteral("ParentID"), 5),
                  QString::fromLatin1(want))
            << base;
}

TEST(GridTree, ExpandCollapseAllAndDropChildlessTopRows) {
    auto g = makeGrid({{"Code", 8}});
    // R0 is the parent of R1 and R3 of R4, while R2 has no child. A top-level row has children
    // when the row after it is on a deeper level.
    const QList<int> levels{0, 1, 0, 0, 1};
    for (int i = 0; i < levels.size(); ++i) {
        g->AddItem(QStringLiteral("\tR%1").arg(i));
        g->SetIsSubtotal(i + 1, true);
        g->SetRowOutlineLevel(i + 1, levels[i]);
    }
    // Mode 1 collapses the whole grid and mode 2 expands it. R1 has no children and still reads as
    // expanded after collapsing, though it is hidden under R0.
    GridExpandCollapsedGrid(1, g.get());
    EXPECT_EQ(g->IsCollapsed(1), vgrid::Collapse::Collapsed);
    EXPECT_EQ(g->IsCollapsed(2), vgrid::Collapse::Expanded);
    EXPECT_TRUE(g->isRowHidden(2));
    GridExpandCollapsedGrid(2, g.get());
    EXPECT_FALSE(g->isRowHidden(2));
    // Only R2 goes, because another top-level row follows it directly. R1 and R4 have no children
    // either, but they are not on the top level. The row numbers close up to 1 to 4.
    GridDelNoChild(g.get());
    EXPECT_EQ(column(g.get(), 1), QStringList({"R0", "R1", "R3", "R4"}));
    EXPECT_EQ(column(g.get(), 0), QStringList({"1", "2", "3", "4"}));
}

} // namespace
