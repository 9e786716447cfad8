// The user's data scope as query conditions, run on both engines, and the query helpers beside it.
#include "app/app_links.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "core/msg_box.h"
#include "data/data_links.h"
#include "data/data_scope.h"
#include "data/tree_index.h"
#include "platform/db/schema_def.h"
#include "platform/vb/vb_error.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <map>

namespace {

struct FakePerms : mdlSystem::PermissionSource {
    std::map<QString, int> bases; // lower-case table name
    QString list;
    bool denied1811 = false;
    std::map<int, bool> deniedCommands;
    QList<QList<int>> permAsked;
    bool permAnswer = false;
    int GetGroupPermBase(const QString& table) override {
        auto it = bases.find(table.toLower());
        return it == bases.end() ? 0 : it->second;
    }
    QString GetGroupPermList(int, int) override { return list; }
    bool IsOperDenied(int command, int position) override {
        if (command == 1811 && position == 5) return denied1811;
        return position == 5 && deniedCommands[command];
    }
    bool HasUserOperPerm(int user, int code, int position) override {
        permAsked.append({user, code, position});
        return permAnswer;
    }
};

class ScopeTest : public vrtest::DbTest {
protected:
    FakePerms perms;
    void SetUp() override {
        shippedTables = QStringLiteral("tmpvr");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "tmpvr", &err)) << err.toStdString();
        // Departments: 1 Head office > 4 Works > 9 Assembly; 12 O'Brien team at the top.
        ASSERT_TRUE(conn().Execute(QStringLiteral(
            "Insert Into Sys_UGroup (ID, ParentID, OrderNo, Code, Name) Values (1, 0, 1, '01', '总部'), "
            "(4, 1, 2, '0101', '工厂'), (9, 4, 3, '010101', '装配车间'), (12, 0, 4, '02', 'O''Brien组'), "
            "(20, 0, 5, '03', '其他')")));
        ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into JXC_CK (ID, Code, Name, OrderNo) Values (2, "
                                                  "'A', '二号库', 2), (3, 'B', '一号库', 1), "
                                                  "(5, 'C', 'D''Arcy库', 3)")));
        gSession.DbConn = db->conn;
        gSession.UserDept.clear();
        gSession.UserName.clear();
        mdlLinks::Data().permissions = &perms;
    }
    void TearDown() override {
        mdlLinks::Data() = {};
        gSession.DbConn.reset();
        gUserCKList.clear();
        DbTest::TearDown();
    }
    // IDs of the rows of the table that the condition lets through.
    QString Through(const QString& table, const QString& field, const QString& filter) {
        QString sql = QStringLiteral("Select ") + field + QStringLiteral(" From ") + table;
        if (!filter.isEmpty()) sql += QStringLiteral(" Where ") + filter;
        auto rs = conn().OpenRecordset(sql + QStringLiteral(" Order By ") + field);
        EXPECT_TRUE(rs) << conn().LastError().toStdString() << " " << sql.toStdString();
        QStringList out;
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toString();
        return out.join(u',');
    }
};

TEST_P(ScopeTest, ParentChainWalksUpNearestFirst) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Sys_UGroup (ID, ParentID, Name) Values (30, 31, "
                                              "'loop a'), (31, 30, 'loop b'), (40, 77, 'orphan')")));
    struct Case {
        int id;
        const char* chain;
    } cases[] = {{9, "4,1"}, {4, "1"}, {1, ""}, {555, ""}, {30, "31"}, {40, "77"}};
    for (const Case& c : cases)
        EXPECT_EQ(mdlIndex::GetParentChain(gSession, c.id, QStringLiteral("Sys_UGroup")),
                  QString::fromUtf8(c.chain))
            << c.id;
    EXPECT_EQ(mdlIndex::GetParentChain(gSession, 9, QStringLiteral("NoSuchTable")), QString());
}

