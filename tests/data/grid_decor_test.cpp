// Link and approval columns, rows as JSON, the page line and size columns on offscreen grids.
#include "data/grid_oper_cols.h"
#include "data/grid_status.h"
#include "platform/grid/flex_grid.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

namespace {

using vgrid::FlexGrid;
namespace CS = vgrid::CellSetting;

// Checks the columns, texts and rows that mdlGridEx adds to grids, without a database or a visible
// window. Most tests build a small grid here, call a function once or several times, and compare
// the order of column keys and the cell contents. Row 0 and column 0 are fixed, so data starts at
// 1 and each header shows its key. Added columns go in front of existing ones and shift them,
// which is why many checks find a column by key instead of by number.
std::unique_ptr<FlexGrid> keyedGrid(const QStringList& keys, int dataRows) {
    auto g = std::make_unique<FlexGrid>();
    g->SetCols(int(keys.size()) + 1);
    g->SetRows(dataRows + 1);
    g->SetFixedRows(1);
    g->SetFixedCols(1);
    for (int i = 0; i < keys.size(); ++i) {
        g->SetColKey(i + 1, keys[i]);
        g->SetTextMatrix(0, i + 1, keys[i]);
    }
    return g;
}

// Includes the fixed column 0, which has no key; hence the empty string that starts every expected
// list.
QStringList keysOf(const FlexGrid& g) {
    QStringList keys;
    for (int c = 0; c < g.Cols(); ++c)
        keys << g.ColKey(c);
    return keys;
}

TEST(GridOperCols, LinksNeverOverwriteDataAndAreAddedOnce) {
    auto g = keyedGrid({"Name", "Qty"}, 2);
    g->SetTextMatrix(1, 1, "A");
    g->SetTextMatrix(1, 2, "2");
    mdlGridEx::GridAddOperExecCol(g.get());
    mdlGridEx::GridAddOperPassCols(g.get());
    mdlGridEx::GridAddOperPassCols(g.get());
    mdlGridEx::GridAddOperCostCol(g.get());
    mdlGridEx::GridAddOperCostCol(g.get());
    // Each function puts its columns right after the fixed one, so the last one called stands
    // first: exec, then pass, then cost gives cost, pass, exec from left to right. The repeated
    // calls add nothing.
    EXPECT_EQ(keysOf(*g), QStringList({"", "opergcjd", "operpass", "opernopass", "operexec", "Name", "Qty"}));
    // Each link lives in its own column; the data cells keep their text.
    EXPECT_EQ(g->TextMatrix(1, g->ColIndex("operexec")), "执行");
    EXPECT_EQ(g->TextMatrix(2, g->ColIndex("operpass")), "通过");
    EXPECT_EQ(g->TextMatrix(2, g->ColIndex("opernopass")), "不通过");
    EXPECT_EQ(g->TextMatrix(1, g->ColIndex("opergcjd")), "成本情况");
    EXPECT_EQ(g->TextMatrix(0, g->ColIndex("opergcjd")), "成本查看");
    EXPECT_EQ(g->TextMatrix(0, g->ColIndex("operpass")), "操作");
    EXPECT_TRUE(g->MergeCol(g->ColIndex("opergcjd")));
    EXPECT_EQ(g->ColWidth(g->ColIndex("opergcjd")), 1800);
    EXPECT_EQ(g->TextMatrix(1, g->ColIndex("Name")), "A");
    EXPECT_EQ(g->TextMatrix(1, g->ColIndex("Qty")), "2");
    const int link = g->ColIndex("operpass");
    // The mark sits in the data of single cells, not on the column, so a row added later has no
    // mark until the function is called again.
    EXPECT_EQ(g->Cell(CS::Data, 1, link).toString(), "oper");
    EXPECT_EQ(g->Cell(CS::ForeColor, 1, link).toLongLong(), 0xFF0000);
    EXPECT_TRUE(g->Cell(CS::FontUnderline, 1, link).toBool());
    EXPECT_FALSE(g->Cell(CS::Data, 1, g->ColIndex("Name")).toString() == "oper");

    // A row loaded later becomes a link row on the next call.
    g->SetRows(g->Rows() + 1);
    mdlGridEx::GridAddOperExecCol(g.get());
    EXPECT_EQ(g->TextMatrix(3, g->ColIndex("operexec")), "执行");
    // One fixed, four link and two data columns make 7: the call filled the new row without adding
    // a column.
    EXPECT_EQ(g->Cols(), 7);
}

TEST(GridOperCols, MoveButtonsArePictureLinksInOrder) {
    auto g = keyedGrid({"Name"}, 1);
    mdlGridEx::GridAddOperMoveCols(g.get());
    mdlGridEx::GridAddOperMoveCols(g.get());
    // The three buttons go in as one group and keep their order, unlike columns added by separate
    // calls.
    EXPECT_EQ(keysOf(*g), QStringList({"", "delete", "moveup", "movedown", "Name"}));
    for (const char* key : {"delete", "moveup", "movedown"}) {
        const int c = g->ColIndex(key);
        EXPECT_TRUE(g->Cell(CS::Picture, 1, c).isValid()) << key;
        EXPECT_EQ(g->TextMatrix(1, c), "") << key;
        EXPECT_EQ(g->ColWidth(c), 300) << key;
    }
}

TEST(GridAuthCols, OrderByStateAndAddedOnce) {
    auto a = keyedGrid({"A", "B"}, 1);
    mdlGridEx::GridAddAuthCols(a.get(), 1);
    mdlGridEx::GridAddAuthCols(a.get(), 1);
    // State 1 gives the approver's set: lock, pass, refuse and note, placed ahead of the data.
    EXPECT_EQ(keysOf(*a), QStringList({"", "@IsLock", "@AuthPass", "@AuthNoPass", "@AuthNote", "A", "B"}));
    // Column 2 is @AuthPass, after the fixed column and @IsLock. The \r breaks the caption into
    // two lines.
    EXPECT_EQ(a->TextMatrix(0, 2), "审核\r通过");
    EXPECT_TRUE(a->ColHidden(1));
    EXPECT_EQ(a->ColDataType(2), vgrid::DataType::Boolean);
    EXPECT_EQ(a->ColAlignment(4), 4);

    auto s = keyedGrid({"A"}, 1);
    mdlGridEx::ShowAuthSubmitCol(s.get(), true); // no such column: nothing happens
    EXPECT_EQ(s->Cols(), 2);
    mdlGridEx::GridAddAuthCols(s.get(), 0);
    mdlGridEx::GridAddAuthCols(s.get(), 2);
    // Two calls with states 0 and 2 leave one lock and one submit column, not two of each.
    EXPECT_EQ(keysOf(*s), QStringList({"", "@IsLock", "@AuthSubmit", "A"}));
    EXPECT_EQ(s->TextMatrix(0, 2), "是否提交审核");
    // Going by the result, the flag means hide: true hides the column and false shows it again.
    mdlGridEx::ShowAuthSubmitCol(s.get(), true);
    EXPECT_TRUE(s->ColHidden(2));
    mdlGridEx::ShowAuthSubmitCol(s.get(), false);
    EXPECT_FALSE(s->ColHidden(2));
}

TEST(GridJson, RoundTripLeavesLinkCellsOutAndKeepsPlainCellsOfLinkColumns) {
    auto g = keyedGrid({"Name", "Qty"}, 2);
    g->SetTextMatrix(1, 1, "A \"x\"");
    g->SetTextMatrix(1, 2, "2");
    g->SetTextMatrix(2, 1, "B");
    mdlGridEx::GridAddOperPassCols(g.get());
    mdlGridEx::GridAddOperMoveCols(g.get());
    g->SetRows(g->Rows() + 1); // a row added after the buttons: its button cells are plain
    g->SetTextMatrix(3, g->ColIndex("Name"), "C");
    // Link cells are skipped cell by cell, so rows 1 and 2 hold only data while the unmarked row 3
    // lists its empty button cells as well. Keys follow the column order, with the move buttons
    // first because they were added last.
    EXPECT_EQ(mdlGridEx::GridToJSON(g.get()),
              R"([{"Name":"A \"x\"","Qty":"2"},{"Name":"B","Qty":""},)"
              R"({"delete":"","moveup":"","movedown":"","operpass":"","opernopass":"","Name":"C","Qty":""}])");
    const QString json = R"([{"Name":"A \"x\"","Qty":"2"},{"Name":"B","Qty":""},{"Name":"C","Qty":""}])";

    // Starts with the header row alone, so the three loaded rows bring Rows to 4.
    auto back = keyedGrid({"Name", "Qty"}, 0);
    mdlGridEx::GridLoadJSON(back.get(), json);
    ASSERT_EQ(back->Rows(), 4);
    for (int r = 1; r < 4; ++r) {
        EXPECT_EQ(back->TextMatrix(r, 1), g->TextMatrix(r, g->ColIndex("Name")));
        EXPECT_EQ(back->TextMatrix(r, 2), g->TextMatrix(r, g->ColIndex("Qty")));
        // Loading also marks the rows it adds as subtotal rows, besides filling their cells.
        EXPECT_TRUE(back->IsSubtotal(r));
    }
    EXPECT_EQ(mdlGridEx::GridToJSON(back.get()), json);
    // A grid without data rows gives an empty array, not an empty string.
    EXPECT_EQ(mdlGridEx::GridToJSON(keyedGrid({"Name"}, 0).get()), "[]");
}

