// The material line's own rules: units split and joined, prices in every write order, amounts
// rounded by the money decimals, the stock-limit warning and the copy.
#include "app/sys_parms.h"
#include "core/msg_box.h"
#include "core/vb_collections.h"
#include "data/material_line.h"
#include "platform/vb/vb_error.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

class MaterialLineTest : public testing::Test {
protected:
    // SumP rounds by this global. One test below changes it midway, and setting it before every
    // test keeps such a change from spreading.
    void SetUp() override { gParms.MoneyLen = 2; }
    void TearDown() override { gParms.MoneyLen = 0; }
};

TEST_F(MaterialLineTest, NewLineHasItsDefaults) {
    clsMtl m;
    // A discount of 1 means none. The price rules divide and multiply by it, so a new line can
    // take a deal price first and get an equal list price.
    EXPECT_DOUBLE_EQ(m.Agio(), 1);
    EXPECT_EQ(m.AgioFlag, 1);
    EXPECT_DOUBLE_EQ(m.CJPrice(), 0);
    EXPECT_FALSE(m.XFDate.isEmpty());
    EXPECT_EQ(m.XQDate.size(), 10); // the date alone
    EXPECT_FALSE(m.IsSaved);
    EXPECT_FALSE(m.mColGCL);
}

// In "箱=6=24" the first factor belongs to unit 1 and the second to unit 2, both counted in base
// units. The larger unit is taken out first, then the smaller, and the rest stays as the base
// quantity.
TEST_F(MaterialLineTest, UnitsSplitAndJoinBack) {
    // For 20 no 24 fits, three 6s do, and 2 remain. Negative quantities split toward zero with the
    // sign on each part: -7 becomes -1 × 6 and -1.
    const struct {
        double amount;
        double u2, u1, ub;
    } cases[] = {
        {50, 2, 0, 2}, {48, 2, 0, 0},   {20, 0, 3, 2}, {-50, -2, 0, -2},
        {0, 0, 0, 0},  {-7, 0, -1, -1}, {24, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        clsMtl m;
        m.SetFZUnit(QStringLiteral("箱=6=24"));
        m.Amount = c.amount;
        m.CalcFJAmount();
        EXPECT_DOUBLE_EQ(m.UAmount2(), c.u2);
        EXPECT_DOUBLE_EQ(m.UAmount1(), c.u1);
        EXPECT_DOUBLE_EQ(m.UBAmount(), c.ub);
        // A wrong value is planted so that the join has to rebuild the quantity from the three
        // parts, as in 2 × 24 + 0 × 6 + 2 = 50.
        m.Amount = 999;
        m.CalcSumAmount();
        EXPECT_DOUBLE_EQ(m.Amount, c.amount);
    }
}

TEST_F(MaterialLineTest, FactorTextsWithPartsMissingKeepTheEarlierFactors) {
    // One line object runs through all the steps, so each row of the table depends on the factors
    // left by the row before it. Reordering the rows changes the expected values.
    clsMtl m;
    m.SetFZUnit(QStringLiteral("a=6=24"));
    const struct {
        const char* text;
        double xs1, xs2;
    } steps[] = {
        {"b=12", 12, 24},      // no third part: the second factor stays
        {"", 12, 24},          // empty: nothing changes
        {"c", 12, 24},         // a label alone
        {"d=2.5箱=x", 2.5, 0}, // leading numbers; no number reads as 0
        {"e= 3 =4=99", 3, 4},  // further parts are ignored
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.text);
        m.SetFZUnit(QString::fromUtf8(s.text));
        EXPECT_DOUBLE_EQ(m.mdUXS1, s.xs1);
        EXPECT_DOUBLE_EQ(m.mdUXS2, s.xs2);
    }
    // The text is kept exactly as written, blanks and surplus parts included; only the factors are
    // parsed from it.
    EXPECT_EQ(m.FZUnit(), QStringLiteral("e= 3 =4=99"));

    // Without a factor text nothing joins; writing the second unit joins at once.
    clsMtl plain;
    plain.Amount = 5;
    // Both factors are still 0 on this line, so the join leaves Amount at 5 and does not replace
    // it with a sum.
    plain.SetUAmount1(3);
    plain.CalcSumAmount();
    EXPECT_DOUBLE_EQ(plain.Amount, 5);
    m.SetFZUnit(QStringLiteral("x=6=24"));
    m.SetUAmount1(1);
    m.SetUBAmount(2);
    // The join uses what the other two parts hold at this moment, so they are written before it: 1
    // × 24 + 1 × 6 + 2 = 32.
    m.SetUAmount2(1);
    EXPECT_DOUBLE_EQ(m.Amount, 32);
}

