// An account set of schema version 7 opened by this build: member cards keep their state as text
// (the number column is converted, its values kept), maintenance records gain their shipped approval
// flow unless the account set has one, and a column that would lose values is left alone. On both
// engines.
#include "app/sys_db.h"
#include "core/app_info.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "made_db_fixture.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "support/fail_each_statement.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QTemporaryDir>

namespace {

class SchemaRetypeTest : public vrtest::EarlierAccountSetTest {
protected:
    // The account set as version 7 made it: the shipped tables with the given column types changed
    // back, the asset flow and no maintenance flow, members with card states stored as numbers.
    void makeVersion7(const QHash<QString, QString>& memberTypes = {
                          {QStringLiteral("UseFlag"), QStringLiteral("long")}}) {
        ASSERT_NO_FATAL_FAILURE(makeEarlier(7, {{QStringLiteral("Member"), memberTypes}}));
        run({QStringLiteral("Insert Into OA_FlowList (ID, DBID, Name, StepS, UserListPerm, OrderNo) Values "
                            "(1, 5101, '资产登记审批', '1', '[所有人]', 1)"),
             QStringLiteral("Insert Into OA_FlowStep (ID, ObjID, StepNo, Name, AuthManList) Values "
                            "(1, 1, 1, '部门审核', 'Admin')")});
    }
    // The shipped tables as an earlier schema version made them: the given column types changed back
    // (table -> column -> type).
    void makeEarlier(int version, const QHash<QString, QHash<QString, QString>>& types) {
        EarlierAccountSetTest::makeEarlier(version, [&](const vdb::TableDef& t, vdb::ColumnDef& c) {
            if (types.value(t.name).contains(c.name)) c.type = types.value(t.name).value(c.name);
        });
    }
    QString text(const QString& sql) { return conn().Scalar(sql).toString(); }
    int number(const QString& sql) { return conn().Scalar(sql).toInt(); }
    QString flows() {
        QStringList out;
        RecordsetPtr rs = conn().OpenRecordset(
            QStringLiteral("Select L.ID, L.DBID, L.Name, S.Name As StepName, S.StepNo From OA_FlowList As L "
                           "Left Join OA_FlowStep As S On S.ObjID=L.ID Where L.DBID In (5101, 6003) "
                           "Order By L.ID, S.StepNo"));
        EXPECT_TRUE(rs) << conn().LastError().toStdString();
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(rs->Value(QStringLiteral("ID")).toString(),
                            rs->Value(QStringLiteral("DBID")).toString(),
                            rs->Value(QStringLiteral("Name")).toString(),
                            rs->Value(QStringLiteral("StepName")).toString());
        return out.join(QLatin1Char('|'));
    }
};

TEST_P(SchemaRetypeTest, CardStatesBecomeTextKeepingTheirValuesAndTheMaintenanceFlowIsAddedOnce) {
    makeVersion7();
    run({QStringLiteral(
             "Insert Into Member (ID, Code, Name, UseFlag, GroupID) Values (1, 'K1', '张三', 1, 3)"),
         QStringLiteral(
             "Insert Into Member (ID, Code, Name, UseFlag, GroupID) Values (2, 'K2', '李四', 0, 3)"),
         QStringLiteral("Insert Into Member (ID, Code, Name, GroupID) Values (3, 'K3', '王五', 4)")});
    ASSERT_EQ(conn().ColumnKinds(QStringLiteral("Member")).value(QStringLiteral("useflag")),
              vdb::ColumnTypes::Number);

    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(vdb::StoredSchemaVersion(conn(), shipped), shipped.version);
    EXPECT_EQ(conn().ColumnKinds(QStringLiteral("Member")).value(QStringLiteral("useflag")),
              vdb::ColumnTypes::Text);
    // The values read the same, as text; the other columns and the Null keep theirs.
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From Member Where UseFlag='1'")), QStringLiteral("1"));
    EXPECT_EQ(text(QStringLiteral("Select Code From Member Where UseFlag='0'")), QStringLiteral("K2"));
    EXPECT_TRUE(conn().Scalar(QStringLiteral("Select UseFlag From Member Where ID=3")).isNull());
    EXPECT_EQ(number(QStringLiteral("Select Sum(GroupID) From Member")), 10);
    // The card loss command's write lands on both engines.
    run({QStringLiteral("Update Member Set UseFlag='不可用' Where Code='K1'")});
    EXPECT_EQ(text(QStringLiteral("Select UseFlag From Member Where ID=1")), QStringLiteral("不可用"));
    // The table made again keeps its key, and the views over it answer.
    EXPECT_FALSE(conn().Execute(QStringLiteral("Insert Into Member (ID, Code) Values (1, 'dup')")));
    for (const vdb::ViewDef& v : shipped.views)
        EXPECT_TRUE(conn().OpenRecordset(QStringLiteral("Select * From ") + v.name))
            << v.name.toStdString() << ": " << conn().LastError().toStdString();

    const QString expected = QStringLiteral("1 5101 资产登记审批 部门审核|2 6003 维修记录审批 设备部审批");
    EXPECT_EQ(flows(), expected);

    // A second opening finds the version current and changes nothing.
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(flows(), expected);
    EXPECT_EQ(text(QStringLiteral("Select UseFlag From Member Where ID=2")), QStringLiteral("0"));
}

// An administrator's own maintenance flow stays the only one, and a stored text column the schema
// keeps as a number is not converted: its values stay.
TEST_P(SchemaRetypeTest, AnOwnFlowAndAColumnThatWouldLoseValuesAreLeftAsTheyAre) {
    makeVersion7({{QStringLiteral("UseFlag"), QStringLiteral("long")},
                  {QStringLiteral("TotalXF"), QStringLiteral("text")}});
    run({QStringLiteral("Insert Into OA_FlowList (ID, DBID, Name, StepS, UserListPerm, OrderNo) Values "
                        "(7, 6003, '维修自定义', '1', '[所有人]', 2)"),
         QStringLiteral("Insert Into OA_FlowStep (ID, ObjID, StepNo, Name, AuthManList) Values "
                        "(9, 7, 1, '车间审批', 'Admin')"),
         QStringLiteral("Insert Into Member (ID, Code, UseFlag, TotalXF) Values (1, 'K1', 1, '三百')")});

    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(flows(), QStringLiteral("1 5101 资产登记审批 部门审核|7 6003 维修自定义 车间审批"));
    const auto kinds = conn().ColumnKinds(QStringLiteral("Member"));
    EXPECT_EQ(kinds.value(QStringLiteral("useflag")), vdb::ColumnTypes::Text);
    EXPECT_EQ(kinds.value(QStringLiteral("totalxf")), vdb::ColumnTypes::Text);
    EXPECT_EQ(text(QStringLiteral("Select TotalXF From Member Where ID=1")), QStringLiteral("三百"));
    EXPECT_EQ(text(QStringLiteral("Select UseFlag From Member Where ID=1")), QStringLiteral("1"));
}

// An account set of version 9 kept sums, rates and kinds as text and service years as numbers: the
// text columns become numbers where every value reads as one (blank text becoming no value), a column
// holding other text stays text with its values and is named in the log, and the numbers become text.
TEST_P(SchemaRetypeTest, TextFiguresBecomeNumbersKeepingTheirValues) {
    const QString asText = QStringLiteral("text");
    ASSERT_NO_FATAL_FAILURE(makeEarlier(
        9, {{QStringLiteral("HTB"),
             {{QStringLiteral("LR"), asText}, {QStringLiteral("SumCost"), asText}, {QStringLiteral("SBIOType"), asText}}},
            {QStringLiteral("HT_XMB"), {{QStringLiteral("YearJHTZ"), asText}, {QStringLiteral("YearSJTZ"), asText}}},
            {QStringLiteral("EquipMent"), {{QStringLiteral("ZJType"), asText}}},
            {QStringLiteral("RS_Employee"), {{QStringLiteral("WorkYearMonth"), QStringLiteral("long")}}}}));
    run({QStringLiteral("Insert Into HTB (ID, Code, LR, SumCost, SBIOType) Values (1, 'H1', '400.5', ' 12 ', '1')"),
         QStringLiteral("Insert Into HTB (ID, Code, LR, SumCost, SBIOType) Values (2, 'H2', '', Null, '0')"),
         QStringLiteral("Insert Into HTB (ID, Code, LR, SumCost, SBIOType) Values (3, 'H3', '-3e2', '0', '')"),
         QStringLiteral("Insert Into HT_XMB (ID, YearJHTZ, YearSJTZ) Values (1, '约两百', '50')"),
         QStringLiteral("Insert Into EquipMent (ID, Code, ZJType) Values (1, 'E1', '2'), (2, 'E2', '0')"),
         QStringLiteral("Insert Into RS_Employee (ID, Code, WorkYearMonth) Values (1, 'R1', 27)")});

    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(vdb::StoredSchemaVersion(conn(), shipped), shipped.version);
    const auto htb = conn().ColumnKinds(QStringLiteral("HTB"));
    for (const char* c : {"lr", "sumcost", "sbiotype"})
        EXPECT_EQ(htb.value(QString::fromLatin1(c)), vdb::ColumnTypes::Number) << c;
    EXPECT_DOUBLE_EQ(conn().Scalar(QStringLiteral("Select LR From HTB Where ID=1")).toDouble(), 400.5);
    EXPECT_DOUBLE_EQ(conn().Scalar(QStringLiteral("Select LR From HTB Where ID=3")).toDouble(), -300);
    EXPECT_TRUE(conn().Scalar(QStringLiteral("Select LR From HTB Where ID=2")).isNull());
    EXPECT_DOUBLE_EQ(conn().Scalar(QStringLiteral("Select Sum(SumCost) From HTB")).toDouble(), 12);
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From HTB Where SBIOType<>1")), 1);
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From HTB Where LR > 100")), 1);
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From EquipMent Where ZJType>0")), 1);
    // The column with a value that is no number keeps it, as text, and the log says so.
    EXPECT_EQ(conn().ColumnKinds(QStringLiteral("HT_XMB")).value(QStringLiteral("yearjhtz")),
              vdb::ColumnTypes::Text);
    EXPECT_EQ(text(QStringLiteral("Select YearJHTZ From HT_XMB Where ID=1")), QStringLiteral("约两百"));
    EXPECT_DOUBLE_EQ(conn().Scalar(QStringLiteral("Select YearSJTZ From HT_XMB Where ID=1")).toDouble(), 50);
    QFile info(QDir(mdlFile::LogFolder()).filePath(QStringLiteral("LogInfo.log")));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("HT_XMB.YearJHTZ"));
    // Service years are text now, and the statement that writes them lands.
    EXPECT_EQ(text(QStringLiteral("Select WorkYearMonth From RS_Employee Where ID=1")), QStringLiteral("27"));
    run({QStringLiteral("Update RS_Employee Set WorkYearMonth='2年:3月' Where ID=1")});
    EXPECT_EQ(text(QStringLiteral("Select WorkYearMonth From RS_Employee Where ID=1")), QStringLiteral("2年:3月"));
    for (const vdb::ViewDef& v : shipped.views)
        EXPECT_TRUE(conn().OpenRecordset(QStringLiteral("Select * From ") + v.name))
            << v.name.toStdString() << ": " << conn().LastError().toStdString();
}

