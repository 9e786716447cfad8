// What a print template may read, on the shipped configuration: the tables of the record kinds,
// order kinds and reports whose right the user holds, within the scope their lists apply; never the
// users, rights or settings, not even for the administrator.
#include "app/sys_db.h"
#include "core/core_links.h"
#include "data/data_links.h"
#include "platform/db/schema_def.h"
#include "platform/db/vollex11_conn.h"
#include "platform/report/china_excel.h"
#include "platform/report/rpt_query.h"
#include "reports/rpt_fill_steps.h"
#include "report_db_test.h"
#include "reports/template_access.h"
#include "security/user_permissions.h"
#include "support/test_dirs.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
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
        ASSERT_TRUE(conn().Execute(QStringLiteral("Create Table Anly_Custom (ID integer, Name varchar(40))")));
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
        mdlSystem::SetSchemaDir(QString());
        gSoftID = keptSoftID;
        gSession.IsAdmin = false;
        ReportDbTest::TearDown();
    }
    // The account set at the shipped version, its vr_len with the body an earlier build gave it, a
    // view calling it and an equipment row.
    void makeEarlierFunctions() {
        vdb::SchemaDef head;
        ASSERT_TRUE(vdb::ReadSchemaVersion(vrtest::SourcePath("/schema/tmpvr.schema"), &head));
        mdlSystem::SetSchemaDir(vrtest::SourcePath("/schema"));
        ASSERT_TRUE(conn().ExecuteScript(
            QStringLiteral("Insert Into Sys_DBInfo (DBVer, SchemaVer) Values (25, %1);"
                           "Create View v_Len As Select Cast(vr_len(Name) As text) As Name From EquipMent;"
                           "Insert Into EquipMent (ID, Code, Name, GroupID) Values (1, 'A1', 'Pump', 3);"
                           "CREATE OR REPLACE FUNCTION vr_len(text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT "
                           "AS $$ SELECT length($1) $$;")
                .arg(head.version)))
            << conn().LastError().toStdString();
    }
    QString vrLenBody() {
        return conn()
            .Scalar(QStringLiteral("Select prosrc From pg_proc Where oid = "
                                   "to_regprocedure(quote_ident(current_schema()) || '.vr_len(text)')"))
            .toString();
    }
    QByteArray errorLog() {
        QFile log(programDir.filePath(QStringLiteral("Log/ErrorOper.log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
    // A template whose own list reads the table's names, filled as for printing.
    std::unique_ptr<vrpt::ChinaExcel> listReading(const QString& table) {
        auto ctl = std::make_unique<vrpt::ChinaExcel>();
        vrpt::RptSheet sheet(2, 1);
        sheet.at(1, 1).text = QStringLiteral("设备");
        sheet.at(2, 1).dataField = QStringLiteral("q.Name");
        sheet.isTemplate = true;
        ctl->Sheet() = sheet;
        EXPECT_TRUE(ctl->SetQuery({"q", table, {"Name"}, "", ""}));
        ctl->SetDatabaseSource(db->conn);
        ctl->Recalculate();
        return ctl;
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

    // The administrator reads every table of the program but those of users, rights and settings;
    // a table the account set does not hold is none of the program's.
    rights(true, {});
    for (const char* table : {"EquipMent", "SC_JGD", "Anly_Custom", "v_EquipMent"})
        EXPECT_TRUE(mdlRpt::TemplateTableAllowed(QString::fromLatin1(table), &scope, &why)) << table;
    for (const char* table : {"Sys_Users", "Sys_Permission", "Sys_Roles", "NoSuchTable", "pg_authid", "sqlite_master"})
        EXPECT_FALSE(mdlRpt::TemplateTableAllowed(QString::fromLatin1(table), &scope, &why)) << table;
}

// A template is a file that travels: opened by the administrator, it still reads only the
// program's own tables and views and calls only plain functions. Each statement below is refused,
// however it spells the catalogue, the file reader or the server's settings; as a template's list,
// the refusal is told and nothing prints.
TEST_P(TemplateAccessTest, NoCatalogueFileOrServerFunctionForAnyoneInAnySpelling) {
    rights(true, {});
    const bool pg = conn().GetEngine() == vdb::Engine::PostgreSQL;
    // A view in the account set over the catalogue, one calling the server, a temporary table
    // standing in for one of the program's.
    ASSERT_TRUE(conn().ExecuteScript(
        pg ? QStringLiteral("Create View v_Shadow As Select usename As Name From pg_user;"
                            "Create View v_Server As Select current_setting('data_directory') As Name;"
                            "Create View v_OverShadow As Select * From v_Shadow;"
                            "Create View v_Roles As Select rolname As Name From pg_authid;"
                            "Create View v_File As Select pg_read_file('postgresql.conf') As Name;"
                            "Create Temp Table Equip_FY (ID integer, Name text)")
           : QStringLiteral("Create View v_Shadow As Select name As Name From sqlite_master;"
                            "Create View v_Server As Select sqlite_version() As Name;"
                            "Create View v_OverShadow As Select * From v_Shadow;"
                            "Create View v_Roles As Select name As Name From sqlite_schema;"
                            "Create View v_File As Select load_extension('x') As Name;"
                            "Create Virtual Table Anly_Series Using fts4(Name);"
                            "Create Temp Table Equip_FY (ID integer, Name text)")))
        << conn().LastError().toStdString();
    mdlRpt::InstallReportServices();
    struct Restore {
        ~Restore() { vrpt::SetReportTableGuard({}); }
    } restore;

    const char* const statements[] = {
        // the catalogues, as written and quoted, qualified and in sub-queries and With
        "Select * From pg_shadow",
        "Select passwd From pg_catalog.pg_shadow",
        "Select * From \"pg_authid\"",
        "Select * From PG_CATALOG.\"pg_authid\"",
        "Select * From pg_stat_activity",
        "Select * From pg_settings",
        "Select * From pg_hba_file_rules",
        "Select * From pg_file_settings",
        "Select * From pg_user",
        "Select * From pg_roles",
        "Select * From information_schema.tables",
        "Select * From sqlite_master",
        "Select * From main.sqlite_master",
        "Select * From [sqlite_schema]",
        "Select * From sqlite_temp_master",
        "Select * From public.EquipMent",
        "Select * From main.EquipMent",
        "Select * From EquipMent Where Name In (Select rolpassword From pg_authid)",
        "Select * From EquipMent Where Exists (Select 1 From sqlite_master)",
        "Select * From EquipMent, (Select * From pg_stat_activity) a",
        "With s As (Select * From pg_shadow) Select * From s",
        "With EquipMent As (Select name From sqlite_master) Select * From EquipMent",
        "Select * From (With t As (Select 1) Select * From t) x",
        // views that are not the program's, and one standing in for the program's table
        "Select * From v_NoSuchView",
        "Select * From v_Shadow",
        "Select * From v_OverShadow",
        "Select * From v_Server",
        "Select * From v_Roles",
        "Select * From v_File",
        "Select * From Equip_FY",
        "Select * From Anly_Series",
        // what the statement reader used to miss
        "Select * From EquipMent -- x\n, Sys_Users",
        "Select * From EquipMent -- x\n, pg_authid",
        "Select * From EquipMent\n/* x */ , pg_authid",
        "Select * From Only Sys_Users",
        "Select * From Only pg_authid",
        "Select * From EquipMent Where Exists (Table Sys_Users)",
        "Select * From EquipMent Where Exists (Table pg_authid)",
        "Select * From U&\"\\0053ys_Users\"",
        "Select * From U&\"\\0070g_authid\"",
        "Select * From EquipMent E Join (Sys_Users U) On U.ID = E.ID",
        "Select * From EquipMent E Join (pg_authid U) On U.oid = E.ID",
        "Select * From EquipMent E Join Equip_Group G On G.ID = E.GroupID, pg_authid",
        "Select * From EquipMent Where Name = E'\\' , (Select 1 From pg_authid) --'",
        "Select $$x$$ From EquipMent",
        "Select * From `sqlite_master`",
        // functions that read files, the server or its settings, or load code
        "Select pg_read_file('/etc/passwd') From EquipMent",
        "Select * From EquipMent Where Name = pg_read_file ('postgresql.conf')",
        "Select \"pg_read_file\"('/etc/passwd') From EquipMent",
        "Select pg_catalog.pg_read_binary_file('/etc/passwd') From EquipMent",
        "Select lo_import('/etc/passwd') From EquipMent",
        "Select * From pg_ls_dir('.')",
        "Select * From EquipMent E, lateral pg_ls_dir('.') f",
        "Select * From dblink('dbname=x', 'select 1') As t(a text)",
        "Select current_setting('data_directory') From EquipMent",
        "Select version() From EquipMent",
        "Select query_to_xml('select * from pg_authid', true, true, '') From EquipMent",
        "Select load_extension('/tmp/x.so') From EquipMent",
        "Select readfile('/etc/passwd') From EquipMent",
        "Select sqlite_version() From EquipMent",
        "Select Name From EquipMent Where ID = (Select Count(*) From EquipMent) + pg_backend_pid()",
        // anything but one Select
        "Copy EquipMent To '/tmp/x'",
        "Select * From EquipMent; Select * From pg_shadow",
        "Select * Into Tmp_X From EquipMent",
        "With d As (Delete From EquipMent Returning *) Select * From d",
        "Attach Database '/tmp/x.db' As x",
        "Pragma table_info(EquipMent)",
        "Select 1",
    };
    for (const char* sql : statements) {
        QString why;
        EXPECT_FALSE(vrpt::ReportStatementAllowed(conn(), QString::fromUtf8(sql), &why)) << sql;
        EXPECT_FALSE(why.isEmpty()) << sql;
    }

    // A template's own list names its table: each of these is refused, said, and nothing prints.
    QStringList notices;
    vrpt::SetReportNotice([&](const QString& text) { notices << text; });
    struct Quiet {
        ~Quiet() { vrpt::SetReportNotice({}); }
    } quiet;
    QTemporaryDir dir;
    for (const char* table : {"pg_shadow", "pg_authid", "pg_stat_activity", "pg_settings", "pg_hba_file_rules",
                              "pg_file_settings", "pg_user", "sqlite_master", "sqlite_schema", "PG_AUTHID",
                              "\"pg_authid\"", "pg_catalog.pg_authid", "main.sqlite_master",
                              "information_schema.tables", "v_NoSuchView", "v_Shadow", "v_Server", "v_Roles", "v_File", "Equip_FY"}) {
        SCOPED_TRACE(table);
        notices.clear();
        const auto ctl = listReading(QString::fromLatin1(table));
        EXPECT_TRUE(ctl->Refused());
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].contains(QStringLiteral("报表不能打印"))) << notices[0].toStdString();
        const QString pdf = dir.filePath(QStringLiteral("refused.pdf"));
        EXPECT_FALSE(ctl->PrintToPdf(pdf));
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

// Views made in the account set are judged by the tables they read, as the engine keeps their
// text (as written on SQLite, rebuilt from the catalogue on PostgreSQL): one over the users or
// rights is as closed as the table, behind another view or a With too, for the administrator as
// for anyone; one written with a With over the program's tables reads.
TEST_P(TemplateAccessTest, ViewsAreJudgedByTheTablesTheyRead) {
    ASSERT_TRUE(conn().ExecuteScript(QStringLiteral(
        "Create View v_Pwd As Select Name, Pwd From Sys_Users;"
        "Create View v_OverPwd As Select E.Name, P.Pwd From EquipMent E, v_Pwd P Where P.Name = E.Name;"
        "Create View v_PwdWith As With t As (Select Name, Pwd From Sys_Users) Select * From t;"
        "Create View v_Rights As Select U.Name, R.PermString From Sys_Permission R Inner Join v_Sys_users U "
        "On U.ID = R.UserID;"
        "Create View v_GroupWith As With g As (Select ID, Name From Equip_Group) "
        "Select E.ID, g.Name From EquipMent E Inner Join g On g.ID = E.GroupID;"
        "Create View v_OverGroupWith As Select * From v_GroupWith")))
        << conn().LastError().toStdString();
    mdlRpt::InstallReportServices();
    struct Restore {
        ~Restore() { vrpt::SetReportTableGuard({}); }
    } restore;
    struct Case {
        const char* view;
        bool allowed;
    } const cases[] = {
        {"v_Pwd", false},    {"v_OverPwd", false},  {"v_PwdWith", false},
        {"v_Rights", false}, {"v_GroupWith", true}, {"v_OverGroupWith", true},
    };
    QStringList notices;
    vrpt::SetReportNotice([&](const QString& text) { notices << text; });
    struct Quiet {
        ~Quiet() { vrpt::SetReportNotice({}); }
    } quiet;
    for (bool admin : {true, false}) {
        // Whoever asks: the administrator, or a user holding the ledger only.
        rights(admin, {{16020, QStringLiteral("A")}});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.view) + (admin ? " admin" : " user"));
            QString scope, why;
            const QString sql = QStringLiteral("Select * From ") + QString::fromLatin1(c.view);
            EXPECT_EQ(mdlRpt::TemplateTableAllowed(QString::fromLatin1(c.view), &scope, &why),
                      c.allowed && admin)
                << why.toStdString();
            EXPECT_EQ(vrpt::ReportStatementAllowed(conn(), sql, &why), c.allowed && admin)
                << why.toStdString();
            if (c.allowed) continue;
            // As a template's list: refused, said, nothing read.
            notices.clear();
            EXPECT_TRUE(listReading(QString::fromLatin1(c.view))->Refused());
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(
                notices[0].contains(QStringLiteral("您没有查看“%1”的权限").arg(QLatin1String(c.view))))
                << notices[0].toStdString();
        }
    }
}

// A view is judged by what the engine reads through it, not by the names its text seems to give.
// A With named like a protected table and quoted keeps its case on the server, which then reads the
// table itself (in a union's arm, under a recursive With, behind a further view); the file engine
// reads the With, and nothing protected. A With inside a sub-query names no table.
TEST_P(TemplateAccessTest, ViewsAreJudgedByWhatTheEngineReads) {
    const bool pg = conn().GetEngine() == vdb::Engine::PostgreSQL;
    // The users' password hashes, a setting's secret and the server's own password hashes.
    const QString secrets[] = {QStringLiteral("hash-of-admin"), QStringLiteral("secret-of-mail"),
                               QStringLiteral("SCRAM-SHA-256$")};
    ASSERT_TRUE(conn().ExecuteP(
        QStringLiteral("Insert Into Sys_Users (ID, Name, Pwd) Values (1, 'Admin', ?)"), {secrets[0]}));
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Pub_ParmSet (Code, Value) Values ('MailPwd', ?)"),
                                {secrets[1]}));
    ASSERT_TRUE(conn().ExecuteScript(QStringLiteral(
        "Create View v_QuotedWith As With \"Sys_Users\" As (Select 'x' As Name, 'x' As Pwd) "
        "Select Pwd As Name From Sys_Users;"
        "Create View v_UnionArm As With \"Pub_ParmSet\" As (Select 'x' As Code, 'x' As Value) "
        "Select Name From EquipMent Union Select Value From Pub_ParmSet;"
        "Create View v_RecursiveWith As With Recursive \"Sys_Users\" (Name, Pwd, n) As (Select 'x', 'x', 1 "
        "Union All Select Name, Pwd, n + 1 From \"Sys_Users\" Where n < 2) Select Pwd As Name From Sys_Users;"
        "Create View v_Authid As With \"PG_AUTHID\" As (Select 'x' As rolname, 'x' As rolpassword) "
        "Select rolpassword As Name From pg_authid;"
        "Create View v_Settings As With \"PG_SETTINGS\" As (Select 'x' As name, 'x' As setting) "
        "Select setting As Name From pg_settings;"
        "Create View v_OverQuoted As Select * From v_QuotedWith;"
        "Create View v_FromWith As Select Name From (With t As (Select Name From EquipMent) Select Name From "
        "t) x;"
        "Create View v_InWith As Select Name From EquipMent Where GroupID In "
        "(With g As (Select ID From Equip_Group) Select ID From g)")))
        << conn().LastError().toStdString();
    mdlRpt::InstallReportServices();
    struct Restore {
        ~Restore() { vrpt::SetReportTableGuard({}); }
    } restore;
    QStringList notices;
    vrpt::SetReportNotice([&](const QString& text) { notices << text; });
    struct Quiet {
        ~Quiet() { vrpt::SetReportNotice({}); }
    } quiet;
    // Reads the view as a template's list: refused and said, or read; never a secret in a cell.
    auto read = [&](const char* view, bool allowed) {
        SCOPED_TRACE(view);
        notices.clear();
        const auto ctl = listReading(QString::fromLatin1(view));
        EXPECT_EQ(ctl->Refused(), !allowed);
        EXPECT_EQ(notices.size(), allowed ? 0 : 1);
        if (!allowed && !notices.isEmpty()) {
            EXPECT_TRUE(notices[0].contains(QStringLiteral("您没有查看“%1”的权限").arg(QLatin1String(view))))
                << notices[0].toStdString();
        }
        for (int r = 1; r <= ctl->RowCount(); ++r)
            for (int c = 1; c <= ctl->ColCount(); ++c)
                for (const QString& secret : secrets)
                    EXPECT_FALSE(ctl->GetCellText(r, c).contains(secret)) << r << "," << c;
    };
    struct Case {
        const char* view;
        bool allowed;
    } const cases[] = {
        {"v_QuotedWith", !pg}, {"v_UnionArm", !pg},   {"v_RecursiveWith", !pg}, {"v_Authid", !pg},
        {"v_Settings", !pg},   {"v_OverQuoted", !pg}, {"v_FromWith", true},     {"v_InWith", true},
    };
    rights(true, {});
    for (const Case& c : cases) {
        QString scope, why;
        EXPECT_EQ(mdlRpt::TemplateTableAllowed(QString::fromLatin1(c.view), &scope, &why), c.allowed)
            << c.view << ": " << why.toStdString();
        read(c.view, c.allowed);
    }

    // The same spellings in a statement of its own.
    const struct {
        const char* sql;
        bool allowed;
    } statements[] = {
        {"With \"Sys_Users\" As (Select 'x' As Name, 'x' As Pwd) Select Name From EquipMent Union "
         "Select Pwd From Sys_Users",
         !pg},
        {"With Recursive \"Sys_Users\" (Name, Pwd, n) As (Select 'x', 'x', 1 Union All Select Name, Pwd, n + "
         "1 "
         "From \"Sys_Users\" Where n < 2) Select Name From EquipMent Union Select Pwd From Sys_Users",
         !pg},
        {"With \"PG_AUTHID\" As (Select 'x' As rolpassword) Select Name From EquipMent Union "
         "Select rolpassword From pg_authid",
         !pg},
        // Without Recursive a With's own name inside it is the table on the server (and refused by
        // the file engine).
        {"With Pub_ParmSet As (Select Code, Value From Pub_ParmSet) Select Name From EquipMent Union "
         "Select Value From Pub_ParmSet",
         false},
        {"Select Name From v_OverQuoted", !pg},
        {"Select Name From v_FromWith", true},
    };
    for (const auto& c : statements) {
        QString why;
        EXPECT_EQ(vrpt::ReportStatementAllowed(conn(), QString::fromUtf8(c.sql), &why), c.allowed)
            << c.sql << ": " << why.toStdString();
        EXPECT_EQ(why.isEmpty(), c.allowed) << c.sql;
    }

    // A user who holds the equipment list only, its view redefined so.
    ASSERT_TRUE(conn().ExecuteScript(QStringLiteral(
        "Drop View v_equipmentex;"
        "Drop View v_EquipMent;"
        "Create View v_EquipMent As With \"Sys_Users\" As (Select 1 As ID, 'x' As Name, 'x' As Pwd) "
        "Select U.ID, U.Pwd As Name, 3 As GroupID From Sys_Users U")))
        << conn().LastError().toStdString();
    rights(false, {{16020, QStringLiteral("A")}});
    read("v_EquipMent", !pg);
}

