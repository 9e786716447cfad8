// A configuration made before the shipped own-SQL reports had grids of their own gains the grids, and
// the reports still on no grid take them; a grid a user chose stays.
#include "made_db_fixture.h"

namespace {

class CfgReportGridsUpgradeTest : public vrtest::MadeDbTest {
protected:
    CfgReportGridsUpgradeTest() : MadeDbTest("vrcfg") {}
    int count(const QString& sql) { return conn().Scalar(sql).toInt(); }
};

TEST_P(CfgReportGridsUpgradeTest, ReportsOnNoGridTakeTheShippedGridOnce) {
    exec(QStringLiteral("Update DBInfo Set SchemaVer=9"));
    exec(QStringLiteral("Delete From GridDisp Where GridType In (10202, 18002)"));
    exec(QStringLiteral("Delete From GridList Where GridType In (10202, 18002)"));
    exec(QStringLiteral("Update AnlyList Set GridType=0 Where ID In (202, 8002, 7004)"));
    exec(QStringLiteral("Update AnlyList Set GridType=6021 Where ID=2417")); // the user's choice
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    exec(QStringLiteral("Update DBInfo Set SchemaVer=9"));
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    const struct {
        int report, grid, columns;
    } cases[] = {{202, 10202, 13}, {8002, 18002, 7}, {2417, 6021, -1}, {7004, 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        EXPECT_EQ(count(QStringLiteral("Select GridType From AnlyList Where ID=%1").arg(c.report)), c.grid);
        if (c.columns < 0) continue;
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From GridDisp Where GridType=%1").arg(c.grid)), c.columns);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From GridList Where GridType=%1").arg(c.grid)), 1);
    }
}

VR_INSTANTIATE_DB_TEST(CfgReportGridsUpgradeTest);

} // namespace
