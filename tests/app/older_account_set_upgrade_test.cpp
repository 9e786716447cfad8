// An account set made before the cost lines defaulted their cost columns to 0 and before the contract
// ledger's plan, progress, settlement and invoice tabs were entries of the rights tree, opened by this
// build. On both engines.
#include "made_db_fixture.h"
#include "platform/db/recordset.h"

namespace {

const QStringList kCostColumns{QStringLiteral("GPSF"),  QStringLiteral("RANYOU"), QStringLiteral("RHYF"),
                               QStringLiteral("RYFY"),  QStringLiteral("WXCLF"),  QStringLiteral("WXF"),
                               QStringLiteral("WXHJXF"), QStringLiteral("ZJF")};

class OlderAccountSetUpgradeTest : public vrtest::EarlierAccountSetTest {
protected:
    // The account set as version 21 made it: the cost line table without the defaults of its cost
    // columns.
    void makeVersion21() {
        makeEarlier(21, [](const vdb::TableDef& t, vdb::ColumnDef& c) {
            if (t.name == QLatin1String("Equip_FY")) c.defaultValue.clear();
        });
    }
    QVariant value(const QString& sql, const QVariantList& params = {}) { return conn().Scalar(sql, params); }
    // "user:permString" of every rights row of the entry with the code, in user order.
    QString holders(int code) {
        QStringList out;
        RecordsetPtr rs = conn().OpenRecordsetP(
            QStringLiteral("Select P.UserID, P.PermString From Sys_Permission As P Inner Join Sys_Roles As R On "
                           "R.ID=P.RoleID Where R.Code=? Order By P.UserID"),
            {code});
        EXPECT_TRUE(rs) << conn().LastError().toStdString();
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toString() + QLatin1Char(':') + rs->Value(1).toString();
        return out.join(QLatin1Char('|'));
    }
};

TEST_P(OlderAccountSetUpgradeTest, CostLinesGainTheirZeroDefaultsAndKeepTheirRows) {
    makeVersion21();
    // A depreciation line and a repair line as the earlier build wrote them: one cost column each.
    run({QStringLiteral("Insert Into Equip_FY (ID, ObjID, ZJF, FYLY) Values (1, 7, 120.5, '资产计提')"),
         QStringLiteral("Insert Into Equip_FY (ID, ObjID, WXF, RGF1, FYLY) Values (2, 7, 80, 5, '维修记录')")});
    const QString sum = QStringLiteral("Select Sum(GPSF+RANYOU+RHYF+RYFY+WXCLF+WXF+WXHJXF+ZJF) From Equip_FY");
    ASSERT_TRUE(value(sum).isNull()) << "each line drops out before the upgrade";

    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(vdb::StoredSchemaVersion(conn(), shipped), shipped.version);
    // The lines now add up; what they held stays, a column without a default keeps its Null.
    EXPECT_DOUBLE_EQ(value(sum).toDouble(), 200.5);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("Select ZJF From Equip_FY Where ID=1")).toDouble(), 120.5);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("Select RGF1 From Equip_FY Where ID=2")).toDouble(), 5);
    EXPECT_TRUE(value(QStringLiteral("Select RGF1 From Equip_FY Where ID=1")).isNull());
    EXPECT_EQ(value(QStringLiteral("Select FYLY From Equip_FY Where ID=2")).toString(), QStringLiteral("维修记录"));
    // A line written later without its other cost columns counts too.
    run({QStringLiteral("Insert Into Equip_FY (ID, ObjID, WXCLF) Values (3, 8, 10)")});
    for (const QString& c : kCostColumns)
        EXPECT_FALSE(value(QStringLiteral("Select %1 From Equip_FY Where ID=3").arg(c)).isNull())
            << c.toStdString();
    EXPECT_DOUBLE_EQ(value(sum).toDouble(), 210.5);
    // The table made again keeps its key (on SQLite the table is made anew).
    EXPECT_FALSE(conn().Execute(QStringLiteral("Insert Into Equip_FY (ID, ObjID) Values (1, 9)")));
    // A second opening finds the version current and changes nothing.
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_DOUBLE_EQ(value(sum).toDouble(), 210.5);
}

