// An account set or configuration database made by the build before schema versions is brought up
// to the shipped schema when it is opened, in one transaction, keeping its rows; a second opening
// changes nothing.
#include "app/session.h"
#include "app/sys_db.h"
#include "core/app_info.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "platform/vb/codepage.h"
#include "support/db_test_support.h"
#include "support/fail_each_statement.h"
#include "support/test_dirs.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

QString ShippedDir() {
    return vrtest::SourcePath("/schema");
}

vdb::SchemaDef Shipped(const QString& db) {
    vdb::SchemaDef schema;
    QString err;
    EXPECT_TRUE(
        vdb::ParseSchemaFile(ShippedDir() + QLatin1Char('/') + db + QStringLiteral(".schema"), &schema, &err))
        << err.toStdString();
    return schema;
}

class SchemaUpgradeTest : public vrtest::DbTest {
protected:
    QTemporaryDir programDir;
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        mdlSystem::SetSchemaDir(ShippedDir());
    }
    void TearDown() override {
        mdlSystem::SetSchemaDir(QString());
        mdlApp::SetAppPath(QString());
        DbTest::TearDown();
    }
    // The database as the earlier build made it from its schema text, with rows of its own.
    void makePrevious(const QString& db) {
        vdb::SchemaDef prev;
        QString err;
        ASSERT_TRUE(vdb::ParseSchemaFile(vrtest::SourcePath("/tests/app/data/schema_prev/") + db +
                                             QStringLiteral(".schema"),
                                         &prev, &err))
            << err.toStdString();
        ASSERT_TRUE(vdb::CreateSchema(conn(), prev, &err)) << err.toStdString();
    }
    void run(const QStringList& statements) {
        for (const QString& s : statements)
            ASSERT_TRUE(conn().Execute(s)) << s.toStdString() << ": " << conn().LastError().toStdString();
    }
    // Every table of the shipped schema with every column, every view answering.
    void expectWhole(const QString& db) {
        const vdb::SchemaDef schema = Shipped(db);
        for (const vdb::TableDef& t : schema.tables) {
            RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From ") + t.name +
                                                   QStringLiteral(" Where 1=-1"));
            ASSERT_TRUE(rs) << t.name.toStdString() << ": " << conn().LastError().toStdString();
            for (const vdb::ColumnDef& c : t.columns)
                EXPECT_TRUE(rs->HasField(c.name)) << t.name.toStdString() << "." << c.name.toStdString();
        }
        for (const vdb::ViewDef& v : schema.views)
            EXPECT_TRUE(conn().OpenRecordset(QStringLiteral("Select * From ") + v.name))
                << v.name.toStdString() << ": " << conn().LastError().toStdString();
        EXPECT_EQ(vdb::StoredSchemaVersion(conn(), schema), schema.version);
    }
};

TEST_P(SchemaUpgradeTest, AnAccountSetOfTheEarlierBuildGainsTheSchemaAndKeepsItsRows) {
    makePrevious(QStringLiteral("tmpvr"));
    run({QStringLiteral("Insert Into Sys_DBInfo (DBVer) Values (25)"),
         QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd) Values (1, 0, '管理员', 'x')"),
         QStringLiteral(
             "Insert Into Pub_CJB (ID, GroupID, Code, Name, SalePrice) Values (7, 1, 'A-1', '水泵', 12.5)"),
         QStringLiteral("Insert Into Pub_CJGroup (ID, ParentID, Code, Name) Values (1, 0, '01', '泵类')"),
         // A group view the earlier build made at run time, over the goods as they were.
         QStringLiteral("Create View v_Pub_CJB As Select G.Code As GroupCode, M.* From Pub_CJGroup As G "
                        "Right Join Pub_CJB As M On G.ID=M.GroupID")});
    EXPECT_EQ(vdb::StoredSchemaVersion(conn(), Shipped(QStringLiteral("tmpvr"))), 0);

    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    expectWhole(QStringLiteral("tmpvr"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From Sys_Users Where ID=1")).toString(),
              QStringLiteral("管理员"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Max(DBVer) From Sys_DBInfo")).toInt(), 25);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Sys_DBInfo")).toInt(), 1);
    // The view is made again over the goods as they are now, with the group name.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select GroupName From v_Pub_CJB Where Code='A-1'")).toString(),
              QStringLiteral("泵类"));
    EXPECT_DOUBLE_EQ(conn().Scalar(QStringLiteral("Select SalePrice From v_Pub_CJB Where ID=7")).toDouble(),
                     12.5);
    // New tables take rows, and new columns of old tables take values.
    run({QStringLiteral(
             "Insert Into EquipMent (ID, Code, Name, OriginValue) Values (1, 'E1', '车床', 1234.5678)"),
         QStringLiteral("Update Sys_UGroup Set IsHide=0")});
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select OriginValue From EquipMent Where ID=1")).toString(),
              QStringLiteral("1234.5678"));

    // A second opening finds the version current and changes nothing.
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 1);
    // The upgrade is written to the information log, once; nothing went wrong, so nothing to the
    // error log.
    QFile info(QDir(programDir.path()).filePath(QStringLiteral("Log/LogInfo.log")));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QString lines = vb::FromCP936(info.readAll());
    EXPECT_EQ(lines.count(QStringLiteral("UpgradeDataDb")), 1) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("tmpvr 的结构已从版本 0 升级到版本"))) << lines.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(programDir.path()).filePath(QStringLiteral("Log/ErrorOper.log"))));
}

