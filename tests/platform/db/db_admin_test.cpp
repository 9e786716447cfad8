// The engine's work beyond statements, asked of the connection on both engines: databases made,
// renamed and dropped, other sessions counted and ended, dumps restored.
#include "support/db_test_support.h"
#include "support/wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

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

VR_INSTANTIATE_DB_TEST(DbAdminTest);

} // namespace
