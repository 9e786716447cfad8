// The configuration database's upgrade, the account-set helpers and the module row, on both engines.
#include "app/app_links.h"
#include "app/mdl_main.h"
#include "app/session.h"
#include "app/soft_parm.h"
#include "app/sys_db.h"
#include "core/app_info.h"
#include "core/msg_box.h"
#include "platform/db/schema_def.h"
#include "platform/vb/vb_error.h"
#include "support/db_test_support.h"
#include "support/fail_each_statement.h"
#include "support/test_dirs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Runs the configuration upgrade, the account-set helpers and the module row against a real
// database of the engine under test. Each fixture test starts from fresh vrcfg tables and a
// temporary program folder, and the end-of-program hook throws ProgramEnded, so a requested exit
// reaches the test as an exception. The upgrade tests first age the tables with makeVersion, then
// compare their contents as text. The tested functions work through globals such as gSession,
// gDbSys and gSoftID, which must be set before the call and released afterwards.
struct ProgramEnded {};

class SysDbTest : public vrtest::DbTest {
protected:
    QTemporaryDir programDir;
    void SetUp() override {
        shippedTables = QStringLiteral("vrcfg");
        DbTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's own SetUp, so without
        // this check the lines below would use a connection that may not exist.
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrcfg", &err)) << err.toStdString();
        // The module-row test reads Log/ErrorOper.log from this folder.
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        mdlLinks::App().endProgram = [](int) { throw ProgramEnded{}; };
    }
    void TearDown() override {
        mdlLinks::App().endProgram = {};
        mdlApp::SetAppPath(QString());
        // Also drops the connection a test may have put in gSession.DbConn, before the base takes
        // the database down.
        gSession = SessionRecord();
        DbTest::TearDown();
    }
    // Gives one string per row, cells joined by "|", such as "1|编号". A null recordset gives an
    // empty list, the same as a query without rows.
    QStringList dump(const QString& sql) {
        QStringList rows;
        RecordsetPtr rs = conn().OpenRecordset(sql);
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->FieldCount(); ++i)
                cells << rs->Value(i).toString();
            rows << cells.join(u'|');
        }
        return rows;
    }
    // A configuration database as an older version left it.
    void makeVersion(int version) {
        // Both old versions lack GridDisp.Name; version 0 also lacks AnlyList.IsHide.
        ASSERT_TRUE(conn().Execute(QStringLiteral("Alter Table GridDisp Drop Column Name")));
        if (version < 1) {
            ASSERT_TRUE(conn().Execute(QStringLiteral("Alter Table AnlyList Drop Column IsHide")));
        }
        // Version 0 is a DBInfo table without rows, which GetSysDBVer reads as 0.
        if (version > 0) {
            ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into DBInfo (DBVer, DBSysVer) Values (5, ?)"),
                                        {version}));
        }
        // The rows go in without a Name, so the upgrade has to fill it from Caption: ID 1 must end
        // with the name 编号.
        ASSERT_TRUE(
            conn().Execute(QStringLiteral("Insert Into GridDisp (ID, GridType, [Key], Caption) Values (1, "
                                          "10, 'Code', '编号'), (2, 10, 'Name', '名称')")));
        ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into AnlyList (ID, Name) Values (1, '设备统计')")));
    }
    // Joins the contents of the three upgraded tables into one list, so that a single comparison
    // shows whether a repeated upgrade changed a row.
    QStringList state() {
        return dump(QStringLiteral("Select ID, Name From GridDisp Order By ID")) +
               dump(QStringLiteral("Select ID, IsHide From AnlyList Order By ID")) +
               dump(QStringLiteral("Select DBVer, DBSysVer From DBInfo Order By DBVer"));
    }
};

