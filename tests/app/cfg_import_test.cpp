// Row copiers with their conversions, the refill of an account-set table and the one-time import of
// the variant's default configuration.
#include "app/app_links.h"
#include "app/cfg_import.h"
#include "app/field_types.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/soft_parm.h"
#include "core/app_info.h"
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"
#include "support/fail_each_statement.h"
#include "support/test_dirs.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// Runs the field copiers, a table refill and the configuration import against real databases and
// compares the stored rows as text. CopyRsTest copies between three small tables with the same
// field names, so one source can go into typed or text fields. CfgImportTest builds one schema
// twice, in the database under test and in a file under a temporary program folder, and lets
// DBSysInit find both sides through gDbSys, gSoftParm.DftCfgFile and the application path. Both
// fixtures set such globals in SetUp and clear them in TearDown, so no test may rely on what an
// earlier one left.
TEST(FieldTypes, ClassesAndBooleans) {
    // Each pair is a field type code and the class expected for it. Neighbouring codes can differ:
    // 131 gives 1, 132 gives 0 and 133 gives 2, so the mapping cannot be replaced by a range
    // check.
    const std::pair<int, int> classes[] = {{2, 1},   {3, 1},  {6, 1},   {14, 1},  {16, 1},  {21, 1},
                                           {131, 1}, {7, 2},  {133, 2}, {135, 2}, {11, 3},  {202, 0},
                                           {8, 0},   {15, 0}, {22, 0},  {132, 0}, {136, 0}, {205, 0}};
    for (auto [type, cls] : classes)
        EXPECT_EQ(mdlDoc::GetFieldTypeClass(type), cls) << type;
    // The word is taken without regard to case or outer blanks, and a number counts as true when
    // it is not zero, so "2.5" is true. Other words, "yes" among them, are false and raise
    // nothing.
    const std::pair<const char*, bool> bools[] = {{"", false},      {"True", true}, {" tRUE ", true},
                                                  {"False", false}, {"-1", true},   {"0", false},
                                                  {"2.5", true},    {"yes", false}, {"abc", false}};
    for (auto [text, value] : bools)
        EXPECT_EQ(mdlDoc::StrToBool(QString::fromLatin1(text)), value) << text;
}

// Stands in for the main window and writes the progress calls into one list, so a test can check
// their order as well as their values. The text handed to SetProgressOff is dropped; only "off" is
// kept.
class ProgressRecorder : public mdlMainWnd::MainWindowLink {
public:
    QWidget* Window() override { return nullptr; }
    void SetProgressOn(const QString& caption) override { calls << QStringLiteral("on:") + caption; }
    void SetProgressValue(int value) override { calls << QString::number(value); }
    void SetProgressOff(const QString&) override { calls << QStringLiteral("off"); }
    bool OpenFile(int) override { return false; }
    QStringList calls;
};

// CpTyped repeats the field types of CpSrc, while CpText has the same names as text, except for
// the numeric ID. The key on ID is what makes a second row with the same ID fail in the copy
// tests.
const char* const kCopyTables = R"(
table CpSrc
    ID long key
    N double
    D date
    B bool
    T text
table CpTyped
    ID long key
    N double
    D date
    B bool
    T text
table CpText
    ID long key
    N text
    D text
    B text
    T text
)";

