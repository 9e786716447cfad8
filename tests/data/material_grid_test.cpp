// Material lines in grid rows: the keys written and read back, the row number, the state colours
// and the computed cells.
#include "app/sys_parms.h"
#include "data/material_line.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_types.h"
#include "support/program_dir.h"

#include <gtest/gtest.h>

namespace {

using vgrid::FlexGrid;

// Builds a grid with the keys in columns 1 onwards. Column 0 is the fixed column and gets no key,
// so keys[i] sits at column i + 1, which the tests rely on when they address cells by number. The
// row count includes the header rows.
std::unique_ptr<FlexGrid> mtlGrid(const QStringList& keys, int rows, int fixedRows = 1) {
    auto g = std::make_unique<FlexGrid>();
    g->SetCols(int(keys.size()) + 1);
    g->SetRows(rows);
    g->SetFixedRows(fixedRows);
    g->SetFixedCols(1);
    for (int i = 0; i < keys.size(); ++i)
        g->SetColKey(i + 1, keys[i]);
    return g;
}

// Finds the column through its key, so a test can reorder its key list without touching the checks
// that use this helper.
QString mtlCell(const FlexGrid& g, int row, const char* key) {
    return g.TextMatrix(row, g.ColIndex(QLatin1String(key)));
}

qint64 mtlBack(const FlexGrid& g, int row, int col) {
    return g.Cell(vgrid::CellSetting::BackColor, row, col).toLongLong();
}

// gParms is shared by the whole process, so the money decimals are set before each test and put
// back to 0 afterwards. Without that, the rounded sums would depend on which test ran before.
class MaterialGridTest : public testing::Test {
protected:
    // A new fixture object is made for each test, so a log check sees what its own test has
    // caused.
    vrtest::TestProgramDir programDir;
    void SetUp() override { gParms.MoneyLen = 2; }
    void TearDown() override { gParms.MoneyLen = 0; }
};

// The last argument of UpdateMtlToGrid is false here, so these cells come from the row write
// itself and not from the refresh of computed cells.
TEST_F(MaterialGridTest, LineToRowWritesKnownKeysTheRowNumberAndSharesTheLine) {
    auto g = mtlGrid({"Code", "CLCode", "Name", "CLName", "Amount", "MtlType", "QMAmount", "JS", "PerJS",
                      "Nothing", "UseDate", "XFDate"},
                     6, 2);
    // Column 10 carries the key "Nothing", which matches no value of the line. The text put there
    // first shows that an unknown key leaves its cell alone instead of blanking it.
    g->SetTextMatrix(5, 10, QStringLiteral("kept"));
    auto line = std::make_shared<clsMtl>();
    line->Code = QStringLiteral("A1");
    line->name = QStringLiteral("螺栓");
    line->Amount = 2.5;
    line->MtlType = 1;
    // QMAmount is this figure less the quantity: 10 - 2.5 = 7.5.
    line->PDAmount = 10;
    line->UseDate = -3;
    line->IsSaved = true;
    EXPECT_TRUE(mdlMtl::UpdateMtlToGrid(g.get(), line, 5, false));
    // The number counts data rows from 1, so grid row 5 under two header rows gives 5 - 2 + 1 = 4.
    EXPECT_EQ(g->TextMatrix(5, 0), QStringLiteral("4")); // two header rows
    EXPECT_EQ(mtlCell(*g, 5, "Code"), QStringLiteral("A1"));
    EXPECT_EQ(mtlCell(*g, 5, "CLCode"), QStringLiteral("A1"));
    EXPECT_EQ(mtlCell(*g, 5, "Name"), QStringLiteral("螺栓"));
    EXPECT_EQ(mtlCell(*g, 5, "CLName"), QStringLiteral("螺栓"));
    EXPECT_EQ(mtlCell(*g, 5, "Amount"), QStringLiteral("2.5"));
    EXPECT_EQ(mtlCell(*g, 5, "MtlType"), QStringLiteral("1"));
    EXPECT_EQ(mtlCell(*g, 5, "QMAmount"), QStringLiteral("7.5"));
    EXPECT_EQ(mtlCell(*g, 5, "JS"), QStringLiteral("0")); // taken before PerJS set it to 1
    EXPECT_EQ(mtlCell(*g, 5, "PerJS"), QStringLiteral("2.5"));
    EXPECT_EQ(mtlCell(*g, 5, "UseDate"), QStringLiteral("-3"));
    // Compared with the line's own value because the constructor fills this date and the test
    // never sets it.
    EXPECT_EQ(mtlCell(*g, 5, "XFDate"), line->XFDate);
    EXPECT_EQ(mtlCell(*g, 5, "Nothing"), QStringLiteral("kept"));
    // Writing the row can change the line: with MtlType 1 and no pieces, reading PerJS stores a
    // piece count of 1. The JS column lies to the left of PerJS and so still shows 0.
    EXPECT_DOUBLE_EQ(line->JS, 1);
    // Every reader holds the same object.
    EXPECT_EQ(mdlGridEx::RowRecordOf(g.get(), 5), line);
    // A change made through the caller's pointer after the write must be visible through the grid;
    // a stored copy would still say 2.5.
    line->Amount = 4;
    EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(g.get(), 5))->Amount, 4);

    // A key at column 0 still shows the row number; no line: false and nothing written.
    auto z = mtlGrid({"Amount"}, 3);
    // Column 0 is given a key of a real field on purpose. The cell must end up as the row number
    // 2, not the code A1.
    z->SetColKey(0, QStringLiteral("Code"));
    EXPECT_TRUE(mdlMtl::UpdateMtlToGrid(z.get(), line, 2, false));
    EXPECT_EQ(z->TextMatrix(2, 0), QStringLiteral("2"));
    // The refresh is requested here too, but a null line has to return before it. The empty log
    // below depends on that, since refreshing a row without a line writes a log entry.
    EXPECT_FALSE(mdlMtl::UpdateMtlToGrid(z.get(), nullptr, 1, true));
    EXPECT_EQ(z->TextMatrix(1, 0), QString());
    EXPECT_EQ(mdlGridEx::RowRecordOf(z.get(), 1), nullptr);
    EXPECT_TRUE(programDir.ErrorLog().isEmpty());
    // A row beyond the grid writes nothing, yet the call runs through to the computed cells, which
    // find no line there.
    EXPECT_TRUE(mdlMtl::UpdateMtlToGrid(z.get(), line, 9, true));
    // The out-of-range write itself raises no error. Only the refresh that follows reports one, so
    // the result true does not prove that anything reached the grid.
    EXPECT_FALSE(programDir.ErrorLog().contains("UpdateMtlToGrid"));
    EXPECT_TRUE(programDir.ErrorLog().contains("UpdateTailGridByRow"));
}