TEST_P(ScopeTest, GroupFiltersAndTheRowsTheyLetThrough) {
    struct Case {
        const char* name;
        const char* table;
        int base;
        const char* list;
        bool denied1811;
        const char* dept;
        int ancestors;
        const char* filter;
        const char* rows; // Sys_UGroup IDs let through
    } cases[] = {
        {"no group rights", "Sys_UGroup", 0, "3", false, "", 0, "", "1,4,9,12,20"},
        {"every group", "Sys_UGroup", 7, "all", false, "", 0, "", "1,4,9,12,20"},
        {"some groups", "Sys_UGroup", 7, "4,12", false, "", 0, "ID In (4,12,0)", "4,12"},
        {"no group granted", "Sys_UGroup", 7, "", false, "", 0, "ID In (0)", ""},
        {"junk in the list is dropped", "Sys_UGroup", 7, "4,1) Or (1=1", false, "", 0, "ID In (4,0)", "4"},
        {"department alone", "Sys_UGroup", 0, "", true, "装配车间", 0, "ID In (9,0)", "9"},
        {"department and ancestors", "sys_ugroup", 0, "", true, "装配车间", 1, "ID In (4,1,9,0)", "1,4,9"},
        {"top department, no ancestors", "Sys_UGroup", 7, "all", true, "总部", 1, "ID In (1,0)", "1"},
        {"quote in the department", "Sys_UGroup", 0, "", true, "O'Brien组", 1, "ID In (12,0)", "12"},
        {"unknown department", "Sys_UGroup", 0, "", true, "无此部门", 1, "", "1,4,9,12,20"},
        {"not held to the department", "Sys_UGroup", 0, "", false, "装配车间", 1, "", "1,4,9,12,20"},
        {"group filter wins over department", "Sys_UGroup", 7, "20", true, "装配车间", 1, "ID In (20,0)",
         "20"},
        {"other tables ignore the department", "JXC_CK", 0, "", true, "装配车间", 1, "", "1,4,9,12,20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        perms.bases = {{QString::fromUtf8(c.table).toLower(), c.base}};
        perms.list = QString::fromUtf8(c.list);
        perms.denied1811 = c.denied1811;
        gSession.UserDept = QString::fromUtf8(c.dept);
        const QString filter =
            mdlSystem::GetGroupFilter(QString::fromUtf8(c.table), QStringLiteral("ID"), 0, 0, c.ancestors);
        EXPECT_EQ(filter, QString::fromUtf8(c.filter));
        EXPECT_EQ(Through(QStringLiteral("Sys_UGroup"), QStringLiteral("ID"), filter),
                  QString::fromUtf8(c.rows));
    }
}

TEST_P(ScopeTest, EquipmentViewUsesItsOwnRowsForTheDepartment) {
    // The view shows the equipment tree.
    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "Insert Into EquipMent (ID, ParentID, Name) Values (50, 51, '装配车间'), (51, 0, 'x')")));
    perms.denied1811 = true;
    gSession.UserDept = QStringLiteral("装配车间");
    EXPECT_EQ(mdlSystem::GetGroupFilter(QStringLiteral("v_EquipmentEx"), QStringLiteral("DeptID"), 0, 0, 1),
              QStringLiteral("DeptID In (51,50,0)"));
}

TEST_P(ScopeTest, AFailedDepartmentQueryReachesTheCaller) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Drop View v_EquipmentEx")));
    perms.denied1811 = true;
    gSession.UserDept = QStringLiteral("x");
    EXPECT_THROW(mdlSystem::GetGroupFilter(QStringLiteral("v_EquipmentEx"), QStringLiteral("ID")),
                 vb::VbError);
}

TEST_P(ScopeTest, OwnRecordsOnlyWhenTheWindowIsDenied) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Create Table Docs (ID integer, billman text)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "Insert Into Docs (ID, billman) Values (1, 'O''Neil'), (2, 'Smith'), (3, 'x'' Or ''1''=''1')")));
    struct Case {
        const char* user;
        bool denied;
        const char* filter;
        const char* rows;
    } cases[] = {
        {"O'Neil", true, "billman = 'O''Neil'", "1"},
        {"Smith", false, "", "1,2,3"},
        {"x' Or '1'='1", true, "billman = 'x'' Or ''1''=''1'", "3"},
        {"nobody", true, "billman = 'nobody'", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        gSession.UserName = QString::fromUtf8(c.user);
        perms.deniedCommands[1221] = c.denied;
        const QString filter = mdlSystem::GetBillManFilter(0, 1221);
        EXPECT_EQ(filter, QString::fromUtf8(c.filter));
        EXPECT_EQ(Through(QStringLiteral("Docs"), QStringLiteral("ID"), filter), QString::fromUtf8(c.rows));
    }
}