// The conversion and the shipped rows land with the rest of the upgrade or not at all.
TEST_P(SchemaRetypeTest, AFailedUpgradeLeavesTheNumberColumnAndNoFlow) {
    makeVersion7();
    run({QStringLiteral("Insert Into Member (ID, Code, UseFlag) Values (1, 'K1', 1)")});
    MsgBoxCapture boxes;
    bool upgraded = false;
    const int failures = vrtest::FailEachStatementInTurn(
        conn(),
        {.op = [&] { return upgraded = mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")); },
         .afterFailure =
             [&](int) {
                 EXPECT_FALSE(conn().InTransaction());
                 EXPECT_EQ(vdb::StoredSchemaVersion(conn(), shipped), 7);
                 EXPECT_EQ(conn().ColumnKinds(QStringLiteral("Member")).value(QStringLiteral("useflag")),
                           vdb::ColumnTypes::Number);
                 EXPECT_EQ(number(QStringLiteral("Select Count(*) From OA_FlowList")), 1);
                 EXPECT_EQ(number(QStringLiteral("Select UseFlag From Member Where ID=1")), 1);
             },
         // On the server the third is the check of its functions, which the opening survives.
         .only = {isPg() ? 4 : 3, 20, 100, 300, 600, 1000, 2000, 1000000}});
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_GE(failures, 2);
    ASSERT_TRUE(upgraded);
    // Each failed try told the user that the account set stays as it was.
    EXPECT_EQ(boxes.Count(), failures);
    for (const MsgBoxRequest& m : boxes.Messages())
        EXPECT_TRUE(m.prompt.contains(QStringLiteral("未能从版本 7 升级到版本"))) << m.prompt.toStdString();
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From OA_FlowList Where DBID=6003")), 1);
    EXPECT_EQ(text(QStringLiteral("Select UseFlag From Member Where ID=1")), QStringLiteral("1"));
}

// An account set of version 19 gains the approval bill's flow with its step, and the finish mark of
// production orders, once.
TEST_P(SchemaRetypeTest, TheApprovalBillGainsItsShippedFlowOnce) {
    vdb::SchemaDef prev = shipped;
    for (vdb::TableDef& t : prev.tables)
        t.columns.erase(std::remove_if(t.columns.begin(), t.columns.end(),
                                       [](const vdb::ColumnDef& c) { return c.name == QLatin1String("FlagFinish"); }),
                        t.columns.end());
    QString err;
    ASSERT_TRUE(vdb::CreateSchema(conn(), prev, &err)) << err.toStdString();
    run({QStringLiteral("Insert Into Sys_DBInfo (DBVer, SchemaVer) Values (25, 19)")});
    ASSERT_EQ(vdb::StoredSchemaVersion(conn(), shipped), 19);
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(text(QStringLiteral("Select L.Name || '/' || S.Name || '/' || S.AuthManList From OA_FlowStep As S, "
                                  "OA_FlowList As L Where S.ObjID=L.ID And L.DBID=9")),
              QStringLiteral("审批单审批/领导审批/Admin"));
    EXPECT_TRUE(conn().ColumnKinds(QStringLiteral("SC_JGD")).contains(QStringLiteral("flagfinish")));
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From OA_FlowList Where DBID=9")), 1);
}

VR_INSTANTIATE_DB_TEST(SchemaRetypeTest);

} // namespace