TEST_F(MaterialLineTest, AFactorThatRoundsToZeroIsAClearErrorNotACrash) {
    // The split divides by the factor rounded to a whole number. The texts hit the first factor,
    // then the second, then a negative one: 0.3, 0.4 and -0.5 all round to 0.
    for (const char* text : {"x=0.3=0", "x=6=0.4", "x=-0.5"}) {
        SCOPED_TRACE(text);
        clsMtl m;
        m.SetFZUnit(QString::fromLatin1(text));
        m.Amount = 10;
        try {
            m.CalcFJAmount();
            // Reached only if the split raised nothing; FAIL leaves the test at once.
            FAIL() << "no error";
        } catch (const vb::VbError& e) {
            // 11 is the Visual Basic number for division by zero, so code that tests the number
            // keeps working while the description names the cause.
            EXPECT_EQ(e.Number(), 11);
            EXPECT_TRUE(e.Description().contains(QStringLiteral("取整后为0")))
                << e.Description().toStdString();
        }
        EXPECT_FALSE(std::isnan(m.UAmount1()) || std::isnan(m.UBAmount()) || std::isnan(m.UAmount2()));
    }
    // A factor of 0 leaves its unit alone; with the first one 0 the base quantity is 0.
    clsMtl m;
    // An exact 0 differs from a factor that merely rounds to 0: its unit is skipped without an
    // error. UAmount1 keeps its 7, but the base quantity is overwritten with 0, not with the full
    // 10.
    m.SetFZUnit(QStringLiteral("x=0=0"));
    m.SetUAmount1(7);
    m.SetUBAmount(3);
    m.Amount = 10;
    m.CalcFJAmount();
    EXPECT_DOUBLE_EQ(m.UAmount1(), 7);
    EXPECT_DOUBLE_EQ(m.UBAmount(), 0);
}

TEST_F(MaterialLineTest, UnitPricesGoThroughTheDealPrice) {
    clsMtl m;
    m.SetUPrice1(60); // no factor yet: nothing
    EXPECT_DOUBLE_EQ(m.CJPrice(), 0);
    m.SetFZUnit(QStringLiteral("箱=6=24"));
    m.SetUPrice1(60);
    // 60 for a unit of 6 is 10 per base unit. The line had no list price, so the deal price fills
    // that in as well.
    EXPECT_DOUBLE_EQ(m.CJPrice(), 10);
    EXPECT_DOUBLE_EQ(m.OriginPrice(), 10);
    EXPECT_DOUBLE_EQ(m.UPrice1(), 60);
    // 480 / 24 = 20. The list price now exists and is kept, so the discount absorbs the change as
    // 20 / 10 = 2; a discount above 1 is a valid state.
    m.SetUPrice2(480);
    EXPECT_DOUBLE_EQ(m.CJPrice(), 20);
    EXPECT_DOUBLE_EQ(m.Agio(), 2); // the list price stayed 10
}

