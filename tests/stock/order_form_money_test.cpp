// The order window's money without the window: line totals into the header and its fields, fee
// totals by the field the user changed, one value over every line, discount lists, fee rows; and
// the line model of each kind.
#include "order_form_fixture.h"
#include "stock/order_fee.h"
#include "stock/order_form/order_money.h"

#include <QLineEdit>

namespace {

using mdlOrderForm::OrderMoneyView;

TEST(OrderFormKinds, EachKindNumberGetsItsLineModel) {
    const std::pair<long, long> cases[] = {{-5, 1}, {1, 1},   {59, 1},   {60, 0},   {61, 2},   {4699, 2},
                                           {4700, 0}, {4701, 1}, {5099, 1}, {5100, 0}, {5101, 4}, {9000, 4}};
    for (auto [kind, model] : cases) EXPECT_EQ(dlgOrder::GetPropType(kind), model) << kind;
}

TEST(OrderFormMoney, ADiscountListGivesEachGroupItsRate) {
    const struct {
        const char *group, *list;
        double expected;
    } cases[] = {
        {"B", "A:0.8;B:0.9;", 0.9},
        {"C", "A:0.8;B:0.9;", 0.95},  // not listed: the given rate
        {"", "A:0.8;B:0.9;", 0.8},    // an empty name matches the first entry
        {"A", "AA:0.7;A:0.8;", 0.7},  // a name inside another entry's name matches that entry first
        {"B", "", 0.95},              // no list
        {"B", "A:0.8;B", 0.95},       // no rate after the name
        {"B", "A:0.8;B:0.85", 0.85},  // the last entry without its ";" reads to the end
        {"B", "B;:0.6", 0.6},         // a ";" before the colon: the rate runs to the end
    };
    for (const auto& c : cases) {
        clsMtl m;
        m.GroupName = QString::fromLatin1(c.group);
        mdlOrderForm::UpdateMtlAgio(m, 0.95, QString::fromLatin1(c.list));
        EXPECT_DOUBLE_EQ(m.Agio(), c.expected) << c.group << " in " << c.list;
    }
}

TEST(OrderFormMoney, AFeeRowFillsItsLineByColumnKeyAndKeepsTheLinesOwnID) {
    vgrid::FlexGrid g;
    const QStringList keys{QStringLiteral("Seq"),       QStringLiteral("ID"),       QStringLiteral("RelBillCode"),
                           QStringLiteral("RelTotalPrice"), QStringLiteral("BCSFMoney"), QStringLiteral("Remark"),
                           QStringLiteral("bcsfmoney")};
    const QStringList cells{QStringLiteral("1"),  QStringLiteral("77"),      QStringLiteral("RK'1"),
                            QStringLiteral("1200.5元"), QStringLiteral("300"), QStringLiteral("尾款"),
                            QStringLiteral("999")};
    g.SetCols(int(keys.size()));
    g.SetFixedCols(1);
    g.SetRows(2);
    g.SetFixedRows(1);
    for (int c = 0; c < keys.size(); ++c) {
        g.SetColKey(c, keys[c]);
        g.SetTextMatrix(1, c, cells[c]);
    }
    clsFee fee;
    fee.ID = 5;
    mdlOrderForm::GetFeeFromGridByRow(&g, 1, fee);
    EXPECT_EQ(fee.ID, 5);
    EXPECT_EQ(fee.RelBillCode, QStringLiteral("RK'1"));
    EXPECT_DOUBLE_EQ(fee.RelTotalPrice, 1200.5);
    EXPECT_DOUBLE_EQ(fee.BCSFMoney, 300); // keys are exact: "bcsfmoney" is another column
    EXPECT_EQ(fee.Remark, QStringLiteral("尾款"));
}

// The money procedures over a window's grid and header fields.
class OrderMoneyTest : public ordertest::OrderFormTest {
protected:
    void setText(dlgOrder& w, const char* field, const QString& text) {
        ControlItem* item = w.CtrlItems()->GetItem(QString::fromLatin1(field));
        ASSERT_TRUE(item) << field;
        item->SetText(text);
    }
    static void addLine(dlgOrder& w, const QString& code, double amount, double price, double agio = 1) {
        clsMtl m;
        m.Code = code;
        m.Amount = amount;
        w.InsertMtl(m);
        // An inserted line is priced by its kind; the line's own price and discount are set after.
        const int row = w.grdPage->Row();
        auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(w.grdPage, row));
        line->SetOriginPrice(price);
        line->SetAgio(agio);
        mdlMtl::UpdateMtlToGrid(w.grdPage, line, row, true);
        w.CalcOrderMtlPrice();
    }
    static std::shared_ptr<clsMtl> lineAt(dlgOrder& w, int i) {
        return std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(w.grdPage, w.grdPage->FixedRows() + i));
    }
};

