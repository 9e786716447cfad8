// An order's code lines, approval history, reference checks and member totals, on both engines.
#include "platform/db/db_values.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_refs.h"
#include "stock_fixture.h"
#include "support/fail_each_statement.h"

namespace {

// Tests that switch the costing method change a global setting, so the fixture remembers it and
// puts it back.
class OrderRefsTest : public stocktest::StockDbTest {
protected:
    int previousCalcType = 0;
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before going on.
    void SetUp() override {
        StockDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        previousCalcType = gParms.GoodsPriceCalcType;
    }
    // gParms outlives the test object, so without this the costing method set in one test would
    // carry over into the next.
    void TearDown() override {
        gParms.GoodsPriceCalcType = previousCalcType;
        StockDbTest::TearDown();
    }
    // Keys start at column 1 and column 0 stays without one, which is why the row texts passed to
    // AddItem begin with a tab. Setting one row drops earlier data and leaves just the header.
    static void keyGrid(vgrid::FlexGrid& grid, const QStringList& keys) {
        grid.SetCols(keys.size() + 1);
        grid.SetRows(1);
        for (int i = 0; i < keys.size(); ++i)
            grid.SetColKey(i + 1, keys[i]);
    }
    // Skips the fixed rows and column 0, matching the layout that keyGrid sets up.
    static QStringList gridRows(const vgrid::FlexGrid& grid) {
        QStringList out;
        for (int r = grid.FixedRows(); r < grid.Rows(); ++r) {
            QStringList cells;
            for (int c = 1; c < grid.Cols(); ++c)
                cells << grid.TextMatrix(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Reads the stored lines straight from the table, independent of LoadDetail, so a save can be
    // checked without relying on the load. The bill code is bound because the one used here
    // contains an apostrophe.
    QStringList codeLines(const QString& bill) {
        QStringList out;
        RecordsetPtr rs = conn().OpenRecordsetP(
            QStringLiteral(
                "Select CLCode, BarCode, AntiCode, Amount From JXC_IOCKCJBAnti Where BillCode=? Order By ID"),
            {bill});
        // The cells go into one arg call, which replaces all markers in a single pass, so a
        // percent sign inside a value can't be taken for a marker.
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(rs->Value(0).toString(), rs->Value(1).toString(), rs->Value(2).toString(),
                            rs->Value(3).toString());
        return out;
    }
};

// Covers one bill through save, reload, a refused row, failing statements and finally an empty
// grid, comparing against the same saved lines throughout.
TEST_P(OrderRefsTest, CodeLinesAreRewrittenWholeOrNotAtAll) {
    const QStringList keys{QStringLiteral("BillCode"), QStringLiteral("CLCode"), QStringLiteral("BarCode"),
                           QStringLiteral("AntiCode"), QStringLiteral("Amount")};
    vgrid::FlexGrid grid;
    keyGrid(grid, keys);
    // The two leading tabs leave column 0 and BillCode blank: the save has to take the bill code
    // from the order. The apostrophes in the bar codes would break any SQL that pasted values in
    // unescaped.
    grid.AddItem(QStringLiteral("\t\tA001\t69'01\tFW-1\t1"));
    grid.AddItem(QStringLiteral("\t\tA001\t69'02\t\t2.5"));
    clsOrder order = header(41, QStringLiteral("XS'001"));
    QString why;
    ASSERT_TRUE(mdlJxc::SaveDetail(&grid, order, &why)) << why.toStdString();
    const QStringList saved{QStringLiteral("A001|69'01|FW-1|1"), QStringLiteral("A001|69'02||2.5")};
    EXPECT_EQ(codeLines(order.Code), saved);

    vgrid::FlexGrid loaded;
    keyGrid(loaded, keys);
    // This row must be gone after the load, which replaces the grid's content and doesn't append
    // to it.
    loaded.AddItem(QStringLiteral("\tstale"));
    mdlJxc::LoadDetail(&loaded, order);
    EXPECT_EQ(gridRows(loaded), (QStringList{QStringLiteral("XS'001|A001|69'01|FW-1|1"),
                                             QStringLiteral("XS'001|A001|69'02||2.5")}));

    // A quantity that is no number: refused with the row and column named, the stored lines kept.
    grid.AddItem(QStringLiteral("\t\tB1\t\t\t"));
    // The first two rows are still valid, so this also shows that one bad row stops the whole
    // save. The message counts data rows from 1, without the header.
    EXPECT_FALSE(mdlJxc::SaveDetail(&grid, order, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("第3行的数量（Amount）"))) << why.toStdString();
    EXPECT_EQ(codeLines(order.Code), saved);
    // A failing statement in the middle leaves the stored lines as they were.
    grid.SetRows(3);
    // Cutting the grid to three rows removed the bad line and kept the header and two good ones;
    // this adds a third line with a valid amount.
    grid.AddItem(QStringLiteral("\t\tB1\t\t\t4"));
    // Each time a statement is made to fail, the callback checks that the old lines are still
    // there. The lower bound of 4, with three lines in the grid, keeps the check from passing
    // after hardly any statements were tried.
    EXPECT_GE(vrtest::FailEachStatementInTurn(
                  conn(), [&] { return mdlJxc::SaveDetail(&grid, order); },
                  [&](int) { EXPECT_EQ(codeLines(order.Code), saved); }),
              4);
    // An empty grid removes them.
    grid.SetRows(1);
    EXPECT_TRUE(mdlJxc::SaveDetail(&grid, order));
    EXPECT_TRUE(codeLines(order.Code).isEmpty());
    mdlJxc::LoadDetail(&loaded, order);
    EXPECT_EQ(loaded.Rows(), 1);
}

// Loads the same history into a grid with all columns and one with only two, to show that columns
// are matched by key and missing ones are skipped.
TEST_P(OrderRefsTest, ApprovalHistoryFillsTheColumnsTheGridHas) {
    // The step with ID 2 is inserted before ID 1, so insertion order can't produce the expected
    // list. Step 3 belongs to another ObjID and must not appear.
    exec(QStringLiteral(
             "Insert Into OA_AuthStep (ID, DBID, FlowID, ObjID, AuthMan, AuthTime, AuthCont, AuthResult) "
             "Values (2, 31, 4, 9, '李四', ?, '同意', '通过'), (1, 31, 4, 9, '张三', ?, '', '退回'), "
             "(3, 31, 4, 8, '王五', ?, '', '')"),
         {vdb::DateFromText(QStringLiteral("2024-05-08 09:00:00")),
          vdb::DateFromText(QStringLiteral("2024-05-07 09:00:00")),
          vdb::DateFromText(QStringLiteral("2024-05-07 09:00:00"))});
    clsOrder order = header(31, QStringLiteral("RK001"));
    // Steps are matched by the kind passed in together with the order's ID and FlowID, so both
    // must be set before loading; the bill code alone finds nothing here.
    order.ID = 9;
    order.FlowID = 4;
    vgrid::FlexGrid full, narrow;
    keyGrid(full, {QStringLiteral("BillCode"), QStringLiteral("AuthMan"), QStringLiteral("AuthTime"),
                   QStringLiteral("AuthCont"), QStringLiteral("AuthResult")});
    keyGrid(narrow, {QStringLiteral("AuthMan"), QStringLiteral("AuthTime")});
    mdlJxc::LoadOrderAuth(&full, 31, order);
    mdlJxc::LoadOrderAuth(&narrow, 31, order);
    // The steps were seeded without a bill code, so RK001 in the first column comes from the order
    // object.
    EXPECT_EQ(gridRows(full), (QStringList{QStringLiteral("RK001|张三|2024-05-07 09:00:00||退回"),
                                           QStringLiteral("RK001|李四|2024-05-08 09:00:00|同意|通过")}));
    EXPECT_EQ(gridRows(narrow), (QStringList{QStringLiteral("张三|2024-05-07 09:00:00"),
                                             QStringLiteral("李四|2024-05-08 09:00:00")}));
}

// Covers two separate questions: whether another document refers to this order, and whether later
// stock orders depend on its cost.
TEST_P(OrderRefsTest, ReferencesAndLaterStockOrdersAreNamed) {
    bill(QStringLiteral("RK001"), 31); // ID 1
    bill(QStringLiteral("XS001"), 41); // ID 2
    // The caption set here is what the messages name in front of the bill code.
    exec(QStringLiteral("Update JXC_IOCK Set OrderCaption='销售开单', InOutType=-1 Where Code='XS001'"));
    // Both lines refer to DD001, yet the expected message names XS001 just once.
    exec(QStringLiteral(
        "Insert Into JXC_IOCKCJB (ID, BillCode, Code, CLCode, RelBillCode) Values (1, 'XS001', 'A001', "
        "'A001', 'DD001'), (2, 'XS001', 'A002', 'A002', 'DD001')"));
    exec(QStringLiteral("Insert Into JXC_SFB (ID, Code, OrderCaption) Values (1, 'SK001', '收款单')"));
    exec(QStringLiteral("Insert Into JXC_SFDetail (ID, BillCode, RelBillCode) Values (1, 'SK001', 'XS001')"));
    // Follows the message for a stock order's reference only; the one for a payment line ends
    // after the bill code.
    const QString ask = QStringLiteral("\r请先删除引用该单据的单据号，然后再试着修改或者删除本单据！");
    struct Case {
        int kind;
        const char* code;
        bool found;
        QString msg;
    };
    const Case cases[] = {
        {2, "DD001", true, QStringLiteral("销售开单:XS001") + ask},
        {41, "XS001", true, QStringLiteral("收款单:SK001")},
        {2, "XS001", false, QString()}, // a payment line counts for kinds 31 and 41 only
        {31, "RK001", false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The old text must be gone even when no reference is found, so callers can show msg
        // without clearing it first.
        QString msg = QStringLiteral("old");
        EXPECT_EQ(mdlJxc::IsHasYY(header(c.kind, QString::fromUtf8(c.code)), msg), c.found);
        EXPECT_EQ(msg, c.msg);
    }

    clsOrder receipt = header(31, QStringLiteral("RK001"));
    receipt.ID = 1;
    receipt.InOutType = 1;
    QString msg;
    // With method 0 a later order is no obstacle; with method 1 the same receipt is reported,
    // because XS001 was stored after it.
    gParms.GoodsPriceCalcType = 0;
    EXPECT_FALSE(mdlJxc::IsHasNextOrder(receipt, msg));
    gParms.GoodsPriceCalcType = 1;
    EXPECT_TRUE(mdlJxc::IsHasNextOrder(receipt, msg));
    EXPECT_EQ(msg,
              QStringLiteral(
                  "销售开单:XS001\r采用加权平均价计算方法，后面有相关的出入库单号，将会重新计算成本价！"));
    // An outgoing order is not reported even though XS001 still follows it. msg still holds the
    // previous text at this point, so the check below proves that it is cleared.
    receipt.InOutType = -1;
    EXPECT_FALSE(mdlJxc::IsHasNextOrder(receipt, msg));
    EXPECT_TRUE(msg.isEmpty());
    // Nothing was stored after XS001, so an incoming order with its ID has no successor.
    clsOrder last = header(31, QStringLiteral("XS001"));
    last.ID = 2;
    last.InOutType = 1;
    EXPECT_FALSE(mdlJxc::IsHasNextOrder(last, msg));

    EXPECT_EQ(mdlJxc::GetDefRelOrderType(1), 5);
    EXPECT_EQ(mdlJxc::GetDefRelOrderType(2451), 7);
    // A kind without a default related type gives 0.
    EXPECT_EQ(mdlJxc::GetDefRelOrderType(2), 0);
}

// Recalculates one member from payments, stock orders and hotel bills. The preset 9s make it
// visible whether a call wrote anything.
TEST_P(OrderRefsTest, MemberTotalsAndGradeFollowPaymentsAndOrders) {
    exec(QStringLiteral(
        "Insert Into Member (ID, Code, Name, TotalJE, TotalXF) Values (3, 'M''03', '王五', 9, 9)"));
    exec(QStringLiteral("Insert Into Mem_Pay (ObjID, JFValue, JF) Values (3, 1000, 50)"));
    exec(QStringLiteral(
        "Insert Into JXC_IOCK (ID, Code, ObjID, OrderType, InOutType, TotalPrice, TotalJF, SKMode) "
        "Values (1, 'X1', 3, 41, -1, 100, 0, ''), (2, 'X2', 3, 41, -1, 200, 0, '储值卡扣除')"));
    // This bill points to the member by code while the other rows use ObjID, which is why both the
    // ID and the code are passed. The code has an apostrophe to test quoting.
    exec(QStringLiteral(
        "Insert Into Hotel_SFB (ID, CustomerCode, SKMode, TotalPrice) Values (1, 'M''03', '储值卡扣除', "
        "80)"));
    const auto totals = [&] {
        RecordsetPtr rs = conn().OpenRecordset(
            QStringLiteral("Select TotalJE, TotalJF, TotalXF, TotalXFCZK, MemGrade From Member Where ID=3"));
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(rs->Value(0).toDouble())
            .arg(rs->Value(1).toDouble())
            .arg(rs->Value(2).toDouble())
            .arg(rs->Value(3).toDouble())
            .arg(rs->Value(4).toString());
    };
    // For this table name the member must stay untouched, so the preset values remain.
    mdlJxc::UpdateMemberTotals(QStringLiteral("HT_SFB"), 3, QStringLiteral("M'03"));
    EXPECT_EQ(totals(), QStringLiteral("9|0|9|0|"));
    mdlJxc::UpdateMemberTotals(QStringLiteral("JXC_IOCK"), 3, QStringLiteral("M'03"));
    // TotalXF is 100 + 200 + 80 = 380, with the hotel bill included. TotalXFCZK is 200, from order
    // X2 alone, and TotalJE is the 1000 paid in less that 200.
    EXPECT_EQ(totals(), QStringLiteral("800|50|380|200|普通会员"));
}

VR_INSTANTIATE_DB_TEST(OrderRefsTest);

} // namespace