// Each step writes one price; the three stored values follow.
TEST_F(MaterialLineTest, PriceRulesInEveryWriteOrder) {
    // Names the setter that a step calls, so that each case can state its own order of writes.
    enum Op { Origin, Agio, CJ };
    // Writing the list price or the discount recomputes the deal price as their product. Writing
    // the deal price recomputes the discount if a list price exists, otherwise the list price: 80
    // / 0.8 = 100. Discount 0 is stored as 0 but counts as 1 in these sums.
    const struct {
        const char* what;
        std::vector<std::pair<Op, double>> steps;
        double origin, agio, cj;
    } cases[] = {
        {"list then discount", {{Origin, 100}, {Agio, 0.9}}, 100, 0.9, 90},
        {"discount then list", {{Agio, 0.9}, {Origin, 100}}, 100, 0.9, 90},
        {"list then deal", {{Origin, 100}, {CJ, 80}}, 100, 0.8, 80},
        {"deal without list", {{Agio, 0.8}, {CJ, 80}}, 100, 0.8, 80},
        {"deal then discount", {{CJ, 80}, {Agio, 0.5}}, 80, 0.5, 40},
        {"deal then list", {{CJ, 80}, {Origin, 50}}, 50, 1, 50},
        {"deal 0 clears the list price", {{Origin, 100}, {Agio, 0.9}, {CJ, 0}}, 0, 0.9, 0},
        {"discount 0 counts as none", {{Origin, 10}, {Agio, 0}}, 10, 0, 10},
        {"discount 0 then deal", {{Agio, 0}, {CJ, 8}}, 8, 0, 8},
        {"list 0 then deal", {{Origin, 0}, {CJ, 12}}, 12, 1, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clsMtl m;
        for (const auto& [op, v] : c.steps) {
            if (op == Origin) m.SetOriginPrice(v);
            if (op == Agio) m.SetAgio(v);
            if (op == CJ) m.SetCJPrice(v);
        }
        EXPECT_DOUBLE_EQ(m.OriginPrice(), c.origin);
        EXPECT_DOUBLE_EQ(m.Agio(), c.agio);
        EXPECT_DOUBLE_EQ(m.CJPrice(), c.cj);
    }
}

TEST_F(MaterialLineTest, TaxInclusivePriceWithAndWithoutFreightAndQuantity) {
    // The price is the deal price plus tax plus the freight per piece, and the freight is not
    // taxed: 8 × 1.25 + 8 / 4 = 12. UpdatePrice runs this backwards: (12 - 2) / 1.25 = 8.
    const struct {
        const char* what;
        double amount, ysfy, cess, price, cj, readBack;
    } cases[] = {
        {"tax only", 2, 0, 25, 10, 8, 10},
        {"freight spread over the quantity", 5, 10, 0, 22, 20, 22},
        {"freight and tax", 4, 8, 25, 12, 8, 12},
        {"no quantity: no freight share", 0, 10, 25, 10, 8, 10},
        {"negative quantity: no freight share", -2, 10, 25, 10, 8, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clsMtl m;
        // Quantity, freight and tax rate come first, because UpdatePrice uses their current values
        // to work out the deal price.
        m.Amount = c.amount;
        m.YSFY = c.ysfy;
        m.Cess = c.cess;
        m.UpdatePrice(c.price);
        EXPECT_DOUBLE_EQ(m.CJPrice(), c.cj);
        EXPECT_DOUBLE_EQ(m.Price(), c.readBack);
    }
    // Writing the price sets the deal price only while it is 0; the next read derives again.
    clsMtl m;
    m.Cess = 25;
    m.SetPrice(10);
    EXPECT_DOUBLE_EQ(m.CJPrice(), 8);
    // The deal price is already 8, so this write has no lasting effect and the price still reads 8
    // × 1.25 = 10. UpdatePrice is the call that replaces an existing deal price.
    m.SetPrice(50);
    EXPECT_DOUBLE_EQ(m.CJPrice(), 8);
    EXPECT_DOUBLE_EQ(m.Price(), 10);
}

TEST_F(MaterialLineTest, TaxRateOfMinusHundredIsAClearError) {
    clsMtl m;
    m.Cess = -100;
    m.SetOriginPrice(5);
    // Both ways of working back from a price divide by 1 + Cess / 100, which is 0 at this rate.
    // Each must raise the error before it stores anything infinite.
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        try {
            if (which == 0) m.UpdatePrice(10);
            if (which == 1) {
                // SetPrice only derives a deal price while that is 0, so without this step the
                // second pass would never reach the division.
                m.SetCJPrice(0);
                m.SetPrice(10);
            }
            FAIL() << "no error";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number(), 11);
            EXPECT_TRUE(e.Description().contains(QStringLiteral("-100%")));
        }
        EXPECT_TRUE(std::isfinite(m.CJPrice()));
        EXPECT_TRUE(std::isfinite(m.OriginPrice()));
    }
    EXPECT_DOUBLE_EQ(m.Price(), 0); // the read multiplies: no division, no error
}

TEST_F(MaterialLineTest, LineTotalGivesThePriceBackOrAsksForAQuantity) {
    clsMtl m;
    m.Amount = 5;
    m.YSFY = 10;
    // 110 / 5 = 22 per piece, less the freight share 10 / 5 = 2, gives the deal price 20. SumP
    // adds the freight again and returns to 110.
    m.UpdateSumP(110);
    EXPECT_DOUBLE_EQ(m.CJPrice(), 20);
    EXPECT_DOUBLE_EQ(m.SumP(), 110);

    // Has to exist before the call that shows the message, since it is what records the prompt and
    // the icon.
    MsgBoxCapture box(vbOK);
    clsMtl empty;
    empty.SetCJPrice(3);
    // With quantity 0 there is nothing to divide by. The user gets a message instead of an error,
    // and the price of 3 stays.
    empty.UpdateSumP(50);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("请先输入数量，这样才能自动反算单价"));
    EXPECT_EQ(box.Messages().back().Icon(), vbExclamation);
    EXPECT_DOUBLE_EQ(empty.CJPrice(), 3);
}

