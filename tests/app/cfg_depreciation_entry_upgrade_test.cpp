// A configuration made before the workbench's fixed-asset page offered the depreciation run gains
// its icon; a page the user arranged keeps its icons where they were.
#include "made_db_fixture.h"

namespace {

class CfgDepreciationEntryUpgradeTest : public vrtest::MadeDbTest {
protected:
    CfgDepreciationEntryUpgradeTest() : MadeDbTest("vrcfg") {}
    QString page30() {
        QStringList out;
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select Key, Name, Left, Top From ListViewPos Where CurPage=30 Order By Key"), {});
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("%1:%2@%3,%4")
                       .arg(rs->Value(0).toString(), rs->Value(1).toString())
                       .arg(rs->Value(2).toDouble())
                       .arg(rs->Value(3).toDouble());
        return out.join(u' ');
    }
};

TEST_P(CfgDepreciationEntryUpgradeTest, TheFixedAssetPageGainsTheDepreciationRunAndKeepsItsArrangement) {
    exec(QStringLiteral("Update DBInfo Set SchemaVer=11"));
    exec(QStringLiteral("Delete From ListViewPos Where Key='15076'"));
    // The user moved an icon of the page.
    exec(QStringLiteral("Update ListViewPos Set Left=900, Top=900 Where CurPage=30 And Key='1714'"));
    ASSERT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    EXPECT_EQ(page30(), QStringLiteral("1206:调拨管理@3300,300 15076:资产计提@300,1600 1714:资产管理@900,900 "
                                       "1804:设备出库@300,300 1805:设备入库@1800,300"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From ListViewPos Where Key='15076'")).toInt(), 1);
}

// The approval order had no place a user could open it from: the purchase page gains its icon.
TEST_P(CfgDepreciationEntryUpgradeTest, ThePurchasePageGainsTheApprovalOrder) {
    exec(QStringLiteral("Update DBInfo Set SchemaVer=20"));
    exec(QStringLiteral("Delete From ListViewPos Where Key='1611'"));
    ASSERT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    auto rs = conn().OpenRecordsetP(
        QStringLiteral("Select CurPage, Name, Left, Top From ListViewPos Where Key='1611'"), {});
    ASSERT_TRUE(rs && !rs->EOF_());
    EXPECT_EQ(rs->Value(0).toInt(), 1);
    EXPECT_EQ(rs->Value(1).toString(), QStringLiteral("审批单"));
    EXPECT_EQ(rs->Value(2).toDouble(), 3300);
    EXPECT_EQ(rs->Value(3).toDouble(), 1600);
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());
}

VR_INSTANTIATE_DB_TEST(CfgDepreciationEntryUpgradeTest);

} // namespace
