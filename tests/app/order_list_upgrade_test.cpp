// Databases made before the order list had layouts of its own: a configuration gains the kinds'
// list layouts, and an account set the attachment tables and the shipped approval-item templates,
// each once.
#include "made_db_fixture.h"

namespace {

class OrderListCfgUpgradeTest : public vrtest::MadeDbTest {
protected:
    OrderListCfgUpgradeTest() : MadeDbTest("vrcfg") {}
    int num(const QString& sql) { return conn().Scalar(sql).toInt(); }
};

class OrderListAccountUpgradeTest : public vrtest::MadeDbTest {
protected:
    OrderListAccountUpgradeTest() : MadeDbTest("tmpvr") {}
    int num(const QString& sql) { return conn().Scalar(sql).toInt(); }
};

TEST_P(OrderListCfgUpgradeTest, AConfigurationGainsTheListLayoutsOfTheKindsOnce) {
    exec(QStringLiteral("Update DBInfo Set SchemaVer=6"));
    exec(QStringLiteral("Delete From GridDisp Where GridType=25101 Or GridType=4089"));
    exec(QStringLiteral("Delete From GridList Where GridType=25101 Or GridType=4089"));
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    EXPECT_EQ(num(QStringLiteral("Select Count(*) From GridList Where GridType In (25101, 4089)")), 2);
    EXPECT_GT(num(QStringLiteral("Select Count(*) From GridDisp Where GridType=25101 And Key='Code'")), 0);
    EXPECT_EQ(num(QStringLiteral("Select GridType From OrderList Where ID=9")), 9) << "the kind row keeps its number";
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
}

TEST_P(OrderListAccountUpgradeTest, AnAccountSetGainsAttachmentTablesAndTheTemplatesItLacks) {
    exec(QStringLiteral("Update Sys_DBInfo Set SchemaVer=19"));
    exec(QStringLiteral("Drop Table JXC_IOCKFJ"));
    exec(QStringLiteral("Delete From HT_AUTHTemp"));
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_TRUE(conn().IsExistTable(QStringLiteral("JXC_IOCKFJ")));
    EXPECT_EQ(num(QStringLiteral("Select Count(*) From HT_AUTHTemp")), 5);

    // An account set with templates of its own keeps them.
    exec(QStringLiteral("Update Sys_DBInfo Set SchemaVer=19"));
    exec(QStringLiteral("Delete From HT_AUTHTemp Where ID>1"));
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(num(QStringLiteral("Select Count(*) From HT_AUTHTemp")), 1);
}

VR_INSTANTIATE_DB_TEST(OrderListCfgUpgradeTest);
VR_INSTANTIATE_DB_TEST(OrderListAccountUpgradeTest);

} // namespace
