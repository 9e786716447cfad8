// The engine's work beyond statements, asked of the connection on both engines: databases made,
// renamed and dropped, other sessions counted and ended, dumps restored.
#include "platform/db/db_file_copy.h"
#include "platform/db/vollex11_conn.h"
#include "support/db_test_support.h"
#include "support/wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <thread>

using vrtest::DbTest;

namespace {

class DbAdminTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (isPg()) {
            vrtest::ConfigureServer(m_server);
            ASSERT_TRUE(m_server.Open()) << m_server.LastError().toStdString();
        }
    }
    void TearDown() override {
        for (const QString& n : m_made)
            server().DropDatabase(n);
        DbTest::TearDown();
    }
    // The server connection; for the file engine the test's own file, whose folder holds the others.
    Vollex11Conn& server() { return isPg() ? m_server : conn(); }
    QString newName() {
        const QString stem = QStringLiteral("vrt_adm_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        m_made << (isPg() ? stem : stem + QStringLiteral(".sys"));
        return m_made.last();
    }
    int rows(Vollex11Conn& c) { return c.Scalar(QStringLiteral("Select Count(*) From Kept")).toInt(); }
    void configureFor(Vollex11Conn& c, const QString& name) {
        db->Configure(c);
        if (isPg())
            c.Database = name;
        else
            c.DataSource = server().DatabaseName(name);
    }
    // A new database that holds its own name, to tell it by after renames.
    void makeMarked(const QString& name) {
        ASSERT_TRUE(server().CreateDatabase(name)) << server().LastError().toStdString();
        Vollex11Conn c;
        configureFor(c, name);
        ASSERT_TRUE(c.Open()) << c.LastError().toStdString();
        ASSERT_TRUE(vdb::InstallPgFunctions(c)) << c.LastError().toStdString(); // the text type
        ASSERT_TRUE(c.Execute(QStringLiteral("Create Table Kept (Body varchar(60))"))) << c.LastError().toStdString();
        ASSERT_TRUE(c.ExecuteP(QStringLiteral("Insert Into Kept (Body) Values (?)"), {name}));
    }
    // The name each database answers to holds: the mark of the database that has it, empty when none.
    QStringList marks(const QStringList& names) {
        QStringList found;
        for (const QString& name : names) {
            if (!server().IsExistDB(name)) {
                found << QString();
                continue;
            }
            Vollex11Conn c;
            configureFor(c, name);
            found << (c.Open() ? c.Scalar(QStringLiteral("Select Body From Kept")).toString()
                               : QStringLiteral("<cannot open>"));
        }
        return found;
    }

    Vollex11Conn m_server;
    QStringList m_made;
};

TEST_P(DbAdminTest, DatabasesAreMadeRenamedAndDropped) {
    Vollex11Conn& s = server();
    const QString a = newName(), b = newName();
    ASSERT_TRUE(s.CreateDatabase(a)) << s.LastError().toStdString();
    EXPECT_TRUE(s.IsExistDB(a));
    EXPECT_FALSE(s.DatabaseName(a).isEmpty());
    EXPECT_FALSE(s.CreateDatabase(a)) << "made twice";
    EXPECT_FALSE(s.LastError().isEmpty());

    ASSERT_TRUE(s.RenameDatabase(a, b)) << s.LastError().toStdString();
    EXPECT_FALSE(s.IsExistDB(a));
    EXPECT_TRUE(s.IsExistDB(b));
    EXPECT_FALSE(s.RenameDatabase(a, b)) << "renamed a database that is gone";

    EXPECT_TRUE(s.DropDatabase(b)) << s.LastError().toStdString();
    EXPECT_FALSE(s.IsExistDB(b));
    EXPECT_TRUE(s.DropDatabase(b)) << "a database that is not there is no failure";
    if (isPg()) {
        for (const QString& bad :
             {QStringLiteral("x; Drop Database postgres"), QStringLiteral("a\"b"), QString()})
            EXPECT_FALSE(s.CreateDatabase(bad)) << bad.toStdString();
        EXPECT_TRUE(s.IsSystemDatabase(QStringLiteral("Template1")));
        EXPECT_TRUE(s.DatabaseNames().contains(db->dbName, Qt::CaseInsensitive));
    }
}