TEST_P(OrderMoneyTest, GoodsLinesAddUpIntoTheHeaderAndItsUnitPrice) {
    auto w = open(58);
    ASSERT_TRUE(w);
    w->CalcOrderMtlPrice();
    EXPECT_EQ(fieldText(*w, "TotalPrice"), QStringLiteral("0"));
    EXPECT_EQ(fieldText(*w, "Price"), QStringLiteral("0"));
    addLine(*w, QStringLiteral("M1"), 2, 10);
    addLine(*w, QStringLiteral("M2"), 3, 5, 0.8);
    EXPECT_DOUBLE_EQ(w->Order()->TotalPrice, 32);
    EXPECT_DOUBLE_EQ(w->Order()->TotalSumHK, 32);
    // The header quantity divides the total; none, zero or text without a number gives the total.
    const std::pair<const char*, const char*> quantities[] = {{"4", "8"}, {"", "32"}, {"0", "32"}, {"件", "32"}};
    for (auto [quantity, price] : quantities) {
        setText(*w, "Amount", QString::fromUtf8(quantity));
        w->CalcOrderMtlPrice();
        EXPECT_EQ(fieldText(*w, "Price"), QString::fromLatin1(price)) << quantity;
    }
    EXPECT_EQ(w->grdSum->TextMatrix(0, w->grdSum->ColIndex(QStringLiteral("SumP"))), QStringLiteral("32"));
}

TEST_P(OrderMoneyTest, AGrossOfZeroTakesTheNetTotal) {
    auto w = open(31);
    addLine(*w, QStringLiteral("M1"), 1, 10);
    const int row = w->grdPage->FixedRows();
    w->grdPage->SetTextMatrix(row, w->grdPage->ColIndex(QStringLiteral("SumHK")), QStringLiteral("0"));
    w->CalcOrderMtlPrice();
    EXPECT_DOUBLE_EQ(w->Order()->TotalSumHK, 10);
    EXPECT_EQ(fieldText(*w, "TotalSumHK"), QStringLiteral("10"));
}

TEST_P(OrderMoneyTest, OneValueOverEveryGoodsLineByKey) {
    exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name, AgioFlag) Values (1, 'M1', '甲', 1), (2, 'M2', '乙', 0)"));
    const struct {
        const char* key;
        double value;
        double agio1, agio2, amount1, cess1;
    } cases[] = {
        {"Agio", 0.9, 0.9, 1, 2, 0},
        {"Amount", 2, 1, 1, 4, 0},
        {"Cess", 13, 1, 1, 2, 13},
        {"Price", 7, 1, 1, 2, 0},     // a column of another key: lines only marked unsaved
        {"NoSuch", 3, 1, 1, 2, 0},    // no column: nothing at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto w = open(31);
        addLine(*w, QStringLiteral("M1"), 2, 10);
        addLine(*w, QStringLiteral("M2"), 1, 10);
        for (int i = 0; i < 2; ++i) lineAt(*w, i)->IsSaved = true;
        w->UpdateAllMtlByKey(QString::fromLatin1(c.key), c.value);
        EXPECT_DOUBLE_EQ(lineAt(*w, 0)->Agio(), c.agio1);
        EXPECT_DOUBLE_EQ(lineAt(*w, 1)->Agio(), c.agio2);
        EXPECT_DOUBLE_EQ(lineAt(*w, 0)->Amount, c.amount1);
        EXPECT_DOUBLE_EQ(lineAt(*w, 0)->Cess, c.cess1);
        const bool touched = QLatin1String(c.key) != QLatin1String("NoSuch");
        EXPECT_EQ(lineAt(*w, 0)->IsSaved, !touched);
        const double total = lineAt(*w, 0)->SumP() + lineAt(*w, 1)->SumP();
        EXPECT_NEAR(w->Order()->TotalPrice, total, 1e-9);
    }
}

