// The approval flows a fresh account set ships: every record kind that needs approval has a flow any
// user may start, with approvers at its first step; an account set of schema version 8 gains the
// flows it lacks when it is opened, keeping an administrator's own.
#include "app/session.h"
#include "app/sys_db.h"
#include "core/app_info.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "records/approval/doc_flow.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

const QString kSchemaDir = vrtest::SourcePath("/schema");

class ShippedFlows : public vrtest::DbTest {
protected:
    QTemporaryDir programDir;
    std::unique_ptr<vrtest::TempDatabase> cfg;

    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        mdlSystem::SetSchemaDir(kSchemaDir);
        cfg = std::make_unique<vrtest::TempDatabase>(GetParam(), QStringLiteral("vrcfg"));
        ASSERT_TRUE(cfg->ok()) << cfg->error.toStdString();
        QString err;
        ASSERT_TRUE(vrtest::MakeShipped(*cfg->conn, QStringLiteral("vrcfg"), &err)) << err.toStdString();
        gSession.DbConn = db->conn;
    }
    void TearDown() override {
        gSession.DbConn.reset();
        cfg.reset();
        mdlSystem::SetSchemaDir(QString());
        mdlApp::SetAppPath(QString());
        DbTest::TearDown();
    }
    // The kinds the configuration marks as needing approval, with their captions.
    QList<QPair<int, QString>> approvalKinds() {
        QList<QPair<int, QString>> kinds;
        vdb::RecordsetPtr rs = cfg->conn->OpenRecordset(
            QStringLiteral("Select ID, Caption From DBTblList Where NeedAuth=1 Order By ID"));
        EXPECT_TRUE(rs) << cfg->conn->LastError().toStdString();
        for (; rs && !rs->EOF_(); rs->MoveNext())
            kinds.append({rs->Value(0).toInt(), rs->Value(1).toString()});
        return kinds;
    }
    int count(const QString& sql, const QVariantList& params = {}) {
        return conn().Scalar(sql, params).toInt();
    }
    // An ordinary user's view of a kind: the flow he may start, its final step and step 1's approvers.
    void expectStartable(int kind, const QString& caption) {
        SCOPED_TRACE(QString::number(kind).toStdString() + " " + caption.toStdString());
        const int flow = mdlDoc::GetUserFlowID(QStringLiteral("王五"), kind);
        ASSERT_GT(flow, 0);
        EXPECT_GE(mdlDoc::GetFlowMaxStep(flow), 1);
        QString step;
        EXPECT_FALSE(mdlDoc::GetFlowStepAuthMan(flow, 1, QStringLiteral("王五"), step).isEmpty());
        EXPECT_FALSE(step.isEmpty());
    }
};

TEST_P(ShippedFlows, EveryKindThatNeedsApprovalShipsAFlowAnyUserMayStart) {
    QString err;
    ASSERT_TRUE(vrtest::MakeShipped(conn(), QStringLiteral("tmpvr"), &err)) << err.toStdString();
    const auto kinds = approvalKinds();
    ASSERT_GE(kinds.size(), 20);
    QList<int> ids;
    for (const auto& [kind, caption] : kinds) {
        ids << kind;
        expectStartable(kind, caption);
    }
    // Equipment issued and received, which a new user meets first.
    EXPECT_TRUE(ids.contains(6027));
    EXPECT_TRUE(ids.contains(6073));
    // One flow per kind: the first a user may start is the shipped one. The approval bill, an order
    // kind, has one too.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From OA_FlowList Where DBID<>9")), kinds.size());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From OA_FlowList Where DBID=9")), 1);
    expectStartable(9, QStringLiteral("审批单"));
}

// An account set of version 8 (before the flows of every kind, its steps without an order): opening
// it adds the missing flows once; the administrator's own flow of a kind stays the only one.
TEST_P(ShippedFlows, AnOlderAccountSetGainsTheMissingFlowsOnceKeepingItsOwn) {
    vdb::SchemaDef shipped, prev;
    QString err;
    ASSERT_TRUE(vdb::ParseSchemaFile(kSchemaDir + QStringLiteral("/tmpvr.schema"), &shipped, &err))
        << err.toStdString();
    prev = shipped;
    for (vdb::TableDef& t : prev.tables)
        if (t.name == QLatin1String("OA_FlowStep"))
            t.columns.erase(std::remove_if(t.columns.begin(), t.columns.end(),
                                           [](const vdb::ColumnDef& c) {
                                               return c.name == QLatin1String("OrderNo") ||
                                                      c.name == QLatin1String("Code");
                                           }),
                            t.columns.end());
    ASSERT_TRUE(vdb::CreateSchema(conn(), prev, &err)) << err.toStdString();
    for (const char* sql :
         {"Insert Into Sys_DBInfo (DBVer, SchemaVer) Values (25, 8)",
          "Insert Into OA_FlowList (ID, DBID, Name, StepS, UserListPerm, OrderNo) Values "
          "(1, 5101, '资产登记审批', '1', '[所有人]', 1), (2, 6003, '维修记录审批', '1', '[所有人]', 2), "
          "(7, 6027, '出库自定义', '1', '[所有人]', 3)",
          "Insert Into OA_FlowStep (ID, ObjID, StepNo, Name, AuthManList) Values "
          "(1, 1, 1, '部门审核', 'Admin'), (2, 2, 1, '设备部审批', 'Admin'), (9, 7, 1, '库管审批', '张三')"})
        ASSERT_TRUE(conn().Execute(QString::fromUtf8(sql)))
            << sql << ": " << conn().LastError().toStdString();

    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(vdb::StoredSchemaVersion(conn(), shipped), shipped.version);
    for (const auto& [kind, caption] : approvalKinds()) {
        expectStartable(kind, caption);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From OA_FlowList Where DBID=?"), {kind}), 1) << kind;
    }
    // The own issue flow is kept as it was; the receipt flow is the shipped one.
    EXPECT_EQ(mdlDoc::GetUserFlowID(QStringLiteral("王五"), 6027), 7);
    QString step;
    EXPECT_EQ(mdlDoc::GetFlowStepAuthMan(7, 1, QString(), step), QStringLiteral("张三"));
    const int receipt = mdlDoc::GetUserFlowID(QStringLiteral("王五"), 6073);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From OA_FlowList Where ID=?"), {receipt}).toString(),
              QStringLiteral("设备入库审批"));
    // The steps gained their order column, filled for the shipped ones.
    EXPECT_EQ(count(QStringLiteral("Select OrderNo From OA_FlowStep Where ObjID=?"), {receipt}), 1);

    const int flows = count(QStringLiteral("Select Count(*) From OA_FlowList"));
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From OA_FlowList")), flows);
}

VR_INSTANTIATE_DB_TEST(ShippedFlows);

} // namespace