TEST_P(DbAdminTest, OtherSessionsAreCountedAndEnded) {
    auto other = db->OpenAnother();
    ASSERT_TRUE(other->IsOpen());
    if (!isPg()) {
        EXPECT_EQ(server().OtherSessions(db->dbName), -1);
        EXPECT_FALSE(server().LastError().isEmpty());
        EXPECT_FALSE(server().EndOtherSessions(db->dbName));
        return;
    }
    EXPECT_EQ(server().OtherSessions(db->dbName.toUpper()), 2);
    ASSERT_TRUE(server().EndOtherSessions(db->dbName)) << server().LastError().toStdString();
    int left = -1;
    for (QDeadlineTimer deadline(vrtest::kWaitMs);
         (left = server().OtherSessions(db->dbName)) != 0 && !deadline.hasExpired();)
        QThread::msleep(10);
    EXPECT_EQ(left, 0);
    EXPECT_FALSE(other->Execute(QStringLiteral("Select 1")));
}

TEST_P(DbAdminTest, ADumpRestoresIntoAnotherDatabase) {
    ASSERT_TRUE(
        conn().Execute(QStringLiteral("Create Table Kept (ID integer PRIMARY KEY, Body varchar(20))")));
    for (int i = 1; i <= 25; ++i)
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Kept (ID, Body) Values (?, ?)"),
                                    {i, QStringLiteral("行%1").arg(i)}));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dump.bak"));
    ASSERT_TRUE(conn().DumpDatabase(isPg() ? db->dbName : QString(), file))
        << conn().LastError().toStdString();
    ASSERT_TRUE(QFileInfo(file).size() > 0);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.part")}).isEmpty());

    const QString copy = newName();
    if (isPg()) {
        ASSERT_TRUE(server().CreateDatabase(copy)) << server().LastError().toStdString();
    }
    ASSERT_TRUE(server().RestoreDatabase(file, copy)) << server().LastError().toStdString();
    Vollex11Conn c;
    db->Configure(c);
    if (isPg())
        c.Database = copy;
    else
        c.DataSource = server().DatabaseName(copy);
    ASSERT_TRUE(c.Open()) << c.LastError().toStdString();
    EXPECT_TRUE(c.CheckIntegrity()) << c.LastError().toStdString();
    EXPECT_EQ(rows(c), 25);
    EXPECT_EQ(c.Scalar(QStringLiteral("Select Body From Kept Where ID=7")).toString(), QStringLiteral("行7"));
    c.Close();

    EXPECT_FALSE(server().RestoreDatabase(dir.filePath(QStringLiteral("none.bak")), copy));
    EXPECT_FALSE(server().LastError().isEmpty());
}

// The live database steps aside and its replacement takes the name in one step: when the second
// rename cannot land, the first is undone with it.
TEST_P(DbAdminTest, RenamesLandTogetherOrNotAtAll) {
    const QString live = newName(), staged = newName(), retired = newName(), taken = newName();
    for (const QString& name : {live, staged, taken})
        ASSERT_NO_FATAL_FAILURE(makeMarked(name));
    const QStringList names{live, staged, retired, taken};
    const QStringList before{live, staged, QString(), taken};

    EXPECT_FALSE(server().RenameDatabases({{live, retired}, {staged, taken}}));
    EXPECT_FALSE(server().LastError().isEmpty());
    EXPECT_EQ(marks(names), before);

    ASSERT_TRUE(server().RenameDatabases({{live, retired}, {staged, live}})) << server().LastError().toStdString();
    EXPECT_EQ(marks(names), (QStringList{staged, QString(), live, taken}));
}