TEST_P(ScopeTest, WarehouseListAndTheWarehousesItLetsThrough) {
    struct Case {
        const char* name;
        int base;
        const char* list;
        const char* ckList;
        const char* names; // JXC_CK IDs through "Name In (list)"
    } cases[] = {
        {"no rights on warehouses", 0, "", "", "2,3,5"},
        {"every warehouse", 9, "all", "", "2,3,5"},
        {"two, in OrderNo order", 9, "2,3", "'一号库','二号库'", "2,3"},
        {"quote in a name", 9, "5", "'D''Arcy库'", "5"},
        {"permitted ones all deleted", 9, "77,78", "NULL", ""},
        {"none granted", 9, "", "NULL", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        perms.bases = {{QStringLiteral("jxc_ck"), c.base}};
        perms.list = QString::fromUtf8(c.list);
        gUserCKList = QStringLiteral("stale");
        mdlSystem::GetUserCKList();
        EXPECT_EQ(gUserCKList, QString::fromUtf8(c.ckList));
        const QString filter =
            gUserCKList.isEmpty() ? QString() : QStringLiteral("Name In (") + gUserCKList + u')';
        EXPECT_EQ(Through(QStringLiteral("JXC_CK"), QStringLiteral("ID"), filter),
                  QString::fromUtf8(c.names));
    }
}

TEST_P(ScopeTest, PasswordCheckGoesThroughTheVerifier) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Sys_Users (ID, Name, Pwd) Values (3, '张三', "
                                              "'h:secret'), (4, 'O''Neil', 'h:Pw'), (5, 'blank', '')")));
    mdlLinks::Data().verifyPassword = [](const QString& stored, const QString& typed) {
        return stored == QStringLiteral("h:") + typed;
    };
    struct Case {
        const char* user;
        const char* pwd;
        bool ok;
    } cases[] =
        {
            {"张三", "secret", true}, {"张三", "Secret", false}, {"张三", "", false},
            {"O'Neil", "Pw", true},   {"nobody", "x", false},    {"x' Or '1'='1", "x", false},
            {"blank", "", false}, // an empty stored text is no hash of the empty password
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        MsgBoxCapture box;
        bool right = true;
        EXPECT_EQ(mdlSystem::CheckUserPwd(QString::fromUtf8(c.user), QString::fromUtf8(c.pwd), 0, 0, right),
                  c.ok);
        EXPECT_TRUE(right); // no right asked: left as it was
        if (c.ok) {
            EXPECT_EQ(box.Count(), 0);
        } else {
            ASSERT_EQ(box.Count(), 1);
            EXPECT_EQ(box.LastPrompt(), QStringLiteral("用户") + QString::fromUtf8(c.user) +
                                            QStringLiteral("不存在或者密码错误！请重新输入"));
            EXPECT_EQ(box.Messages().back().Icon(), vbExclamation);
        }
    }
    // With a right code the user's right is asked for that user.
    perms.permAnswer = true;
    bool right = false;
    EXPECT_TRUE(mdlSystem::CheckUserPwd(QStringLiteral("O'Neil"), QStringLiteral("Pw"), 1084, 3, right));
    EXPECT_TRUE(right);
    ASSERT_EQ(perms.permAsked.size(), 1);
    EXPECT_EQ(perms.permAsked[0], (QList<int>{4, 1084, 3}));
    // Without a verifier nothing matches.
    mdlLinks::Data().verifyPassword = {};
    MsgBoxCapture box;
    EXPECT_FALSE(mdlSystem::CheckUserPwd(QStringLiteral("张三"), QStringLiteral("secret"), 0, 0, right));
}

TEST_P(ScopeTest, RewrittenQueriesRunAlikeOnBothEngines) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Sys_Log (ID, OccurTime, Action) Values (1, "
                                              "#2024-01-01#, 'a#1'), (2, #2024-01-31 10:30:00#, 'b'), "
                                              "(3, #2024-02-01#, 'now()')")));
    struct Case {
        const char* jet;
        const char* ids;
    } cases[] = {
        {"Select ID From Sys_Log Where OccurTime=#2024-01-01#", "1"},
        {"Select ID From Sys_Log Where OccurTime>=#2024-01-01# And OccurTime<#2024-02-01#", "1,2"},
        {"Select ID From Sys_Log Where OccurTime<now()", "1,2,3"},
        {"Select ID From Sys_Log Where OccurTime<date() And Action<>'now()'", "1,2"},
        {"Select ID From Sys_Log Where Action='a#1'", "1"},
    };
    for (const Case& c : cases) {
        QString sql = QString::fromUtf8(c.jet);
        mdlSystem::ToSqlServerSql(sql);
        SCOPED_TRACE(sql.toStdString());
        auto rs = conn().OpenRecordset(sql + QStringLiteral(" Order By ID"));
        ASSERT_TRUE(rs) << conn().LastError().toStdString();
        QStringList ids;
        for (; !rs->EOF_(); rs->MoveNext())
            ids << rs->Value(0).toString();
        EXPECT_EQ(ids.join(u','), QString::fromUtf8(c.ids));
    }
}

