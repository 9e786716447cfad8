// Databases made before the order list had layouts of its own: order kinds that listed under their
// own number move to their list layouts, and an account set gains the attachment tables, the
// search index and the shipped approval-item templates, each once.
#include "app/sys_db.h"
#include "core/app_info.h"
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

class OrderListUpgradeTest : public vrtest::DbTest {
protected:
    QTemporaryDir programDir;
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        mdlSystem::SetSchemaDir(vrtest::SourcePath("/schema"));
    }
    void TearDown() override {
        mdlSystem::SetSchemaDir(QString());
        mdlApp::SetAppPath(QString());
        DbTest::TearDown();
    }
    void make(const char* db) {
        QString err;
        ASSERT_TRUE(vdb::MakeDatabase(conn(), vrtest::SourcePath("/schema"), QString::fromLatin1(db), &err))
            << err.toStdString();
    }
    void exec(const QString& sql) { ASSERT_TRUE(conn().Execute(sql)) << conn().LastError().toStdString(); }
    int num(const QString& sql) { return conn().Scalar(sql).toInt(); }
};

TEST_P(OrderListUpgradeTest, KindsListingUnderTheirOwnNumberMoveToTheirListLayoutsOnce) {
    make("vrcfg");
    exec(QStringLiteral("Update DBInfo Set SchemaVer=6"));
    exec(QStringLiteral("Update OrderList Set GridType=ID"));
    exec(QStringLiteral("Update OrderList Set GridType=777 Where ID=2")); // a user's own layout
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    EXPECT_EQ(num(QStringLiteral("Select GridType From OrderList Where ID=1")), 20001);
    EXPECT_EQ(num(QStringLiteral("Select GridType From OrderList Where ID=5101")), 25101);
    EXPECT_EQ(num(QStringLiteral("Select GridType From OrderList Where ID=2")), 777);
    EXPECT_GT(num(QStringLiteral("Select Count(*) From GridDisp Where GridType=25101")), 0);
    EXPECT_EQ(num(QStringLiteral("Select Count(*) From OrderList Where GridType=ID")), 0);
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
}

TEST_P(OrderListUpgradeTest, AnAccountSetGainsAttachmentTablesAndTheTemplatesItLacks) {
    make("tmpvr");
    exec(QStringLiteral("Update Sys_DBInfo Set SchemaVer=19"));
    exec(QStringLiteral("Drop Table JXC_IOCKFJ"));
    exec(QStringLiteral("Delete From HT_AUTHTemp"));
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_TRUE(conn().IsExistTable(QStringLiteral("JXC_IOCKFJ")));
    EXPECT_EQ(num(QStringLiteral("Select Count(*) From HT_AUTHTemp")), 5);

    // An account set with templates of its own keeps them.
    exec(QStringLiteral("Update Sys_DBInfo Set SchemaVer=19"));
    exec(QStringLiteral("Delete From HT_AUTHTemp Where ID>1"));
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(num(QStringLiteral("Select Count(*) From HT_AUTHTemp")), 1);
}

VR_INSTANTIATE_DB_TEST(OrderListUpgradeTest);

} // namespace