TEST_P(SchemaUpgradeTest, AConfigurationDatabaseOfTheEarlierBuildIsUpgradedAtStartUp) {
    makePrevious(QStringLiteral("vrcfg"));
    run({QStringLiteral("Insert Into DBInfo (DBVer, DBSysVer) Values (13, 13)"),
         QStringLiteral("Insert Into GridList (GridType, SoftID, TblName) Values (6020, 106, 'EquipMent')")});
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    expectWhole(QStringLiteral("vrcfg"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select TblName From GridList Where GridType=6020")).toString(),
              QStringLiteral("EquipMent"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Max(DBSysVer) From DBInfo")).toInt(), 13);
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
}

// The upgrade lands whole or not at all: a failing statement leaves the earlier schema and its rows,
// and the next opening tries again.
TEST_P(SchemaUpgradeTest, AFailedUpgradeLeavesTheDatabaseAsItWas) {
    makePrevious(QStringLiteral("tmpvr"));
    run({QStringLiteral("Insert Into Sys_DBInfo (DBVer) Values (25)"),
         QStringLiteral("Insert Into Sys_Users (ID, Name) Values (1, '管理员')")});
    const vdb::SchemaDef schema = Shipped(QStringLiteral("tmpvr"));
    // The Nth statement fails, for growing N: until the upgrade gets through, each try leaves the
    // earlier schema (a failing look-up that only says "not there" may not stop it).
    int failures = 0;
    bool ok = false, changed = false;
    QString err;
    vrtest::FailEachStatementInTurn(
        conn(),
        {.prepare = [&] { err.clear(); },
         .op =
             [&] {
                 changed = false;
                 ok = vdb::UpgradeSchema(conn(), schema, &err, &changed);
                 return ok && changed;
             },
         .afterFailure =
             [&](int) {
                 EXPECT_FALSE(conn().InTransaction());
                 failures += ok ? 0 : 1;
                 EXPECT_TRUE(ok || !err.isEmpty());
                 EXPECT_FALSE(conn().IsExistTable(QStringLiteral("EquipMent")));
                 EXPECT_FALSE(conn().IsExistView(QStringLiteral("v_EquipMent")));
                 EXPECT_EQ(vdb::StoredSchemaVersion(conn(), schema), 0);
                 EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From Sys_Users Where ID=1")).toString(),
                           QStringLiteral("管理员"));
             },
         .only = {2, 3, 5, 20, 60, 150, 250, 300, 400, 1000000}});
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_GE(failures, 3);
    ASSERT_TRUE(ok && changed);
    expectWhole(QStringLiteral("tmpvr"));
}

// Order numbers become unique per header table where the stored headers allow it; a table that holds a
// number twice keeps its rows, gets no key and is named in the notes.
TEST_P(SchemaUpgradeTest, OrderHeaderTablesGainTheirUniqueNumberWhereNoNumberIsHeldTwice) {
    makePrevious(QStringLiteral("tmpvr"));
    run({QStringLiteral("Insert Into Sys_DBInfo (DBVer) Values (25)"),
         QStringLiteral("Create Table JXC_IOCK (ID Integer Primary Key, Code Text)"),
         QStringLiteral("Create Table JXC_Order (ID Integer Primary Key, Code Text)"),
         QStringLiteral("Insert Into JXC_IOCK (ID, Code) Values (1, 'RK001'), (2, 'RK001'), (3, Null), (4, Null)"),
         QStringLiteral("Insert Into JXC_Order (ID, Code) Values (1, 'CG001'), (2, 'CG002'), (3, Null)")});
    QString err;
    bool changed = false;
    QStringList notes;
    ASSERT_TRUE(vdb::UpgradeSchema(conn(), Shipped(QStringLiteral("tmpvr")), &err, &changed, &notes))
        << err.toStdString();
    EXPECT_TRUE(changed);
    const QString all = notes.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("JXC_IOCK")) && all.contains(QStringLiteral("RK001"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("JXC_Order "))) << all.toStdString();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From JXC_IOCK")).toInt(), 4);
    EXPECT_TRUE(conn().Execute(QStringLiteral("Insert Into JXC_IOCK (ID, Code) Values (5, 'RK001')")));
    // The key compares numbers as every text compares: without regard to case.
    EXPECT_FALSE(conn().Execute(QStringLiteral("Insert Into JXC_Order (ID, Code) Values (4, 'cg001')")));
    EXPECT_TRUE(conn().Execute(QStringLiteral("Insert Into JXC_Order (ID, Code) Values (5, Null)")));
    EXPECT_TRUE(conn().Execute(QStringLiteral("Insert Into JXC_Order (ID, Code) Values (6, 'CG003')")));
}

// Opening an account set is where the upgrade happens.
TEST_P(SchemaUpgradeTest, OpeningTheAccountSetUpgradesIt) {
    makePrevious(QStringLiteral("tmpvr"));
    run({QStringLiteral("Insert Into Sys_DBInfo (DBVer) Values (25)")});
    gSession.DBType = isPg() ? 1 : 0;
    vdb::Vollex11Conn probe;
    db->Configure(probe);
    gSession.DBSource = probe.DataSource;
    gSession.DBName = probe.Database;
    gSession.DBUser = probe.User;
    gSession.DBPwd = probe.Password;
    std::shared_ptr<vdb::Vollex11Conn> opened;
    ASSERT_TRUE(mdlSystem::DBAdoConnect(opened));
    EXPECT_TRUE(opened->IsExistTable(QStringLiteral("EquipMent")));
    EXPECT_EQ(vdb::StoredSchemaVersion(*opened, Shipped(QStringLiteral("tmpvr"))),
              Shipped(QStringLiteral("tmpvr")).version);
    opened->Close();
    gSession = SessionRecord();
}

// The per-user scratch copies of the account set's work tables keep every column and its type.
TEST_P(SchemaUpgradeTest, ScratchCopiesKeepTheColumnsOfTheirTables) {
    QString err;
    ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "tmpvr", &err)) << err.toStdString();
    gSession.DbConn = db->conn;
    gSession.UserID = 12;
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Anly_YSFMX (ID, Customer, TotalPrice, BillDate) "
                                              "Values (1, '甲', 12.34, #2024-05-06#)")));
    int copies = 0;
    for (const vdb::TableDef& t : Shipped(QStringLiteral("tmpvr")).tables) {
        if (!t.name.startsWith(QLatin1String("Anly_"))) continue;
        SCOPED_TRACE(t.name.toStdString());
        const QString copy = mdlSystem::MakeUserTable(t.name, true);
        EXPECT_EQ(copy, t.name + QStringLiteral("012"));
        RecordsetPtr base =
            conn().OpenRecordset(QStringLiteral("Select * From ") + t.name + QStringLiteral(" Where 1=-1"));
        RecordsetPtr mine =
            conn().OpenRecordset(QStringLiteral("Select * From ") + copy + QStringLiteral(" Where 1=-1"));
        ASSERT_TRUE(base && mine) << conn().LastError().toStdString();
        ASSERT_EQ(mine->FieldCount(), base->FieldCount());
        for (int i = 0; i < base->FieldCount(); ++i) {
            EXPECT_EQ(mine->FieldAt(i).Name, base->FieldAt(i).Name);
            EXPECT_EQ(mine->FieldAt(i).Type, base->FieldAt(i).Type) << base->FieldAt(i).Name.toStdString();
        }
        ++copies;
    }
    EXPECT_GE(copies, 19);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select TotalPrice From Anly_YSFMX012 Where ID=1")).toString(),
              QStringLiteral("12.34"));
    gSession = SessionRecord();
}

