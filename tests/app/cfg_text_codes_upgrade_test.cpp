// A configuration made when the goods form declared its code and name numbers gives them the text
// type where they are still as shipped; a type set since, and other kinds' cells, stay.
#include "made_db_fixture.h"

namespace {

class CfgTextCodesUpgradeTest : public vrtest::MadeDbTest {
protected:
    CfgTextCodesUpgradeTest() : MadeDbTest("vrcfg") {}
    int type(int kind, const char* code) {
        return conn()
            .Scalar(QStringLiteral("Select DataType From DBTblField Where ObjID=? And Code=?"),
                    {kind, QString::fromLatin1(code)})
            .toInt();
    }
};

TEST_P(CfgTextCodesUpgradeTest, TheGoodsCodeAndNameAsShippedBecomeTextAndOtherCellsStay) {
    exec(QStringLiteral("Update DBInfo Set SchemaVer=11"));
    exec(QStringLiteral("Update DBTblField Set DataType=1 Where ObjID=4 And Code In ('Code','Name')"));
    // A name a user made a drop-down of is no longer as shipped.
    exec(QStringLiteral("Update DBTblField Set Style=1 Where ObjID=4 And Code='Name'"));
    exec(QStringLiteral("Update DBTblField Set DataType=1 Where ObjID=4 And Code='Unit'"));
    exec(QStringLiteral("Update DBTblField Set DataType=1 Where ObjID=6020 And Code='Code'"));
    ASSERT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    const struct {
        int kind;
        const char* code;
        int type;
    } cases[] = {{4, "Code", 0}, {4, "Name", 1}, {4, "Unit", 1}, {4, "CostPrice", 5}, {6020, "Code", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + c.code);
        EXPECT_EQ(type(c.kind, c.code), c.type);
    }
}

VR_INSTANTIATE_DB_TEST(CfgTextCodesUpgradeTest);

} // namespace