class CopyRsTest : public vrtest::DbTest {
protected:
    QTemporaryDir programDir;
    ProgressRecorder progress;
    void SetUp() override {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function. Without
        // this check the lines below would go on to use a connection that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        vdb::SchemaDef schema;
        QString err;
        ASSERT_TRUE(vdb::ParseSchema(QString::fromLatin1(kCopyTables), &schema, &err)) << err.toStdString();
        ASSERT_TRUE(vdb::CreateSchema(conn(), schema, &err)) << err.toStdString();
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        mdlLinks::App().mainWindow = &progress;
    }
    void TearDown() override {
        // The link holds a plain pointer to a member of this fixture, so it has to be cleared
        // before the fixture is destroyed.
        mdlLinks::App().mainWindow = nullptr;
        mdlApp::SetAppPath(QString());
        // Only the refill test sets this connection. Its share is given up here, before the base
        // fixture takes the database down.
        gSession.DbConn.reset();
        DbTest::TearDown();
    }
    // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. A
    // failed open is therefore reported and still returned as null, and callers must cope with
    // that.
    RecordsetPtr open(const QString& sql) {
        RecordsetPtr rs = conn().OpenRecordset(sql);
        EXPECT_TRUE(rs) << conn().LastError().toStdString();
        return rs;
    }
    // One row per ID, its values as text ("<null>" for Null), dates read back as dates.
    QStringList rows(const QString& table) {
        QStringList out;
        RecordsetPtr rs = open(QStringLiteral("Select * From ") + table + QStringLiteral(" Order By ID"));
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const QVariant v = rs->Value(i);
                if (v.isNull() || !v.isValid())
                    cells << QStringLiteral("<null>");
                else if (vdb::FieldType::IsDate(rs->FieldAt(i).Type))
                    cells << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                else if (vdb::FieldType::IsNumeric(rs->FieldAt(i).Type) ||
                         rs->FieldAt(i).Type == vdb::FieldType::Boolean)
                    cells << QString::number(v.toDouble());
                else
                    cells << v.toString();
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Row 1 has every value, row 2 is Null except for its Boolean, and row 3 has a date without a
    // time and an empty text. The expected lists in the tests follow these three cases.
    void fillSource() {
        ASSERT_TRUE(conn().Execute(QStringLiteral(
            "Insert Into CpSrc (ID, N, D, B, T) Values (1, 12.5, '2024-03-05 10:20:30', -1, 'abc'), "
            "(2, Null, Null, 0, Null), (3, 7, '2024-03-06', 0, '')")));
    }
};

TEST_P(CopyRsTest, ByTypeConvertsEachValueByItsSourceClass) {
    fillSource();
    auto stats =
        mdlSystem::CopyRsByType(open("Select * From CpSrc Order By ID"), open("Select * From CpTyped"));
    EXPECT_EQ(stats.rows, 3);
    EXPECT_TRUE(stats.Ok()) << stats.failures;
    // Null numbers and dates stay Null; Booleans keep their truth; empty text stays text.
    EXPECT_EQ(rows("CpTyped"), (QStringList{"1|12.5|2024-03-05 10:20:30|-1|abc", "2|<null>|<null>|0|",
                                            "3|7|2024-03-06 00:00:00|0|"}));

    // The same source now goes into text fields. Row 3's date reads 2024-03-06 without a midnight
    // time, because rows() formats only date fields and shows a text field just as the copier
    // wrote it.
    stats = mdlSystem::CopyRsByType(open("Select * From CpSrc Order By ID"), open("Select * From CpText"));
    EXPECT_TRUE(stats.Ok()) << stats.failures;
    // Into text fields: the Null number becomes the empty text.
    EXPECT_EQ(rows("CpText"),
              (QStringList{"1|12.5|2024-03-05 10:20:30|-1|abc", "2|||0|", "3|7|2024-03-06|0|"}));
}

TEST_P(CopyRsTest, TextsIntoTypedFieldsAreStoredOnlyWhenTheyFit) {
    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "Insert Into CpText (ID, N, D, B, T) Values (1, '3.25', '2023-12-31 08:00:00', 'True', 'x'), "
        "(2, 'abc', 'not a date', 'maybe', 'y'), (3, '', '', '-1', Null)")));
    auto stats =
        mdlSystem::CopyRsByType(open("Select * From CpText Order By ID"), open("Select * From CpTyped"));
    // A value that does not fit costs only its own field: the row is still added and counted, and
    // the field stays Null. Thus 'maybe' leaves a Null Boolean and is counted as a failure,
    // although StrToBool would read an unknown word as false.
    EXPECT_EQ(stats.rows, 3);
    // Row 2: three values that cannot be stored; row 3: empty texts into a number and a date.
    EXPECT_EQ(stats.failures, 5);
    EXPECT_EQ(rows("CpTyped"), (QStringList{"1|3.25|2023-12-31 08:00:00|-1|x", "2|<null>|<null>|<null>|y",
                                            "3|<null>|<null>|-1|"}));
}

