// A build never replaces a user's data: the build makes pristine templates and copies a working file
// only where it is missing; a changed schema reaches the working account set through the program's
// upgrade when it opens it. The fixed databases of the data folder gain the shipped rows they lack and
// keep what the user changed. On both engines, with the real maker and the build's copy step.
#include "app/session.h"
#include "app/sys_db.h"
#include "core/app_info.h"
#include "core/msg_box.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "platform/vb/codepage.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

void writeFile(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(text.toUtf8());
}

QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Readable and writable by its owner, by nobody else.
bool ownerOnly(const QString& file) {
    const QFileDevice::Permissions p = QFile::permissions(file);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (p & QFileDevice::ReadOwner) && (p & QFileDevice::WriteOwner) && !(p & others);
}

// Copies the shipped text of one database (its schema and rows) into a schema folder.
void copySchema(const QString& db, const QString& to) {
    const QDir from(vrtest::SourcePath("/schema"));
    ASSERT_TRUE(QDir().mkpath(to));
    ASSERT_TRUE(QFile::copy(from.filePath(db + QStringLiteral(".schema")),
                            QDir(to).filePath(db + QStringLiteral(".schema"))));
    QDirIterator it(from.filePath(db), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(from.relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::copy(file, target)) << file.toStdString();
    }
}