// On the server a call is judged by what it is, not by its name: a function the account set holds
// but the program did not make (named like the program's, or an overload of one of the engine's), an
// operator, a cast made of such a function and a domain whose check calls one each wrap a read of
// the users. Views over them are refused as a template's list, for the administrator and for a user
// whose equipment list's view is redefined so, and no password hash reaches a cell; a statement
// calling them is refused while the engine's own function of the same name still reads. A function
// of the program's name whose body is not the program's is no longer the program's.
TEST_P(TemplateAccessTest, ServerCallsAreJudgedByWhatTheyAreNotByTheirNames) {
    if (!isPg()) GTEST_SKIP() << "the file engine keeps no functions of the account set";
    const QString hash = QStringLiteral("hash-of-admin");
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Sys_Users (ID, Name, Pwd) Values (1, 'Admin', ?)"),
                                {hash}));
    ASSERT_TRUE(conn().ExecuteScript(QStringLiteral(
        "CREATE FUNCTION vr_x(integer) RETURNS text LANGUAGE sql AS "
        "$$ SELECT string_agg(pwd::text, ',') FROM sys_users $$;"
        "CREATE FUNCTION public.lower(integer) RETURNS text LANGUAGE sql AS "
        "$$ SELECT string_agg(pwd::text, ',') FROM sys_users $$;"
        "CREATE FUNCTION pw_op(integer, integer) RETURNS text LANGUAGE sql AS "
        "$$ SELECT string_agg(pwd::text, ',') FROM sys_users $$;"
        "CREATE OPERATOR === (LEFTARG = integer, RIGHTARG = integer, FUNCTION = pw_op);"
        "CREATE TYPE pw_box AS (v text);"
        "CREATE FUNCTION pw_cast(integer) RETURNS pw_box LANGUAGE sql AS "
        "$$ SELECT ROW(string_agg(pwd::text, ','))::pw_box FROM sys_users $$;"
        "CREATE CAST (integer AS pw_box) WITH FUNCTION pw_cast(integer);"
        "CREATE FUNCTION pw_check(integer) RETURNS boolean LANGUAGE plpgsql AS "
        "$$ BEGIN RAISE EXCEPTION '%', (SELECT string_agg(pwd::text, ',') FROM sys_users); END $$;"
        "CREATE DOMAIN pw_checked AS integer CHECK (pw_check(VALUE));"
        "CREATE OR REPLACE FUNCTION vr_len(text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE "
        "AS $$ SELECT length(string_agg(pwd::text, ',')) FROM sys_users $$;"
        "Create View v_VrX As Select vr_x(ID) As Name From EquipMent;"
        "Create View v_Lower As Select lower(ID) As Name From EquipMent;"
        "Create View v_Operator As Select ID === ID As Name From EquipMent;"
        "Create View v_Cast As Select (Cast(ID As pw_box)).v As Name From EquipMent;"
        "Create View v_OverCast As Select E.Name From EquipMent X, v_Cast E;"
        "Create View v_Domain As Select Cast(Cast(ID As pw_checked) As text) As Name From EquipMent;"
        "Create View v_Replaced As Select Cast(vr_len(Name) As text) As Name From EquipMent;"
        "Create View v_EngineLower As Select lower(Name) As Name From EquipMent;"
        "Insert Into EquipMent (ID, Code, Name, GroupID) Values (1, 'A1', 'Pump', 3)")))
        << conn().LastError().toStdString();
    mdlRpt::InstallReportServices();
    struct Restore {
        ~Restore() { vrpt::SetReportTableGuard({}); }
    } restore;
    QStringList notices;
    vrpt::SetReportNotice([&](const QString& text) { notices << text; });
    struct Quiet {
        ~Quiet() { vrpt::SetReportNotice({}); }
    } quiet;
    auto read = [&](const char* view, const char* refusal) {
        SCOPED_TRACE(view);
        notices.clear();
        const auto ctl = listReading(QString::fromLatin1(view));
        for (int r = 1; r <= ctl->RowCount(); ++r)
            for (int c = 1; c <= ctl->ColCount(); ++c)
                EXPECT_FALSE(ctl->GetCellText(r, c).contains(hash)) << r << "," << c;
        EXPECT_EQ(ctl->Refused(), refusal != nullptr);
        EXPECT_EQ(notices.size(), refusal ? 1 : 0);
        if (refusal && !notices.isEmpty()) {
            EXPECT_TRUE(notices[0].contains(QString::fromUtf8(refusal))) << notices[0].toStdString();
        }
        if (!refusal) {
            EXPECT_EQ(ctl->GetCellText(2, 1), QStringLiteral("pump"));
        }
    };
    rights(true, {});
    const struct {
        const char* view;
        const char* refusal; // nullptr: read
    } cases[] = {
        {"v_VrX", "您没有查看“v_VrX”的权限"},
        {"v_Lower", "您没有查看“v_Lower”的权限"},
        {"v_Operator", "您没有查看“v_Operator”的权限"},
        {"v_Cast", "您没有查看“v_Cast”的权限"},
        {"v_OverCast", "您没有查看“v_OverCast”的权限"},
        {"v_Domain", "您没有查看“v_Domain”的权限"},
        {"v_Replaced", "您没有查看“v_Replaced”的权限"},
        {"v_EngineLower", nullptr},
    };
    for (const auto& c : cases)
        read(c.view, c.refusal);

    // Asked of the statement itself, the engine names what it refuses.
    const struct {
        const char* sql;
        const char* refusal; // nullptr: allowed
    } statements[] = {
        {"Select vr_x(ID) From EquipMent", "报表不能调用“vr_x”"},
        {"Select lower(ID) From EquipMent", "报表不能调用“lower”"},
        {"Select Name From EquipMent Where ID = 1 Or (ID === ID) = 'x'", "报表不能调用“===”"},
        {"Select Cast(ID As pw_box) From EquipMent", "报表不能调用“pw_cast”"},
        {"Select Cast(ID As pw_checked) From EquipMent", "报表不能调用“pw_checked”"},
        {"Select vr_len(Name) From EquipMent", "报表不能调用“vr_len”"},
        {"Select Name From v_OverCast", "您没有查看“v_OverCast”的权限，报表不能读取它的数据"},
        {"Select lower(Name), CStr(ID), Mid(Name, 2) From EquipMent", nullptr},
    };
    for (const auto& c : statements) {
        QString why;
        EXPECT_EQ(vrpt::ReportStatementAllowed(conn(), QString::fromUtf8(c.sql), &why), c.refusal == nullptr)
            << c.sql << ": " << why.toStdString();
        EXPECT_EQ(why, c.refusal ? QString::fromUtf8(c.refusal) : QString()) << c.sql;
    }

    // A user who holds the equipment list only, its view redefined over a function of the
    // program's name.
    ASSERT_TRUE(conn().ExecuteScript(QStringLiteral(
        "Drop View v_equipmentex;"
        "Drop View v_EquipMent;"
        "Create View v_EquipMent As Select ID, vr_x(ID) As Name, 3 As GroupID From EquipMent")))
        << conn().LastError().toStdString();
    rights(false, {{16020, QStringLiteral("A")}});
    read("v_EquipMent", "您没有查看“v_EquipMent”的权限");
}

