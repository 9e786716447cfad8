// An account set whose debt work tables were made with a key on the detail rows' ID and without
// defaults on the range figures, and whose contract work table had a key, gets them made again when it
// is opened, once.
#include "made_db_fixture.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

class DebtWorkTablesUpgradeTest : public vrtest::MadeDbTest {
protected:
    DebtWorkTablesUpgradeTest() : MadeDbTest("tmpvr") {}
};

TEST_P(DebtWorkTablesUpgradeTest, DetailRowsRepeatIdsAndRangeFiguresReadZero) {
    exec(QStringLiteral("Update Sys_DBInfo Set SchemaVer=19"));
    exec(QStringLiteral("Drop Table Anly_YSFMX"));
    exec(QStringLiteral("Create Table Anly_YSFMX (ID integer primary key, Customer text, Vender text)"));
    exec(QStringLiteral("Drop Table Anly_YSF_C"));
    exec(QStringLiteral("Create Table Anly_YSF_C (Customer text, Vender text, BQHKMoney double precision, "
                        "BQQKMoney double precision, QCMoney double precision, QMMoney double precision)"));
    exec(QStringLiteral("Drop View v_HT_SFJHEx"));
    exec(QStringLiteral("Drop Table HT_SFJHEx"));
    exec(QStringLiteral("Create Table HT_SFJHEx (ID integer not null primary key, NameX text)"));
    exec(QStringLiteral("Create View v_HT_SFJHEx As Select * From HT_SFJHEx"));
    exec(QStringLiteral("Insert Into Anly_YSFMX (ID, Customer) Values (1, '甲')"));
    EXPECT_FALSE(conn().Execute(QStringLiteral("Insert Into Anly_YSFMX (ID, Customer) Values (1, '乙')")));

    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    exec(QStringLiteral("Insert Into Anly_YSFMX (ID, Customer, RowKind) Values (1, '甲', 1)"));
    exec(QStringLiteral("Insert Into Anly_YSFMX (ID, Customer, RowKind) Values (1, '乙', 1)"));
    exec(QStringLiteral("Insert Into Anly_YSF_C (Customer, QMMoney) Values ('甲', 5)"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select QMMoney-BQQKMoney+BQHKMoney From Anly_YSF_C")).toDouble(),
              5);
    // The contract work table takes grouped rows without an ID and has its whole columns; its view answers.
    exec(QStringLiteral(
        "Insert Into HT_SFJHEx (NameX, GCLBCode, YSFD1, SumJDWSF) Values ('项目', '01', 1, 2)"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select SumJDWSF+YSFD1 From v_HT_SFJHEx")).toDouble(), 3);

    // A second opening changes nothing: the rows of the last run stay.
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Anly_YSFMX")).toInt(), 2);
}

VR_INSTANTIATE_DB_TEST(DebtWorkTablesUpgradeTest);

} // namespace
