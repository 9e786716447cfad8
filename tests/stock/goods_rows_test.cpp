// Goods rows written from lines by code and goods queries loaded into grids, on both engines.
#include "app/app_links.h"
#include "app/main_window_link.h"
#include "platform/grid/flex_grid.h"
#include "stock/goods_rows.h"
#include "stock_fixture.h"

namespace {

// Reads the table back as text, so the tests compare what was stored and not the line objects they
// passed in.
class GoodsRowsTest : public stocktest::StockDbTest {
protected:
    QStringList goodsRows() {
        QStringList out;
        // The order by key keeps the list stable for whole-list comparison.
        RecordsetPtr rs = conn().OpenRecordset(
            QStringLiteral("Select ID, Code, Name, SalePrice, AgioFlag From Pub_CJB Order By ID"));
        // A null recordset yields an empty list instead of a crash, so a failed query shows up as
        // a mismatch in the caller.
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(rs->Value(0).toString(), rs->Value(1).toString(), rs->Value(2).toString())
                       .arg(rs->Value(3).toDouble())
                       .arg(rs->Value(4).toInt());
        return out;
    }
};

TEST_P(GoodsRowsTest, ALineUpdatesTheFirstRowOfItsCodeKeepingTheKeyOrAddsOne) {
    MtlPtr first = mtl(QStringLiteral("O'Ring"), 0);
    first->SalePrice = 3;
    first->ID = 77;
    ASSERT_TRUE(mdlMtl::AddEditMtl(*first));
    // The 77 set above is ignored on insert, and the new key is written back into the line.
    EXPECT_EQ(first->ID, 1); // an empty table's first key
    // A second row with the same code and a higher key: the next save must change row 1 and leave
    // row 5 alone.
    exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name) Values (5, 'O''Ring', '重复')"));
    first->SalePrice = 4;
    first->ID = 99; // whatever the line carries, the stored key stays
    ASSERT_TRUE(mdlMtl::AddEditMtl(*first));
    EXPECT_EQ(first->ID, 99);
    MtlPtr second = mtl(QStringLiteral("B2"), 0);
    second->AgioFlag = 2;
    ASSERT_TRUE(mdlMtl::AddEditRsMtl(*second, 2, QStringLiteral("Pub_CJB")));
    // One above the highest stored key, 5, although the table holds only two rows.
    EXPECT_EQ(second->ID, 6);
    second->name = QStringLiteral("垫片");
    ASSERT_TRUE(mdlMtl::AddEditRsMtl(*second, 2, QStringLiteral("Pub_CJB")));
    EXPECT_EQ(goodsRows(),
              (QStringList{QStringLiteral("1|O'Ring|轴承|4|1"), QStringLiteral("5|O'Ring|重复|0|0"),
                           QStringLiteral("6|B2|垫片|0|2")}));
    // A table name with a clause attached is refused, and the row count below shows nothing was
    // added.
    EXPECT_FALSE(mdlMtl::AddEditRsMtl(*second, 2, QStringLiteral("Pub_CJB Where 1=1;")));
    EXPECT_EQ(goodsRows().size(), 3);
}

TEST_P(GoodsRowsTest, AGoodsQueryFillsOneSavedLinePerRow) {
    // Eight rows make every odd row land on a half: row 1 is 12.5 and gives 12, row 3 is 37.5 and
    // gives 38.
    for (int i = 1; i <= 8; ++i)
        exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, CLCode, Name, SalePrice) Values (?,?,?,'甲',?)"),
             {i, QStringLiteral("A%1").arg(i), QStringLiteral("A%1").arg(i), i});
    struct Progress : mdlMainWnd::MainWindowLink {
        QStringList steps;
        QWidget* Window() override { return nullptr; }
        void SetProgressOn(const QString&) override {}
        void SetProgressValue(int v) override { steps << QString::number(v); }
        void SetProgressOff(const QString&) override {}
        bool OpenFile(int) override { return false; }
    } progress;
    mdlMainWnd::MainWindowLink* const before = mdlLinks::App().mainWindow;
    // The link points at a local object, so it is put back right after the load, before any ASSERT
    // can leave the test early.
    mdlLinks::App().mainWindow = &progress;
    vgrid::FlexGrid grid;
    grid.SetCols(3);
    grid.SetRows(2);
    grid.SetColKey(1, QStringLiteral("Code"));
    grid.SetColKey(2, QStringLiteral("Name"));
    EXPECT_TRUE(mdlMtl::LoadMtlRsToGrid(&grid, conn(), QStringLiteral("Select * From Pub_CJB Order By ID")));
    mdlLinks::App().mainWindow = before;
    // The row's share of the whole, a tie going to the even number.
    EXPECT_EQ(progress.steps.join(u' '), QStringLiteral("12 25 38 50 62 75 88 100"));
    // One header row plus eight goods; the blank row set up earlier does not remain.
    ASSERT_EQ(grid.Rows(), 9);
    EXPECT_EQ(grid.Row(), 1);
    for (int r = 1; r <= 8; ++r) {
        auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(&grid, r));
        // The cast gives null for a missing record or another type, so stop before using it.
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->IsSaved);
        EXPECT_EQ(line->ID, r);
        EXPECT_EQ(grid.TextMatrix(r, 1), QStringLiteral("A%1").arg(r));
    }
    // An empty result returns false and still clears the eight earlier rows, leaving the header.
    EXPECT_FALSE(mdlMtl::LoadMtlRsToGrid(&grid, conn(), QStringLiteral("Select * From Pub_CJB Where 1=0")));
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ((mdlMtl::clsMtlSL{}).key(), QStringLiteral("0_0"));
}

VR_INSTANTIATE_DB_TEST(GoodsRowsTest);

} // namespace
