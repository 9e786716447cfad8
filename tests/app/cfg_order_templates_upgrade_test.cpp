// A configuration made before the order kinds shipped their run and list print templates gains them
// on upgrade; a template entry the user renamed keeps its name and is not added again.
#include "made_db_fixture.h"

namespace {

class CfgOrderTemplatesUpgradeTest : public vrtest::MadeDbTest {
protected:
    CfgOrderTemplatesUpgradeTest() : MadeDbTest("vrcfg") {}
    QStringList files(int kind) {
        QStringList out;
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select FileName From OrderDftRpt Where ObjID=? Order By OrderNo"), {kind});
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toString();
        return out;
    }
};

TEST_P(CfgOrderTemplatesUpgradeTest, KindsGainTheRunAndListTemplatesAndARenamedEntryStays) {
    exec(QStringLiteral("Update DBInfo Set SchemaVer=21"));
    exec(QStringLiteral("Delete From OrderDftRpt Where OrderNo>1"));
    exec(QStringLiteral("Update OrderDftRpt Set FileName='我的订单' Where ObjID=1"));
    ASSERT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    EXPECT_EQ(files(1), (QStringList{QStringLiteral("我的订单"), QStringLiteral("订单套打"),
                                     QStringLiteral("订单列表")}));
    EXPECT_EQ(files(31), (QStringList{QStringLiteral("出入库单"), QStringLiteral("出入库单套打"),
                                      QStringLiteral("出入库单列表")}));
    EXPECT_EQ(files(71), (QStringList{QStringLiteral("收付款单"), QStringLiteral("收付款单套打"),
                                      QStringLiteral("收付款单列表")}));
}

VR_INSTANTIATE_DB_TEST(CfgOrderTemplatesUpgradeTest);

} // namespace