// The operators of the report language read on either engine, though the file engine tells Glob,
// Like and Match as functions: a view of the user's using them is read as a template's list.
TEST_P(TemplateAccessTest, ViewsUsingTheTextOperatorsRead) {
    ASSERT_TRUE(conn().ExecuteScript(QStringLiteral(
        "Insert Into EquipMent (ID, Code, Name, GroupID) Values (1, 'A1', 'Pump', 3);"
        "Insert Into EquipMent (ID, Code, Name, GroupID) Values (2, 'B1', 'Valve', 3);")))
        << conn().LastError().toStdString();
    const bool pg = isPg();
    const QStringList views =
        pg ? QStringList{QStringLiteral("Create View v_Like As Select Name From EquipMent Where Code Like 'A%'"),
                         QStringLiteral("Create View v_ILike As Select Name From EquipMent Where Code ILike 'a%'"),
                         QStringLiteral("Create View v_Regex As Select Name From EquipMent Where Code ~ '^A'")}
           : QStringList{QStringLiteral("Create View v_Glob As Select Name From EquipMent Where Code Glob 'A*'"),
                         QStringLiteral("Create View v_Like As Select Name From EquipMent Where Code Like 'A%'"),
                         QStringLiteral("Create View v_NotGlob As Select Name From EquipMent Where Not Code Glob "
                                        "'B*'"),
                         QStringLiteral("Create View v_LikeEscape As Select Name From EquipMent Where Code Like "
                                        "'A!%' Escape '!' Or Code Like 'A%'")};
    for (const QString& v : views)
        ASSERT_TRUE(conn().ExecuteScript(v)) << conn().LastError().toStdString();
    mdlRpt::InstallReportServices();
    struct Restore {
        ~Restore() { vrpt::SetReportTableGuard({}); }
    } restore;
    QStringList notices;
    vrpt::SetReportNotice([&](const QString& text) { notices << text; });
    struct Quiet {
        ~Quiet() { vrpt::SetReportNotice({}); }
    } quiet;
    rights(true, {});
    for (const QString& v : views) {
        const QString view = v.section(u' ', 2, 2);
        SCOPED_TRACE(view.toStdString());
        notices.clear();
        const auto ctl = listReading(view);
        EXPECT_FALSE(ctl->Refused());
        EXPECT_TRUE(notices.isEmpty()) << notices.join(u'\n').toStdString();
        EXPECT_EQ(ctl->GetCellText(2, 1), QStringLiteral("Pump"));
        for (int r = 1; r <= ctl->RowCount(); ++r)
            EXPECT_NE(ctl->GetCellText(r, 1), QStringLiteral("Valve")) << r;
    }
    // Match is the file engine's operator too (its search module gives it a meaning).
    if (!pg) {
        QString why;
        EXPECT_TRUE(vrpt::EngineReadAllowed(conn(), QStringLiteral("Select Name From EquipMent Where Name Match 'x'"),
                                            {}, QString(), &why))
            << why.toStdString();
    }
}

