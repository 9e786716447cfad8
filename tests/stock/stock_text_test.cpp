// Stock texts per warehouse and batch, the tip of the record windows, and stock-take lines, on both
// engines.
#include "platform/grid/flex_grid.h"
#include "records/records_links.h"
#include "stock/stock_links.h"
#include "stock_fixture.h"

namespace {

// Checks the stock texts, the tip and the stock-take figures against rows that SetUp and the tests
// write straight into the database. GetCKAmountInfo and GetCKAmountTip combine a material's stock
// rows with the warehouses of JXC_CK, which InitCKInfo loads into a list shared by the whole
// process. A test that edits JXC_CK therefore calls InitCKInfo again before reading a text, and
// TearDown empties both table and list. The stock-take test works from order lines instead,
// through UpdateCKKCAll and UpdateCKKC on a grid.
class StockTextTest : public stocktest::StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The template's warehouses: 配件仓库 (first) and 设备仓库.
        mdlMtl::InitCKInfo();
        stockRow(1, QStringLiteral("设备仓库"), QStringLiteral("A001"), 12.5);
        // A zero amount gives no line in the text until a test raises it.
        stockRow(2, QStringLiteral("配件仓库"), QStringLiteral("A001"), 0);
        // This warehouse is not in JXC_CK, so its 7 must not appear in any text.
        stockRow(3, QStringLiteral("别处"), QStringLiteral("A001"), 7);
    }
    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when there may be no connection to
        // clean up through.
        if (gSession.DbConn) {
            exec(QStringLiteral("Delete From JXC_CK"));
            mdlMtl::InitCKInfo(); // no test leaves its warehouses to the next
        }
        StockDbTest::TearDown();
    }
};

TEST_P(StockTextTest, TheTextListsTheWarehousesHoldingStockAndTheTipPrefersBatches) {
    ASSERT_EQ(mdlMtl::CKList().size(), 2);
    EXPECT_EQ(mdlMtl::CKList()[0].name, QStringLiteral("配件仓库"));
    MtlPtr m = mtl(QStringLiteral("A001"), 0);
    const QString head = QStringLiteral("A001|轴承\r\n");
    EXPECT_EQ(mdlMtl::GetCKAmountInfo(*m, false), head + QStringLiteral("仓库:设备仓库|当前库存：12.5\r\n"));
    // Kept until asked with refresh.
    exec(QStringLiteral("Update JXC_CKCJB Set Amount=3 Where ID=2"));
    EXPECT_EQ(mdlMtl::GetCKAmountInfo(*m, false), head + QStringLiteral("仓库:设备仓库|当前库存：12.5\r\n"));
    // Row 2 now holds 3 and gets its line. 设备仓库 still comes first, although the warehouse list
    // starts with 配件仓库.
    EXPECT_EQ(mdlMtl::GetCKAmountInfo(*m, true),
              head + QStringLiteral("仓库:设备仓库|当前库存：12.5\r\n仓库:配件仓库|当前库存：3\r\n"));
    // The batch text only when it holds more than the heading.
    EXPECT_EQ(mdlMtl::GetCKAmountInfo(*m, true, 1), head);
    EXPECT_EQ(mdlMtl::GetCKAmountTip(*m, false), m->CKAmountInfo);
    // The doubled quote stores the batch as P'01, which must come back unchanged in the text.
    exec(QStringLiteral("Insert Into JXC_CKCJBPH (ID, CKName, CLCode, PiHao, Amount) Values (1, '配件仓库', "
                        "'A001', 'P''01', 2)"));
    EXPECT_EQ(mdlMtl::GetCKAmountInfo(*m, true, 1),
              head + QStringLiteral("仓库:配件仓库|批号:P'01|当前库存：2\r\n"));
    EXPECT_EQ(mdlMtl::GetCKAmountTip(*m, true), m->CKPHAmountInfo);
    // No stock anywhere: the heading alone; no warehouses: nothing.
    MtlPtr none = mtl(QStringLiteral("Z'9"), 0);
    EXPECT_EQ(mdlMtl::GetCKAmountTip(*none, true), QStringLiteral("Z'9|轴承\r\n"));
    exec(QStringLiteral("Delete From JXC_CK"));
    mdlMtl::InitCKInfo();
    // Refresh is needed here, because the record already holds the heading from the tip above.
    EXPECT_EQ(mdlMtl::GetCKAmountInfo(*none, true), QString());
}