TEST_P(OlderAccountSetUpgradeTest, TheNewContractTabsJoinTheRightsTreeHeldAsTheReceiptsTab) {
    makeVersion21();
    // The receipts tab held by the administrator and by a clerk with looking only; a third user holds
    // nothing of it. One entry of the new tabs exists already under another ID (kept as it is), and
    // the shipped ID of another is taken by an entry of the set's own.
    run({QStringLiteral("Insert Into Sys_Roles (ID, ParentID, OrderNo, Code, Name, PermString) Values "
                        "(335, 4, 35, 14002, '收付款', 'XXXXXXXXXXXSSSS')"),
         QStringLiteral("Insert Into Sys_Roles (ID, ParentID, OrderNo, Code, Name, PermString) Values "
                        "(500, 4, 64, 14008, '进度记录', 'XXXXXXXXXXXSSSS')"),
         QStringLiteral("Insert Into Sys_Roles (ID, ParentID, OrderNo, Code, Name, PermString) Values "
                        "(401, 9, 1, 99001, '自定义', 'XXXXXXXXXXXSSSS')"),
         QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermID, IsRpt, PermString) Values "
                        "(10, 2, 335, 0, 0, 'AAAAAAAXAAASSSS')"),
         QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermID, IsRpt, PermString) Values "
                        "(11, 5, 335, 5, 0, 'AXXXXXXXXXXSSSS')"),
         QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermID, IsRpt, PermString) Values "
                        "(12, 6, 500, 6, 0, 'AXXXXXXXXXXSSSS')")});

    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    for (int code : {14006, 14009, 14010}) {
        EXPECT_EQ(value(QStringLiteral("Select Count(*) From Sys_Roles Where Code=?"), {code}).toInt(), 1) << code;
        EXPECT_EQ(value(QStringLiteral("Select ParentID From Sys_Roles Where Code=?"), {code}).toInt(), 4) << code;
        EXPECT_EQ(holders(code), QStringLiteral("2:AAAAAAAXAAASSSS|5:AXXXXXXXXXXSSSS")) << code;
    }
    EXPECT_EQ(value(QStringLiteral("Select Name From Sys_Roles Where Code=14009")).toString(),
              QStringLiteral("结算记录"));
    // The taken ID went to the next free one; the set's own entries are untouched.
    EXPECT_EQ(value(QStringLiteral("Select ID From Sys_Roles Where Code=14006")).toInt(), 399);
    EXPECT_GT(value(QStringLiteral("Select ID From Sys_Roles Where Code=14009")).toInt(), 500);
    EXPECT_EQ(value(QStringLiteral("Select Code From Sys_Roles Where ID=401")).toInt(), 99001);
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From Sys_Roles Where Code=14008")).toInt(), 1);
    EXPECT_EQ(holders(14008), QStringLiteral("6:AXXXXXXXXXXSSSS"));
    // Rights rows keep distinct keys.
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From Sys_Permission")).toInt(),
              value(QStringLiteral("Select Count(Distinct ID) From Sys_Permission")).toInt());
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From Sys_Permission")).toInt(), 9);
}

// Version 22 left production, member and voucher order kinds, the record commands' right 1133 and the
// detail kinds' lists out of the rights tree, where nobody may now hold them but the administrator:
// the upgrade adds each, granted as its neighbour is held (1133, everyone's before, to everyone).
TEST_P(OlderAccountSetUpgradeTest, OrderKindsJoinTheRightsTreeHeldAsTheirNeighbours) {
    makeEarlier(22, [](const vdb::TableDef&, vdb::ColumnDef&) {});
    run({QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name) Values (2, 1, 'Admin'), (5, 1, '甲'), "
                        "(6, 1, '乙')"),
         QStringLiteral("Insert Into Sys_PermGroup (ID, ParentID, OrderNo, Name) Values (50, 0, 1, '组A')"),
         QStringLiteral("Insert Into Sys_Roles (ID, ParentID, OrderNo, Code, Name, PermString) Values "
                        "(301, 7, 40, 1485, '生产订单', 'XXXXXXXXXXXSSSS'), (187, 7, 8, 1084, '销售开单', "
                        "'XXXXXXXXXXXSSSS'), (403, 9, 9, 99003, '自定义', 'XXXXXXXXXXXSSSS')"),
         // The production order held whole by the administrator and for looking by 甲, twice (the first
         // row counts); the sales delivery by the group; the voucher by nobody.
         QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermID, IsRpt, PermString) Values "
                        "(10, 2, 301, 0, 0, 'AAAAAAAXAAASSSS'), (11, 5, 301, 5, 0, 'AXXXXXXXXXXSSSS'), "
                        "(12, 5, 301, 5, 0, 'AAAAAAAXXXXSSSS'), (13, 50, 187, 50, 0, 'AAXXAXXXXXXSSSS')")});

    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    for (int code : {1420, 1421, 1423, 1424, 1425})
        EXPECT_EQ(holders(code), QStringLiteral("2:AAAAAAAXAAASSSS|5:AXXXXXXXXXXSSSS")) << code;
    for (int code : {1422, 1426})
        EXPECT_EQ(holders(code), QStringLiteral("50:AAXXAXXXXXXSSSS")) << code;
    EXPECT_EQ(holders(1427), QString());
    EXPECT_EQ(holders(1133),
              QStringLiteral("2:AAAAAAAXAAASSSS|5:AAAAAAAXAAASSSS|6:AAAAAAAXAAASSSS|50:AAAAAAAXAAASSSS"));
    EXPECT_EQ(holders(16028), QString()); // its document's kind is held by nobody here
    EXPECT_EQ(value(QStringLiteral("Select ParentID From Sys_Roles Where Code=1420")).toInt(), 7);
    EXPECT_EQ(value(QStringLiteral("Select Name From Sys_Roles Where Code=1427")).toString(),
              QStringLiteral("记账凭证"));
    // The set's own entry keeps the shipped ID it held; the new entry takes the next free one.
    EXPECT_EQ(value(QStringLiteral("Select Code From Sys_Roles Where ID=403")).toInt(), 99003);
    EXPECT_GT(value(QStringLiteral("Select ID From Sys_Roles Where Code=1421")).toInt(), 403);
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From Sys_Permission")).toInt(),
              value(QStringLiteral("Select Count(Distinct ID) From Sys_Permission")).toInt());
    // Command rights only: the administrator's report rights of every module arrive as well.
    const int rows = value(QStringLiteral("Select Count(*) From Sys_Permission Where IsRpt=0")).toInt();
    EXPECT_EQ(rows, 4 + 5 * 2 + 2 + 4);
    // Run again (the version stamped back), the tree and its rights stay as they are.
    run({QStringLiteral("Update Sys_DBInfo Set SchemaVer=22")});
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From Sys_Permission Where IsRpt=0")).toInt(), rows);
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From Sys_Roles Where Code=1421")).toInt(), 1);
}