// Raises the version of a schema text by one; returns the new version.
int raiseVersion(const QString& schemaFile) {
    QString text = readFile(schemaFile);
    const QRegularExpression re(QStringLiteral("^version (\\d+) "), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(text);
    EXPECT_TRUE(m.hasMatch());
    const int next = m.captured(1).toInt() + 1;
    text.replace(m.capturedStart(1), m.capturedLength(1), QString::number(next));
    writeFile(schemaFile, text);
    return next;
}

class KeepDataTest : public vrtest::DbTest {
protected:
    QTemporaryDir root;
    QString data, schema;
    MsgBoxCapture boxes;

    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Run mode 1: the data folder beside the program folder, the schema text inside it.
        QDir(root.path()).mkpath(QStringLiteral("bin/Log"));
        mdlApp::SetAppPath(root.filePath(QStringLiteral("bin")));
        gSession.RunInfo = 1;
        data = root.filePath(QStringLiteral("Data"));
        schema = data + QStringLiteral("/schema");
        ASSERT_EQ(mdlSystem::DataPath(), data + QLatin1Char('/'));
        ASSERT_NO_FATAL_FAILURE(copySchema(QStringLiteral("tmpvr"), schema));
    }
    void TearDown() override {
        gSession = SessionRecord();
        mdlApp::SetAppPath(QString());
        DbTest::TearDown();
    }

    static int runTool(const QString& program, const QStringList& args, QString* output) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(120000)) return -1;
        *output = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // What the build does: the maker writes the template (or, on the server, the database), then the
    // working file is copied from the template where it is missing.
    void build() {
        QString out;
        if (isPg()) {
            const QString server =
                qEnvironmentVariable("VR_PG_HOST") + QLatin1Char(':') + qEnvironmentVariable("VR_PG_PORT");
            ASSERT_EQ(runTool(vrtest::BinaryPath("/tools/vrdbmaker"),
                              {QStringLiteral("pg"), schema, QStringLiteral("tmpvr"), server,
                               qEnvironmentVariable("VR_PG_USER"), db->dbName},
                              &out),
                      0)
                << out.toStdString();
            return;
        }
        ASSERT_EQ(runTool(vrtest::BinaryPath("/tools/vrdbmaker"),
                          {QStringLiteral("sqlite"), schema, QStringLiteral("tmpvr"),
                           data + QStringLiteral("/template/tmpvr.sys")},
                          &out),
                  0)
            << out.toStdString();
        ASSERT_EQ(runTool(QStringLiteral(VR_CMAKE_COMMAND),
                          {QStringLiteral("-DDATA_DIR=") + data,
                           QStringLiteral("-DTEMPLATE_DIR=") + data + QStringLiteral("/template"),
                           QStringLiteral("-DFILES=tmpvr.sys"), QStringLiteral("-P"),
                           vrtest::SourcePath("/schema/copy_missing.cmake")},
                          &out),
                  0)
            << out.toStdString();
    }

    // Opens the working account set as the program does (and so upgrades it).
    std::shared_ptr<Vollex11Conn> open() {
        gSession.DBType = isPg() ? 1 : 0;
        if (isPg()) {
            Vollex11Conn probe;
            db->Configure(probe);
            gSession.DBSource = probe.DataSource;
            gSession.DBName = probe.Database;
            gSession.DBUser = probe.User;
            gSession.DBPwd = probe.Password;
        } else {
            gSession.DBSource = data + QStringLiteral("/tmpvr.sys");
        }
        std::shared_ptr<Vollex11Conn> conn;
        EXPECT_TRUE(mdlSystem::DBAdoConnect(conn));
        return conn;
    }

    // A direct look at the working account set, without the program's upgrade.
    std::shared_ptr<Vollex11Conn> peek() {
        auto c = std::make_shared<Vollex11Conn>();
        if (isPg()) {
            db->Configure(*c);
        } else {
            c->DBType = 0;
            c->DataSource = data + QStringLiteral("/tmpvr.sys");
        }
        EXPECT_TRUE(c->Open()) << c->LastError().toStdString();
        return c;
    }

    static bool hasColumn(Vollex11Conn& c, const QString& table, const QString& column) {
        RecordsetPtr rs = c.OpenRecordset(QStringLiteral("Select * From %1 Where 1=-1").arg(table));
        return rs && rs->HasField(column);
    }

    // A record added through the program's record layer.
    static void addEquipment(Vollex11Conn& c) {
        RecordsetPtr rs = c.OpenRecordset(QStringLiteral("Select * From EquipMent Where 1=-1"));
        ASSERT_TRUE(rs) << c.LastError().toStdString();
        rs->AddNew();
        rs->SetValue(QStringLiteral("ID"), 1);
        rs->SetValue(QStringLiteral("Code"), QStringLiteral("E-1"));
        rs->SetValue(QStringLiteral("Name"), QStringLiteral("数控车床"));
        ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
    }

    // The schema text gains a column of the equipment table and a table; its version is raised.
    int changeSchema() {
        const QString file = schema + QStringLiteral("/tmpvr.schema");
        QString text = readFile(file);
        text.replace(
            QRegularExpression(QStringLiteral("^table EquipMent\\n"), QRegularExpression::MultilineOption),
            QStringLiteral("table EquipMent\n    KeepNote text(50)\n"));
        text += QStringLiteral("\ntable KeepLog\n    ID long key\n    Note text\n");
        writeFile(file, text);
        return raiseVersion(file);
    }

    int storedVersion(Vollex11Conn& c) {
        vdb::SchemaDef parsed;
        QString err;
        EXPECT_TRUE(vdb::ParseSchemaFile(schema + QStringLiteral("/tmpvr.schema"), &parsed, &err));
        return vdb::StoredSchemaVersion(c, parsed);
    }
};

