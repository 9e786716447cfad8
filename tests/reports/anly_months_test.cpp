// The year analyses on both engines: stock by month, purchases and sales by month, and the stock
// structure, over lines at the year's edges, a goods code in two units and a late first month.
#include "anly_fixture.h"
#include "reports/analyses/anly_frame.h"
#include "reports/analyses/anly_goods.h"

namespace anlytest {
using mdlRpt::AnlyRs;

class AnlyMonthsTest : public AnlyDbTest {
protected:
    void fixture() {
        lines({
            {"P0", 21, "2023-12-31 23:00:00", "A01", 100, 1, 1000}, // the year before: never counts
            {"P1", 21, "2024-03-10", "A01", 10, 1, 100},
            {"P2", 22, "2024-10-05", "A01", 4, -1, 40},         // a purchase return
            {"P3", 21, "2025-01-01", "A01", 50, 1, 500},        // the year after: never counts
            {"P4", 21, "2024-05-02", "B02", 5, 1, 50},          // first met in May
            {"P5", 21, "2024-05-20", "B02", 1, 1, 60, "箱"},    // the same code in a second unit
            {"P6", 21, "2024-12-31 23:00:00", "C03", 2, 1, 20}, // December only
            {"S1", 31, "2024-03-02", "S01", 5, -1, 50, "个", "M1", "一号库", nullptr, nullptr, nullptr, 0, "",
             "客户乙"},
            {"S2", 32, "2024-03-20", "S01", 1, 1, 10, "个", "M1", "一号库", nullptr, nullptr, nullptr, 0, "",
             "客户乙"},
            {"S3", 31, "2024-10-01", "S01", 2, -1, 20, "个", "M1", "一号库", nullptr, nullptr, nullptr, 0, "",
             "客户乙"},
        });
    }
    static const char* fields() { return "CLCode,Unit,CLName,XHType "; }
};

TEST_P(AnlyMonthsTest, StockByMonthIsYearToDate) {
    ASSERT_NO_FATAL_FAILURE(fixture());
    const QStringList keys{"CLCode",  "Unit",     "Amount1",  "Amount3", "Amount4",
                           "Amount5", "Amount10", "Amount12", "Sum12"};
    auto g = grid(keys);
    AnlyRs rs;
    ASSERT_TRUE(mdlRpt::AnlyCKKCByMonth(rs, g.get(), QStringLiteral("2024"), QString::fromLatin1(fields())));
    EXPECT_ROWS(
        gridRows(*g, keys),
        (QStringList{"A01|个||10|10|10|6|6|60", "S01|个||-4|-4|-4|-6|-6|-60", "B02|个||||5|5|5|50",
                     "B02|箱||||1|1|1|60", "C03|个||||||2|20", QStringLiteral("合计：||0|6|6|12|6|8|130")}));
    EXPECT_EQ(rs->RecordCount(), 5);

    // A year that is no number is refused before anything runs, in the error log; the grid keeps its rows.
    for (const char* bad : {"", "2024a", "2024 Or 1=1"}) {
        msgs->Clear();
        EXPECT_FALSE(
            mdlRpt::AnlyCKKCByMonth(rs, g.get(), QString::fromUtf8(bad), QString::fromLatin1(fields())));
        EXPECT_EQ(msgs->Count(), 0) << bad;
        EXPECT_EQ(g->Rows(), 7);
    }
}

TEST_P(AnlyMonthsTest, PurchasesAndSalesByMonth) {
    ASSERT_NO_FATAL_FAILURE(fixture());
    const QStringList keys{"CLCode", "Unit",  "Amount3", "Amount5",   "Amount10",
                           "Sum3",   "Sum10", "Amount",  "TotalPrice"};
    struct Case {
        int sign;
        QStringList rows;
    } cases[] = {
        {1,
         {"A01|个|10||-4|100|-40|6|60", "B02|个||5||||5|50", "B02|箱||1||||1|60", "C03|个||||||2|20",
          QStringLiteral("合计：||10|6|-4|100|-40|14|190")}},
        // Sales count positive; the return of March lowers March.
        {-1, {"S01|个|4||2|40|20|6|60", QStringLiteral("合计：||4|0|2|40|20|6|60")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sign);
        auto g = grid(keys);
        AnlyRs rs;
        ASSERT_TRUE(mdlRpt::AnlyIOAmountByMonth(c.sign, rs, g.get(), QStringLiteral("2024"),
                                                QString::fromLatin1(fields())));
        EXPECT_ROWS(gridRows(*g, keys), c.rows);
    }
    // A year without lines leaves grid and record set as they were, without a total row.
    auto g = grid(keys);
    AnlyRs rs;
    ASSERT_TRUE(
        mdlRpt::AnlyIOAmountByMonth(1, rs, g.get(), QStringLiteral("2020"), QString::fromLatin1(fields())));
    EXPECT_FALSE(rs);
    EXPECT_EQ(g->Rows(), 1);
}

TEST_P(AnlyMonthsTest, StructureSharesOfAllYears) {
    ASSERT_NO_FATAL_FAILURE(fixture());
    const QStringList keys{"CLCode", "Unit", "SumAmount", "PerAmount", "SumPrice", "PerPrice"};
    auto g = grid(keys);
    AnlyRs rs;
    ASSERT_TRUE(mdlRpt::AnlyCKKCJG(rs, g.get(), QStringLiteral("2024"), QString::fromLatin1(fields())));
    // Overall (all years): quantity 158, money 1630; the year's shares do not reach 100.
    EXPECT_ROWS(
        rsRows(rs.get(), keys),
        (QStringList{"A01|个|6|3.79746835443|60|3.68098159509", "B02|个|5|3.16455696203|50|3.06748466258",
                     "B02|箱|1|0.632911392405|60|3.68098159509", "C03|个|2|1.26582278481|20|1.22699386503",
                     "S01|个|-6|-3.79746835443|-60|-3.68098159509"}));
    EXPECT_EQ(g->Rows(), 7); // five rows and the total

    // A year without movement leaves the grid alone and hands back an empty record set.
    ASSERT_TRUE(mdlRpt::AnlyCKKCJG(rs, g.get(), QStringLiteral("2019"), QString::fromLatin1(fields())));
    EXPECT_TRUE(rs->IsEmpty());
    EXPECT_EQ(g->Rows(), 7);
}

VR_INSTANTIATE_DB_TEST(AnlyMonthsTest);

} // namespace anlytest