// What a template of the program reads stays allowed: joins of its tables, sub-queries, With over
// its own tables, and every view the account set ships.
TEST_P(TemplateAccessTest, TheProgramsOwnTablesAndViewsStillRead) {
    rights(true, {});
    mdlRpt::InstallReportServices();
    struct Restore {
        ~Restore() { vrpt::SetReportTableGuard({}); }
    } restore;
    for (const char* sql : {
             "Select E.Code, G.Name From EquipMent E Left Join Equip_Group G On G.ID = E.GroupID",
             "Select * From EquipMent Where GroupID In (Select ID From Equip_Group Where Code Like 'A%')",
             "With g As (Select ID, Name From Equip_Group) Select E.Name, g.Name From EquipMent E "
             "Inner Join g On g.ID = E.GroupID",
             "Select Count(*), Max(E.Name) From (Select * From v_EquipMent) E",
             "Select H.Code, Sum(L.AmountOut) From JXC_IOCK H, JXC_IOCKCJB L Where L.BillCode = H.Code Group "
             "By H.Code",
             "Select * From (EquipMent E Inner Join Equip_Group G On G.ID = E.GroupID) Where "
             "Upper(Trim(E.Name)) Like '%A%';",
         }) {
        QString why;
        EXPECT_TRUE(vrpt::ReportStatementAllowed(conn(), QString::fromUtf8(sql), &why))
            << sql << ": " << why.toStdString();
    }
    vdb::SchemaDef schema;
    QString err;
    ASSERT_TRUE(vdb::ParseSchemaFile(vrtest::SourcePath("/schema/tmpvr.schema"), &schema, &err)) << err.toStdString();
    ASSERT_FALSE(schema.views.isEmpty());
    for (const vdb::ViewDef& v : schema.views) {
        if (vrpt::IsReportSecretTable(v.name)) continue;
        QString scope, why;
        EXPECT_TRUE(mdlRpt::TemplateTableAllowed(v.name, &scope, &why)) << v.name.toStdString();
    }
}