TEST(GridJson, LoadMatchesKeysExactlyAndKeepsRows) {
    // name and qty hold one expected text for each added row, so their length must equal
    // rowsAdded.
    struct Case {
        const char* json;
        int rowsAdded;
        QStringList name, qty;
    };
    // "name" does not fill Name, and the unknown Extra is ignored. 2.50 arrives as "2.5" and true
    // as "True", while null, objects and arrays leave the cell empty. Empty text, a lone object
    // and invalid JSON add no rows.
    const Case cases[] = {
        {R"([{"Name":"A"}])", 1, {"A"}, {""}},
        {R"([{"name":"A","Qty":2.50}])", 1, {""}, {"2.5"}},
        {R"([{"Qty":true,"Extra":1,"Name":null},{"Name":{"a":1},"Qty":[1]}])", 2, {"", ""}, {"True", ""}},
        {"", 0, {}, {}},
        {"{\"Name\":\"A\"}", 0, {}, {}},
        {"not json", 0, {}, {}},
    };
    for (const Case& c : cases) {
        auto g = keyedGrid({"Name", "Qty"}, 1);
        g->SetTextMatrix(1, 1, "kept");
        mdlGridEx::GridLoadJSON(g.get(), QString::fromUtf8(c.json));
        // The 2 stands for the header and the "kept" row. This is an ASSERT because the loop below
        // reads the added rows.
        ASSERT_EQ(g->Rows(), 2 + c.rowsAdded) << c.json;
        EXPECT_EQ(g->TextMatrix(1, 1), "kept");
        for (int i = 0; i < c.rowsAdded; ++i) {
            EXPECT_EQ(g->TextMatrix(2 + i, 1), c.name[i]) << c.json;
            EXPECT_EQ(g->TextMatrix(2 + i, 2), c.qty[i]) << c.json;
        }
    }
}

