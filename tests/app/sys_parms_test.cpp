// System parameters: reading, creating and writing codes, the typed fields and the repair of an
// empty or missing parameter table.
#include "app/session.h"
#include "app/sys_parms.h"
#include "core/app_info.h"
#include "core/msg_box.h"
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"
#include "support/fail_each_statement.h"
#include "support/test_dirs.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// Exercises the Pub_ParmSet table together with the copies of it kept in memory. LoadSysParms
// brings stored rows into gParmCache and the typed fields of gParms and gSession; GetParmStr
// answers from the cache first, GetParmValue asks the table, and SetParmValue writes to both. When
// a load finds no usable rows, a repair copies them from the template in gDbTemp or, failing that,
// adds nine defaults. All of this state is global, so SetUp resets it before each test, and
// message boxes are captured and compared with the texts below.
const QString kOldStructure = QStringLiteral("检测到数据库结构过旧，可能需要升级,请联系开发商升级数据库！");
const QString kOldTemplate =
    QStringLiteral("系统检测到您的配置文件[tmpvr.sys]不是最新版本！请联系我们升级最新版本！");
const QString kNoTable = QStringLiteral("系统参数表不存在，请联系开发商索取最新版本数据库！");

// Holds two databases built from one schema: the account set on the engine under test, with
// Pub_ParmSet empty, and a SQLite template whose Pub_ParmSet is filled from the rows file.
class SysParmsTest : public vrtest::DbTest {
protected:
    QTemporaryDir programDir;
    std::unique_ptr<vrtest::TempDatabase> tmpl; // the template account set, a file as shipped
    MsgBoxCapture msgs;

    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vdb::ParseSchemaFile(vrtest::SourcePath("/schema/tmpvr.schema"), &schema, &err))
            << err.toStdString();
        ASSERT_TRUE(vdb::CreateSchema(conn(), schema, &err)) << err.toStdString();
        tmpl = std::make_unique<vrtest::TempDatabase>(vdb::Engine::SQLite);
        ASSERT_TRUE(tmpl->ok()) << tmpl->error.toStdString();
        ASSERT_TRUE(vdb::CreateSchema(*tmpl->conn, schema, &err)) << err.toStdString();
        ASSERT_TRUE(vdb::LoadRowsFile(*tmpl->conn, *schema.table(QStringLiteral("Pub_ParmSet")),
                                      vrtest::SourcePath("/schema/tmpvr/Pub_ParmSet.rows"), &err))
            << err.toStdString();
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        gSession.DbConn = db->conn;
        gDbTemp = tmpl->conn;
        // A code left by an earlier test would be answered from the cache without reaching this
        // test's table.
        gParmCache.clear();
        gParms = ParmsRecord();
        // These two parameters are loaded into gSession, so resetting gParms does not clear them.
        gSession.OnlyOperMe = 0;
        gSession.UsePermGroup = 0;
    }
    void TearDown() override {
        // The globals share ownership of both connections, so they let go before the databases are
        // taken down.
        gSession.DbConn.reset();
        gDbTemp.reset();
        gParmCache.clear();
        mdlApp::SetAppPath(QString());
        tmpl.reset();
        DbTest::TearDown();
    }
    vdb::SchemaDef schema;

    void insertParm(int id, const QString& code, const QVariant& value, int parentID = 0) {
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into Pub_ParmSet (ID, ParentID, Code, [Value]) Values (?,?,?,?)"),
            {id, parentID, code, value}))
            << conn().LastError().toStdString();
    }
    // A column name cannot be a bound parameter, so it is placed in the SQL text; only the code is
    // bound.
    QVariant stored(const QString& code, const char* column = "Value") {
        return conn().Scalar(
            QStringLiteral("Select [%1] From Pub_ParmSet Where Code=?").arg(QLatin1String(column)), {code});
    }
    int rowCount() { return conn().Scalar(QStringLiteral("Select Count(*) From Pub_ParmSet")).toInt(); }
    // Replaces the shipped table by the one the repair creates (no key, so codes may repeat).
    void useCreatedTable() {
        ASSERT_TRUE(conn().Execute(QStringLiteral("Drop Table Pub_ParmSet")));
        // With the table gone, this call reports it and creates it empty.
        mdlSystem::InitParmTable();
        ASSERT_EQ(msgs.LastPrompt(), kNoTable);
        // Cleared so that later checks for "no message" see only their own calls.
        msgs.Clear();
        ASSERT_TRUE(conn().IsExistTable(QStringLiteral("Pub_ParmSet")));
    }
};

