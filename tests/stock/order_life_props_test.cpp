// What an order's save writes besides its header and lines, by kind, and that a failure anywhere in
// it leaves the order as it was, on both engines.
#include "order_save_fixture.h"
#include "stock/order_fee.h"
#include "stock/order_form/order_life.h"
#include "stock/order_form/order_money.h"
#include "support/fail_each_statement.h"

namespace {

using stocktest::OrderSaveDbTest;

class OrderLifePropsTest : public OrderSaveDbTest {
protected:
    // Runs the whole save with the goods grid and no fee grid, and hands the kind's extra writes
    // over as the step that follows the lines. The options are taken by value, so filling in the
    // grid here does not alter the caller's.
    mdlJxc::OrderSaveOutcome saveWith(clsOrder& o, vgrid::FlexGrid* g, mdlOrderLife::SavePropOptions opts) {
        if (!opts.lines) opts.lines = g;
        return mdlJxc::SaveWholeOrder(o, g, nullptr, mdlOrderLife::SavePropAfterLines(opts));
    }
};

TEST_P(OrderLifePropsTest, EachKindWritesItsOwnExtras) {
    struct Case {
        const char* what;
        long kind;
        // Runs before the grid is built and may change the order, its lines or the options; what
        // it leaves alone keeps the plain values set in the loop.
        std::function<void(clsOrder&, std::vector<MtlPtr>&, mdlOrderLife::SavePropOptions&)> prepare;
        const char* query; // one text of what the kind must have written
        const char* expected;
    };
    const Case cases[] = {
        {"sales order, every line allocated", 7,
         [](clsOrder&, std::vector<MtlPtr>& l, auto&) {
             // Both lines are allocated here, which gives 已分. The next case fills in the first
             // line alone, and one open line is enough to leave the state empty.
             l[0]->CusText5 = l[1]->CusText5 = QStringLiteral("甲");
         },
         "Select DDState From JXC_Order Where Code='K'", "已分"},
        {"sales order, one line open", 7,
         [](clsOrder&, std::vector<MtlPtr>& l, auto&) { l[0]->CusText5 = QStringLiteral("甲"); },
         "Select DDState From JXC_Order Where Code='K'", ""},
        {"cash sale is paid in full", 36, [](clsOrder& o, auto&, auto&) { o.TotalPrice = 70; },
         "Select YSFMoney From JXC_IOCK Where Code='K'", "70"},
        {"other receipt comes in", 56, [](clsOrder& o, auto&, auto&) { o.InOutType = -1; },
         "Select Min(IOType) || '/' || Min(CKName) From JXC_IOCKCJB Where BillCode='K'", "1/原料库"},
        {"assembly: product in, parts out", 58,
         [](clsOrder& o, auto&, mdlOrderLife::SavePropOptions& opts) {
             // Type 0 brings the product in and takes the parts out: one product row with IOType 1
             // sums to 1, two part rows with -1 sum to -2, and all three name one store, hence
             // "1/-2/1".
             o.ZZCXType = 0;
             opts.productLine = line(QStringLiteral("M4"), 1, 50);
         },
         "Select Sum(IOType*IsZZCX) || '/' || Sum(IOType*(1-IsZZCX)) || '/' || Count(Distinct CKName) From "
         "JXC_IOCKCJB "
         "Where BillCode='K'",
         "1/-2/1"},
        {"dismantling: product out, parts in", 58,
         [](clsOrder& o, auto&, mdlOrderLife::SavePropOptions& opts) {
             // Type 1 turns the signs round: the product row gives -1 and the two parts give 2.
             o.ZZCXType = 1;
             opts.productLine = line(QStringLiteral("M4"), 1, 50);
         },
         "Select Sum(IOType*IsZZCX) || '/' || Sum(IOType*(1-IsZZCX)) From JXC_IOCKCJB Where BillCode='K'",
         "-1/2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases reuse the order code K, so the rows of the case before must go or they would
        // enter the sums.
        for (const char* t : {"JXC_Order", "JXC_OrderCJB", "JXC_IOCK", "JXC_IOCKCJB", "JXC_CKCJB"})
            exec(QStringLiteral("Delete From ") + QString::fromLatin1(t));
        exec(QStringLiteral("Update JXC_IOCKCJB Set IsZZCX=0 Where IsZZCX Is Null"));
        clsOrder o = order(c.kind, QStringLiteral("K"), QStringLiteral("原料库"));
        std::vector<MtlPtr> lines{line(QStringLiteral("M1"), 1, 10), line(QStringLiteral("M2"), 1, 10)};
        mdlOrderLife::SavePropOptions opts;
        // The grid is built after this call, so it shows the lines as the case prepared them.
        c.prepare(o, lines, opts);
        vgrid::FlexGrid* g = grid(lines);
        const mdlJxc::OrderSaveOutcome out = saveWith(o, g, opts);
        ASSERT_TRUE(out.ok) << out.message.toStdString();
        // A null IsZZCX would make the products in the query null, and Sum would leave those rows
        // out; as 0 they count as parts.
        exec(QStringLiteral("Update JXC_IOCKCJB Set IsZZCX=0 Where IsZZCX Is Null"));
        const QVariant v = scalar(QString::fromUtf8(c.query));
        // A number may arrive as a double or as text depending on the engine; a double is written
        // in its shortest form, so 70.0 compares equal to "70".
        EXPECT_EQ(v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString(),
                  QString::fromUtf8(c.expected));
        // Checked after each kind, because the extras change the direction and store of lines that
        // the stock amounts are built from.
        expectStockRowsMatchMovements();
    }
}

TEST_P(OrderLifePropsTest, AnAssemblysProductOfGoodsGoneFromTheCatalogueIsRefusedAndNothingIsWritten) {
    // Just the product's goods are removed. The parts stay in the catalogue, so the refusal comes
    // from the product line.
    exec(QStringLiteral("Delete From Pub_CJB Where Code='M4'"));
    clsOrder o = order(58, QStringLiteral("K"), QStringLiteral("原料库"));
    o.ZZCXType = 0;
    std::vector<MtlPtr> lines{line(QStringLiteral("M1"), 1, 10), line(QStringLiteral("M2"), 1, 10)};
    mdlOrderLife::SavePropOptions opts;
    opts.productLine = line(QStringLiteral("M4"), 1, 50);
    const mdlJxc::OrderSaveOutcome out = saveWith(o, grid(lines), opts);
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.message.contains(QStringLiteral("商品[M4]已经被其他用户删除"))) << out.message.toStdString();
    // Neither lines nor header may remain: a refusal on the product has to undo the whole order,
    // not just the product's own row.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode='K'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From JXC_IOCK Where Code='K'")).toInt(), 0);
    expectStockRowsMatchMovements();
}

TEST_P(OrderLifePropsTest, AStockTakeStoresItsColumnsAndSetsTheGoodsSalePriceByCode) {
    clsOrder o = order(54, QStringLiteral("PD1"), QStringLiteral("原料库"));
    std::vector<MtlPtr> lines{line(QStringLiteral("M1"), 3, 10), line(QStringLiteral("M2"), 4, 10)};
    lines[0]->PriceNew = 12.5;
    lines[1]->PriceNew = 8;
    vgrid::FlexGrid* g = grid(lines);
    // Widened after the grid was filled, to make room for columns that are read by their key.
    // Column 1 is not given a key here.
    g->SetCols(4);
    g->SetColKey(0, QStringLiteral("CLCode"));
    g->SetColKey(2, QStringLiteral("PDAmount"));
    // A key that names no column of the table, with a text in the first row. The save must pass
    // over it instead of failing on an unknown column.
    g->SetColKey(3, QStringLiteral("NoSuchColumn"));
    // Differs from the line's amount of 3, so the stored 3.5 can only have come from the cell.
    g->SetTextMatrix(1, 2, QStringLiteral("3.5"));
    g->SetTextMatrix(2, 2, QStringLiteral("4"));
    g->SetTextMatrix(1, 3, QStringLiteral("x"));
    const mdlJxc::OrderSaveOutcome out = saveWith(o, g, {});
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_EQ(rows(QStringLiteral(
                  "Select CLCode, PDAmount, CKName From JXC_IOCKCJB Where BillCode='PD1' Order By CLCode")),
              (QStringList{QStringLiteral("M1|3.5|原料库"), QStringLiteral("M2|4|原料库")}));
    // A stock-take's lines are stored without a direction, so they do not count as goods coming in
    // or going out.
    EXPECT_EQ(count(QStringLiteral("JXC_IOCKCJB"), QStringLiteral("BillCode='PD1' And IOType<>0")), 0);
    // The new prices 12.5 and 8 reach the catalogue, matched by goods code.
    EXPECT_EQ(
        rows(QStringLiteral("Select Code, SalePrice From Pub_CJB Where Code In ('M1','M2') Order By Code")),
        (QStringList{QStringLiteral("M1|12.5"), QStringLiteral("M2|8")}));
}

TEST_P(OrderLifePropsTest, AChangedStoreIsRecountedUnderTheStoreTheOrderHadBefore) {
    clsOrder o = order(31, QStringLiteral("RK1"), QStringLiteral("原料库"));
    save(o, {line(QStringLiteral("M1"), 5, 10)});
    ASSERT_EQ(stockRow(QStringLiteral("原料库"), QStringLiteral("M1")), 5);
    // A stock row under an empty store name that no movement accounts for. The save with a changed
    // store is expected to clear it away.
    exec(QStringLiteral("Insert Into JXC_CKCJB (ID, CKName, CLCode, Amount) Values (900, '', 'M1', 3)"));
    // Copied before the store is changed; a later copy would name the new store and the old one
    // could not be recounted.
    auto before = o.Clone();
    o.InCK = QStringLiteral("成品库");
    mdlOrderLife::SavePropOptions opts;
    opts.ckChanged = true;
    opts.before = before;
    // Carries the ID of the line already stored, so the second save meets that line again and does
    // not add another 5.
    std::vector<MtlPtr> lines{
        line(QStringLiteral("M1"), 5, 10, int(scalar(QStringLiteral("Select ID From JXC_IOCKCJB")).toInt()))};
    const mdlJxc::OrderSaveOutcome out = saveWith(o, grid(lines), opts);
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    // The five pieces move as a whole: 0 is left in the old store and 5 are in the new one.
    EXPECT_EQ(stockRow(QStringLiteral("原料库"), QStringLiteral("M1")), 0);
    EXPECT_EQ(stockRow(QStringLiteral("成品库"), QStringLiteral("M1")), 5);
    EXPECT_EQ(count(QStringLiteral("JXC_CKCJB"), QStringLiteral("CKName=''")), 0);
}

TEST_P(OrderLifePropsTest, AFailureAtAnyStatementLeavesTheOrderAsItWas) {
    // Three kinds whose extras differ: the allocation state, the product line, and the counted
    // columns with the sale price.
    for (long kind : {7L, 58L, 54L}) {
        SCOPED_TRACE(kind);
        clsOrder stored = order(kind, QStringLiteral("F%1").arg(kind), QStringLiteral("原料库"));
        save(stored, {line(QStringLiteral("M1"), 1, 10)});
        // Taken after the first save, so a failure must restore the order with its M1 line and not
        // merely leave the tables empty.
        const QString before = snapshot();
        // Declared outside the round because one function fills them and another saves them.
        clsOrder o;
        mdlOrderLife::SavePropOptions opts;
        vgrid::FlexGrid* g = nullptr;
        const int failures = vrtest::FailEachStatementInTurn(
            conn(), {.prepare =
                         [&] {
                             // Set back in each round, since a save that failed partway may
                             // already have changed the order object.
                             o = stored;
                             std::vector<MtlPtr> lines{line(QStringLiteral("M2"), 2, 10),
                                                       line(QStringLiteral("M3"), 3, 10)};
                             // The same lines serve all three kinds: the allocation text is for
                             // the sales order, the new price for the stock-take and the product
                             // line below for the assembly.
                             lines[0]->CusText5 = QStringLiteral("甲");
                             lines[0]->PriceNew = 20;
                             opts = {};
                             opts.productLine = line(QStringLiteral("M4"), 1, 30);
                             g = grid(lines);
                         },
                     .op = [&] { return saveWith(o, g, opts).ok; },
                     .afterFailure = [&](int) { ASSERT_EQ(snapshot(), before); },
                     .maxRounds = 199});
        // Guards against an empty run: if hardly any statement was made to fail, the comparisons
        // above would prove little.
        EXPECT_GT(failures, 3);
        expectStockRowsMatchMovements();
    }
}

// Kinds whose lines are money, not goods: the window hands a request's or payment's grid over as
// fee lines (each row with its fee) and a voucher's to the steps after the header. Their line tables
// name no goods (the voucher's not even a line number). Saved, the lines are stored; saved again
// unchanged, they are stored once more, not lost or doubled; deleted, they go.
TEST_P(OrderLifePropsTest, MoneyLinesAreStoredAndAnUnchangedSecondSaveKeepsThem) {
    struct Case {
        long kind;
        const char* table;
        // Used twice, as the grid's column keys and as the columns read back, so both sides have
        // the same order.
        QStringList keys;
        std::vector<QStringList> cells;
    };
    const QStringList fee{QStringLiteral("FeeName"), QStringLiteral("BCSFMoney"), QStringLiteral("Remark")};
    const std::vector<Case> cases{
        {101, "JXC_SQDetail", fee, {{"货款", "120", "首付"}, {"运费", "30.5", ""}}},
        {71, "JXC_SFDetail", fee, {{"货款", "80", "付清"}}},
        {5101,
         "CW_CertDetail",
         {QStringLiteral("SubName"), QStringLiteral("DebitMoney"), QStringLiteral("CreditMoney")},
         {{"库存商品", "120.5", "0"}, {"应付账款", "0", "120.5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Of the three kinds just 5101 lies above the limit; 101 and 71 are treated as fee lines.
        const bool voucher = c.kind > 5100;
        auto g = std::make_unique<vgrid::FlexGrid>();
        g->SetCols(int(c.keys.size()));
        // No fixed columns, so column 0 holds data like the others; the one fixed row is the
        // header, which is why the cells start at row 1.
        g->SetFixedCols(0);
        g->SetRows(int(c.cells.size()) + 1);
        g->SetFixedRows(1);
        for (int k = 0; k < c.keys.size(); ++k)
            g->SetColKey(k, c.keys[k]);
        QStringList expected;
        for (size_t i = 0; i < c.cells.size(); ++i) {
            const int r = int(i) + 1;
            for (int k = 0; k < c.keys.size(); ++k)
                g->SetTextMatrix(r, k, c.cells[i][k]);
            if (!voucher) {
                auto fee = std::make_shared<clsFee>();
                // Reads the fee from the cells of its row, so it has to come after the texts are
                // set. The record is then attached to the row; a voucher's rows keep just their
                // texts.
                mdlOrderForm::GetFeeFromGridByRow(g.get(), r, *fee);
                mdlGridEx::SetRowRecord(g.get(), r, fee);
            }
            expected << c.cells[i].join(u'|');
        }
        const QString sql = QStringLiteral("Select %1 From %2 Where BillCode=? Order By ID")
                                .arg(c.keys.join(u','), QString::fromLatin1(c.table));
        // Reads the stored lines in ID order and writes numbers in one form, so that 120.00 from
        // one engine equals the expected "120". Texts that are no number, empty ones included,
        // stay as they are.
        const auto stored = [&] {
            QStringList out;
            for (const QString& row : rows(sql, {QStringLiteral("Q%1").arg(c.kind)})) {
                QStringList cells = row.split(u'|');
                for (QString& cell : cells)
                    if (bool number = false; cell.toDouble(&number), number)
                        cell = QString::number(cell.toDouble());
                out << cells.join(u'|');
            }
            return out;
        };
        clsOrder o = header(c.kind, QStringLiteral("Q%1").arg(c.kind), 150.5);
        mdlOrderLife::SavePropOptions opts;
        // The voucher's grid travels in the options to the step after the header; the other kinds
        // pass theirs as the fee grid of the save itself.
        if (voucher) opts.lines = g.get();
        // Both rounds use the same order object and the same grid. The second must give the same
        // lines again: twice as many would mean the old ones were kept, none that the new ones
        // were not written.
        for (const char* round : {"first save", "unchanged second save"}) {
            SCOPED_TRACE(round);
            const mdlJxc::OrderSaveOutcome out = mdlJxc::SaveWholeOrder(
                o, nullptr, voucher ? nullptr : g.get(), mdlOrderLife::SavePropAfterLines(opts));
            ASSERT_TRUE(out.ok) << out.message.toStdString();
            EXPECT_EQ(stored().join(u';').toStdString(), expected.join(u';').toStdString());
        }
        // Deleted, the order takes its lines along.
        const mdlJxc::OrderSaveOutcome out = mdlJxc::DeleteWholeOrder(o);
        ASSERT_TRUE(out.ok) << out.message.toStdString();
        EXPECT_EQ(stored(), QStringList());
    }
}

VR_INSTANTIATE_DB_TEST(OrderLifePropsTest);

} // namespace