TEST_F(MaterialLineTest, AmountsAndRoundingByMoneyDecimals) {
    clsMtl m;
    m.Amount = 3;
    m.SetCJPrice(1.2345);
    EXPECT_DOUBLE_EQ(m.SumP(), 3.7); // 3.7035
    // Only SumP follows the money decimals; these two return the full product 3.7035.
    EXPECT_DOUBLE_EQ(m.SumHK(), 3 * 1.2345);
    EXPECT_DOUBLE_EQ(m.SumPrice(), 3 * 1.2345);
    gParms.MoneyLen = 3;
    EXPECT_DOUBLE_EQ(m.SumP(), 3.704); // 3.7035: a tie at the third place goes to the even digit
    gParms.MoneyLen = 0;
    EXPECT_DOUBLE_EQ(m.SumP(), 4);
    gParms.MoneyLen = 2;

    // 0.125 lies halfway and goes down to the even 0.12, while 0.135 goes up to the even 0.14.
    // Rounding halves upward would give 0.13 for the first.
    clsMtl t; // 0.125 × 1 to two places: the tie to even
    t.Amount = 1;
    t.SetCJPrice(0.125);
    EXPECT_DOUBLE_EQ(t.SumP(), 0.12);
    t.SetCJPrice(0.135);
    EXPECT_DOUBLE_EQ(t.SumP(), 0.14);

    clsMtl a;
    a.Amount = 4;
    a.SetOriginPrice(10);
    a.Cess = 10;
    a.JF = 2;
    a.CostPrice = 8;
    a.PriceNew = 12;
    a.CusVal1 = 1;
    a.CusVal2 = 2;
    a.CusVal3 = 3;
    // Halves the list price 10 to a deal price of 5, from which the sums below follow. SumYH is 4
    // × 10 - 22 = 18, SumDiffPrice is 4 × 12 - 22 = 26, and SumLRRate is (22 - 32) / 32 = -31.25%.
    a.SetAgio(0.5);
    EXPECT_DOUBLE_EQ(a.Price(), 5.5);
    EXPECT_DOUBLE_EQ(a.SumP(), 22);
    EXPECT_DOUBLE_EQ(a.SumPEx(), 28);
    EXPECT_DOUBLE_EQ(a.SumJF(), 8);
    EXPECT_DOUBLE_EQ(a.SumYH(), 18);
    EXPECT_DOUBLE_EQ(a.SumDiffPrice(), 26);
    EXPECT_DOUBLE_EQ(a.SumCess(), 2);
    EXPECT_DOUBLE_EQ(a.SumLR(), -10);
    EXPECT_DOUBLE_EQ(a.SumLRRate(), -31.25);
    EXPECT_DOUBLE_EQ(a.SumCost(), 32);
    a.SetAgio(0); // no discount for the deal price, yet no total
    EXPECT_DOUBLE_EQ(a.CJPrice(), 10);
    EXPECT_DOUBLE_EQ(a.SumP(), 0);
    // Just the three extra values, 1 + 2 + 3, since the total they are added to is now 0.
    EXPECT_DOUBLE_EQ(a.SumPEx(), 6);
    a.CostPrice = 0;
    EXPECT_DOUBLE_EQ(a.SumLRRate(), 0);
    a.AmountOut = 1.5;
    EXPECT_DOUBLE_EQ(a.KCAmount(), 2.5);

    clsMtl p; // pieces
    p.Amount = 12;
    p.MtlType = 1;
    // Reading PerJS has a side effect for this type: a piece count of 0 is set to 1 before
    // dividing, so 12 / 1 = 12. With 4 pieces it is 3.
    EXPECT_DOUBLE_EQ(p.PerJS(), 12);
    EXPECT_DOUBLE_EQ(p.JS, 1);
    p.JS = 4;
    EXPECT_DOUBLE_EQ(p.PerJS(), 3);
    p.MtlType = 7;
    p.JS = 0;
    // Type 7 without pieces gives 0, and the count is left at 0 instead of being raised to 1.
    EXPECT_DOUBLE_EQ(p.PerJS(), 0);
    EXPECT_DOUBLE_EQ(p.JS, 0);
}