TEST_P(SysParmsTest, GetParmStrCreatesAMissingCodeOnceAndSetParmValueWrites) {
    // The code is in neither the cache nor the table, so the default is returned and also stored
    // as a row with ParentID 0.
    EXPECT_EQ(mdlSystem::GetParmStr(QStringLiteral("SysLock"), QStringLiteral("0")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("SysLock")).toString(), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("SysLock"), "ParentID").toInt(), 0);
    // Later calls answer from the cache, not the table.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update Pub_ParmSet Set [Value]='1' Where Code='SysLock'")));
    // The three values tell the sources apart: 0 is the cached value, 1 the changed row, and 9 the
    // default that neither call may use.
    EXPECT_EQ(mdlSystem::GetParmStr(QStringLiteral("SysLock"), QStringLiteral("9")), QStringLiteral("0"));
    EXPECT_EQ(mdlSystem::GetParmValue(QStringLiteral("SysLock"), QStringLiteral("9")).toString(),
              QStringLiteral("1"));
    EXPECT_EQ(rowCount(), 1);

    // A code another workstation made since the load keeps its value.
    insertParm(5, QStringLiteral("HT_ZWBCalc"), QStringLiteral("2024-01-31"));
    // The cache misses but the row exists, so the stored date must win over the empty default and
    // must not be overwritten by it.
    EXPECT_EQ(mdlSystem::GetParmStr(QStringLiteral("HT_ZWBCalc"), QString()), QStringLiteral("2024-01-31"));
    EXPECT_EQ(stored(QStringLiteral("HT_ZWBCalc")).toString(), QStringLiteral("2024-01-31"));

    // Text values, an apostrophe among them, are stored as they are.
    const QString path = QStringLiteral("\\\\srv\\it's share");
    // Adds the row when the code is new and changes it on the second call, with the cache
    // following.
    mdlSystem::SetParmValue(QStringLiteral("ServerSharePath"), path);
    EXPECT_EQ(stored(QStringLiteral("ServerSharePath")).toString(), path);
    EXPECT_EQ(mdlSystem::GetParmStr(QStringLiteral("ServerSharePath"), QString()), path);
    mdlSystem::SetParmValue(QStringLiteral("ServerSharePath"), QStringLiteral("x"));
    EXPECT_EQ(stored(QStringLiteral("ServerSharePath")).toString(), QStringLiteral("x"));

    // Unlike GetParmStr, this returns the default without storing it: the rows stay at three,
    // SysLock, HT_ZWBCalc and ServerSharePath.
    EXPECT_EQ(mdlSystem::GetParmValue(QStringLiteral("NoSuchCode"), QStringLiteral("dft")).toString(),
              QStringLiteral("dft"));
    EXPECT_EQ(rowCount(), 3);

    // Codes differing in letter case are distinct in the cache.
    mdlSystem::SetParmValue(QStringLiteral("syslock"), QStringLiteral("7"));
    EXPECT_EQ(gParmCache.value(QStringLiteral("SysLock")), QStringLiteral("0"));
    EXPECT_EQ(gParmCache.value(QStringLiteral("syslock")), QStringLiteral("7"));
    EXPECT_TRUE(msgs.Messages().empty());
}