TEST_P(KeepDataTest, ARebuildKeepsTheRecordsAndTheProgramUpgradesTheAccountSet) {
    ASSERT_NO_FATAL_FAILURE(build());
    {
        auto conn = open();
        ASSERT_TRUE(conn && conn->IsOpen());
        ASSERT_NO_FATAL_FAILURE(addEquipment(*conn));
    }
    const int version = changeSchema();
    ASSERT_NO_FATAL_FAILURE(build());
    {
        // The build left the working account set as it was: the record, the old structure.
        auto c = peek();
        EXPECT_EQ(c->Scalar(QStringLiteral("Select Name From EquipMent Where Code='E-1'")).toString(),
                  QStringLiteral("数控车床"));
        EXPECT_FALSE(hasColumn(*c, QStringLiteral("EquipMent"), QStringLiteral("KeepNote")));
        EXPECT_EQ(storedVersion(*c), version - 1);
    }
    if (!isPg()) {
        // The template is made anew: new account sets start from the new structure, empty.
        Vollex11Conn t;
        t.DataSource = data + QStringLiteral("/template/tmpvr.sys");
        ASSERT_TRUE(t.Open());
        EXPECT_TRUE(hasColumn(t, QStringLiteral("EquipMent"), QStringLiteral("KeepNote")));
        EXPECT_EQ(t.Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 0);
        // The working file is the user's alone.
        EXPECT_TRUE(ownerOnly(data + QStringLiteral("/tmpvr.sys")));
    }
    auto conn = open();
    ASSERT_TRUE(conn && conn->IsOpen());
    EXPECT_EQ(conn->Scalar(QStringLiteral("Select Name From EquipMent Where Code='E-1'")).toString(),
              QStringLiteral("数控车床"));
    EXPECT_TRUE(hasColumn(*conn, QStringLiteral("EquipMent"), QStringLiteral("KeepNote")));
    EXPECT_TRUE(conn->Execute(QStringLiteral("Insert Into KeepLog (ID, Note) Values (1, '保留')")));
    EXPECT_EQ(conn->Scalar(QStringLiteral("Select Max(SchemaVer) From Sys_DBInfo")).toInt(), version);
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    const QString log = vb::FromCP936([&] {
        QFile f(root.filePath(QStringLiteral("bin/Log/LogInfo.log")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    EXPECT_TRUE(
        log.contains(QStringLiteral("tmpvr 的结构已从版本 %1 升级到版本 %2").arg(version - 1).arg(version)))
        << log.toStdString();
}

// An upgrade that fails leaves the account set as it was, says so without SQL, and the account set
// still opens; the next opening with a sound schema upgrades it.
TEST_P(KeepDataTest, AFailedUpgradeLeavesTheAccountSetAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(build());
    {
        auto conn = open();
        ASSERT_NO_FATAL_FAILURE(addEquipment(*conn));
    }
    const QString file = schema + QStringLiteral("/tmpvr.schema");
    const QString sound = readFile(file);
    const int version = changeSchema();
    writeFile(file,
              readFile(file) + QStringLiteral("\nview v_KeepBroken\n    Select * From KeepLog Where\n"));

    auto conn = open();
    ASSERT_TRUE(conn && conn->IsOpen());
    ASSERT_EQ(boxes.Count(), 1);
    const QString prompt = boxes.LastPrompt();
    EXPECT_TRUE(prompt.contains(
        QStringLiteral("未能从版本 %1 升级到版本 %2，已保持原样").arg(version - 1).arg(version)))
        << prompt.toStdString();
    EXPECT_FALSE(prompt.contains(QStringLiteral("Select"), Qt::CaseInsensitive)) << prompt.toStdString();
    EXPECT_FALSE(conn->IsExistTable(QStringLiteral("KeepLog")));
    EXPECT_FALSE(hasColumn(*conn, QStringLiteral("EquipMent"), QStringLiteral("KeepNote")));
    EXPECT_EQ(storedVersion(*conn), version - 1);
    EXPECT_EQ(conn->Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 1);
    conn.reset();

    writeFile(file, sound);
    changeSchema();
    conn = open();
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(conn->IsExistTable(QStringLiteral("KeepLog")));
    EXPECT_EQ(storedVersion(*conn), version);
    EXPECT_EQ(conn->Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 1);
}

VR_INSTANTIATE_DB_TEST(KeepDataTest);

class FixedDbUpgradeTest : public vrtest::DbTest {
protected:
    QTemporaryDir programDir, schemaDir;
    MsgBoxCapture boxes;
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        mdlSystem::SetSchemaDir(schemaDir.path());
    }
    void TearDown() override {
        mdlSystem::SetSchemaDir(QString());
        mdlApp::SetAppPath(QString());
        DbTest::TearDown();
    }
    int number(const QString& sql) { return conn().Scalar(sql).toInt(); }
    QString infoLog() {
        QFile f(QDir(programDir.path()).filePath(QStringLiteral("Log/LogInfo.log")));
        return f.open(QIODevice::ReadOnly) ? vb::FromCP936(f.readAll()) : QString();
    }
};

// A new grid arrives whole; a grid the user has (and changed) stays as the user left it, a row the
// user removed stays removed; version rows of the configuration are the program's own.
TEST_P(FixedDbUpgradeTest, TheConfigurationGainsNewShippedRowsAndKeepsTheUsersChanges) {
    const QString dir = schemaDir.path();
    ASSERT_NO_FATAL_FAILURE(copySchema(QStringLiteral("vrcfg"), dir));
    QString err;
    ASSERT_TRUE(vdb::MakeDatabase(conn(), dir, QStringLiteral("vrcfg"), &err)) << err.toStdString();
    for (const QString& s :
         {QStringLiteral("Update GridList Set ChineseName='我的设备' Where GridType=6020"),
          QStringLiteral("Delete From GridDisp Where ID=(Select Max(ID) From GridDisp Where GridType=6020)")})
        ASSERT_TRUE(conn().Execute(s)) << conn().LastError().toStdString();
    const int grid6020 = number(QStringLiteral("Select Count(*) From GridDisp Where GridType=6020"));
    const int lastId = number(QStringLiteral("Select Max(ID) From GridDisp"));
    const int infoRows = number(QStringLiteral("Select Count(*) From DBInfo"));

    writeFile(dir + QStringLiteral("/vrcfg/GridList/99001.rows"),
              QStringLiteral("GridType\tSoftID\tChineseName\n99001\t106\t新表格\n"));
    writeFile(
        dir + QStringLiteral("/vrcfg/GridDisp/99001.rows"),
        QStringLiteral("GridType\tOrderNo\tKey\tCaption\n99001\t1\tCode\t编号\n99001\t2\tName\t名称\n"));
    writeFile(dir + QStringLiteral("/vrcfg/GridDisp/6020b.rows"),
              QStringLiteral("GridType\tOrderNo\tKey\tCaption\n6020\t99\tKeepNew\t新列\n"));
    writeFile(dir + QStringLiteral("/vrcfg/SysVer.rows"),
              readFile(dir + QStringLiteral("/vrcfg/SysVer.rows")) + QStringLiteral("8\n"));
    writeFile(dir + QStringLiteral("/vrcfg/DBInfo.rows"),
              readFile(dir + QStringLiteral("/vrcfg/DBInfo.rows")) + QStringLiteral("14\t14\n"));
    const int version = raiseVersion(dir + QStringLiteral("/vrcfg.schema"));

    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    EXPECT_EQ(
        conn().Scalar(QStringLiteral("Select ChineseName From GridList Where GridType=99001")).toString(),
        QStringLiteral("新表格"));
    EXPECT_EQ(
        conn().Scalar(QStringLiteral("Select ChineseName From GridList Where GridType=6020")).toString(),
        QStringLiteral("我的设备"));
    EXPECT_EQ(
        number(QStringLiteral("Select Count(*) From GridDisp Where GridType=99001 And ID>%1").arg(lastId)),
        2);
    EXPECT_EQ(number(QStringLiteral("Select Count(Distinct ID) From GridDisp")),
              number(QStringLiteral("Select Count(*) From GridDisp")));
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From GridDisp Where GridType=6020")), grid6020);
    EXPECT_EQ(number(QStringLiteral("Select Max(ValueF) From SysVer")), 8);
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From DBInfo")), infoRows);
    EXPECT_EQ(number(QStringLiteral("Select Max(SchemaVer) From DBInfo")), version);
    EXPECT_TRUE(infoLog().contains(QStringLiteral("GridDisp: 2 shipped rows added")))
        << infoLog().toStdString();
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();

    // Current now: a second opening adds nothing.
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From GridDisp Where GridType=99001")), 2);
}

// The language and manager databases of earlier builds had no version row: they are taken as
// version 0 and upgraded, keeping their rows.
TEST_P(FixedDbUpgradeTest, ALanguageOrManagerDatabaseWithoutVersionRowIsUpgraded) {
    struct Case {
        QString db, userRow, check;
    };
    for (const Case& c :
         {Case{QStringLiteral("vrLan"),
               QStringLiteral(
                   "Insert Into FrmDetail (ID, ObjID, Code, Caption) Values (1, 1, 'cmdOK', '好的')"),
               QStringLiteral("Select Caption From FrmDetail Where ID=1")},
          Case{QStringLiteral("dbmng"),
               QStringLiteral("Insert Into DBList (DBName, ChineseName) Values ('vr1', '好的')"),
               QStringLiteral("Select ChineseName From DBList Where DBName='vr1'")}}) {
        SCOPED_TRACE(c.db.toStdString());
        ASSERT_NO_FATAL_FAILURE(copySchema(c.db, schemaDir.path()));
        vdb::SchemaDef shipped, earlier;
        QString err;
        ASSERT_TRUE(
            vdb::ParseSchemaFile(schemaDir.filePath(c.db + QStringLiteral(".schema")), &shipped, &err));
        earlier = shipped;
        earlier.version = 0;
        earlier.tables.removeIf([&](const vdb::TableDef& t) { return t.name == shipped.versionTable; });
        vrtest::TempDatabase made(GetParam());
        ASSERT_TRUE(made.ok()) << made.error.toStdString();
        ASSERT_TRUE(vdb::CreateSchema(*made.conn, earlier, &err)) << err.toStdString();
        ASSERT_TRUE(made.conn->Execute(c.userRow));
        EXPECT_EQ(vdb::StoredSchemaVersion(*made.conn, shipped), -1);

        EXPECT_TRUE(mdlSystem::UpgradeDataDb(*made.conn, c.db));
        EXPECT_EQ(vdb::StoredSchemaVersion(*made.conn, shipped), shipped.version);
        EXPECT_EQ(made.conn->Scalar(c.check).toString(), QStringLiteral("好的"));
        EXPECT_FALSE(mdlSystem::UpgradeDataDb(*made.conn, c.db));
    }
    // An empty database is none of them (a manager database the administrator made by hand, say).
    vrtest::TempDatabase empty(GetParam());
    ASSERT_TRUE(empty.ok()) << empty.error.toStdString();
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(*empty.conn, QStringLiteral("dbmng")));
    EXPECT_FALSE(empty.conn->IsExistTable(QStringLiteral("SchemaInfo")));
    // An account set is never taken for one without its version row.
    vdb::SchemaDef tmpvr;
    QString err;
    ASSERT_NO_FATAL_FAILURE(copySchema(QStringLiteral("tmpvr"), schemaDir.path()));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Create Table Sys_DBInfo (DBVer integer)")));
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_FALSE(conn().IsExistTable(QStringLiteral("EquipMent")));
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
}

VR_INSTANTIATE_DB_TEST(FixedDbUpgradeTest);

// The program makes a missing working file from its template, and never copies over one that exists.
TEST(DataFiles, AMissingWorkingFileIsMadeFromItsTemplateAndAnExistingOneIsKept) {
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("bin/Log"));
    mdlApp::SetAppPath(root.filePath(QStringLiteral("bin")));
    gSession.RunInfo = 1;
    const QString data = mdlSystem::DataPath();
    QDir().mkpath(data + QStringLiteral("template"));
    ASSERT_TRUE(QFile::copy(vrtest::BinaryPath("/Data/template/vrcfg.sys"),
                            mdlSystem::TemplateFile(QStringLiteral("vrcfg.sys"))));
    EXPECT_FALSE(mdlSystem::EnsureDataFile(QStringLiteral("vrLan.sys"))); // no template, no file

    ASSERT_TRUE(mdlSystem::EnsureDataFile(QStringLiteral("vrcfg.sys")));
    const QString file = data + QStringLiteral("vrcfg.sys");
    EXPECT_TRUE(ownerOnly(file));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".part")));
    {
        Vollex11Conn c;
        c.DataSource = file;
        ASSERT_TRUE(c.Open());
        ASSERT_TRUE(c.Execute(QStringLiteral("Insert Into SysVer (ValueF) Values (99)")));
    }
    ASSERT_TRUE(mdlSystem::EnsureDataFile(QStringLiteral("vrcfg.sys")));
    Vollex11Conn c;
    c.DataSource = file;
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(c.Scalar(QStringLiteral("Select Max(ValueF) From SysVer")).toInt(), 99);
    c.Close();
    gSession = SessionRecord();
    mdlApp::SetAppPath(QString());
}

} // namespace