// The cases also fix the precedence: the edit mark beats a negative quantity, and a negative
// quantity beats the unsaved state. Only the edit mark colours the row through to its last column.
TEST_F(MaterialGridTest, StateColoursFollowSavedReturnedAndEditedLines) {
    // Marker for "no colour expected". The checks then compare with the colour the cell had before
    // the write, so the grid's default colour need not be known here.
    const qint64 none = -1;
    const struct {
        const char* what;
        bool saved;
        double amount;
        int tdFlag, editFlag;
        qint64 first, last; // colour of column 0 and of the last column
    } cases[] = {
        {"unsaved", false, 1, 0, 0, mdlMtl::kUnsavedColour, none},
        {"unsaved and negative: grey", false, -1, 0, 0, mdlMtl::kReturnedColour, none},
        {"returned", true, 1, 1, 0, mdlMtl::kReturnedColour, none},
        {"edited: the whole row green", false, -1, 0, 1, mdlMtl::kUnsavedColour, mdlMtl::kUnsavedColour},
        {"saved, plain", true, 0, 0, 0, none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = mtlGrid({"Code", "Name", "Amount", "Remark", "Memos"}, 2);
        auto line = std::make_shared<clsMtl>();
        line->IsSaved = c.saved;
        line->Amount = c.amount;
        line->TDFlag = c.tdFlag;
        line->EditFlag = c.editFlag;
        // Must be read before the update, because it is the reference for every cell expected to
        // stay uncoloured.
        const qint64 before = mtlBack(*g, 1, 0);
        mdlMtl::UpdateMtlToGrid(g.get(), line, 1, false);
        EXPECT_EQ(mtlBack(*g, 1, 0), c.first == none ? before : c.first);
        // Column 3 is Amount and stands for the partly coloured stretch, while column 5, Memos, is
        // the last column and stays plain unless the line is edited.
        EXPECT_EQ(mtlBack(*g, 1, 3), c.first == none ? before : c.first);
        EXPECT_EQ(mtlBack(*g, 1, 5), c.last == none ? before : c.last);
        // Colours are never reset: a saved line keeps an earlier green.
        if (!c.saved) {
            // The line is turned into the plain saved case and written to the same row again. The
            // colour from the first write remains, which for the negative case is the grey one. A
            // caller that reuses rows therefore cannot count on this call to clear them.
            line->IsSaved = true;
            line->Amount = 1;
            line->TDFlag = line->EditFlag = 0;
            mdlMtl::UpdateMtlToGrid(g.get(), line, 1, false);
            EXPECT_EQ(mtlBack(*g, 1, 0), c.first);
        }
    }
}

// The refresh takes the line from the row, not from a parameter. That is why the later steps only
// change the shared line and call UpdateTailGridByRow again.
TEST_F(MaterialGridTest, ComputedCellsRoundByTheirRules) {
    auto g = mtlGrid({"Amount", "Price", "SumP", "SumHK", "SumPrice", "SumCess", "SumPEx", "SumLRRate",
                      "UAmount1", "UAmount2", "CJPrice", "Agio"},
                     2);
    auto line = std::make_shared<clsMtl>();
    line->Amount = 3;
    line->SetCJPrice(1.2345);
    line->Cess = 0;
    line->SetFZUnit(QStringLiteral("箱=6=24"));
    // Nine exceeds the first factor 6, so a split would have altered it. The cell still reads 9.
    line->SetUAmount1(9); // no UBAmount column: no split
    mdlMtl::UpdateMtlToGrid(g.get(), line, 1, true);
    EXPECT_EQ(mtlCell(*g, 1, "Price"), QStringLiteral("1.2345"));
    // 3 × 1.2345 = 3.7035. SumP and SumPrice are cut to the two money decimals and lose the
    // trailing zero, while SumHK keeps its four places.
    EXPECT_EQ(mtlCell(*g, 1, "SumP"), QStringLiteral("3.7"));
    EXPECT_EQ(mtlCell(*g, 1, "SumHK"), QStringLiteral("3.7035"));
    EXPECT_EQ(mtlCell(*g, 1, "SumPrice"), QStringLiteral("3.7"));
    // No cost price is set yet, and the profit rate is then 0 instead of a division by zero.
    EXPECT_EQ(mtlCell(*g, 1, "SumLRRate"), QStringLiteral("0"));
    EXPECT_EQ(mtlCell(*g, 1, "UAmount1"), QStringLiteral("9"));

    line->SetCJPrice(1.23456);
    line->Cess = 10;
    line->CostPrice = 8;
    line->CusVal1 = 1.5;
    mdlMtl::UpdateTailGridByRow(g.get(), 1);
    EXPECT_EQ(mtlCell(*g, 1, "Price"), QStringLiteral("1.358")); // 1.358016 to four places
    // The tax on the deal price: 3 × 1.23456 × 10% = 0.370368, shown to two places.
    EXPECT_EQ(mtlCell(*g, 1, "SumCess"), QStringLiteral("0.37"));
    // With 10% tax the price comes to 10 and the total to 30. Against a cost of 3 × 8 = 24 the
    // profit is 6, and 6 / 24 gives 25%.
    line->SetCJPrice(10 / 1.1);
    mdlMtl::UpdateTailGridByRow(g.get(), 1);
    EXPECT_EQ(mtlCell(*g, 1, "SumLRRate"), QStringLiteral("25"));
    // Discount 0 forces the total to 0 whatever the deal price is. SumPEx then holds just the
    // extra value 1.5.
    line->SetAgio(0);
    mdlMtl::UpdateTailGridByRow(g.get(), 1);
    EXPECT_EQ(mtlCell(*g, 1, "SumP"), QStringLiteral("0"));
    EXPECT_EQ(mtlCell(*g, 1, "SumPEx"), QStringLiteral("1.5"));

    // With a UBAmount column the quantity is split first and the unit cells follow.
    auto u = mtlGrid({"UBAmount", "UAmount1", "UAmount2", "UPrice1"}, 2);
    auto split = std::make_shared<clsMtl>();
    split->SetFZUnit(QStringLiteral("箱=6=24"));
    // 50 is split as 2 × 24 with 2 left over. That remainder holds no full 6, so UAmount1 is 0 and
    // the base quantity is 2.
    split->Amount = 50;
    split->SetCJPrice(2);
    mdlMtl::UpdateMtlToGrid(u.get(), split, 1, true);
    EXPECT_TRUE(split->IsNeedCalcUnit);
    EXPECT_EQ(mtlCell(*u, 1, "UAmount2"), QStringLiteral("2"));
    EXPECT_EQ(mtlCell(*u, 1, "UAmount1"), QStringLiteral("0"));
    EXPECT_EQ(mtlCell(*u, 1, "UBAmount"), QStringLiteral("2"));
    // The price of the first unit is the deal price times its factor: 2 × 6 = 12.
    EXPECT_EQ(mtlCell(*u, 1, "UPrice1"), QStringLiteral("12"));
    EXPECT_TRUE(programDir.ErrorLog().isEmpty());

    // A factor that rounds to 0 ends the refresh with a log line, never a crash.
    split->SetFZUnit(QStringLiteral("箱=0.3"));
    // The new text has no third part, so the second factor stays 24; the first one, 0.3, is what
    // fails. The error is caught inside the refresh and ends up in the log.
    mdlMtl::UpdateTailGridByRow(u.get(), 1);
    EXPECT_TRUE(programDir.ErrorLog().contains("UpdateTailGridByRow"));
}

TEST_F(MaterialGridTest, RowWithoutALineWritesNothingAndIsLogged) {
    auto g = mtlGrid({"Amount", "SumP"}, 2);
    // The row has an Amount column but was never given a line. The marker text shows that the
    // failed refresh does not blank cells on its way out.
    g->SetTextMatrix(1, 1, QStringLiteral("x"));
    mdlMtl::UpdateTailGridByRow(g.get(), 1);
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("x"));
    const QByteArray log = programDir.ErrorLog();
    EXPECT_TRUE(log.contains("mdlMtl")) << log.toStdString();
    EXPECT_TRUE(log.contains("UpdateTailGridByRow"));
    EXPECT_TRUE(log.contains("(1)"));
}