TEST_P(ScopeTest, PinyinCodesOfEveryGridRow) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Create Table Goods (ID integer, Name text, SName text)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Goods (ID, Name, SName) Values (1, '扳手', ''), "
                                              "(2, 'O''Ring', ''), (3, '无', 'keep')")));
    struct Grid : mdlSystem::PYCodeGrid {
        QList<QStringList> cells;
        QStringList keys;
        int Rows() const override { return int(cells.size()); }
        int FixedRows() const override { return 1; }
        int ColIndex(const QString& key) const override { return int(keys.indexOf(key)); }
        QString TextMatrix(int r, int c) const override { return cells[r][c]; }
        void SetTextMatrix(int r, int c, const QString& t) override { cells[r][c] = t; }
    } grid;
    struct Link : mdlMainWnd::MainWindowLink {
        QStringList calls;
        QWidget* Window() override { return nullptr; }
        void SetProgressOn(const QString& c) override { calls << QStringLiteral("on:") + c; }
        void SetProgressValue(int v) override { calls << QString::number(v); }
        void SetProgressOff(const QString&) override { calls << QStringLiteral("off"); }
        bool OpenFile(int) override { return false; }
    } link;
    mdlLinks::App().mainWindow = &link;
    MsgBoxCapture box;
    grid.keys = {QStringLiteral(""), QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("SName")};
    grid.cells = {{"", "ID", "Name", "SName"}};
    mdlSystem::MakePYCode(grid, QStringLiteral("Goods")); // header only: nothing at all
    EXPECT_TRUE(link.calls.isEmpty());
    EXPECT_EQ(box.Count(), 0);

    grid.cells << QStringList{"", "1", "扳手", ""} << QStringList{"", "2", "O'Ring", ""}
               << QStringList{"", "bad", "无", ""};
    mdlSystem::MakePYCode(grid, QStringLiteral("Goods"));
    EXPECT_EQ(link.calls,
              (QStringList{QStringLiteral("on:开始转换，请耐心等待！"), "33", "66", "100", "off"}));
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("拼音码生成成功！"));
    EXPECT_EQ(grid.cells[1][3], QStringLiteral("BS"));
    EXPECT_EQ(grid.cells[2][3], QStringLiteral("O*Ring"));
    EXPECT_EQ(grid.cells[3][3], QString()); // an unreadable ID is skipped
    EXPECT_EQ(Through(QStringLiteral("Goods"), QStringLiteral("SName"), QString()),
              QStringLiteral("BS,keep,O*Ring"));
    mdlLinks::App().mainWindow = nullptr;
}

VR_INSTANTIATE_DB_TEST(ScopeTest);

TEST(QueryRewrite, DatesQuotesAndClockCalls) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Where d=#2024-01-01#", "Where d='2024-01-01 00:00:00'"},
        {"Where d>#2024/1/5 8:05#", "Where d>'2024-01-05 08:05:00'"},
        {"Select now(), date(), time()", "Select getdate(), getdate(), getdate()"},
        {"Select getdate(), mydate(), x.date()", "Select getdate(), mydate(), x.date()"},
        {"Select Date(), NOW(), now ()", "Select Date(), NOW(), now ()"},
        {"Where a='#1# now()' And b=\"date()\"", "Where a='#1# now()' And b=\"date()\""},
        {"Where a='it''s #x#' And d=#2024-03-04#", "Where a='it''s #x#' And d='2024-03-04 00:00:00'"},
        {"Select [No#] From t Where d<#2024-01-02#", "Select [No#] From t Where d<'2024-01-02 00:00:00'"},
        {"Where c=#no date#", "Where c='no date'"},
        {"Where c=#x'y#", "Where c='x''y'"},
        {"Select 1 # 2", "Select 1 # 2"},
    };
    for (const Case& c : cases) {
        QString sql = QString::fromUtf8(c.in);
        const QString returned = mdlSystem::ToSqlServerSql(sql);
        EXPECT_EQ(sql, QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(returned, sql);
    }
}

// The kinds of the older table, those the main window opens under its own command (5 … 4881) and
// those with an entry of their own (11, 46, 47, 5101).
TEST(OrderKinds, CommandIds) {
    const std::pair<int, int> cases[] = {
        {1, 1221},    {2, 1083},    {3, 1084},    {41, 1084}, {48, 1084},  {9, 1611},    {31, 1381},
        {32, 1605},   {33, 1080},   {35, 1079},   {36, 1081}, {42, 1086},  {43, 1087},   {44, 1089},
        {45, 1088},   {51, 1090},   {52, 1047},   {53, 1091}, {54, 1049},  {55, 1051},   {56, 1382},
        {57, 1094},   {58, 1092},   {71, 1082},   {81, 1085}, {101, 1612}, {2451, 1602}, {4701, 1420},
        {4702, 1423}, {4703, 1425}, {4704, 1424}, {0, 0},     {4, 0},      {-1, 0},      {4705, 0},
        {5, 1603},    {6, 1485},    {61, 1063},   {65, 1089}, {72, 1082},  {82, 1085},   {2453, 1601},
        {4881, 1400}, {11, 1421},   {46, 1422},   {47, 1426}, {5101, 1427}};
    for (auto [kind, id] : cases)
        EXPECT_EQ(mdlSystem::GetMsgIDByOrderType(kind), id) << kind;
}