TEST_P(SysParmsTest, FieldListsStayOutOfTheCacheButRemainReadable) {
    insertParm(1, QStringLiteral("MoneyLen"), QStringLiteral("3"));
    // A code starting with lower-case "fieldlist" is stored with ParentID -1, and the load keeps
    // it out of the cache; "FieldList5102" is an ordinary parameter with ParentID 0.
    mdlSystem::SetParmValue(QStringLiteral("fieldlist5101"), QStringLiteral("Code,Name"));
    mdlSystem::SetParmValue(QStringLiteral("FieldList5102"), QStringLiteral("Spec")); // letter case counts
    EXPECT_EQ(stored(QStringLiteral("fieldlist5101"), "ParentID").toInt(), -1);
    EXPECT_EQ(stored(QStringLiteral("FieldList5102"), "ParentID").toInt(), 0);
    mdlSystem::LoadSysParms();
    EXPECT_FALSE(gParmCache.contains(QStringLiteral("fieldlist5101")));
    EXPECT_TRUE(gParmCache.contains(QStringLiteral("FieldList5102")));
    // Still found, because GetParmValue asks the table and not the cache.
    EXPECT_EQ(mdlSystem::GetParmValue(QStringLiteral("fieldlist5101"), QString()).toString(),
              QStringLiteral("Code,Name"));
    EXPECT_EQ(gParms.MoneyLen, 3);
}

TEST_P(SysParmsTest, WriteThatTheTableRefusesStillReachesTheCache) {
    gParmCache.insert(QStringLiteral("SysLock"), QStringLiteral("0"));
    // The write has nowhere to go, yet the new value still replaces the cached 0 and is what
    // GetParmStr returns.
    gSession.DbConn = std::make_shared<vdb::Vollex11Conn>(); // never opened
    mdlSystem::SetParmValue(QStringLiteral("SysLock"), QStringLiteral("1"));
    EXPECT_EQ(mdlSystem::GetParmStr(QStringLiteral("SysLock"), QStringLiteral("0")), QStringLiteral("1"));
    // A failed read gives an invalid value, whereas a code that merely has no row gives the
    // caller's default.
    EXPECT_FALSE(mdlSystem::GetParmValue(QStringLiteral("SysLock"), QStringLiteral("0")).isValid());
}

