// A configuration made before the equipment forms carried their formulas gains them at start-up:
// the kinds' formula texts where a kind has none, and the form cells it lacks, once.
#include "made_db_fixture.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

class CfgFormulasUpgradeTest : public vrtest::MadeDbTest {
protected:
    CfgFormulasUpgradeTest() : MadeDbTest("vrcfg") {}
    QString text(const QString& sql) { return conn().Scalar(sql).toString(); }
    int cells(int kind, const char* code) {
        return conn()
            .Scalar(QStringLiteral("Select Count(*) From DBTblField Where ObjID=%1 And Code='%2'")
                        .arg(kind)
                        .arg(QString::fromLatin1(code)))
            .toInt();
    }
};

TEST_P(CfgFormulasUpgradeTest, TheEquipmentFormsGainTheirFormulasAndCellsOnce) {
    const QString shipped = text(QStringLiteral("Select FuncList From DBTblList Where ID=6020"));
    ASSERT_TRUE(shipped.contains(QStringLiteral("zjtype=3 where [zjmethod]='双倍余额法';")));
    // As the configuration of the build before: no formulas, no months or code cells; 5101 carries
    // a formula of the user's own.
    exec(QStringLiteral("Update DBInfo Set SchemaVer=4"));
    exec(QStringLiteral("Update DBTblList Set FuncList=Null, FieldListCalc=Null Where ID=6020"));
    exec(QStringLiteral("Update DBTblList Set FuncList='usemonths=useyears*12;', FieldListCalc='UseYears|' "
                        "Where ID=5101"));
    exec(QStringLiteral(
        "Delete From DBTblField Where ObjID In (6020, 5101) And Code In ('UseMonths', 'ZJType')"));
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    EXPECT_EQ(text(QStringLiteral("Select FuncList From DBTblList Where ID=6020")), shipped);
    EXPECT_EQ(text(QStringLiteral("Select FieldListCalc From DBTblList Where ID=6020")),
              QStringLiteral("ZJMethod|"));
    EXPECT_EQ(text(QStringLiteral("Select FuncList From DBTblList Where ID=5101")),
              QStringLiteral("usemonths=useyears*12;"));
    for (int kind : {6020, 5101})
        for (const char* code : {"UseMonths", "ZJType"})
            EXPECT_EQ(cells(kind, code), 1) << kind << code;
    EXPECT_EQ(text(QStringLiteral("Select Title From DBTblField Where ObjID=6020 And Code='UseMonths'")),
              QStringLiteral("使用月数"));
    // A second start changes nothing.
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    EXPECT_EQ(cells(6020, "ZJType"), 1);
}

// A configuration of the build before: the acceptance kind names no template and its accessory grid
// lacks the voucher columns. It gains both; a template the user chose and a column the user
// removed that is not the voucher's stay as they are.
TEST_P(CfgFormulasUpgradeTest, TheAccessoryPageGainsItsVoucherTemplateAndColumnsOnce) {
    auto columns = [&](const char* key) {
        return conn()
            .Scalar(QStringLiteral("Select Count(*) From GridDisp Where GridType=6094 And Key=?"),
                    {QString::fromLatin1(key)})
            .toInt();
    };
    struct Case {
        const char* path;
        const char* file;
        const char* wantPath;
        const char* wantFile;
    } const cases[] = {{"", "", "资产", "附属资产凭证"}, {"我的", "自定凭证", "我的", "自定凭证"}};
    for (const Case& c : cases) {
        exec(QStringLiteral("Update DBInfo Set SchemaVer=5"));
        exec(QStringLiteral("Update DBTblList Set ParentPath='%1', RptFileName='%2' Where ID=5106")
                 .arg(QString::fromUtf8(c.path), QString::fromUtf8(c.file)));
        exec(QStringLiteral(
            "Delete From GridDisp Where GridType=6094 And Key In ('CWCode', 'LYType', 'Price')"));
        EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
        EXPECT_EQ(text(QStringLiteral("Select ParentPath From DBTblList Where ID=5106")),
                  QString::fromUtf8(c.wantPath));
        EXPECT_EQ(text(QStringLiteral("Select RptFileName From DBTblList Where ID=5106")),
                  QString::fromUtf8(c.wantFile));
        EXPECT_EQ(columns("CWCode"), 1) << c.file;
        EXPECT_EQ(columns("LYType"), 1) << c.file;
        EXPECT_EQ(columns("Price"), 0) << "a column the user removed stays removed";
    }
    // A second start changes nothing.
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    EXPECT_EQ(columns("CWCode"), 1);
}

