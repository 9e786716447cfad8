// What a print template may read, on the shipped configuration: the tables of the record kinds,
// order kinds and reports whose right the user holds, within the scope their lists apply; never the
// users, rights or settings, not even for the administrator.
#include "core/core_links.h"
#include "data/data_links.h"
#include "platform/db/schema_def.h"
#include "report_db_test.h"
#include "reports/template_access.h"
#include "security/user_permissions.h"
#include "support/test_dirs.h"

#include <gtest/gtest.h>

namespace {

class TemplateAccessTest : public vrtest::ReportDbTest {
protected:
    int keptSoftID = gSoftID;
    mdlLinks::KeepLinks<DataLinks> keepData{mdlLinks::Data()};
    void SetUp() override {
        ReportDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gSoftID = 106;
        mdlLinks::Data().permissions = mdlSecurity::UserPermissions();
        // The shipped record and order kinds.
        vdb::SchemaDef schema;
        QString err;
        const QString dir = vrtest::SourcePath("/schema");
        ASSERT_TRUE(vdb::ParseSchemaFile(dir + QStringLiteral("/vrcfg.schema"), &schema, &err))
            << err.toStdString();
        for (const char* table : {"DBTblList", "OrderList"})
            ASSERT_TRUE(vdb::LoadTableRows(*cfg->conn, schema, QString::fromLatin1(table), dir,
                                           QStringLiteral("vrcfg"), &err))
                << err.toStdString();
        // A report of the user's own reading a table no record kind lists.
        ASSERT_TRUE(
            cfg->conn->ExecuteP(QStringLiteral("Insert Into AnlyList (ID, Name, SqlQuery) Values (990, "
                                               "'自定义', ?)"),
                                {QStringLiteral("Select A.* From Anly_Custom As A Where A.Name<>'x'")}));
        // The user sees the equipment of groups 3 and 7 only.
        ASSERT_TRUE(
            conn().Execute(QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermString) "
                                          "Values (9001, 5, 150106, '|3|7|')")));
    }
    void TearDown() override {
        gSoftID = keptSoftID;
        gSession.IsAdmin = false;
        ReportDbTest::TearDown();
    }
    static void rights(bool admin, const std::map<long, QString>& held) {
        gSession.UserID = 5;
        gSession.PermUserID = 5;
        gSession.IsAdmin = admin;
        gPermCache = std::make_shared<PermDictionary>();
        for (const auto& [id, perm] : held) {
            auto p = std::make_shared<clsPerm>();
            p->UserID = 5;
            p->MsgID = id;
            p->PermString = perm;
            gPermCache->Add(p->key(), p);
        }
        gPermCache->Loaded = true;
    }
};

TEST_P(TemplateAccessTest, TablesOfHeldKindsAndReportsWithinTheirScope) {
    struct Case {
        const char* table;
        bool allowed;
        const char* scope;
    };
    // Holds the ledger, goods receipts (kind 31) and report 990; not the work orders (4702).
    rights(
        false,
        {{16020, QStringLiteral("A")}, {1381, QStringLiteral("A")}, {106 + 100000, QStringLiteral("|990|")}});
    const Case user[] = {
        {"EquipMent", true, "GroupID In (3,7,0)"},
        {"v_EquipMent", true, "GroupID In (3,7,0)"},
        {"Equip_Group", true, "ID In (3,7,0)"},
        {"JXC_IOCK", true, "OrderType In (31)"},
        {"jxc_iockcjb", true, "BillCode In (Select Code From JXC_IOCK Where OrderType In (31))"},
        {"Anly_Custom", true, ""},
        {"SC_JGD", false, ""},
        {"Equip_ZJDetail", false, ""},
        {"NoSuchTable", false, ""},
        {"Sys_Users", false, ""},
        {"v_Sys_users", false, ""},
        {"Pub_ParmSet", false, ""},
    };
    for (const Case& c : user) {
        SCOPED_TRACE(c.table);
        QString scope = QStringLiteral("stale"), why;
        EXPECT_EQ(mdlRpt::TemplateTableAllowed(QString::fromLatin1(c.table), &scope, &why), c.allowed);
        EXPECT_EQ(scope, QString::fromLatin1(c.scope));
        EXPECT_EQ(why.isEmpty(), c.allowed) << why.toStdString();
        const QString refusal = QStringLiteral("您没有查看“%1”的权限，报表不能读取它的数据");
        EXPECT_EQ(why, c.allowed ? QString() : refusal.arg(QLatin1String(c.table)));
    }
    // Without the report's right its table is closed; with every receipt kind's, no kind limit.
    rights(false, {{16020, QStringLiteral("X")}});
    QString scope, why;
    EXPECT_FALSE(mdlRpt::TemplateTableAllowed(QStringLiteral("Anly_Custom"), &scope, &why));
    EXPECT_FALSE(mdlRpt::TemplateTableAllowed(QStringLiteral("EquipMent"), &scope, &why))
        << "browsing refused";

    // The administrator reads every table but those of users, rights and settings.
    rights(true, {});
    for (const char* table : {"EquipMent", "SC_JGD", "Anly_Custom"})
        EXPECT_TRUE(mdlRpt::TemplateTableAllowed(QString::fromLatin1(table), &scope, &why)) << table;
    for (const char* table : {"Sys_Users", "Sys_Permission", "Sys_Roles"})
        EXPECT_FALSE(mdlRpt::TemplateTableAllowed(QString::fromLatin1(table), &scope, &why)) << table;
}

VR_INSTANTIATE_DB_TEST(TemplateAccessTest);

} // namespace
