// Price analysis and period comparison on both engines: extremes, ties and the plain mean of line
// prices; periods of a month and a quarter at the year's edges, goods in two units, zero previous
// figures.
#include "anly_fixture.h"
#include "reports/analyses/anly_frame.h"
#include "reports/analyses/anly_goods.h"
#include "support/wait.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace anlytest {
using mdlRpt::AnlyRs;

class AnlyPricesTest : public AnlyDbTest {};

TEST_P(AnlyPricesTest, ExtremesTiesAndMean) {
    lines({
        {"P1", 21, "2024-03-01", "A01", 1, 1, 10, "个", "M1", "一号库", nullptr, nullptr, nullptr, 10, "甲"},
        {"P2", 21, "2024-03-02", "A01", 9, 1, 90, "个", "M1", "一号库", nullptr, nullptr, nullptr, 10, "乙"},
        {"P3", 21, "2024-03-31 12:00:00", "A01", 1, 1, 40, "个", "M1", "一号库", nullptr, nullptr, nullptr,
         40, "丙"},
        {"P4", 22, "2024-03-05", "A01", 1, -1, 100, "个", "M1", "一号库", nullptr, nullptr, nullptr, 100,
         "丁"},
        {"P5", 21, "2024-03-06", "A01", 1, 1, 40, "箱", "M1", "一号库", nullptr, nullptr, nullptr, 40, "戊"},
        {"P6", 21, "2024-04-01", "A01", 1, 1, 99, "个", "M1", "一号库", nullptr, nullptr, nullptr, 99, "己"},
    });
    const QStringList keys{"CLCode", "Unit", "maxprice", "minprice", "avgprice", "MaxVender", "MinVender"};
    auto g = grid(keys);
    AnlyRs rs;
    ASSERT_TRUE(mdlRpt::AnlyIOPrice(1, rs, g.get(), QStringLiteral("2024-03-01"),
                                    QStringLiteral("2024-03-31"),
                                    QStringLiteral("CLCode,Unit,CLName,XHType")));
    // 10, 10 and 40 average 20 whatever the quantities; the return of 100 counts nowhere; the two
    // vendors at the lowest price give two rows; the box's vendor stays with the box.
    EXPECT_ROWS(gridRows(*g, keys),
                (QStringList{"A01|个|40|10|20|丙|乙", "A01|个|40|10|20|丙|甲", "A01|箱|40|40|40|戊|戊"}));

    // A range without lines leaves the grid as it was.
    ASSERT_TRUE(mdlRpt::AnlyIOPrice(1, rs, g.get(), QStringLiteral("2020-01-01"),
                                    QStringLiteral("2020-12-31"), QStringLiteral("CLCode,Unit")));
    EXPECT_EQ(g->Rows(), 4);
    // The sales side sees none of these purchase lines.
    AnlyRs sales;
    ASSERT_TRUE(mdlRpt::AnlyIOPrice(-1, sales, nullptr, QStringLiteral("2024-03-01"),
                                    QStringLiteral("2024-03-31"), QStringLiteral("CLCode,Unit")));
    EXPECT_FALSE(sales);
}