// A configuration of the build before: order kinds without their line grid and business type, reports
// without their SQL. The empty cells gain the shipped values; what the user changed stays.
TEST_P(CfgFormulasUpgradeTest, OrderKindsAndReportsGainTheShippedValuesOfTheirEmptyCellsOnly) {
    exec(QStringLiteral("Update DBInfo Set SchemaVer=5"));
    exec(QStringLiteral("Update OrderList Set ChildGridType=Null, BusinessType=Null, PreCode='', "
                        "Caption='我的入库单' Where ID=31"));
    exec(QStringLiteral("Update AnlyList Set SqlQuery=Null Where ID=6032"));
    exec(QStringLiteral("Update AnlyList Set SqlQuery='Select * From Equip_WXJH' Where ID=6041"));
    exec(QStringLiteral("Update AnlyList Set SqlConType=0 Where ID=52"));
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    EXPECT_EQ(text(QStringLiteral("Select ChildGridType From OrderList Where ID=31")), QStringLiteral("6"));
    EXPECT_FALSE(text(QStringLiteral("Select BusinessType From OrderList Where ID=31")).isEmpty());
    EXPECT_FALSE(text(QStringLiteral("Select PreCode From OrderList Where ID=31")).isEmpty());
    EXPECT_EQ(text(QStringLiteral("Select Caption From OrderList Where ID=31")), QStringLiteral("我的入库单"));
    EXPECT_TRUE(text(QStringLiteral("Select SqlQuery From AnlyList Where ID=6032")).startsWith(
        QStringLiteral("Select * From Equip_WXJH Where JHState<>0")));
    EXPECT_EQ(text(QStringLiteral("Select SqlQuery From AnlyList Where ID=6041")),
              QStringLiteral("Select * From Equip_WXJH"));
    EXPECT_EQ(text(QStringLiteral("Select SqlConType From AnlyList Where ID=52")), QStringLiteral("5"));
}

// A configuration of the build before: own-SQL reports without SQL (or with the chart SQL an earlier
// build shipped) and report grids without search columns. They gain the shipped definitions and
// search columns once; a report the user wrote and a grid the user gave search columns keep theirs.
TEST_P(CfgFormulasUpgradeTest, ReportsGainTheirShippedSqlAndGridsTheirSearchColumnsOnce) {
    const QString shipped519 = text(QStringLiteral("Select SqlQuery From AnlyList Where ID=519"));
    ASSERT_FALSE(shipped519.isEmpty());
    exec(QStringLiteral("Update DBInfo Set SchemaVer=6"));
    exec(QStringLiteral("Update AnlyList Set SqlQuery=Null, GridType=0, SqlConType=0, DateCode=Null Where ID=519"));
    exec(QStringLiteral("Update AnlyList Set SqlQuery='Select Department, Count(*) As Persons From RS_Employee "
                        "Group By Department Order By Department', ChartType=Null Where ID=7004"));
    exec(QStringLiteral("Update AnlyList Set SqlQuery='Select * From JXC_Order', GridType=0 Where ID=201"));
    exec(QStringLiteral("Update GridDisp Set SQLFlag=0 Where GridType In (6021, 7011)"));
    exec(QStringLiteral("Update GridDisp Set SQLFlag=1 Where GridType=7011 And Key='Sex'"));
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    EXPECT_EQ(text(QStringLiteral("Select SqlQuery From AnlyList Where ID=519")), shipped519);
    EXPECT_EQ(text(QStringLiteral("Select GridType From AnlyList Where ID=519")), QStringLiteral("5190"));
    EXPECT_EQ(text(QStringLiteral("Select DateCode From AnlyList Where ID=519")), QStringLiteral("OccurTime"));
    EXPECT_TRUE(text(QStringLiteral("Select SqlQuery From AnlyList Where ID=7004")).contains(QStringLiteral("SumCount")));
    EXPECT_EQ(text(QStringLiteral("Select ChartType From AnlyList Where ID=7004")), QStringLiteral("14"));
    EXPECT_EQ(text(QStringLiteral("Select SqlQuery From AnlyList Where ID=201")), QStringLiteral("Select * From JXC_Order"));
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From GridDisp Where GridType=6021 And SQLFlag=1")), QStringLiteral("3"));
    EXPECT_EQ(text(QStringLiteral("Select Key From GridDisp Where GridType=7011 And SQLFlag=1")), QStringLiteral("Sex"));
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From GridList Where GridType=5190")), QStringLiteral("1"));
    // A second start changes nothing.
    exec(QStringLiteral("Update AnlyList Set SqlQuery=Null Where ID=519"));
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    EXPECT_TRUE(text(QStringLiteral("Select SqlQuery From AnlyList Where ID=519")).isEmpty());
}

VR_INSTANTIATE_DB_TEST(CfgFormulasUpgradeTest);

} // namespace