TEST_F(MaterialLineTest, StockWarningAtAndPastTheLimits) {
    // A limit of 0 switches that side off, even for a stock of a million or below zero. Stock
    // exactly at a limit is still fine. The upper message states the excess, 102.5 - 100 = 2.5,
    // the lower one the stock itself.
    const struct {
        double up, down, stock;
        int flag;
        const char* text;
    } cases[] = {
        {100, 10, 102.5, 1, "商品[A1]在仓库 [一号库]中上限是100新库存将超过2.5"},
        {100, 10, 100, 7, ""},
        {100, 10, 10, 7, ""},
        {100, 10, 9.5, -1, "商品[A1]在仓库 [一号库]中下限是10新库存量9.5"},
        {0, 10, 1e6, 7, ""},
        {0, 0, -5, 7, ""},
        {100, 0, -5, 7, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock);
        clsMtl m;
        m.Code = QStringLiteral("A1");
        // 7 is a value the method never sets. It survives the cases without a warning, so KCFlag
        // is not reset there and an earlier flag would stay.
        m.KCFlag = 7;
        m.UpAmount = c.up;
        m.DownAmount = c.down;
        m.CurCkSumAmount = c.stock;
        EXPECT_EQ(m.GetWarnMsg(QStringLiteral("一号库")), QString::fromUtf8(c.text));
        EXPECT_EQ(m.KCFlag, c.flag);
    }
}

// A member added to the line is not certain to reach the copy: the checks below show some fields
// carried over and others left at their defaults.
TEST_F(MaterialLineTest, CloneCopiesThroughThePriceRules) {
    clsMtl src;
    src.ID = 9;
    src.Code = QStringLiteral("A1");
    src.name = QStringLiteral("螺栓");
    src.SetFZUnit(QStringLiteral("箱=6=24"));
    src.SetUAmount1(2);
    src.Amount = 50;
    src.SetOriginPrice(10);
    src.SetAgio(0.8);
    src.Cess = 13;
    src.YSFY = 5;
    src.JF = 3;
    src.CKName = QStringLiteral("一号库");
    src.CusText5 = QStringLiteral("五");
    src.CusVal3 = 3;
    src.SJJHDate = QStringLiteral("2026-01-02");
    src.mColGCL = std::make_shared<Collection>();
    const MtlPtr c = src.Clone();
    EXPECT_EQ(c->ID, 9);
    EXPECT_EQ(c->Code, src.Code);
    EXPECT_EQ(c->name, src.name);
    EXPECT_EQ(c->FZUnit(), src.FZUnit());
    EXPECT_DOUBLE_EQ(c->mdUXS2, 24);
    EXPECT_DOUBLE_EQ(c->UAmount1(), 2);
    EXPECT_DOUBLE_EQ(c->Amount, 50);
    EXPECT_DOUBLE_EQ(c->OriginPrice(), 10);
    EXPECT_DOUBLE_EQ(c->Agio(), 0.8);
    EXPECT_DOUBLE_EQ(c->CJPrice(), 8);
    EXPECT_DOUBLE_EQ(c->Cess, 13);
    EXPECT_EQ(c->CusText5, src.CusText5);
    EXPECT_DOUBLE_EQ(c->CusVal3, 3);
    EXPECT_EQ(c->SJJHDate, src.SJJHDate);
    EXPECT_EQ(c->XFDate, src.XFDate);
    // Not copied: freight, points, warehouse, the collections.
    EXPECT_DOUBLE_EQ(c->YSFY, 0);
    EXPECT_DOUBLE_EQ(c->JF, 0);
    EXPECT_TRUE(c->CKName.isEmpty());
    EXPECT_FALSE(c->mColGCL);
    // The copy is its own object.
    c->SetCJPrice(1);
    EXPECT_DOUBLE_EQ(src.CJPrice(), 8);

    clsMtl z; // discount 0 with an equal deal price: the copy's discount is 1
    z.SetOriginPrice(10);
    // The deal price stays 10, and writing it to the copy beside the list price 10 yields 10 / 10
    // = 1. The zero total that discount 0 forces is therefore not carried over.
    z.SetAgio(0);
    EXPECT_DOUBLE_EQ(z.Clone()->Agio(), 1);

    // Differs from the deal price 10, so the text below proves that the cell shows SalePrice.
    z.SalePrice = 9.5;
    z.Code = QStringLiteral("A1");
    z.name = QStringLiteral("螺栓");
    EXPECT_EQ(z.GetCellText(), QStringLiteral("A1\r\n螺栓\r\n价格:9.5"));
}

} // namespace