TEST_P(SysParmsTest, LoadSetsTheTypedFields) {
    // The shipped table would refuse the second YYCheck row inserted below.
    useCreatedTable();
    const struct {
        const char* code;
        QVariant value;
    } rows[] = {
        {"Cess", "17.5%"},
        {"NeedAudit", "2.5"},
        {"AuditSame", " 3.5 "},
        {"OnlySeeMe", "1"},
        {"GoodsPriceCalcType", "2abc"},
        {"AmountLen", "4"},
        {"MoneyLen", ""},
        {"ZDDays", ""},
        {"UseZRDaysLY", "1"},
        {"ImgSaveMode", "1"},
        {"ServerHTTP", "http://h"},
        {"UseServerShare", "1.0"},
        {"OnlyOperMe", "1"},
        {"UsePermGroup", "1x"},
        {"StrBarCodeMode", "A'B"},
        {"ImgPath", "x"},
        {"YYCheck", "5"},
        {"SoftVerDB", "2024.5"},
    };
    // Numbering starts at 1 to leave ID 0 free for the second YYCheck row. The first gets ID 17
    // with value 5, so the 6 at ID 0 is the one loaded.
    int id = 1;
    for (const auto& r : rows)
        insertParm(id++, QString::fromLatin1(r.code), r.value);
    // Two rows of one code: the lower ID is loaded.
    insertParm(0, QStringLiteral("YYCheck"), QStringLiteral("6"));
    // Marker values: 9 must survive the non-numeric "x", while 5 must give way to 22 because
    // WHDays has no row.
    gParms.ImgPath = 9;
    gParms.WHDays = 5;
    mdlSystem::LoadSysParms();
    EXPECT_TRUE(msgs.Messages().empty()) << msgs.LastPrompt().toStdString();
    EXPECT_DOUBLE_EQ(gParms.Cess, 17.5);
    EXPECT_EQ(gParms.NeedAudit, 2); // halves to the even neighbour
    EXPECT_EQ(gParms.AuditSame, 4);
    EXPECT_EQ(gParms.OnlySeeMe, 1);
    // Text after a leading number is ignored: "2abc" gives 2, as "17.5%" gives 17.5 and "1x" gives
    // 1.
    EXPECT_EQ(gParms.GoodsPriceCalcType, 2);
    EXPECT_EQ(gParms.AmountLen, 4);
    EXPECT_EQ(gParms.MoneyLen, 0);
    EXPECT_EQ(gParms.ZDDays, 0);  // an empty row reads 0
    EXPECT_EQ(gParms.WHDays, 22); // no row reads 22
    EXPECT_EQ(gParms.UseZRDaysLY, 1);
    EXPECT_EQ(gParms.UseZRDaysWH, 0);
    // This field does not follow its row, which holds 1.
    EXPECT_EQ(gParms.ImgSaveMode, 0);
    EXPECT_EQ(gParms.ServerHTTP, QStringLiteral("http://h"));
    EXPECT_EQ(gParms.ServerFTP, QString());
    // A text field, but its value passes through a number: "1.0" becomes "1".
    EXPECT_EQ(gParms.UseServerShare, QStringLiteral("1"));
    EXPECT_EQ(gParms.StrBarCodeMode, QStringLiteral("A'B"));
    EXPECT_EQ(gParms.ImgPath, 9); // no number: unchanged
    EXPECT_EQ(gParms.YYCheck, 6);
    EXPECT_EQ(gParms.SoftVerDB, 2024);
    EXPECT_EQ(gSession.OnlyOperMe, 1);
    EXPECT_EQ(gSession.UsePermGroup, 1);

    // A value that is no number leaves its field as it was; a code without a row reads 0.
    ASSERT_TRUE(
        conn().Execute(QStringLiteral("Update Pub_ParmSet Set [Value]='abc' Where Code='OnlySeeMe'")));
    // AmountLen was 4 after the first load, so the 0 below shows that a vanished row does not keep
    // its old value.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Pub_ParmSet Where Code='AmountLen'")));
    mdlSystem::LoadSysParms();
    EXPECT_EQ(gParms.OnlySeeMe, 1);
    EXPECT_EQ(gParms.AmountLen, 0);
    // The cache takes the raw text even when the typed field rejects it.
    EXPECT_EQ(gParmCache.value(QStringLiteral("OnlySeeMe")), QStringLiteral("abc"));
}

TEST_P(SysParmsTest, EmptyTableIsRefilledFromTheTemplate) {
    // The default for MoneyLen is 2, so a 4 after the load can only come from the template; the
    // added ServerFTP row does the same for rows beyond the shipped ones.
    ASSERT_TRUE(
        tmpl->conn->Execute(QStringLiteral("Update Pub_ParmSet Set [Value]='4' Where Code='MoneyLen'")));
    ASSERT_TRUE(tmpl->conn->Execute(QStringLiteral(
        "Insert Into Pub_ParmSet (ID, ParentID, Code, [Value]) Values (50, 1, 'ServerFTP', 'ftp.x')")));
    const int templateRows = tmpl->conn->Scalar(QStringLiteral("Select Count(*) From Pub_ParmSet")).toInt();
    mdlSystem::LoadSysParms();
    EXPECT_TRUE(msgs.Messages().empty()) << msgs.LastPrompt().toStdString();
    EXPECT_EQ(rowCount(), templateRows);
    EXPECT_EQ(gParms.MoneyLen, 4);
    EXPECT_EQ(gParms.NeedAudit, 1);
    EXPECT_EQ(gParms.ServerFTP, QStringLiteral("ftp.x"));
}