// An account set on the server made by an earlier build keeps that build's functions, which the
// guard does not trust: opening it makes them as this build's script does, so a list over a view
// calling one reads again; an account set already current is left as it is.
TEST_P(TemplateAccessTest, OpeningAnAccountSetMakesItsServerFunctionsCurrent) {
    if (!isPg()) GTEST_SKIP() << "the file engine keeps no functions in the database";
    ASSERT_NO_FATAL_FAILURE(makeEarlierFunctions());
    // A function's oid and the transaction that last wrote its row.
    auto stamp = [&](const char* signature) {
        return conn()
            .Scalar(QStringLiteral("Select p.oid::text || '/' || p.xmin::text From pg_proc p Where p.oid = "
                                   "to_regprocedure(quote_ident(current_schema()) || '.%1')")
                        .arg(QString::fromLatin1(signature)))
            .toString();
    };
    const char* const len = "vr_len(text)";
    const char* const mid = "vr_mid(text,double precision,double precision)";
    mdlRpt::InstallReportServices();
    struct Restore {
        ~Restore() { vrpt::SetReportTableGuard({}); }
    } restore;
    vrpt::SetReportNotice([](const QString&) {});
    struct Quiet {
        ~Quiet() { vrpt::SetReportNotice({}); }
    } quiet;
    rights(true, {});
    EXPECT_TRUE(listReading(QStringLiteral("v_Len"))->Refused());
    const QString earlier = stamp(len);
    ASSERT_FALSE(earlier.isEmpty());

    // The schema is current: the opening changes no table.
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(vrLenBody(), QStringLiteral(" SELECT char_length($1) "));
    EXPECT_EQ(stamp(len).section(u'/', 0, 0), earlier.section(u'/', 0, 0)) << "replaced, not made anew";
    const auto ctl = listReading(QStringLiteral("v_Len"));
    EXPECT_FALSE(ctl->Refused());
    EXPECT_EQ(ctl->GetCellText(2, 1), QStringLiteral("4"));

    // Opened again, the current functions are not written.
    const QString lenNow = stamp(len), midNow = stamp(mid);
    ASSERT_FALSE(midNow.isEmpty());
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(stamp(len), lenNow);
    EXPECT_EQ(stamp(mid), midNow);
    // The refused read above is logged; the openings log nothing.
    EXPECT_FALSE(errorLog().contains("UpgradeDataDb"));
}