// On the server both renames are one transaction: its session killed between them (as when the
// program dies there) leaves every name as it was, and no one ever sees the live name missing.
TEST_P(DbAdminTest, ASwitchCutBetweenItsRenamesChangesNothing) {
    if (!isPg()) GTEST_SKIP() << "server databases only";
    const QString live = newName(), staged = newName(), retired = newName();
    for (const QString& name : {live, staged})
        ASSERT_NO_FATAL_FAILURE(makeMarked(name));
    // Another session holds the replacement's name, so the second rename waits behind it.
    Vollex11Conn holder;
    vrtest::ConfigureServer(holder);
    ASSERT_TRUE(holder.Open());
    ASSERT_TRUE(holder.ExecuteScript(QStringLiteral("BEGIN; COMMENT ON DATABASE %1 IS 'held'").arg(staged)))
        << holder.LastError().toStdString();

    Vollex11Conn switcher;
    vrtest::ConfigureServer(switcher);
    ASSERT_TRUE(switcher.Open());
    bool switched = true;
    std::thread run([&] { switched = switcher.RenameDatabases({{live, retired}, {staged, live}}); });
    auto release = qScopeGuard([&] {
        holder.Close();
        run.join();
    });
    // The switch's session waiting on its second rename: the first has run.
    int pid = 0;
    const QDeadlineTimer deadline(vrtest::kWaitMs);
    while (pid == 0 && !deadline.hasExpired()) {
        RecordsetPtr rs = server().OpenRecordset(
            QStringLiteral("Select pid, query From pg_stat_activity Where wait_event_type='Lock'"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            if (rs->Value(1).toString().startsWith(QStringLiteral("ALTER DATABASE \"%1\"").arg(staged)))
                pid = rs->Value(0).toInt();
        if (pid == 0) QThread::msleep(20);
    }
    ASSERT_NE(pid, 0);
    // Read from the catalogue: a connection to either would wait for the switch to end.
    EXPECT_TRUE(server().IsExistDB(live));
    EXPECT_FALSE(server().IsExistDB(retired));
    // The program dies: its server session goes with it.
    EXPECT_TRUE(server().Execute(QStringLiteral("Select pg_terminate_backend(%1)").arg(pid)));
    release.dismiss();
    holder.Close();
    run.join();
    EXPECT_FALSE(switched);
    EXPECT_EQ(marks({live, staged, retired}), (QStringList{live, staged, QString()}));
}

VR_INSTANTIATE_DB_TEST(DbAdminTest);

} // namespace

// A file cut short within its last page is refused by the copy, whichever mode it is in, and the
// target is not made; the whole file copies.
TEST(DatabaseFileCopy, AFileCutShortIsRefusedAndNothingIsMade) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* mode : {"WAL", "DELETE"}) {
        SCOPED_TRACE(mode);
        const QString source = dir.filePath(QStringLiteral("src-%1.sys").arg(QLatin1String(mode)));
        {
            vdb::Vollex11Conn c;
            c.DBType = 0;
            c.DataSource = source;
            c.CreateIfMissing = true;
            ASSERT_TRUE(c.Open()) << c.LastError().toStdString();
            ASSERT_TRUE(c.Execute(QStringLiteral("PRAGMA journal_mode=") + QLatin1String(mode)));
            ASSERT_TRUE(c.Execute(QStringLiteral("Create Table T (V Text)")));
            ASSERT_TRUE(c.Execute(QStringLiteral("Insert Into T Values ('BAK')")));
            c.Execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        QFile::remove(source + QStringLiteral("-wal"));
        QFile::remove(source + QStringLiteral("-shm"));
        const QString whole = dir.filePath(QStringLiteral("whole-%1.sys").arg(QLatin1String(mode)));
        EXPECT_EQ(vdb::CopyDatabaseFile(source, whole), QString());
        EXPECT_TRUE(QFileInfo::exists(whole));
        QFile f(source);
        ASSERT_TRUE(f.resize(f.size() - 1));
        const QString cut = dir.filePath(QStringLiteral("cut-%1.sys").arg(QLatin1String(mode)));
        EXPECT_FALSE(vdb::CopyDatabaseFile(source, cut).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(cut));
    }
}