TEST_P(AnlyPricesTest, PeriodComparison) {
    lines({
        {"A1", 21, "2024-02-01", "A01", 4, 1, 40},
        {"A2", 21, "2024-02-29 18:00:00", "A01", 1, 1, 10},
        {"A3", 21, "2024-03-01", "A01", 10, 1, 100},
        {"A4", 21, "2024-04-01", "A01", 100, 1, 1000}, // neither period of March
        {"B1", 21, "2024-03-15", "B02", 2, 1, 20},     // only in the chosen period
        {"C1", 21, "2024-02-15", "C03", 3, 1, 0},      // previous quantity without money
        {"C2", 21, "2024-03-15", "C03", 6, 1, 30},
        {"D1", 21, "2024-02-10", "D04", 1, 1, 10, "个"}, // one code in two units
        {"D2", 21, "2024-02-11", "D04", 1, 1, 60, "箱"},
        {"D3", 21, "2024-03-11", "D04", 2, 1, 20, "个"},
        {"N1", 21, "2024-11-30", "E05", 5, 1, 50},
        {"N2", 21, "2024-12-31 23:00:00", "E05", 10, 1, 100},
        {"N3", 21, "2025-01-01", "E05", 99, 1, 990},
        {"Q1", 21, "2024-07-01", "F06", 1, 1, 10},
    });
    const QStringList cols{"CLCode",    "Unit",        "PreAmount", "SumAmount",  "IncAmount",
                           "PerAmount", "PreSumPrice", "SumPrice",  "PerSumPrice"};
    const QStringList months{"1月", "2月", "3月", "4月",  "5月",  "6月",
                             "7月", "8月", "9月", "10月", "11月", "12月"};
    const QStringList quarters{"1季度", "2季度", "3季度", "4季度"};
    struct Case {
        const char* name;
        const QStringList* list;
        int index;
        QStringList rows;
    } cases[] = {
        {"March against February",
         &months,
         2,
         {"A01|个|5|10|5|100|50|100|100", "B02|个|0|2|2|100|0|20|100", "C03|个|3|6|3|100|0|30|100",
          "D04|个|1|2|1|100|10|20|100", "D04|箱|1|0|-1|-100|60|0|-100"}},
        {"December against November", &months, 11, {"E05|个|5|10|5|100|50|100|100"}},
        {"the fourth quarter against the third",
         &quarters,
         3,
         {"E05|个|0|15|15|100|0|150|100", "F06|个|1|0|-1|-100|10|0|-100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnlyRs rs;
        auto g = grid(cols);
        ASSERT_TRUE(mdlRpt::AnlyIOAmountByPeriod(1, *c.list, c.index, rs, g.get(), QStringLiteral("2024"),
                                                 QStringLiteral("CLCode,Unit,CLName,XHType")));
        EXPECT_ROWS(rsRows(rs.get(), cols), c.rows);
        EXPECT_EQ(g->Rows(), 1 + c.rows.size() + 1); // the rows and the total
    }
    // The first month and the first quarter run nothing: work table and grid stay as they were.
    const QString table =
        isPg() ? QStringLiteral("Anly_IOAmountByPeriod007") : QStringLiteral("Anly_IOAmountByPeriod");
    for (const QStringList* list : {&months, &quarters}) {
        AnlyRs rs;
        auto g = grid(cols);
        ASSERT_TRUE(mdlRpt::AnlyIOAmountByPeriod(1, *list, 0, rs, g.get(), QStringLiteral("2024"),
                                                 QStringLiteral("CLCode,Unit")));
        EXPECT_FALSE(rs);
        EXPECT_EQ(g->Rows(), 1);
        EXPECT_ROWS(rows(QStringLiteral("Select CLCode From ") + table + QStringLiteral(" Order By CLCode")),
                    QStringList{"E05", "F06"});
    }
    // No period chosen: a message; a year that is no number: the error log. Nothing runs.
    // The message is followed by the focus in the period box.
    AnlyRs rs;
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* periodBox = new QComboBox(&window);
    periodBox->move(0, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    EXPECT_FALSE(mdlRpt::AnlyIOAmountByPeriod(1, months, -1, rs, nullptr, QStringLiteral("2024"),
                                              QStringLiteral("CLCode"), periodBox));
    EXPECT_EQ(msgs->LastPrompt(), QStringLiteral("请选择时期"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return periodBox->hasFocus(); }, vrtest::kWaitMs));
    EXPECT_FALSE(mdlRpt::AnlyIOAmountByPeriod(1, months, 3, rs, nullptr, QStringLiteral("两千"),
                                              QStringLiteral("CLCode")));
    EXPECT_EQ(msgs->Count(), 1);
    EXPECT_TRUE(QString::fromUtf8(dir.ErrorLog()).contains(QStringLiteral("AnlyIOAmountByPeriod")));
}

VR_INSTANTIATE_DB_TEST(AnlyPricesTest);

} // namespace anlytest