TEST_P(OrderMoneyTest, TheOrderRemarksGroupListDiscountsEachLine) {
    exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name, AgioFlag) Values (1, 'M1', '甲', 1), (2, 'M2', '乙', 1)"));
    auto w = open(31);
    clsMtl a;
    a.Code = QStringLiteral("M1");
    a.GroupName = QStringLiteral("螺栓");
    a.Amount = 1;
    w->InsertMtl(a);
    clsMtl b = a;
    b.Code = QStringLiteral("M2");
    b.GroupName = QStringLiteral("轴承");
    w->InsertMtl(b);
    w->Order()->Remark = QStringLiteral("轴承:0.7;");
    w->UpdateAllMtlByKey(QStringLiteral("Agio"), 0.9);
    EXPECT_DOUBLE_EQ(lineAt(*w, 0)->Agio(), 0.9);
    EXPECT_DOUBLE_EQ(lineAt(*w, 1)->Agio(), 0.7);
}

TEST_P(OrderMoneyTest, FeeTotalsFollowTheHeaderFieldTheUserChanged) {
    auto w = open(71);
    ASSERT_TRUE(w);
    vgrid::FlexGrid* g = w->grdPage;
    const int money = g->ColIndex(QStringLiteral("BCSFMoney"));
    for (const char* v : {"600", "400"}) {
        const int r = g->Rows();
        g->SetRows(r + 1);
        g->SetTextMatrix(r, money, QString::fromLatin1(v));
    }
    clsOrder& o = *w->Order();
    o.Agio = 0.9;
    const struct {
        const char *key, *typed;
        double total;
        const char *yh, *real;
    } cases[] = {
        {"agio", nullptr, 900, "100", "900"},
        {"", nullptr, 1000, "0", "900"},
        {"YHMoney", "50", 950, nullptr, "900"},
        {"totalprice", "880", 880, "120", "900"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.typed) setText(*w, QString::fromLatin1(c.key).toLower() == QLatin1String("yhmoney") ? "YHMoney" : "TotalPrice",
                             QString::fromLatin1(c.typed));
        w->CalcOrderFeePrice(QString::fromLatin1(c.key));
        EXPECT_DOUBLE_EQ(o.TotalSumHK, 1000);
        EXPECT_DOUBLE_EQ(o.TotalPrice, c.total);
        EXPECT_DOUBLE_EQ(o.RealSFMoney, c.total);
        if (c.yh) {
            EXPECT_EQ(fieldText(*w, "YHMoney"), QString::fromLatin1(c.yh));
        }
        EXPECT_EQ(fieldText(*w, "RealSFMoney"), QString::fromLatin1(c.real));
    }
    // A typed total that is no number stops after the gross: the received amount keeps its value.
    setText(*w, "TotalPrice", QStringLiteral("八百"));
    g->SetTextMatrix(g->FixedRows(), money, QStringLiteral("100"));
    w->CalcOrderFeePrice(QStringLiteral("totalprice"));
    EXPECT_DOUBLE_EQ(o.TotalSumHK, 500);
    EXPECT_DOUBLE_EQ(o.RealSFMoney, 880);
    EXPECT_TRUE(folder->boxes.Count() == 0);
}

VR_INSTANTIATE_DB_TEST(OrderMoneyTest);

} // namespace