// The shared list is loaded with 总仓 alone before the session moves to a database that has other
// warehouses.
TEST_P(StockTextTest, AnotherAccountSetReadsItsOwnWarehouses) {
    exec(QStringLiteral("Delete From JXC_CK"));
    exec(QStringLiteral("Insert Into JXC_CK (ID, Code, Name, OrderNo) Values (1, '09', '总仓', 1)"));
    mdlMtl::InitCKInfo();
    // The template's account set, with its warehouses 配件仓库 and 设备仓库.
    auto other = std::make_shared<vdb::Vollex11Conn>();
    other->DataSource = dir.filePath(QStringLiteral("other.sys"));
    other->CreateIfMissing = true;
    ASSERT_TRUE(other->Open());
    QString err;
    ASSERT_TRUE(vrtest::MakeShipped(*other, QStringLiteral("tmpvr"), &err)) << err.toStdString();
    ASSERT_TRUE(other->Execute(QStringLiteral(
        "Insert Into JXC_CKCJB (ID, CKName, CLCode, Amount) Values (1, '设备仓库', 'A001', 4)")));
    const std::shared_ptr<vdb::Vollex11Conn> mine = gSession.DbConn;
    // InitCKInfo is deliberately not called after the switch: with the list still holding only 总仓,
    // the line for 设备仓库 would be missing.
    gSession.DbConn = other;
    MtlPtr m = mtl(QStringLiteral("A001"), 0);
    const QString text = mdlMtl::GetCKAmountInfo(*m, true);
    // Put back before the check, since TearDown must clean the warehouses of the test's own
    // database.
    gSession.DbConn = mine;
    EXPECT_EQ(text, QStringLiteral("A001|轴承\r\n仓库:设备仓库|当前库存：4\r\n"));
}

TEST_P(StockTextTest, TheRecordWindowsTipShowsTheStockOfTheRowsMaterial) {
    RecordsLinks saved = mdlLinks::Records();
    mdlJxc::InstallStockLinks();
    // The link receives only a code, so the name in the heading has to come from this row.
    exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, CLCode, Name) Values (1, 'A001', 'A001', '轴承')"));
    const QString tip = mdlLinks::Records().stockTip(QStringLiteral("A001"));
    mdlLinks::Records() = saved;
    EXPECT_EQ(tip, QStringLiteral("A001|轴承\r\n仓库:设备仓库|当前库存：12.5\r\n"));
}

TEST_P(StockTextTest, StockTakeLinesGetTheirBookStockCountAndDifference) {
    bill(QStringLiteral("RK001"), 31);
    bill(QStringLiteral("PD001"), 56);
    line(QStringLiteral("RK001"), QStringLiteral("设备仓库"), QStringLiteral("A001"), 10, 1);
    line(QStringLiteral("PD001"), QStringLiteral("设备仓库"), QStringLiteral("A001"), 1, 1);
    line(QStringLiteral("RK001"), QStringLiteral("设备仓库"), QStringLiteral("B'2"), 4, 1);
    for (const bool withQM : {true, false}) {
        SCOPED_TRACE(withQM);
        vgrid::FlexGrid grid;
        grid.SetCols(4);
        grid.SetRows(3);
        // Without a QMAmount column the record's own QMAmount is left alone and still enters the
        // difference.
        grid.SetColKey(1, withQM ? QStringLiteral("QMAmount") : QStringLiteral("Other"));
        grid.SetColKey(2, QStringLiteral("PDAmount"));
        grid.SetColKey(3, QStringLiteral("Amount"));
        MtlPtr counted = mtl(QStringLiteral("A001"), 0), uncounted = mtl(QStringLiteral("B'2"), 0);
        counted->PDAmount = 12;
        // A stale value that tells the two cases apart: with the column it becomes 11 and the
        // difference is 12 - 11 = 1; without it, 12 - 1 = 11.
        counted->QMAmount = 1;
        mdlGridEx::SetRowRecord(&grid, 1, counted);
        mdlGridEx::SetRowRecord(&grid, 2, uncounted);
        mdlMtl::UpdateCKKCAll(&grid, QStringLiteral("设备仓库"));
        EXPECT_EQ(counted->QMAmount, withQM ? 11 : 1);
        EXPECT_EQ(counted->Amount, withQM ? 1 : 11);
        EXPECT_EQ(grid.TextMatrix(1, 3), withQM ? QStringLiteral("1") : QStringLiteral("11"));
        // A line with no count takes the book stock as its count, so with the column its
        // difference is 4 - 4 = 0.
        EXPECT_EQ(uncounted->PDAmount, 4);
        EXPECT_EQ(grid.TextMatrix(2, 2), QStringLiteral("4"));
        if (withQM) {
            EXPECT_EQ(grid.TextMatrix(2, 1), QStringLiteral("4"));
            EXPECT_EQ(uncounted->Amount, 0);
        }
        // Leaving out the stock-take bill itself: book stock 10, while the stored row keeps the full 11.
        counted->PDAmount = 0;
        mdlMtl::UpdateCKKC(&grid, QStringLiteral("设备仓库"), *counted, 1, QStringLiteral("PD001"));
        if (withQM) {
            EXPECT_EQ(counted->QMAmount, 10);
        }
        // The seeded 12.5 has been rewritten to the sum of the movements, and leaving out PD001
        // did not lower it to 10.
        EXPECT_EQ(stockRows(QStringLiteral("A001")).first(), QStringLiteral("1|设备仓库|11|0|0|1"));
        // The book stock of a material without a stored row adds none.
        EXPECT_TRUE(stockRows(QStringLiteral("B'2")).isEmpty());
    }
}

VR_INSTANTIATE_DB_TEST(StockTextTest);

} // namespace