TEST_P(CopyRsTest, CopyRsSkipsTheNamedFieldAndByTypeExNumbersRows) {
    fillSource();
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into CpTyped (ID, T) Values (1, 'old')")));
    // "id" is not "ID": nothing is skipped and the copy of row 1 collides with the old row.
    auto stats = mdlSystem::CopyRs(open("Select * From CpSrc Order By ID"), open("Select * From CpTyped"),
                                   QStringLiteral("id"));
    // Here the row itself cannot be added, so it is missing from the count: of three source rows,
    // row 1 meets the existing key, two are stored and one failure is reported.
    EXPECT_EQ(stats.rows, 2);
    EXPECT_EQ(stats.failures, 1);
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From CpTyped")));

    progress.calls.clear();
    // Passed in as the first ID to give out and handed back as the next free one. Three rows take
    // 10, 11 and 12 in place of their own IDs 1 to 3, which leaves 13.
    int nextID = 10;
    stats = mdlSystem::CopyRsByTypeEx(open("Select * From CpSrc Order By ID"), open("Select * From CpTyped"),
                                      nextID);
    EXPECT_TRUE(stats.Ok());
    EXPECT_EQ(nextID, 13);
    EXPECT_EQ(rows("CpTyped"), (QStringList{"10|12.5|2024-03-05 10:20:30|-1|abc", "11|<null>|<null>|0|",
                                            "12|7|2024-03-06 00:00:00|0|"}));
    // Progress is the rounded percentage after each row: 1 of 3 gives 33, 2 of 3 gives 67 and 3 of
    // 3 gives 100. The list was cleared before the call, so the earlier copy does not show up in
    // it.
    EXPECT_EQ(progress.calls, (QStringList{"on:开始复制数据", "33", "67", "100", "off"}));

    // A source that is no record set copies nothing and shows nothing.
    progress.calls.clear();
    stats = mdlSystem::CopyRs(nullptr, open("Select * From CpTyped"));
    EXPECT_EQ(stats.rows, 0);
    EXPECT_TRUE(progress.calls.isEmpty());
}

TEST_P(CopyRsTest, TableRefillKeepsTheOldRowsWhenItFails) {
    fillSource();
    ASSERT_TRUE(
        conn().Execute(QStringLiteral("Insert Into CpTyped (ID, T) Values (1, 'old'), (2, 'older')")));
    // The refill is given only its source; the table it writes to is found through this session
    // connection.
    gSession.DbConn = db->conn;
    // The source is SQLite whichever engine is under test, and it keeps the date as text and the
    // Boolean as an integer. The refill therefore has to convert values, not merely move them.
    auto source = std::make_unique<vrtest::TempDatabase>(vdb::Engine::SQLite);
    ASSERT_TRUE(source->ok());
    ASSERT_TRUE(source->conn->Execute(
        QStringLiteral("Create Table CpTyped (ID integer, N double, D text, B integer, T text)")));
    ASSERT_TRUE(source->conn->Execute(QStringLiteral(
        "Insert Into CpTyped Values (5, 1.5, '2020-01-02 03:04:05', -1, 'n1'), (6, Null, Null, 0, 'n2')")));
    const QStringList before = rows("CpTyped");
    // The statements on the target connection are made to fail in turn, and after a failure the
    // table must read as it did before. A refill that deleted the old rows and did not bring them
    // back would be caught here.
    vrtest::FailEachStatementInTurn(
        conn(),
        [&] { return mdlSystem::DBUpdateTableSysToAdo(*source->conn, QStringLiteral("CpTyped")).toBool(); },
        [&](int) { ASSERT_EQ(rows("CpTyped"), before); }, 20);
    // The old rows 1 and 2 are gone, and the new ones keep the source's IDs 5 and 6; a refill does
    // not renumber.
    EXPECT_EQ(rows("CpTyped"), (QStringList{"5|1.5|2020-01-02 03:04:05|-1|n1", "6|<null>|<null>|0|n2"}));
    EXPECT_FALSE(mdlSystem::DBUpdateTableSysToAdo(*source->conn, QStringLiteral("NoSuchTable")).isValid());
}

VR_INSTANTIATE_DB_TEST(CopyRsTest);