// Report rights are kept per module, and an account set made before version 25 gave the administrator
// those of the starting module only: the upgrade adds the other modules' rows as shipped, and keeps
// every row a user or the administrator already has.
TEST_P(OlderAccountSetUpgradeTest, TheAdministratorGainsTheReportsOfEveryModule) {
    makeEarlier(24, [](const vdb::TableDef&, vdb::ColumnDef&) {});
    run({QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name) Values (2, 1, 'Admin'), (5, 1, '甲')"),
         QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermID, IsRpt, PermString) Values "
                        "(300, 2, 100106, 0, 1, '|51|52|'), (301, 2, 100005, 2, 1, '|53|'), "
                        "(302, 5, 100106, 5, 1, '|51|')")});
    mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr"));
    ASSERT_EQ(vdb::StoredSchemaVersion(conn(), shipped), shipped.version);
    auto reportRights = [&](int user) {
        QStringList out;
        RecordsetPtr rs = conn().OpenRecordsetP(
            QStringLiteral("Select RoleID, PermString From Sys_Permission Where UserID=? And IsRpt=1 Order By "
                           "RoleID"),
            {user});
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toString() + QLatin1Char(':') + rs->Value(1).toString();
        return out;
    };
    const QStringList admin = reportRights(2);
    // Every module of the module bar and the configuration has its row; rows held before keep their
    // strings.
    QStringList roles;
    for (const QString& r : admin)
        roles << r.section(QLatin1Char(':'), 0, 0);
    EXPECT_EQ(roles, (QStringList{"100001", "100002", "100003", "100004", "100005", "100006", "100007", "100008",
                                  "100034", "100035", "100036", "100038", "100079", "100082", "100089", "100106"}));
    EXPECT_TRUE(admin.contains(QStringLiteral("100106:|51|52|")));
    EXPECT_TRUE(admin.contains(QStringLiteral("100005:|53|")));
    const QString added = admin.filter(QStringLiteral("100006:")).value(0).mid(7);
    EXPECT_TRUE(added.contains(QStringLiteral("|5313|"))) << added.toStdString();
    EXPECT_EQ(reportRights(5), QStringList{QStringLiteral("100106:|51|")});
    // Run again (the version stamped back): nothing is added twice.
    run({QStringLiteral("Update Sys_DBInfo Set SchemaVer=24")});
    mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr"));
    EXPECT_EQ(reportRights(2), admin);
}

TEST_P(OlderAccountSetUpgradeTest, WageSetsGainTheirGroupColumnAsTopLevelGroups) {
    // Version 31 had no ParentID in the wage sets, so the wage list's group tree could not read them.
    makeEarlier(31, [](const vdb::TableDef&, vdb::ColumnDef&) {});
    run({QStringLiteral("Alter Table GZ_ZTB Drop Column ParentID"),
         QStringLiteral("Insert Into GZ_ZTB (ID, Code, Name, OrderNo) Values (1, '01', '行政工资', 1)")});
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(value(QStringLiteral("Select ParentID From GZ_ZTB Where ID=1")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("Select Name From GZ_ZTB Where ID=1")).toString(), QStringLiteral("行政工资"));
    run({QStringLiteral("Insert Into GZ_ZTB (ID, Code, Name, OrderNo) Values (2, '02', '车间工资', 2)")});
    EXPECT_EQ(value(QStringLiteral("Select ParentID From GZ_ZTB Where ID=2")).toInt(), 0);
}

VR_INSTANTIATE_DB_TEST(OlderAccountSetUpgradeTest);

} // namespace