// Money keeps four decimals on both engines: sums of binary fractions read back as the decimals they
// are, and a record set writes the nearest four-decimal value.
TEST_P(SchemaUpgradeTest, MoneyKeepsItsDecimals) {
    QString err;
    ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "tmpvr", &err)) << err.toStdString();
    ASSERT_TRUE(
        conn().Execute(QStringLiteral("Insert Into EquipMent (ID, OriginValue, SumP) Values (1, 0.1, 0.2)")));
    ASSERT_TRUE(
        conn().Execute(QStringLiteral("Update EquipMent Set OriginValue=OriginValue+SumP Where ID=1")));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select OriginValue From EquipMent Where ID=1")).toDouble(), 0.3);
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From EquipMent Where ID=1"));
    ASSERT_TRUE(rs && !rs->EOF_());
    for (const auto& [in, out] : {std::pair{123456789.12344, 123456789.1234},
                                  {98765432109.8765, 98765432109.8765},
                                  {-0.00004, 0.0},
                                  {1.0 / 3.0, 0.3333}}) {
        rs->SetValue(QStringLiteral("OriginValue"), in);
        rs->Update();
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select OriginValue From EquipMent Where ID=1")).toDouble(),
                  out)
            << in;
    }
}

VR_INSTANTIATE_DB_TEST(SchemaUpgradeTest);

} // namespace
