// The stock in/out/balance summary on both engines over a small fixture of lines: the figures of
// each goods line per option and group mode, the identities net = in - out and closing = opening +
// net on every row, and the grid loaded only after a run that went through.
#include "anly_fixture.h"
#include "reports/analyses/anly_frame.h"
#include "reports/analyses/anly_goods.h"
#include "app/sys_parms.h"

namespace anlytest {
using mdlRpt::AnlyRs;

class AnlyStockSumTest : public AnlyDbTest {
protected:
    // Period 2024-03-01 to 2024-03-31.
    void fixture() {
        lines({
            {"R1", 21, "2024-02-10", "A01", 10, 1, 100},                     // opening
            {"R2", 21, "2024-03-05", "A01", 5, 1, 50},                       // in
            {"S1", 31, "2024-03-31 10:00:00", "A01", 3, -1, 30},             // out on the end date
            {"R3", 21, "2024-04-01", "A01", 100, 1, 1000},                   // after the period
            {"T1", 57, "2024-03-10", "A01", 2, -1, 20},                      // transfer out of 一号库 …
            {"T1", 57, "2024-03-10", "A01", 2, 1, 20, "个", "M1", "二号库"}, // … into 二号库
            {"B1", 33, "2024-03-02", "B02", 4, -1, 40, "个", nullptr}, // kind 33 out lowers the in figures
            {"B2", 21, "2024-03-03", "B02", 6, 1, 60, "个", ""},       // an empty model meets the missing one
            {"C1", 42, "2024-03-04", "C03", 1, 1, 10},                 // kind 42 in lowers the out figures
            {"C2", 52, "2024-03-04", "C03", 2, -1, 20},                // kind 52 out
            {"D1", 21, "2024-03-06", "D04", 2, 1, 240, "箱"},          // one code in two units
            {"D2", 21, "2024-03-06", "D04", 5, 1, 50, "个"},
            {"E1", 21, "2024-03-07", "E05", 3, 1, 30, "个", "M1", "一号库", nullptr, nullptr,
             "P1"}, // batches
            {"E2", 21, "2024-03-07", "E05", 4, 1, 40, "个", "M1", "一号库", nullptr, nullptr, "P2"},
            {"F1", 21, "2024-01-10", "F06", 2, 1, 20}, // opening cancelled in the period
            {"F2", 31, "2024-03-08", "F06", 2, -1, 20},
        });
        exec(QStringLiteral("Insert Into Sys_UnitTran (Name, BaseUnit, XS) Values ('箱','个',12)"));
        exec(QStringLiteral("Insert Into Sys_UnitTran (Name, BaseUnit, XS) Values ('个','个',1)"));
        goods("A01", 1, "五金", 9, 12);
        goods("D04", 1, "五金", 8, 11);
    }
    AnlyRs run(bool byCk, const char* fields, int baseUnit = 0, int group = 0, int hideZero = 0,
               vgrid::FlexGrid* grid = nullptr, const char* start = "2024-03-01",
               const char* end = "2024-03-31") {
        AnlyRs rs;
        EXPECT_TRUE(mdlRpt::AnlyCKCJB(byCk, rs, grid, QString::fromUtf8(start), QString::fromUtf8(end),
                                      QString(), QString::fromUtf8(fields), 0, 1, 0, baseUnit, group,
                                      hideZero, 0))
            << msgs->LastPrompt().toStdString();
        return rs;
    }
    // Every row keeps net = in - out and closing = opening + net, figure by figure.
    static void expectIdentities(vdb::Recordset* rs) {
        const char* groups[][5] = {
            {"QCAmount", "BQAmountIn", "BQAmountOut", "BQAmount", "QMAmount"},
            {"QCSumPrice", "BQSumPriceIn", "BQSumPriceOut", "BQSumPrice", "QMSumPrice"},
            {"QCCusVal1", "BQCusValIn1", "BQCusValOut1", "BQCusVal1", "QMCusVal1"}};
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            for (const auto& g : groups) {
                const auto v = [&](const char* f) { return rs->Value(QString::fromLatin1(f)).toDouble(); };
                EXPECT_DOUBLE_EQ(v(g[3]), v(g[1]) - v(g[2])) << g[3];
                EXPECT_DOUBLE_EQ(v(g[4]), v(g[0]) + v(g[3])) << g[4];
            }
    }
};

TEST_P(AnlyStockSumTest, FiguresPerOption) {
    ASSERT_NO_FATAL_FAILURE(fixture());
    const QStringList cols{"CLCode", "Unit", "XHType", "QCAmount", "BQAmountIn", "BQAmountOut", "QMAmount"};
    struct Case {
        const char* name;
        bool byCk;
        const char* fields;
        int hideZero;
        QStringList rows;
    } cases[] = {
        {"over all warehouses, kind 57 left out",
         false,
         "CLCode,Unit,CLName,XHType ",
         0,
         {"A01|个|M1|10|5|3|12", "B02|个||0|2|0|2", "C03|个|M1|0|0|1|-1", "D04|个|M1|0|5|0|5",
          "D04|箱|M1|0|2|0|2", "E05|个|M1|0|7|0|7", "F06|个|M1|2|0|2|0"}},
        {"per warehouse, kind 57 counts",
         true,
         "CLCode,Unit,CLName,XHType ",
         0,
         {"A01|个|M1|10|5|5|10", "B02|个||0|2|0|2", "C03|个|M1|0|0|1|-1", "D04|个|M1|0|5|0|5",
          "D04|箱|M1|0|2|0|2", "E05|个|M1|0|7|0|7", "F06|个|M1|2|0|2|0", "A01|个|M1|0|2|0|2"}},
        {"batches apart",
         false,
         "CLCode,Unit,CLName,XHType ,PiHao",
         1,
         {"A01|个|M1|10|5|3|12", "B02|个||0|2|0|2", "C03|个|M1|0|0|1|-1", "D04|个|M1|0|5|0|5",
          "D04|箱|M1|0|2|0|2", "E05|个|M1|0|3|0|3", "E05|个|M1|0|4|0|4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnlyRs rs = run(c.byCk, c.fields, 0, 0, c.hideZero);
        ASSERT_TRUE(rs);
        QStringList got = rsRows(rs.get(), cols);
        if (c.byCk) { // the second warehouse sorts first by name; compare as sets
            QStringList want = c.rows;
            got.sort();
            want.sort();
            EXPECT_ROWS(got, want);
        } else {
            EXPECT_ROWS(got, c.rows);
        }
        expectIdentities(rs.get());
    }
    EXPECT_ROWS(
        rsRows(run(true, "CLCode,Unit").get(), {"CKName", "CLCode", "QMAmount", "QMSumPrice"}).mid(0, 1),
        QStringLiteral("一号库|A01|10|100"));
}

TEST_P(AnlyStockSumTest, BaseUnitsAndGroups) {
    ASSERT_NO_FATAL_FAILURE(fixture());
    // Boxes of 12 become pieces and merge with the pieces; money is a plain sum.
    QStringList got = rsRows(run(false, "CLCode,Unit,CLName,XHType", 1).get(),
                             {"CLCode", "Unit", "SumBQAmountIn", "SumQMAmount", "SumQMSumPrice"});
    EXPECT_TRUE(got.contains(QStringLiteral("D04|个|29|29|290"))) << got.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(got.size(), 6);

    // Goods rows with their group: goods missing from the catalogue first, with empty group columns.
    got = rsRows(run(false, "CLCode,Unit,CLName,XHType", 0, 1).get(),
                 {"CLCode", "Unit", "GroupName", "CostPrice"});
    EXPECT_ROWS(got, (QStringList{"B02|个||", "C03|个||", "E05|个||", "F06|个||", "A01|个|五金|9",
                                  "D04|个|五金|8", "D04|箱|五金|8"}));
    // One row per group.
    got = rsRows(run(false, "CLCode,Unit,CLName,XHType", 0, 2).get(),
                 {"GroupName", "SumBQAmountIn", "SumQMAmount"});
    EXPECT_ROWS(got, (QStringList{"|9|8", "五金|12|19"}));
}

// Hiding zero closing stock goes by the quantity's decimal places: lines that cancel in floating
// point, and a closing that shows as zero, are hidden; one that shows a last-place unit stays.
TEST_P(AnlyStockSumTest, HiddenZeroClosingIsZeroAtTheQuantitysDecimals) {
    const int kept = gParms.AmountLen;
    gParms.AmountLen = 2;
    lines({
        {"G1", 21, "2024-03-02", "G07", 0.1, 1}, {"G2", 21, "2024-03-03", "G07", 0.2, 1},
        {"G3", 31, "2024-03-04", "G07", 0.3, -1}, // 0.1 + 0.2 - 0.3 is not 0 in binary
        {"H1", 21, "2024-03-02", "H08", 0.004, 1}, {"K1", 21, "2024-03-02", "K09", 0.006, 1},
        {"L1", 21, "2024-03-02", "L10", 5, 1},
    });
    const QStringList shown = rsRows(run(false, "CLCode,Unit", 0, 0, 1).get(), {"CLCode"});
    gParms.AmountLen = kept;
    EXPECT_ROWS(shown, (QStringList{"K09", "L10"}));
}

// A start after the end: no period movement, closing = opening on every row (the opening covers
// every line before the start).
TEST_P(AnlyStockSumTest, EmptyPeriodAndGrid) {
    ASSERT_NO_FATAL_FAILURE(fixture());
    auto g = grid({"CLCode", "Unit", "QCAmount", "QMAmount"});
    AnlyRs rs = run(false, "CLCode,Unit,CLName,XHType", 0, 0, 0, g.get(), "2024-03-31", "2024-03-01");
    EXPECT_ROWS(rsRows(rs.get(), {"CLCode", "QCAmount", "BQAmount", "QMAmount"}),
                (QStringList{"A01|15|0|15", "B02|2|0|2", "C03|-1|0|-1", "D04|5|0|5", "D04|2|0|2", "E05|7|0|7",
                             "F06|0|0|0"}));
    const QStringList shown{"A01|15|15", "B02|2|2", "C03|-1|-1", "D04|5|5",
                            "D04|2|2",   "E05|7|7", "F06|0|0",   QStringLiteral("合计：|30|30")};
    EXPECT_ROWS(gridRows(*g, {"CLCode", "QCAmount", "QMAmount"}), shown);

    // A failing run leaves the grid and the work table as they were, and only logs it.
    mdlRpt::AnlyFailAfterForTest(12);
    AnlyRs again = rs;
    EXPECT_FALSE(mdlRpt::AnlyCKCJB(false, again, g.get(), "2024-03-01", "2024-03-31", QString(),
                                   "CLCode,Unit,CLName,XHType", 0, 1, 0, 0, 0, 0, 0));
    EXPECT_EQ(again, rs);
    EXPECT_ROWS(gridRows(*g, {"CLCode", "QCAmount", "QMAmount"}), shown);
    EXPECT_ROWS(rows(QStringLiteral("Select CLCode, QMAmount From Anly_CKCJB0071 Order By CLCode, Unit")),
                (QStringList{"A01|15", "B02|2", "C03|-1", "D04|5", "D04|2", "E05|7", "F06|0"}));
    EXPECT_EQ(msgs->Count(), 0);
    EXPECT_TRUE(QString::fromUtf8(dir.ErrorLog()).contains(QStringLiteral("AnlyCKCJB")));
}

VR_INSTANTIATE_DB_TEST(AnlyStockSumTest);

} // namespace anlytest