TEST_P(SysDbTest, OlderConfigurationsReachVersionTwoInOneStartAndStayThere) {
    for (int version : {0, 1}) {
        SCOPED_TRACE(version);
        // An ASSERT inside makeVersion leaves only that helper; the wrapper makes its failure stop
        // this test too.
        ASSERT_NO_FATAL_FAILURE(makeVersion(version));
        EXPECT_EQ(mdlSystem::GetSysDBVer(conn()), version);
        // One call has to climb through both steps when it starts at version 0.
        mdlSystem::UpgradeSysDb(conn());
        EXPECT_EQ(mdlSystem::GetSysDBVer(conn()), 2);
        EXPECT_EQ(dump(QStringLiteral("Select ID, Name From GridDisp Order By ID")),
                  (QStringList{QStringLiteral("1|编号"), QStringLiteral("2|名称")}));
        // In the version 0 pass this row was there before the column, so the upgrade must give
        // existing rows a 0.
        EXPECT_EQ(dump(QStringLiteral("Select IsHide From AnlyList")), QStringList{QStringLiteral("0")});
        const QStringList upgraded = state();
        mdlSystem::UpgradeSysDb(conn()); // a second start changes nothing
        EXPECT_EQ(state(), upgraded);
        // Back to a fresh database for the next version.
        ASSERT_TRUE(conn().ExecuteScript(
            QStringLiteral("DROP TABLE GridDisp; DROP TABLE AnlyList; DROP TABLE DBInfo;")));
        vdb::SchemaDef schema;
        QString err;
        ASSERT_TRUE(
            vdb::ParseSchemaFile(vrtest::SourcePath("/schema/vrcfg.schema"), &schema, &err));
        // A table may need several statements, which differ by engine; they run in the order
        // CreateTableSql returns them.
        for (const char* t : {"GridDisp", "AnlyList", "DBInfo"})
            for (const QString& sql : vdb::CreateTableSql(*schema.table(QString::fromLatin1(t)), GetParam()))
                ASSERT_TRUE(conn().ExecuteScript(sql)) << conn().LastError().toStdString();
    }
}

TEST_P(SysDbTest, AFailedUpgradeStepLeavesItsVersionAndTheNextStartFinishes) {
    ASSERT_NO_FATAL_FAILURE(makeVersion(1));
    int failures = 0;
    vrtest::FailEachStatementInTurn(
        conn(), {.op =
                     [&] {
                         try {
                             mdlSystem::UpgradeSysDb(conn());
                         } catch (const vb::VbError&) {
                             // Counted and rethrown, so the helper still sees the failure. The
                             // count above zero further down proves that a failure really was
                             // raised.
                             ++failures;
                             throw;
                         }
                         return true;
                     },
                 .landed = [&] { return mdlSystem::GetSysDBVer(conn()) == 2; },
                 // The step rolled back whole: still version 1, no half-filled names.
                 .afterFailure = [&](int) { EXPECT_EQ(mdlSystem::GetSysDBVer(conn()), 1); },
                 .maxRounds = 7,
                 .first = 2}); // the version query itself reads a failure as version 0
    EXPECT_GT(failures, 0);
    // With no failure injected, the same call must finish from whatever state the rounds left.
    mdlSystem::UpgradeSysDb(conn());
    EXPECT_EQ(mdlSystem::GetSysDBVer(conn()), 2);
    EXPECT_EQ(dump(QStringLiteral("Select Name From GridDisp Order By ID")),
              (QStringList{QStringLiteral("编号"), QStringLiteral("名称")}));
}

TEST_P(SysDbTest, AccountSetHelpers) {
    // The helpers below take no connection argument, so the session's connection is set first.
    gSession.DbConn = db->conn;
    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "Insert Into GridList (GridType, ChineseName) Values (1, 'O''Brien的设备'), (2, 'x')")));
    // A value with an apostrophe finds its row.
    EXPECT_TRUE(mdlSystem::IsExistRs(QStringLiteral("GridList"), QStringLiteral("O'Brien的设备"),
                                     QStringLiteral("ChineseName")));
    // The value has to be compared as text: read as SQL, its "Or 1=1" would match both rows and
    // return true.
    EXPECT_FALSE(mdlSystem::IsExistRs(QStringLiteral("GridList"), QStringLiteral("' Or 1=1 --"),
                                      QStringLiteral("ChineseName")));
    // The argument is the text after From, so it may carry a Where clause; a missing table counts
    // as 0 instead of raising an error.
    EXPECT_EQ(mdlSystem::GetRsCount(QStringLiteral("GridList")), 2);
    EXPECT_EQ(mdlSystem::GetRsCount(QStringLiteral("GridList Where GridType=2")), 1);
    EXPECT_EQ(mdlSystem::GetRsCount(QStringLiteral("NoSuchTable")), 0);

    // The scratch copy: the table itself on a file account set, a per-user copy on a server.
    const struct {
        // The user number is padded to at least three digits: 7 gives 007, while 1234 stays whole.
        int user;
        const char* copy;
    } users[] = {{7, "GridList007"}, {1234, "GridList1234"}};
    for (const auto& u : users) {
        gSession.UserID = u.user;
        const QString got = mdlSystem::MakeUserTable(QStringLiteral("GridList"));
        // On a file the returned name is the real table, so the pass must stop before the Delete
        // below.
        if (!isPg()) {
            EXPECT_EQ(got, QStringLiteral("GridList"));
            continue;
        }
        EXPECT_EQ(got, QString::fromLatin1(u.copy));
        EXPECT_EQ(mdlSystem::GetRsCount(got), 2);
        // Emptying the copy shows that the next call refills it from the source: two rows again,
        // not zero.
        ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From ") + got));
        EXPECT_EQ(mdlSystem::MakeUserTable(QStringLiteral("GridList")), got); // made again, whole
        EXPECT_EQ(mdlSystem::GetRsCount(got), 2);
    }
    // A copy that cannot be made is an error, not a name of a table that is not there.
    EXPECT_ANY_THROW(mdlSystem::MakeUserTable(QStringLiteral("NoSuchTable"), true));
    vb::Err().Clear();

    // The data version of an account set, and the permission groups it switches on.
    ASSERT_TRUE(conn().ExecuteScript(isPg() ? QStringLiteral("CREATE TABLE Sys_DBInfo (DBVer integer)")
                                            : QStringLiteral("CREATE TABLE Sys_DBInfo (DBVer INTEGER)")));
    // Permission groups start at data version 15. The row for 14 is still there in the second
    // pass, so 15 must be picked from two rows, and the reset to 0 shows that the load itself sets
    // the flag.
    for (auto [ver, perm] : {std::pair{14, 0}, {15, 1}}) {
        gSession.UsePermGroup = 0;
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Sys_DBInfo (DBVer) Values (?)"), {ver}));
        EXPECT_EQ(mdlSystem::LoadDBVer(conn()), ver);
        EXPECT_EQ(gSession.DBVer, ver);
        EXPECT_EQ(gSession.UsePermGroup, perm);
    }
}

