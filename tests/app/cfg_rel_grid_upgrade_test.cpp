// A configuration made before order kinds named their reference list's layout gains the shipped
// layouts where a kind still has none; a layout chosen since stays.
#include "made_db_fixture.h"

namespace {

class CfgRelGridUpgradeTest : public vrtest::MadeDbTest {
protected:
    CfgRelGridUpgradeTest() : MadeDbTest("vrcfg") {}
    QString rel(int id) {
        return conn().Scalar(QStringLiteral("Select RelGridType From OrderList Where ID=?"), {id}).toString();
    }
};

TEST_P(CfgRelGridUpgradeTest, KindsWithoutAReferenceLayoutTakeTheShippedOneAndChosenOnesStay) {
    exec(QStringLiteral("Update DBInfo Set SchemaVer=9"));
    exec(QStringLiteral("Update OrderList Set RelGridType=Null Where ID In (1, 31)"));
    exec(QStringLiteral("Update OrderList Set RelGridType='' Where ID=33"));
    exec(QStringLiteral("Update OrderList Set RelGridType='0' Where ID=71"));
    exec(QStringLiteral("Update OrderList Set RelGridType='127' Where ID=41"));
    exec(QStringLiteral("Update OrderList Set RelGridType=Null Where ID=3"));
    ASSERT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    const struct {
        int id;
        const char* rel;
    } cases[] = {{1, "124"}, {31, "124"}, {33, "125"}, {71, "125"}, {41, "127"}, {3, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(rel(c.id), QString::fromLatin1(c.rel));
    }
}

VR_INSTANTIATE_DB_TEST(CfgRelGridUpgradeTest);

} // namespace