// The rows of a shipped table (its rows file only).
static vdb::RowsData shippedRows(const char* db, const char* table) {
    vdb::SchemaDef schema;
    vdb::RowsData rows;
    QString err;
    const QString dir = vrtest::SourcePath("/schema");
    EXPECT_TRUE(vdb::ParseSchemaFile(dir + QStringLiteral("/%1.schema").arg(QLatin1String(db)), &schema, &err))
        << err.toStdString();
    const vdb::TableDef* def = schema.table(QString::fromLatin1(table));
    QFile file(dir + QStringLiteral("/%1/%2.rows").arg(QLatin1String(db), QLatin1String(table)));
    if (!def || !file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << table;
        return rows;
    }
    EXPECT_TRUE(vdb::ParseRows(QString::fromUtf8(file.readAll()), *def, &rows, &err)) << err.toStdString();
    return rows;
}

// Every order kind the configuration ships has its place in the rights tree a new account set is
// made with, and the administrator made with it holds every operation of it.
TEST(OrderKinds, EveryShippedKindHasAnEntryOfTheRightsTree) {
    const vdb::RowsData kinds = shippedRows("vrcfg", "OrderList");
    const vdb::RowsData roles = shippedRows("tmpvr", "Sys_Roles");
    const vdb::RowsData perms = shippedRows("tmpvr", "Sys_Permission");
    const auto col = [](const vdb::RowsData& d, const char* name) {
        return int(d.columns.indexOf(QString::fromLatin1(name)));
    };
    QHash<int, int> leafOfCode; // Code -> Sys_Roles.ID
    for (const QVariantList& r : roles.rows) leafOfCode.insert(r[col(roles, "Code")].toInt(), r[col(roles, "ID")].toInt());
    QHash<int, QString> adminHolds; // Sys_Roles.ID -> the administrator's string
    for (const QVariantList& r : perms.rows)
        if (r[col(perms, "UserID")].toInt() == 2) adminHolds.insert(r[col(perms, "RoleID")].toInt(), r[col(perms, "PermString")].toString());
    ASSERT_EQ(kinds.rows.size(), 53);
    for (const QVariantList& r : kinds.rows) {
        const int kind = r[col(kinds, "OrderType")].toInt();
        const int id = mdlSystem::GetMsgIDByOrderType(kind);
        ASSERT_GT(id, 0) << kind;
        ASSERT_TRUE(leafOfCode.contains(id)) << kind << " " << id;
        EXPECT_TRUE(adminHolds.value(leafOfCode.value(id)).startsWith(QLatin1String("AAAAAAA"))) << kind;
    }
}

TEST(ScaleBarcode, SplitByTheTemplate) {
    struct Case {
        const char* tpl;
        const char* code;
        const char* goods;
        double qty, money;
    } cases[] = {
        {"", "2812345001505", "12345", 1.5, 0},
        {"FFWWWWWNNNNNC", "28123", "123", 0, 0},
        {"FWWWEEEENNNC", "912312345001237", "123", 5.0, 12.34},
        {"FFWWWWWNNNNNC", "2812345ab1505", "12345", 0, 0},
        {"fwwWN", "12345", "4", 0.05, 0},
    };
    for (const Case& c : cases) {
        gParms.StrBarCodeMode = QString::fromUtf8(c.tpl);
        QString goods = QStringLiteral("old");
        double qty = -1, money = -1;
        mdlSystem::ParseCodeByTemplate(QString::fromUtf8(c.code), goods, qty, money);
        EXPECT_EQ(goods, QString::fromUtf8(c.goods)) << c.code;
        EXPECT_DOUBLE_EQ(qty, c.qty) << c.code;
        EXPECT_DOUBLE_EQ(money, c.money) << c.code;
    }
    gParms.StrBarCodeMode.clear();
    QString goods;
    double qty, money;
    mdlSystem::ParseCodeByTemplate(QStringLiteral("1"), goods, qty, money);
    EXPECT_EQ(gParms.StrBarCodeMode, QStringLiteral("FFWWWWWNNNNNC"));
}

} // namespace
