// The grid layout cache as start-up fills it from the configuration database.
#include "app/session.h"
#include "app/soft_parm.h"
#include "core/app_info.h"
#include "data/grid_disp.h"
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Each test fills the cache through InitGridDispFromDB() from three GridList rows, after changing
// the globals that steer the load: variant, variant list, versions or connection. SetUp() points
// those globals at the test database and a temporary program folder, and TearDown() undoes the
// connection, cache and path. An error is noticed through the log file in that folder.
class GridDispCacheTest : public vrtest::DbTest {
protected:
    QTemporaryDir programDir;
    void SetUp() override {
        shippedTables = QStringLiteral("vrcfg");
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, so this one
        // must check before it uses conn().
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrcfg", &err)) << err.toStdString();
        // Two rows match the list "106,0" and one, with SoftID 99, lies outside it. Row height 0
        // in type 5101 exercises the minimum of 300.
        ASSERT_TRUE(conn().Execute(QStringLiteral(
            "Insert Into GridList (GridType, SoftID, FixRows, FrozenCols, RowHeight, WordWrap, FuncList) "
            "Values "
            "(5101, 106, 2, 3, 0, 1, 'sum'), (5102, 0, 1, 0, 450, 0, ''), (7001, 99, 1, 1, 300, 0, 'x')")));
        gDbSys = db->conn;
        gGridDispCache.Clear();
        gSoftID = 106;
        gSoftParm.StrGridListIndex = QStringLiteral("106,0");
        gSession.SysDBVer = 3;
        gSession.SysVer = 5;
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
    }
    void TearDown() override {
        gDbSys.reset();
        gGridDispCache.Clear();
        mdlApp::SetAppPath(QString());
        DbTest::TearDown();
    }
    // The folder is new for each test, so a log found here was written by the running one.
    bool logged() { return QFile::exists(programDir.filePath(QStringLiteral("Log/ErrorOper.log"))); }
};

TEST_P(GridDispCacheTest, LoadsTheVariantsGridTypes) {
    mdlGridEx::InitGridDispFromDB();
    EXPECT_FALSE(logged());
    ASSERT_EQ(gGridDispCache.Count(), 2); // 7001 belongs to another variant
    // Cache keys are the grid type followed by "K".
    auto a = gGridDispCache.Item(QStringLiteral("5101K"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetFixRows(), 2);
    EXPECT_EQ(a->GetFrozeCols(), 3);
    EXPECT_EQ(a->GetRowHeightMin(), 300); // 0 stands for the smallest height
    EXPECT_EQ(a->GetWordWrap(), 1);
    EXPECT_EQ(a->GetFuncList(), QStringLiteral("sum"));
    EXPECT_EQ(gGridDispCache.Item(QStringLiteral("5102K"))->GetRowHeightMin(), 450);
    EXPECT_FALSE(gGridDispCache.Exists(QStringLiteral("7001K")));
}

TEST_P(GridDispCacheTest, OlderConfigurationVersionsLeaveTheirColumnsUnread) {
    // At these versions the stored 3 and 'sum' of type 5101 must not show up; the defaults 0 and
    // empty text stand instead.
    gSession.SysDBVer = 2;
    gSession.SysVer = 4;
    mdlGridEx::InitGridDispFromDB();
    auto a = gGridDispCache.Item(QStringLiteral("5101K"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetFrozeCols(), 0);
    EXPECT_TRUE(a->GetFuncList().isEmpty());
    // Without a variant, every grid type.
    gGridDispCache.Clear();
    // Variant 0 switches the filter off although the list still says "106,0", so type 7001 counts
    // too.
    gSoftID = 0;
    mdlGridEx::InitGridDispFromDB();
    EXPECT_EQ(gGridDispCache.Count(), 3);
}

TEST_P(GridDispCacheTest, WithoutAVariantListOrDatabaseTheCacheStaysEmpty) {
    gSoftParm.StrGridListIndex.clear(); // no IDs: nothing, alike on both engines
    mdlGridEx::InitGridDispFromDB();
    EXPECT_EQ(gGridDispCache.Count(), 0);
    EXPECT_FALSE(logged());
    // A missing connection is logged while an empty list is not. The log is checked before this
    // step because the file stays once written.
    gDbSys.reset();
    mdlGridEx::InitGridDispFromDB();
    EXPECT_EQ(gGridDispCache.Count(), 0);
    EXPECT_TRUE(logged());
}

// The list is configuration text: only its whole numbers reach the statement.
TEST_P(GridDispCacheTest, TheVariantListIsReadAsWholeNumbers) {
    // Parts are split at commas: "106,0) Or SoftID In (99" yields "106" and a part that is no
    // number, so only type 5101 loads.
    struct {
        const char* list;
        int count;
    } cases[] = {
        {" 106 , 0 ", 2},
        {"106) Or (1=1", 0},            // "106)" is no number: nothing, never every variant
        {"106,0) Or SoftID In (99", 1}, // "106" and nothing else
        {"99;Delete From GridList", 0},
        {"x,99", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        gGridDispCache.Clear();
        gSoftParm.StrGridListIndex = QString::fromUtf8(c.list);
        mdlGridEx::InitGridDispFromDB();
        EXPECT_EQ(gGridDispCache.Count(), c.count);
        EXPECT_FALSE(logged());
    }
    // Read from the table itself, this shows that the Delete text in the list was never run.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From GridList")).toInt(), 3);
}

VR_INSTANTIATE_DB_TEST(GridDispCacheTest);

} // namespace