TEST(PageStatus, TextAndPageCount) {
    struct Case {
        int records, pageSize, page, pages;
        const char* text;
    };
    // A started page counts in full: 450 / 200 is 2.25 and gives 3, while 400 / 200 gives exactly
    // 2. A page size of 0 or below gives 0 pages, and the current page is printed as passed even
    // then.
    const Case cases[] = {
        {450, 200, 2, 3, "当前页[2]共[3]页：共[450]条记录"},
        {400, 200, 1, 2, "当前页[1]共[2]页：共[400]条记录"},
        {0, 200, 1, 0, "当前页[1]共[0]页：共[0]条记录"},
        {1, 200, 1, 1, "当前页[1]共[1]页：共[1]条记录"},
        {450, 0, 1, 0, "当前页[1]共[0]页：共[450]条记录"},
        {450, -5, 1, 0, "当前页[1]共[0]页：共[450]条记录"},
    };
    QLabel label;
    for (const Case& c : cases) {
        // No case expects -1, so a count that was never written would show.
        int pages = -1;
        mdlGridEx::GetPageStatusText(c.records, c.pageSize, pages, c.page, &label);
        EXPECT_EQ(pages, c.pages) << c.records << "/" << c.pageSize;
        EXPECT_EQ(label.text(), QString::fromUtf8(c.text));
    }
}

