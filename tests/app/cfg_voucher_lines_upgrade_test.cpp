// A configuration made before the accounting voucher had its line layout gains it: the voucher kind
// without a layout takes the shipped one with its debit and credit columns; a layout chosen since
// stays.
#include "made_db_fixture.h"

namespace {

class CfgVoucherLinesUpgradeTest : public vrtest::MadeDbTest {
protected:
    CfgVoucherLinesUpgradeTest() : MadeDbTest("vrcfg") {}
    int childGrid() {
        return conn().Scalar(QStringLiteral("Select ChildGridType From OrderList Where ID=5101")).toInt();
    }
    // The configuration as it was shipped before: no voucher line layout at all.
    void asBefore(const char* child) {
        exec(QStringLiteral("Update DBInfo Set SchemaVer=19"));
        exec(QStringLiteral("Update OrderList Set ChildGridType=%1 Where ID=5101").arg(QString::fromLatin1(child)));
        exec(QStringLiteral("Delete From GridDisp Where GridType=29"));
        exec(QStringLiteral("Delete From GridList Where GridType=29"));
    }
};

TEST_P(CfgVoucherLinesUpgradeTest, AVoucherWithoutLinesTakesTheShippedLayoutAndAChosenOneStays) {
    for (const char* before : {"0", "Null"}) {
        SCOPED_TRACE(before);
        asBefore(before);
        ASSERT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
        EXPECT_EQ(childGrid(), 29);
        auto keys = conn().OpenRecordset(QStringLiteral("Select Key From GridDisp Where GridType=29 Order By OrderNo"));
        ASSERT_TRUE(keys);
        QStringList got;
        for (; !keys->EOF_(); keys->MoveNext()) got << keys->Value(0).toString();
        EXPECT_TRUE(got.contains(QStringLiteral("DebitMoney")) && got.contains(QStringLiteral("CreditMoney")))
            << got.join(u',').toStdString();
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From GridList Where GridType=29")).toInt(), 1);
    }
    asBefore("8");
    ASSERT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    EXPECT_EQ(childGrid(), 8);
}

VR_INSTANTIATE_DB_TEST(CfgVoucherLinesUpgradeTest);

} // namespace