TEST_P(SysParmsTest, WithoutAUsableTemplateTheNineDefaultsAreAdded) {
    auto empty = std::make_unique<vrtest::TempDatabase>(vdb::Engine::SQLite); // no Pub_ParmSet at all
    ASSERT_TRUE(empty->ok());
    gDbTemp = empty->conn;
    // Reading 1 afterwards shows that the fields were loaded again once the default rows were in.
    gParms.NeedAudit = 7;
    mdlSystem::LoadSysParms();
    ASSERT_EQ(msgs.Count(), 1);
    EXPECT_EQ(msgs.Messages()[0].prompt, kOldTemplate);
    EXPECT_EQ(msgs.Messages()[0].Icon(), int(vbExclamation));
    EXPECT_EQ(rowCount(), 9);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Pub_ParmSet Where ParentID=1")).toInt(), 9);
    EXPECT_EQ(gParms.NeedAudit, 1);
    EXPECT_EQ(gParms.AllowSameMakeOrder, 1);
    EXPECT_EQ(gParms.GoodsPriceCalcType, 0);
    EXPECT_EQ(gParms.AmountLen, 2);
    EXPECT_EQ(gParms.MoneyLen, 2);
    EXPECT_EQ(gParms.ZDDays, 22);
}

TEST_P(SysParmsTest, RepairGivesUpAfterTwoTries) {
    auto empty = std::make_unique<vrtest::TempDatabase>(vdb::Engine::SQLite);
    ASSERT_TRUE(empty->ok());
    gDbTemp = empty->conn;
    // Only a field-list row, whose code also blocks the default rows: neither repair helps.
    insertParm(1, QStringLiteral("NeedAudit"), QStringLiteral("x"), -1);
    gParms.MoneyLen = 5;
    // Each of the two tries shows one message. The row with ParentID -1 is not loaded, so the
    // table still counts as having no parameters after each try.
    mdlSystem::LoadSysParms();
    EXPECT_EQ(msgs.Count(), 2);
    EXPECT_EQ(rowCount(), 1); // the nine rows land together or not at all
    // Giving up leaves the typed fields as they were.
    EXPECT_EQ(gParms.MoneyLen, 5);
}

TEST_P(SysParmsTest, MissingTableIsReportedAndCreatedToHoldText) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Drop Table Pub_ParmSet")));
    gParms.MoneyLen = 3;
    // A load only reports a missing table; it neither creates it nor changes the fields.
    mdlSystem::LoadSysParms();
    ASSERT_EQ(msgs.Count(), 1);
    EXPECT_EQ(msgs.LastPrompt(), kOldStructure);
    EXPECT_EQ(gParms.MoneyLen, 3);

    // The result depends on the table: a missing one is created and left empty, while one that
    // exists without rows gets the nine defaults.
    mdlSystem::InitParmTable();
    EXPECT_EQ(msgs.LastPrompt(), kNoTable);
    ASSERT_TRUE(conn().IsExistTable(QStringLiteral("Pub_ParmSet")));
    EXPECT_EQ(rowCount(), 0);
    // Stored and read back whole, which a numeric Value column could not do.
    mdlSystem::SetParmValue(QStringLiteral("ServerHTTP"), QStringLiteral("http://pictures"));
    EXPECT_EQ(mdlSystem::GetParmValue(QStringLiteral("ServerHTTP"), QString()).toString(),
              QStringLiteral("http://pictures"));
    EXPECT_EQ(stored(QStringLiteral("ServerHTTP"), "ParentID").toInt(), 0);
}

TEST_P(SysParmsTest, DefaultRowsLandWholeOrNotAtAll) {
    vrtest::FailEachStatementInTurn(
        conn(), {.prepare = [&] { ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Pub_ParmSet"))); },
                 .op =
                     [&] {
                         // This call returns no result, so the step reports true regardless and
                         // the row count decides whether it landed: nine rows or none.
                         mdlSystem::InitParmTable();
                         return true;
                     },
                 .landed = [&] { return rowCount() == 9; },
                 .afterFailure = [&](int) { ASSERT_EQ(rowCount(), 0); },
                 .maxRounds = 20});
    EXPECT_EQ(rowCount(), 9);
}

VR_INSTANTIATE_DB_TEST(SysParmsTest);

} // namespace