// The configuration database under test and a default configuration file in the data folder.
class CfgImportTest : public vrtest::DbTest {
protected:
    QTemporaryDir programDir;
    // Stays open during the test so that a test can change the default file between two imports.
    // TearDown lets go of it before the temporary folder is removed.
    std::shared_ptr<Vollex11Conn> file;
    vdb::SchemaDef schema;

    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vdb::ParseSchemaFile(vrtest::SourcePath("/schema/vrcfg.schema"), &schema, &err))
            << err.toStdString();
        ASSERT_TRUE(vdb::CreateSchema(conn(), schema, &err)) << err.toStdString();
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        QDir(programDir.path()).mkpath(QStringLiteral("Data"));
        mdlApp::SetAppPath(programDir.path());
        gSession.RunInfo = 0;
        gDbSys = db->conn;
        // Only the bare name is set. The import looks for it in the Data folder under the
        // application path, which is why the file below is made there.
        gSoftParm.DftCfgFile = QStringLiteral("vrcfg106.sys");
        file = std::make_shared<Vollex11Conn>();
        file->DataSource = programDir.filePath(QStringLiteral("Data/vrcfg106.sys"));
        file->CreateIfMissing = true;
        ASSERT_TRUE(file->Open());
        ASSERT_TRUE(vdb::CreateSchema(*file, schema, &err)) << err.toStdString();
        ASSERT_TRUE(file->Execute(QStringLiteral("Insert Into GridList (GridType, SoftID, FixRows, "
                                                 "ChineseName) Values (99001, 106, 2, '新列表')")));
        ASSERT_TRUE(file->Execute(QStringLiteral(
            "Insert Into GridDisp (ID, GridType, OrderNo, [Key], Caption, Width) "
            "Values (1, 99001, 1, 'Code', '编号', 900), (2, 99001, 2, 'Name', '名称', 1500)")));
        ASSERT_TRUE(file->Execute(
            QStringLiteral("Insert Into OrderList (ID, OrderType, Caption) Values (77, 5101, '入库单')")));
        // IDs 3 and 4 are chosen so that renumbering shows: the configuration has no such rows, so
        // the imported ones must come out as 1 and 2.
        ASSERT_TRUE(file->Execute(QStringLiteral(
            "Insert Into OrderField (ID, ObjID, [Row], Col) Values (3, 77, 1, 1), (4, 77, 1, 2)")));
        ASSERT_TRUE(file->Execute(
            QStringLiteral("Insert Into DBTblList (ID, tblName, Caption) Values (88, 'Equip_X', '设备')")));
        ASSERT_TRUE(
            file->Execute(QStringLiteral("Insert Into DBTblField (ID, ObjID, Code) Values (1, 88, 'F1')")));
        ASSERT_NO_FATAL_FAILURE(fillConfiguration());
    }
    // What the configuration database holds already: another grid, an old layout of the same grid.
    void fillConfiguration() {
        // Emptying the tables first makes this repeatable: the failure test calls it before its
        // attempts, and the same starting IDs let each import give out the same new ones.
        for (const char* t :
             {"SysInfo", "GridList", "GridDisp", "OrderList", "OrderField", "DBTblList", "DBTblField"})
            ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From ") + QLatin1String(t)));
        ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into SysInfo (ValueF) Values (0)")));
        ASSERT_TRUE(conn().Execute(
            QStringLiteral("Insert Into GridList (GridType, SoftID, FixRows) Values (99001, 106, 1)")));
        // ID 5 belongs to the grid that the file replaces and ID 7 to another grid. With 7 as the
        // largest ID, the two imported rows must become 8 and 9.
        ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into GridDisp (ID, GridType, [Key], Width) Values "
                                                  "(5, 99001, 'Old', 10), (7, 99002, 'Keep', 20)")));
        ASSERT_TRUE(conn().Execute(
            QStringLiteral("Insert Into OrderList (ID, OrderType, Caption) Values (77, 5101, '旧')")));
    }
    void TearDown() override {
        file.reset();
        gDbSys.reset();
        gSoftParm.DftCfgFile.clear();
        mdlApp::SetAppPath(QString());
        DbTest::TearDown();
    }
    QStringList dump(const QString& sql) {
        QStringList out;
        RecordsetPtr rs = conn().OpenRecordset(sql);
        EXPECT_TRUE(rs) << conn().LastError().toStdString();
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->FieldCount(); ++i)
                cells << rs->Value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // SysInfo is left out on purpose of comparison: the flag may change while the configuration
    // still compares as equal, so tests check it separately through flag().
    QStringList configuration() {
        QStringList all;
        for (const char* t : {"GridList Order By GridType", "GridDisp Order By ID", "OrderList Order By ID",
                              "OrderField Order By ID", "DBTblList Order By ID", "DBTblField Order By ID"})
            all << dump(QStringLiteral("Select * From ") + QLatin1String(t));
        return all;
    }
    int flag() { return conn().Scalar(QStringLiteral("Select ValueF From SysInfo")).toInt(); }
    QStringList gridDisp() {
        return dump(QStringLiteral("Select ID, GridType, [Key], Width From GridDisp Order By ID"));
    }
};

