#include "accounts/compact_db.h"
#include "accounts_fixture.h"
#include "app/session.h"
#include "document_windows.h"
#include "support/db_test_support.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using apptest::AppFolder;

namespace {

class CompactDbTest : public vrtest::DbTest {};

} // namespace

// A file shrinks after deletions; a server account set is not compacted and the user is told so.
// Either way the session is left without an account-set connection.
TEST_P(CompactDbTest, CompactsTheFileAndReportsTheOutcome) {
    AppFolder folder(1);
    ASSERT_TRUE(conn().Execute(QStringLiteral("Create Table Big (ID integer, Body text)")));
    const QString body(4000, QLatin1Char('x'));
    ASSERT_TRUE(conn().BeginTrans());
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Big (ID, Body) Values (?, ?)"), {i, body}));
    ASSERT_TRUE(conn().CommitTrans());
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Big Where ID >= 10")));
    gSession.DbConn = db->conn;
    conn().Close(); // the write-ahead log goes into the file
    const qint64 before = isPg() ? 0 : QFileInfo(db->dbName).size();
    conn().Open();

    const bool ok = mdlSystem::CompactDatabase(gSession.DbConn);

    EXPECT_FALSE(gSession.DbConn);
    ASSERT_EQ(folder.boxes.Count(), 1);
    if (isPg()) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(folder.boxes.LastPrompt(), QStringLiteral("压缩数据库失败！"));
        EXPECT_EQ(folder.boxes.Messages()[0].Icon(), vbCritical);
        return;
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(folder.boxes.LastPrompt(), QStringLiteral("已经成功压缩数据库了！"));
    EXPECT_EQ(folder.boxes.Messages()[0].Icon(), vbInformation);
    const qint64 after = QFileInfo(db->dbName).size();
    EXPECT_LT(after, before / 4) << before << " -> " << after;
    auto again = db->OpenAnother();
    EXPECT_EQ(again->Scalar(QStringLiteral("Select Count(*) From Big")).toInt(), 10);
}

VR_INSTANTIATE_DB_TEST(CompactDbTest);

TEST(CompactDb, MissingFileOrNoConnectionReportsFailure) {
    AppFolder folder(1);
    for (bool withConn : {true, false}) {
        folder.boxes.Clear();
        std::shared_ptr<Vollex11Conn> conn;
        if (withConn) {
            conn = std::make_shared<Vollex11Conn>();
            conn->DataSource = folder.work + QStringLiteral("/gone.sys");
        }
        EXPECT_FALSE(mdlSystem::CompactDatabase(conn));
        EXPECT_FALSE(conn);
        ASSERT_EQ(folder.boxes.Count(), 1);
        EXPECT_EQ(folder.boxes.LastPrompt(), QStringLiteral("压缩数据库失败！"));
    }
}

// Compaction closes the lists open on the account set first: none is left reading through a closed
// connection. A window that keeps its unsaved work open stops it with the connection untouched.
TEST_P(CompactDbTest, OpenListsAreClosedFirstOrTheCompactionStops) {
    AppFolder folder(1);
    ASSERT_TRUE(conn().Execute(QStringLiteral("Create Table Big (ID integer, Body text)")));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Big (ID, Body) Values (?, 'x')"), {i}));
    acctest::DocumentWindows docs;
    docs.openList(conn(), QStringLiteral("Select * From Big Order By ID"));

    docs.keepOpen = true;
    gSession.DbConn = db->conn;
    EXPECT_FALSE(mdlSystem::CompactDatabase(gSession.DbConn));
    EXPECT_EQ(folder.boxes.LastPrompt(),
              QStringLiteral("还有窗口未关闭，无法压缩，请先保存并关闭所有窗口再压缩数据库！"));
    ASSERT_TRUE(gSession.DbConn);
    EXPECT_TRUE(gSession.DbConn->IsOpen());
    EXPECT_EQ(docs.open(), 1);

    docs.keepOpen = false;
    folder.boxes.Clear();
    const bool ok = mdlSystem::CompactDatabase(gSession.DbConn);
    EXPECT_EQ(ok, !isPg()) << folder.boxes.LastPrompt().toStdString();
    EXPECT_EQ(docs.open(), 0);
    EXPECT_EQ(mdlGridEx::QueryRows::LiveWorkers(), 0);
    EXPECT_FALSE(gSession.DbConn);
}