QList<clsCalcParm> sizes(const QList<std::pair<int, QString>>& list) {
    QList<clsCalcParm> out;
    for (const auto& [id, name] : list) {
        clsCalcParm p;
        // This key becomes the column key, so ID 1 is found again as column "1K".
        p.key = QString::number(id) + "K";
        p.name = name;
        out << p;
    }
    return out;
}

// A switch of size group never removes columns: sizes missing from the new list are hidden, known
// ones are reused and new ones are inserted before SizeEx.
TEST(SizeCols, SwitchingGroupsHidesShowsAndAddsBeforeSizeEx) {
    auto g = keyedGrid({"Goods", "SizeEx", "Qty"}, 1);
    mdlGridEx::GridUpdateSizeColList(sizes({{1, "S"}, {2, "M"}, {3, "L"}}), g.get(), false);
    EXPECT_EQ(keysOf(*g), QStringList({"", "Goods", "1K", "2K", "3K", "SizeEx", "Qty"}));
    EXPECT_EQ(g->TextMatrix(0, 2), "尺码\rS");
    // Column 3 is "2K"; its header cell carries the plain ID 2 as data, next to the caption.
    EXPECT_EQ(g->Cell(CS::Data, 0, 3).toInt(), 2);
    EXPECT_EQ(g->ColAlignment(2), 4);

    mdlGridEx::GridUpdateSizeColList(sizes({{2, "M"}, {4, "XL"}}), g.get(), false);
    // 2K is in both lists and keeps its place, 4K is new, and 1K and 3K stay in the grid but
    // hidden.
    EXPECT_EQ(keysOf(*g), QStringList({"", "Goods", "1K", "2K", "3K", "4K", "SizeEx", "Qty"}));
    EXPECT_TRUE(g->ColHidden(g->ColIndex("1K")));
    EXPECT_FALSE(g->ColHidden(g->ColIndex("2K")));
    EXPECT_TRUE(g->ColHidden(g->ColIndex("3K")));
    EXPECT_FALSE(g->ColHidden(g->ColIndex("4K")));
    EXPECT_EQ(g->ColWidth(g->ColIndex("4K")), 400);
    // Goods is not in the size list either, yet it stays visible: only size columns are hidden.
    EXPECT_FALSE(g->ColHidden(g->ColIndex("Goods")));

    // The totals grid: no header texts, yet its size columns still hide on the next switch.
    auto t = keyedGrid({"SizeEx"}, 1);
    mdlGridEx::GridUpdateSizeColList(sizes({{1, "S"}, {2, "M"}}), t.get(), true);
    EXPECT_EQ(keysOf(*t), QStringList({"", "1K", "2K", "SizeEx"}));
    EXPECT_EQ(t->TextMatrix(0, 1), "");
    mdlGridEx::GridUpdateSizeColList(sizes({{2, "M"}}), t.get(), true);
    EXPECT_TRUE(t->ColHidden(1));
    EXPECT_FALSE(t->ColHidden(2));
}

} // namespace