TEST_P(CfgImportTest, ImportsOnceAndReplacesTheKeysRows) {
    mdlSystem::DBSysInit();
    EXPECT_EQ(flag(), 1);
    EXPECT_EQ(dump(QStringLiteral("Select GridType, FixRows, ChineseName From GridList")),
              QStringList{QStringLiteral("99001|2|新列表")});
    // The key's old layout is gone, other grids keep theirs, new rows are numbered after the largest ID.
    EXPECT_EQ(gridDisp(), (QStringList{"7|99002|Keep|20", "8|99001|Code|900", "9|99001|Name|1500"}));
    EXPECT_EQ(dump(QStringLiteral("Select ID, Caption From OrderList")),
              QStringList{QStringLiteral("77|入库单")});
    // The parent keeps its ID 77 from the file, so ObjID still points to it although the rows
    // beneath are renumbered from 3 and 4 to 1 and 2.
    EXPECT_EQ(dump(QStringLiteral("Select ID, ObjID, Col From OrderField Order By ID")),
              (QStringList{"1|77|1", "2|77|2"}));
    EXPECT_EQ(dump(QStringLiteral("Select ID, tblName From DBTblList")),
              QStringList{QStringLiteral("88|Equip_X")});
    EXPECT_EQ(dump(QStringLiteral("Select ID, ObjID, Code From DBTblField")),
              QStringList{QStringLiteral("1|88|F1")});

    // Not twice: later changes to the file are not taken.
    const QStringList imported = configuration();
    ASSERT_TRUE(file->Execute(QStringLiteral("Update GridDisp Set Width=1")));
    mdlSystem::DBSysInit();
    EXPECT_EQ(configuration(), imported);
}

TEST_P(CfgImportTest, WithoutAFlagRowTheImportRunsAtEveryStart) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From SysInfo")));
    mdlSystem::DBSysInit();
    // The import does not add a flag row of its own, so it has nowhere to note that it ran.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From SysInfo")).toInt(), 0);
    EXPECT_EQ(gridDisp(), (QStringList{"7|99002|Keep|20", "8|99001|Code|900", "9|99001|Name|1500"}));
    ASSERT_TRUE(file->Execute(QStringLiteral("Update GridDisp Set Width=1")));
    mdlSystem::DBSysInit(); // no flag kept: the changed file is taken again
    // Leaves the ID out and sorts by key, because this test does not settle which numbers a
    // repeated import gives out.
    EXPECT_EQ(dump(QStringLiteral("Select GridType, [Key], Width From GridDisp Order By GridType, [Key]")),
              (QStringList{"99001|Code|1", "99001|Name|1", "99002|Keep|20"}));
}

TEST_P(CfgImportTest, NoFileOrAMissingFileSetsTheFlagSilently) {
    const QStringList before = configuration();
    for (const char* name : {"", "missing.sys"}) {
        SCOPED_TRACE(name);
        // The first pass leaves the flag at 1. Unless it is set back, the second pass would skip
        // the import and never look for its file.
        ASSERT_TRUE(conn().Execute(QStringLiteral("Update SysInfo Set ValueF=0")));
        gSoftParm.DftCfgFile = QString::fromLatin1(name);
        mdlSystem::DBSysInit();
        EXPECT_EQ(flag(), 1); // not tried again
        EXPECT_EQ(configuration(), before);
    }
    // Looking for a missing file must not create an empty one, and the absence of an error log
    // shows that this case is not treated as a failure.
    EXPECT_FALSE(QFile::exists(programDir.filePath(QStringLiteral("Data/missing.sys"))));
    EXPECT_FALSE(QFile::exists(programDir.filePath(QStringLiteral("Log/ErrorOper.log"))));
}

TEST_P(CfgImportTest, AFailingImportLeavesTheConfigurationAsItWas) {
    const QStringList before = configuration();
    mdlSystem::DBSysInit();
    const QStringList imported = configuration();
    // If the import changed nothing, a rolled back attempt and a finished one would look the same
    // and the checks below would prove nothing.
    ASSERT_NE(imported, before);
    const int failed = vrtest::FailEachStatementInTurn(
        conn(), {.prepare = [&] { ASSERT_NO_FATAL_FAILURE(fillConfiguration()); },
                 .op =
                     [&] {
                         // DBSysInit reports no result, so the operation always answers true, and
                         // whether the import took place is judged by comparing the configuration
                         // with the clean run's.
                         mdlSystem::DBSysInit();
                         return true;
                     },
                 .landed = [&] { return configuration() == imported; },
                 .afterFailure =
                     [&](int) {
                         ASSERT_EQ(configuration(), before);
                         // The flag says done exactly when the import landed.
                         EXPECT_EQ(flag(), 0);
                     },
                 .afterPassedOver = [&](int) { EXPECT_EQ(flag(), 1); },
                 .first = 2}); // past reading the flag
    EXPECT_EQ(flag(), 1);
    // Guards against a loop that ends too early: more than five statements must have failed, so
    // the failures reached well into the import.
    EXPECT_GT(failed, 5);
    EXPECT_TRUE(QFile::exists(programDir.filePath(QStringLiteral("Log/ErrorOper.log"))));
}

VR_INSTANTIATE_DB_TEST(CfgImportTest);

} // namespace