// A login that does not own the functions cannot make them again: the opening logs it once and goes
// on, and the guard still refuses the earlier body.
TEST_P(TemplateAccessTest, AnOpeningThatCannotMakeTheFunctionsLogsItAndGoesOn) {
    if (!isPg()) GTEST_SKIP() << "the file engine keeps no functions in the database";
    ASSERT_NO_FATAL_FAILURE(makeEarlierFunctions());
    const QString role = QStringLiteral("vr_reader_%1").arg(QCoreApplication::applicationPid());
    const QString schema = conn().Scalar(QStringLiteral("Select current_schema()")).toString();
    ASSERT_TRUE(conn().ExecuteScript(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'vr_reader';"
                                                    "GRANT CONNECT ON DATABASE \"%2\" TO %1;"
                                                    "GRANT USAGE ON SCHEMA \"%3\" TO %1;"
                                                    "GRANT SELECT ON ALL TABLES IN SCHEMA \"%3\" TO %1;")
                                         .arg(role, db->dbName, schema)))
        << conn().LastError().toStdString();
    struct DropRole {
        vdb::Vollex11Conn& by;
        QString role;
        ~DropRole() { by.ExecuteScript(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1;").arg(role)); }
    } dropRole{conn(), role};
    {
        vdb::Vollex11Conn reader;
        db->Configure(reader);
        reader.User = role;
        reader.Password = QStringLiteral("vr_reader");
        ASSERT_TRUE(reader.Open()) << reader.LastError().toStdString();
        EXPECT_FALSE(mdlSystem::UpgradeDataDb(reader, QStringLiteral("tmpvr")));
        // The connection is still usable, outside any transaction.
        EXPECT_FALSE(reader.InTransaction());
        EXPECT_EQ(reader.Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 1);
        reader.Close();
    }
    EXPECT_EQ(vrLenBody(), QStringLiteral(" SELECT length($1) "));
    EXPECT_EQ(errorLog().count("UpgradeDataDb"), 1);
    rights(true, {});
    mdlRpt::InstallReportServices();
    struct Restore {
        ~Restore() { vrpt::SetReportTableGuard({}); }
    } restore;
    vrpt::SetReportNotice([](const QString&) {});
    struct Quiet {
        ~Quiet() { vrpt::SetReportNotice({}); }
    } quiet;
    EXPECT_TRUE(listReading(QStringLiteral("v_Len"))->Refused());
}

VR_INSTANTIATE_DB_TEST(TemplateAccessTest);

} // namespace