TEST_P(SysDbTest, ModuleRowIsReadOrTheProgramEnds) {
    gDbSys = db->conn;
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into SoftParm (SoftID, StrGridListIndex, ColorObjID, "
                                              "DBIDIndex) Values (106, '0,106', Null, '6003')")));
    gSoftParm = SoftParmRecord();
    gSoftID = 0; // no module: nothing read
    mdlSoftParm::InitSoftParm();
    EXPECT_TRUE(gSoftParm.StrGridListIndex.isEmpty());
    gSoftID = 106;
    // DBIDIndex is read only from SysVer 3 on: the same row leaves it empty at 2 and gives 6003 at
    // 3.
    gSession.SysVer = 2; // too old for the record-kind list
    mdlSoftParm::InitSoftParm();
    EXPECT_EQ(gSoftParm.StrGridListIndex, QStringLiteral("0,106"));
    EXPECT_EQ(gSoftParm.ColorObjID, 0);
    EXPECT_TRUE(gSoftParm.DBIDIndex.isEmpty());
    gSession.SysVer = 3;
    mdlSoftParm::InitSoftParm();
    EXPECT_EQ(gSoftParm.DBIDIndex, QStringLiteral("6003"));

    // No SoftParm row has this number, so the failure is logged and the end of the program
    // requested.
    gSoftID = 999;
    EXPECT_THROW(mdlSoftParm::InitSoftParm(), ProgramEnded);
    QFile log(programDir.filePath(QStringLiteral("Log/ErrorOper.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("mdlSoftPramInitSoftParm"));
    gSoftID = 106;
    // TearDown does not touch gDbSys, which would otherwise keep this test's connection alive.
    gDbSys.reset();
}

TEST_P(SysDbTest, AFileAccountSetThatDoesNotOpenIsToldAServerOneIsNot) {
    MsgBoxCapture boxes;
    gSession.DBType = isPg() ? 1 : 0;
    gSession.DBSource =
        isPg() ? QStringLiteral("127.0.0.1:1") : programDir.filePath(QStringLiteral("none.sys"));
    gSession.DBName = QStringLiteral("nothing");
    std::shared_ptr<Vollex11Conn> c;
    EXPECT_FALSE(mdlSystem::DBAdoConnect(c));
    if (isPg()) {
        EXPECT_EQ(boxes.Count(), 0);
        // On a server the caller gets a connection object that is closed, so it must test IsOpen
        // and not just the pointer; a failed file leaves the pointer null.
        ASSERT_TRUE(c);
        EXPECT_FALSE(c->IsOpen());
    } else {
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("连接失败！")));
        EXPECT_FALSE(c);
    }
}

VR_INSTANTIATE_DB_TEST(SysDbTest);

// Run mode 1 puts Data beside the program folder, mode 0 inside it; both paths end with a slash.
TEST(SysDbPaths, DataFolderByRunMode) {
    mdlApp::SetAppPath(QStringLiteral("/opt/app/bin"));
    gSession.RunInfo = 1;
    EXPECT_EQ(mdlSystem::DataPath(), QStringLiteral("/opt/app/Data/"));
    gSession.RunInfo = 0;
    EXPECT_EQ(mdlSystem::DataPath(), QStringLiteral("/opt/app/bin/Data/"));
    mdlApp::SetAppPath(QString());
}

} // namespace