// Numbers are taken from the start of the text and blanks are skipped, so "12abc" gives 12 and "1
// 234" gives 1234. For the two code columns and the two name columns, the value from the
// right-hand one remains.
TEST_F(MaterialGridTest, CellsReadBackByKey) {
    // The price cases follow from the order of writes. List 100 and deal 80 give discount 0.8,
    // then the discount 0.9 is written and the deal becomes 100 × 0.9 = 90.
    const struct {
        const char* what;
        QStringList keys;
        QStringList cells;
        int id;
        const char* code;
        const char* name;
        double amount, sale, origin, cj, agio;
    } cases[] = {
        {"numbers from texts", {"Amount", "ID"}, {"12abc", "15"}, 15, "", "", 12, 0, 0, 0, 1},
        {"blank before a number", {"Amount", "ID"}, {" 3.5", "0"}, 7, "", "", 3.5, 0, 0, 0, 1},
        {"comma ends the number", {"Amount", "ID"}, {"1,234", ""}, 7, "", "", 1, 0, 0, 0, 1},
        {"inner blanks", {"Amount", "ID"}, {"1 234", "-3"}, 7, "", "", 1234, 0, 0, 0, 1},
        {"hexadecimal", {"Amount", "ID"}, {"&H10", "15.5"}, 16, "", "", 16, 0, 0, 0, 1},
        {"ID tie to even", {"ID"}, {"14.5"}, 14, "", "", 0, 0, 0, 0, 1},
        {"CLCode after Code",
         {"Code", "CLCode", "CLName", "Name"},
         {"A1", "B2", "x", "y"},
         7,
         "B2",
         "y",
         0,
         0,
         0,
         0,
         1},
        {"Price into SalePrice", {"Price"}, {"9.5"}, 7, "", "", 0, 9.5, 0, 0, 1},
        {"prices: list and discount win",
         {"OriginPrice", "CJPrice", "Agio"},
         {"100", "80", "0.9"},
         7,
         "",
         "",
         0,
         0,
         100,
         90,
         0.9},
        {"prices: deal 0 clears",
         {"OriginPrice", "CJPrice", "Agio"},
         {"100", "0", "0.9"},
         7,
         "",
         "",
         0,
         0,
         0,
         0,
         0.9},
        {"prices: list from the deal",
         {"OriginPrice", "CJPrice", "Agio"},
         {"0", "80", "0.8"},
         7,
         "",
         "",
         0,
         0,
         100,
         80,
         0.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = mtlGrid(c.keys, 4);
        for (int i = 0; i < c.cells.size(); ++i)
            g->SetTextMatrix(3, i + 1, c.cells[i]);
        clsMtl m;
        // Starting values that differ from the cells: ID stays 7 when the cell is empty, 0 or
        // negative, and OrderNo must be replaced by the row number.
        m.ID = 7;
        m.OrderNo = 99;
        // The label decides this step, so renaming that case changes the test. The deal 80 then
        // yields a list price of 80 / 0.8 = 100. With the default discount 1 the list would be 80
        // and the discount cell would lower the deal to 64.
        if (QString::fromUtf8(c.what).endsWith(QStringLiteral("deal"))) m.SetAgio(0.8);
        mdlMtl::UpdateGridRowToMtl(g.get(), 3, m);
        EXPECT_EQ(m.ID, c.id);
        EXPECT_EQ(m.OrderNo, 3);
        EXPECT_EQ(m.Code, QString::fromUtf8(c.code));
        EXPECT_EQ(m.name, QString::fromUtf8(c.name));
        EXPECT_DOUBLE_EQ(m.Amount, c.amount);
        EXPECT_DOUBLE_EQ(m.SalePrice, c.sale);
        EXPECT_DOUBLE_EQ(m.OriginPrice(), c.origin);
        EXPECT_DOUBLE_EQ(m.CJPrice(), c.cj);
        EXPECT_DOUBLE_EQ(m.Agio(), c.agio);
        EXPECT_DOUBLE_EQ(m.Price(), c.cj); // derived, not read
    }
    EXPECT_TRUE(programDir.ErrorLog().isEmpty());

    // A whole number beyond 32 bits ends the read with a log line; what came before stays.
    auto g = mtlGrid({"Code", "AgioFlag", "Remark"}, 2);
    g->SetTextMatrix(1, 1, QStringLiteral("A1"));
    g->SetTextMatrix(1, 2, QStringLiteral("99999999999"));
    g->SetTextMatrix(1, 3, QStringLiteral("备注"));
    clsMtl m;
    mdlMtl::UpdateGridRowToMtl(g.get(), 1, m);
    EXPECT_EQ(m.Code, QStringLiteral("A1"));
    // Still the default 1, because the conversion failed before the assignment. Remark lies to the
    // right and is no longer read, and the exception does not reach the caller.
    EXPECT_EQ(m.AgioFlag, 1);
    EXPECT_TRUE(m.Remark.isEmpty());
    EXPECT_TRUE(programDir.ErrorLog().contains("UpdateGridRowToMtl"));
}

// Unlike the keyed read above, this one needs certain columns to exist. A missing one leaves the
// line partly filled, and the only sign of it is the log entry.
TEST_F(MaterialGridTest, ShortReadStopsAtAMissingColumnItAlwaysReads) {
    auto g = mtlGrid({"Code", "Name", "CJPrice", "Agio", "XHType", "Unit", "ProductArea", "UseDate"}, 3);
    const QStringList cells{"A1", "螺栓", "80", "0.5", "M8", "个", "本地", "30"};
    for (int i = 0; i < cells.size(); ++i)
        g->SetTextMatrix(2, i + 1, cells[i]);
    clsMtl m;
    mdlMtl::UpdateGridRowToMtlEx(g.get(), 2, m);
    EXPECT_EQ(m.Code, QStringLiteral("A1"));
    EXPECT_EQ(m.name, QStringLiteral("螺栓"));
    EXPECT_EQ(m.OrderNo, 2);
    EXPECT_DOUBLE_EQ(m.CJPrice(), 80); // the price columns before Amount
    EXPECT_DOUBLE_EQ(m.Agio(), 1);     // after Amount: not reached
    EXPECT_TRUE(m.XHType.isEmpty());
    EXPECT_TRUE(programDir.ErrorLog().contains("UpdateGridRowToMtlEx"));

    // Amount is added as the last column, behind Agio and UseDate, and the read now completes.
    // What matters is that the column exists, not where it stands.
    g->SetCols(g->Cols() + 1);
    g->SetColKey(g->Cols() - 1, QStringLiteral("Amount"));
    g->SetTextMatrix(2, g->Cols() - 1, QStringLiteral("6"));
    // A fresh line, so nothing from the aborted read can satisfy the checks.
    clsMtl full;
    mdlMtl::UpdateGridRowToMtlEx(g.get(), 2, full);
    EXPECT_DOUBLE_EQ(full.Amount, 6);
    EXPECT_DOUBLE_EQ(full.Agio(), 0.5);
    // The deal price 80 is written first and makes the list price 80; the discount 0.5 read
    // afterwards halves the deal to 40.
    EXPECT_DOUBLE_EQ(full.CJPrice(), 40);
    EXPECT_EQ(full.Unit, QStringLiteral("个"));
    EXPECT_EQ(full.UseDate, 30);
}

} // namespace
