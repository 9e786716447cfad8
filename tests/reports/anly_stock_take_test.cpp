// The stock-take base on both engines: the book stock before today per warehouse, written into a
// document-line grid as new lines at cost with book and counted quantity.
#include "anly_fixture.h"
#include "reports/analyses/anly_frame.h"
#include "reports/analyses/anly_goods.h"

namespace anlytest {
using mdlRpt::AnlyRs;

class AnlyStockTakeTest : public AnlyDbTest {};

TEST_P(AnlyStockTakeTest, BookStockBeforeTodayIntoTheLines) {
    const QByteArray today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    const QByteArray yesterday =
        QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    lines({
        {"R1", 21, yesterday.constData(), "A01", 5, 1, 50, "个", "M1", "一号库", nullptr, nullptr, nullptr, 0,
         "甲", "", 0, 10},
        {"R2", 21, today.constData(), "A01", 7, 1, 70, "个", "M1", "一号库", nullptr, nullptr, nullptr, 0,
         "甲", "", 0, 10},
        {"R3", 21, "2024-01-02", "B02", 3, 1, 30, "个", "M1", "一号库", nullptr, nullptr, nullptr, 0, "甲",
         "", 0, 10},
        {"S3", 31, "2024-01-03", "B02", 3, -1, 30, "个", "M1", "一号库", nullptr, nullptr, nullptr, 0, "",
         "乙", 0, 10},
        {"R4", 21, "2024-01-02", "Z09", 2, 1, 30, "个", "M1", "一号库", nullptr, nullptr, nullptr, 0, "甲",
         "", 0, 15},
        {"R5", 21, "2024-01-02", "A01", 9, 1, 90, "个", "M1", "二号库", nullptr, nullptr, nullptr, 0, "甲",
         "", 0, 10},
    });
    goods("A01", 1, "五金", 11, 20);
    goods("B02", 1, "五金", 12, 21);
    const QStringList keys{"Code", "Unit", "OriginPrice", "Amount", "QMAmount", "PDAmount"};
    auto g = grid(keys);
    AnlyRs rs;
    ASSERT_TRUE(mdlRpt::AnlyPDCKCJB(true, rs, g.get(), QStringLiteral("CKName='一号库'"),
                                    QStringLiteral("CLCode,Unit,CLName,XHType,Color,SizeEx ")));
    // Today's line is not in the book stock; the cancelled B02 is listed at 0; Z09, missing from the
    // catalogue, comes first without a price.
    EXPECT_ROWS(gridRows(*g, keys), (QStringList{"Z09|个|0|0|2|2", "A01|个|11|0|5|5", "B02|个|12|0|0|0"}));

    // A warehouse without movements gives an empty grid.
    ASSERT_TRUE(mdlRpt::AnlyPDCKCJB(true, rs, g.get(), QStringLiteral("CKName='三号库'"),
                                    QStringLiteral("CLCode,Unit,CLName,XHType,Color,SizeEx ")));
    EXPECT_EQ(g->Rows(), 1);
}

VR_INSTANTIATE_DB_TEST(AnlyStockTakeTest);

} // namespace anlytest
