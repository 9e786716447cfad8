// The permission cache and the checks, against a small rights tree.
#include "core/msg_box.h"
#include "core/shared_records.h"
#include "data/data_scope.h"
#include "security/perm_check.h"
#include "security_fixture.h"

#include <functional>

namespace {

class PermTest : public sectest::SecurityDbTest {
protected:
    void SetUp() override {
        SecurityDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gSoftParm.RoleStrIndex = QStringLiteral("1");
        // Root 1; leaves 1073 (twice: the first wins), 1074; folder 110 with leaf 1075; 1076 in another root.
        exec(QStringLiteral("Insert Into Sys_Roles (ID, ParentID, OrderNo, Code, Name, PermString) Values "
                            "(1, 0, 1, 0, 'root', ''), (101, 1, 1, 1073, 'a', 'AXA'), "
                            "(103, 1, 2, 1073, 'dup', 'XXXXXXX'), (102, 1, 3, 1074, 'b', 'AAAAAAAXAXXSSSS'), "
                            "(110, 1, 4, 0, 'folder', ''), (111, 110, 1, 1075, 'c', 'AAAA'), "
                            "(2, 0, 2, 0, 'other root', ''), (201, 2, 1, 1076, 'd', 'XXXX')"));
        // Users: 5 own rights; 6 takes template 7; 8 in permission group 50.
        exec(QStringLiteral(
            "Insert Into Sys_Users (ID, ParentID, Name, Pwd, IsTemp, PermID, UserAuthID) Values "
            "(5, 1, 'u5', '', 0, 0, 0), (6, 1, 'u6', '', 0, 0, 7), (7, 1, 'tmpl', '', 1, 0, 0), "
            "(8, 1, 'g8', '', 0, 50, 0)"));
        exec(QStringLiteral(
            "Insert Into Sys_PermGroup (ID, ParentID, OrderNo, Name) Values (50, 0, 1, '组A')"));
        exec(QStringLiteral(
            "Insert Into Sys_Permission (ID, UserID, RoleID, PermString) Values "
            "(1, 5, 102, 'XAAA'), (2, 5, 111, 'XXXX'), (3, 7, 101, 'AAA'), (4, 50, 101, 'XXX'), "
            "(5, 5, 100106, '|12|15|'), (6, 5, 150106, '|3|7|'), (7, 5, 120106, '|5|'), "
            "(8, 5, 130106, '||5||'), (9, 5, 110106, '|'), (10, 5, 140106, ''), "
            "(11, 5, 201, 'AAAA'), (12, 7, 150106, '|9|'), (13, 50, 102, 'AAAA')"));
    }
    void loginAs(int userID, const QString& name) {
        gSession.UserID = userID;
        gSession.UserName = name;
        gSession.IsAdmin = false;
        EXPECT_TRUE(mdlSystem::InitUserAll(0));
    }
};

TEST_P(PermTest, TheCacheHoldsTheLeavesOfTheProductTreeWithTheUsersOwnStrings) {
    loginAs(5, QStringLiteral("u5"));
    EXPECT_EQ(gSession.PermUserID, 5);
    EXPECT_FALSE(errorLogged());
    ASSERT_TRUE(gPermCache->Exists(QStringLiteral("5K1073")));
    // No row of its own: nothing, whatever the tree's default string says.
    EXPECT_EQ(gPermCache->Item(QStringLiteral("5K1073"))->PermString, QString());
    EXPECT_EQ(gPermCache->Item(QStringLiteral("5K1073"))->RoleID, QStringLiteral("101")); // first leaf wins
    EXPECT_EQ(gPermCache->Item(QStringLiteral("5K1074"))->PermString, QStringLiteral("XAAA"));
    EXPECT_EQ(gPermCache->Item(QStringLiteral("5K1075"))->PermString,
              QStringLiteral("XXXX"));                          // in a sub-folder
    EXPECT_FALSE(gPermCache->Exists(QStringLiteral("5K1076"))); // another product's root
    EXPECT_EQ(gPermCache->Item(QStringLiteral("5K100106"))->PermString, QStringLiteral("|12|15|"));
    EXPECT_EQ(gPermCache->Count(), 4);

    const QStringList keys = gPermCache->Keys();
    mdlSystem::InitUserAll(0); // loading twice gives the same cache
    EXPECT_EQ(gPermCache->Keys(), keys);
    EXPECT_EQ(gPermCache->Item(QStringLiteral("5K1074"))->PermString, QStringLiteral("XAAA"));
}

struct CheckCase {
    int user;
    int usePermGroup;
    int dbVer;
    long id;
    long n;
    bool denied;
};

TEST_P(PermTest, IsOperDeniedTable) {
    const CheckCase cases[] = {
        {5, 0, 25, 1073, 1, true}, // no row of its own: the default "AXA" grants nothing
        {5, 0, 25, 1073, 2, true},  {5, 0, 25, 1073, 3, true},
        {5, 0, 25, 1073, 4, true},  {5, 0, 25, 1073, 0, true}, {5, 0, 25, 1074, 1, true},
        {5, 0, 25, 1074, 2, false}, {5, 0, 25, 1075, 1, true},
        {5, 0, 25, 9999, 1, true},  // outside the tree: nobody could grant it
        {5, 0, 25, 1076, 1, true},  // in the tree outside the product's roots: the administrator's only
        {6, 0, 25, 1073, 2, false}, // the template's row
        {6, 0, 25, 1074, 1, true},  // nothing where the template has no row
        {6, 0, 13, 1073, 2, true},  // old account set: own rights only
        {6, 0, 14, 1073, 2, false}, // the first version that knows templates
        {8, 1, 13, 1074, 1, true},  // old account set: the group is not asked either
        {8, 1, 14, 1073, 1, true},
        {8, 1, 25, 1073, 1, true},  // the permission group's row
        {8, 0, 25, 1074, 1, true},  // groups off: its own rights, none
        {8, 1, 25, 1074, 1, false}, // the permission group's row
    };
    for (const CheckCase& c : cases) {
        gSession.UsePermGroup = c.usePermGroup;
        gSession.DBVer = c.dbVer;
        loginAs(c.user, QStringLiteral("u"));
        MsgBoxCapture box;
        EXPECT_EQ(mdlSystem::IsOperDenied(c.id, c.n), c.denied)
            << "user " << c.user << " id " << c.id << " n " << c.n << " group " << c.usePermGroup << " ver "
            << c.dbVer;
        EXPECT_EQ(box.Count(), 0);
    }
}

// Each load sets the warehouse list afresh: never the previous user's.
TEST_P(PermTest, ALoadRefreshesTheWarehouseList) {
    gUserCKList = QStringLiteral("'stale'");
    loginAs(5, QStringLiteral("u5"));
    EXPECT_TRUE(gUserCKList.isEmpty()); // no warehouse limit for a table without group rights here
    gUserCKList = QStringLiteral("'stale'");
    ASSERT_TRUE(conn().Execute(QStringLiteral("Drop Table Sys_Permission")));
    EXPECT_FALSE(mdlSystem::InitUserAll(0));
    EXPECT_EQ(gUserCKList, QStringLiteral("NULL"));
}

TEST_P(PermTest, PermissionUserChoice) {
    long isTemplate = -1;
    QString source;
    EXPECT_EQ(mdlSystem::GetPermUserID(6, isTemplate, source), 7);
    EXPECT_EQ(isTemplate, 0);
    EXPECT_EQ(source, QStringLiteral("tmpl"));
    EXPECT_EQ(mdlSystem::GetPermUserID(7, isTemplate, source), 7);
    EXPECT_EQ(isTemplate, 1);
    gSession.UsePermGroup = 1;
    source.clear();
    EXPECT_EQ(mdlSystem::GetPermUserID(8, isTemplate, source), 50);
    EXPECT_EQ(source, QStringLiteral("组A"));
    EXPECT_EQ(mdlSystem::GetPermUserID(5), 5);     // PermID 0
    EXPECT_EQ(mdlSystem::GetPermUserID(999), 999); // no such user
    gSession.DbConn.reset();
    EXPECT_EQ(mdlSystem::GetPermUserID(8), 8); // a failure leaves the user's own ID
}

TEST_P(PermTest, IsOperDeniedMsgTellsTheUser) {
    loginAs(5, QStringLiteral("张三"));
    MsgBoxCapture box;
    EXPECT_FALSE(mdlSystem::IsOperDeniedMsg(1074, 2));
    EXPECT_EQ(box.Count(), 0);
    EXPECT_TRUE(mdlSystem::IsOperDeniedMsg(1074, 1));
    ASSERT_EQ(box.Count(), 1);
    EXPECT_EQ(box.LastPrompt(),
              QStringLiteral("用户张三没有对该操作的权限，请联系管理员为您开通权限！\r\r"
                             "您也可以 单击 【文件】再选择【用户设置】或者【操作员管理】进行操作授权！"));
    EXPECT_EQ(box.Messages().back().Icon(), vbExclamation);
}

TEST_P(PermTest, ReportRights) {
    loginAs(5, QStringLiteral("u5"));
    struct {
        long id;
        bool allowed;
    } cases[] = {{12, true}, {15, true}, {1, false}, {5, false}, {121, false}};
    for (const auto& c : cases) {
        MsgBoxCapture box;
        EXPECT_EQ(mdlSystem::CheckRptPerm(c.id), c.allowed) << c.id;
        EXPECT_EQ(box.Count(), c.allowed ? 0 : 1) << c.id;
        if (!c.allowed) {
            EXPECT_TRUE(box.LastPrompt().startsWith(
                QStringLiteral("用户u5没有对该报表查询的权限，请联系管理员为您开通权限！")));
        }
    }
    loginAs(6, QStringLiteral("u6")); // no report-rights row: every report refused
    MsgBoxCapture box;
    EXPECT_FALSE(mdlSystem::CheckRptPerm(12));
    EXPECT_EQ(box.Count(), 1);
}

TEST_P(PermTest, HasUserOperPermReadsTheOtherUsersOwnRows) {
    struct {
        long user, code, n;
        bool has;
    } cases[] = {
        {5, 1074, 2, true},  {5, 1074, 1, false}, {5, 1074, 5, false},
        {5, 1073, 1, false}, // no own row: refused, whatever the default says
        {6, 1073, 1, true},  // the template decides
        {7, 1073, 3, true},  {5, 9999, 1, false}, {99, 1073, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mdlSystem::HasUserOperPerm(c.user, c.code, c.n), c.has)
            << c.user << " " << c.code << " " << c.n;
    gSession.DbConn.reset();
    EXPECT_FALSE(mdlSystem::HasUserOperPerm(7, 1073, 3));
}

TEST_P(PermTest, GroupScopeLists) {
    loginAs(5, QStringLiteral("u5"));
    struct {
        long base, softID;
        const char* list;
    } cases[] =
        {
            {0, 0, ""},         {150000, 0, "3,7"},   {120000, 0, "5"},
            {130000, 0, ",5,"}, {110000, 0, ""},      {140000, 0, "all"},
            {170000, 0, "all"}, {150000, 106, "3,7"}, {149894, 212, "3,7"}, // base + module id names the role
        };
    for (const auto& c : cases)
        EXPECT_EQ(mdlSystem::GetGroupPermList(c.base, c.softID), QString::fromUtf8(c.list)) << c.base;
    EXPECT_EQ(mdlSystem::GetGroupPermString(7, 150106), QStringLiteral("|9|"));
    EXPECT_EQ(mdlSystem::GetGroupPermString(7, 1), QStringLiteral("all"));

    mdlSystem::InitUserGroupPerm(150000, 6); // stored under the permission user
    ASSERT_TRUE(gPermCache->Exists(QStringLiteral("7K150106")));
    EXPECT_EQ(gPermCache->Item(QStringLiteral("7K150106"))->PermString, QStringLiteral("|9|"));
    const int before = gPermCache->Count();
    mdlSystem::InitUserGroupPerm(170000, 6); // no row: unchanged
    EXPECT_EQ(gPermCache->Count(), before);
}

// A right without an entry, named by the rights tree or not, is the administrator's only; nothing
// passes before the cache is loaded. The menus' ids that the tree does not name (exit, window
// arrangement, F3) are no rights: the command check lets every user through them, silently.
TEST_P(PermTest, MissingEntries) {
    struct {
        bool loaded;
        bool admin;
        long id;
        long n;
        bool denied;
        bool commandDenied;
    } const cases[] = {
        {false, true, 9999, 1, true, true},
        {false, false, 57602, 1, true, true}, // nothing loaded yet
        {true, false, 9999, 1, true, false},
        {true, false, 57602, 1, true, false}, // outside the tree
        {true, false, 57649, 1, true, false},
        {true, false, 65532, 1, true, false},
        {true, false, 9999, 4, true, false},
        {true, true, 9999, 1, false, false},
        {true, false, 1076, 1, true, true},
        {true, true, 1076, 1, false, false}, // in the tree, no entry
        {true, true, 1073, 2, true, true},
        {true, false, 1074, 2, false, false}, // an entry binds the administrator too
        {true, false, 1074, 1, true, true},
        {true, false, 0, 1, false, false},
        {true, false, -2, 6, false, false}, // no right named
    };
    for (const auto& c : cases) {
        if (c.loaded)
            loginAs(5, QStringLiteral("u5"));
        else
            gPermCache = std::make_shared<PermDictionary>();
        gSession.IsAdmin = c.admin;
        MsgBoxCapture box;
        EXPECT_EQ(mdlSystem::IsOperDenied(c.id, c.n), c.denied)
            << "loaded " << c.loaded << " admin " << c.admin << " id " << c.id << " n " << c.n;
        EXPECT_EQ(box.Count(), 0);
        EXPECT_EQ(mdlSystem::IsCommandDeniedMsg(c.id, c.n), c.commandDenied)
            << "loaded " << c.loaded << " admin " << c.admin << " id " << c.id << " n " << c.n;
        EXPECT_EQ(box.Count(), c.commandDenied ? 1 : 0);
    }
    // The tree is read whole, whatever the product's roots: a command added later is guarded.
    exec(QStringLiteral("Insert Into Sys_Roles (ID, ParentID, OrderNo, Code, Name, PermString) Values "
                        "(301, 3, 1, 9999, 'e', 'AAAA')"));
    loginAs(5, QStringLiteral("u5"));
    EXPECT_TRUE(mdlSystem::IsOperDenied(9999, 1));
    EXPECT_EQ(gPermCache->Guarded, (QSet<long>{1073, 1074, 1075, 1076, 9999}));
}

// Half a cache would hand out the defaults that the user's own rows take away: a load that fails
// at any step leaves nothing, and every command, report and group is refused.
TEST_P(PermTest, AFailedLoadDeniesEveryCommand) {
    struct Fault {
        const char* name;
        std::function<void()> make;
    };
    const Fault faults[] = {
        {"rights rows gone",
         [&] { ASSERT_TRUE(conn().Execute(QStringLiteral("Drop Table Sys_Permission"))); }},
        {"function tree gone", [&] { ASSERT_TRUE(conn().Execute(QStringLiteral("Drop Table Sys_Roles"))); }},
        {"users gone",
         [&] {
             // The users view stands on the table: it goes first.
             ASSERT_TRUE(conn().Execute(QStringLiteral("Drop View v_Sys_users")));
             ASSERT_TRUE(conn().Execute(QStringLiteral("Drop Table Sys_Users")));
         }},
        {"connection gone", [&] { gSession.DbConn.reset(); }},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        TearDown();
        SetUp();
        QFile::remove(programDir.filePath(QStringLiteral("Log/ErrorOper.log")));
        loginAs(5, QStringLiteral("u5"));
        ASSERT_TRUE(gPermCache->Loaded);
        ASSERT_FALSE(mdlSystem::IsOperDenied(1074, 2));
        f.make();
        gSession.IsAdmin = true; // not even the administrator gets through a failed load
        EXPECT_FALSE(mdlSystem::InitUserAll(0));
        EXPECT_TRUE(errorLogged());
        EXPECT_FALSE(gPermCache->Loaded);
        EXPECT_EQ(gPermCache->Count(), 0);
        for (long id : {1073L, 1074L, 1075L, 1076L, 9999L})
            for (long n : {1L, 2L, 3L, 4L, 5L, 6L, 7L, 10L, 11L})
                EXPECT_TRUE(mdlSystem::IsOperDenied(id, n)) << id << " " << n;
        MsgBoxCapture box;
        EXPECT_FALSE(mdlSystem::CheckRptPerm(12));
        gSession.IsAdmin = false;
    }
}

// A group-scope look-up that cannot be read gives no group, never every group (the row of role
// 140106 is empty: every group, once it can be read).
TEST_P(PermTest, AGroupScopeThatCannotBeReadIsNone) {
    loginAs(5, QStringLiteral("u5"));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Drop Table Sys_Permission")));
    EXPECT_EQ(mdlSystem::GetGroupPermString(5, 140106), QStringLiteral("none"));
    EXPECT_EQ(mdlSystem::GetGroupPermList(140000, 0), QStringLiteral("none"));
    EXPECT_EQ(mdlSystem::GetGroupPermList(170000, 0), QStringLiteral("none"));
    gSession.DbConn.reset();
    EXPECT_EQ(mdlSystem::GetGroupPermString(5, 140106), QStringLiteral("none"));
}

// A group scope is read once (a list window asks for it several times as it opens): the second
// look-up sends nothing and a failed one is not kept; a row written meanwhile and a new login are
// read afresh.
TEST_P(PermTest, AGroupScopeIsReadOncePerLogin) {
    loginAs(5, QStringLiteral("u5"));
    conn().SetFailAfter(1);
    EXPECT_EQ(mdlSystem::GetGroupPermList(150000, 0), QStringLiteral("none")); // the read failed
    EXPECT_EQ(mdlSystem::GetGroupPermList(150000, 0), QStringLiteral("3,7"));
    conn().SetFailAfter(1);
    EXPECT_EQ(mdlSystem::GetGroupPermList(150000, 0), QStringLiteral("3,7")); // kept: nothing sent
    mdlSystem::InitUserGroupPerm(150000, 5);                                   // as a list window opens
    EXPECT_EQ(gPermCache->Item(QStringLiteral("5K150106"))->PermString, QStringLiteral("|3|7|"));
    conn().SetFailAfter(0);

    exec(QStringLiteral("Update Sys_Permission Set PermString='|8|' Where ID=6"));
    EXPECT_EQ(mdlSystem::GetGroupPermList(150000, 0), QStringLiteral("8"));
    loginAs(5, QStringLiteral("u5"));
    EXPECT_EQ(mdlSystem::GetGroupPermList(150000, 0), QStringLiteral("8"));
    loginAs(6, QStringLiteral("u6")); // another user: its template's rows
    EXPECT_EQ(mdlSystem::GetGroupPermList(150000, 0), QStringLiteral("9"));
}

VR_INSTANTIATE_DB_TEST(PermTest);

TEST(PermCalc, GroupPermBaseTable) {
    struct {
        const char* table;
        long base;
    } cases[] = {
        {"Equipment", 150000},
        {"EQUIPMENT", 150000},
        {"equip_group", 150000},
        {"jxc_ck", 102000},
        {"Pub_CJB", 105000},
        {"pub_vender", 110000},
        {"pub_customer", 120000},
        {"Sys_UGroup", 130000},
        {"ht_gcgroup", 140000},
        {"rs_employee", 170000},
        {"hotel", 310000},
        {"vr_table", 320000},
        {"ht_filegroup", 330000},
        {"rs_dab", 370000},
        {"oa_flowgroup", 380000},
        {"yl_sp", 2740000},
        {"", 0},
        {"equipments", 0},
        {"jxc_ck ", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mdlSystem::GetGroupPermBase(QString::fromUtf8(c.table)), c.base) << c.table;
    EXPECT_EQ(mdlSystem::GetDocPermID(6020), 16020);
    clsProp tab;
    tab.GridType = 2021;
    for (auto [controlType, id] : {std::pair{6, 12021L}, {5, 12021L}, {1, 0L}, {0, 0L}, {7, 0L}}) {
        tab.ControlType = controlType;
        EXPECT_EQ(mdlSystem::GetPropPermID(tab), id) << controlType;
    }
}

// The fifteen positions the editor writes: "A" allows, "X" and "S" refuse, beyond the end refuses.
TEST(PermCalc, OperationPositions) {
    clsPerm p;
    p.PermString = QStringLiteral("AAAAAAAXAXXSSSS");
    const bool allowed[] = {false, true,  true,  true,  true,  true,  true,  true, false,
                            true,  false, false, false, false, false, false, false};
    for (int n = 0; n <= 16; ++n)
        EXPECT_EQ(p.IsValidOper(n), allowed[n]) << n;
    p.PermString = QStringLiteral("aAA"); // exact letter
    EXPECT_FALSE(p.IsValidOper(1));
    EXPECT_FALSE(p.IsValidOper(-1));
}

TEST(PermCalc, PermRecord) {
    clsPerm p;
    p.UserID = 5;
    p.MsgID = 1073;
    p.PermString = QStringLiteral("AXA");
    EXPECT_EQ(p.key(), QStringLiteral("5K1073"));
    EXPECT_TRUE(p.IsValidOperByKey(QStringLiteral("x3")));
    EXPECT_FALSE(p.IsValidOperByKey(QStringLiteral("x2")));
    EXPECT_FALSE(p.IsValidOperByKey(QStringLiteral("x0")));
    EXPECT_FALSE(p.IsValidOperByKey(QStringLiteral("xA")));
    EXPECT_FALSE(p.IsValidOperByKey(QString()));
    p.PermString = QStringLiteral("|12|15|");
    EXPECT_TRUE(p.IsValidRpt(15));
    EXPECT_FALSE(p.IsValidRpt(1));
    EXPECT_FALSE(p.IsValidRpt(2));
}

} // namespace
