// The session's user: its department after login, and the check that another computer has taken
// the user over.
#include "core/core_links.h"
#include "core/msg_box.h"
#include "security/session_user.h"
#include "security_fixture.h"

namespace {

class SessionUserTest : public sectest::SecurityDbTest {
protected:
    // The former department has a name and a code that no test row uses, so a value that was kept
    // can be told from one that was loaded.
    void SetUp() override {
        SecurityDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gSession.UserName = QStringLiteral("张三");
        gSession.UserDept = QStringLiteral("旧部门");
        gSession.UserDeptCode = QStringLiteral("09");
        gSession.CurDept.clear();
    }
    // A null ip is stored as SQL Null rather than as empty text. OccurTime is fixed at 07:08:09,
    // so a row that the check stamps with its own clock can be recognised afterwards.
    void addLog(int id, const char* billCode, const char* user, const char* ip, const char* result,
                const char* action = "Login") {
        exec(
            QStringLiteral("Insert Into Sys_Log (ID, BillCode, LoginUserName, ComputerIP, Resultion, Action, "
                           "OccurTime) Values (?, ?, ?, ?, ?, ?, ?)"),
            {id, QString::fromUtf8(billCode), QString::fromUtf8(user),
             ip ? QVariant(QString::fromUtf8(ip)) : QVariant(), QString::fromUtf8(result),
             QString::fromUtf8(action), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))});
    }
};

// The lookup takes two steps: the employee's name gives the department name, and that name gives
// the code. For 张三 this runs from 维修部 to 03.
TEST_P(SessionUserTest, TheDepartmentComesFromTheEmployeeOfThatName) {
    exec(QStringLiteral("Insert Into RS_Employee (ID, Code, Name, NewDepartMent) Values "
                        "(1, 'E1', '张三', '维修部'), (2, 'E2', '李四', '仓库'), (3, 'E3', '王五', Null)"));
    // 仓库 is present, but under ObjID 50, so a lookup by name alone would give 李四 the code 07 and
    // fail the loop below.
    exec(QStringLiteral("Insert Into Pub_TypeDetail (ID, Code, Name, ObjID) Values "
                        "(1, '03', '维修部', 51), (2, '07', '仓库', 50)"));
    // Set to 1 so that the 0 expected below can only come from the call.
    gSession.UseSysUGruopDept = 1;
    mdlSystem::LoadUserInfo(QStringLiteral("张三"));
    EXPECT_EQ(gSession.UserDept, QStringLiteral("维修部"));
    EXPECT_EQ(gSession.UserDeptCode, QStringLiteral("03"));
    EXPECT_EQ(gSession.CurDept, QStringLiteral("维修部"));
    EXPECT_EQ(gSession.UseSysUGruopDept, 0);

    // No department row of kind 51, no department, no employee, a hostile name: the previous
    // department stays and CurDept takes it.
    for (const char* name : {"李四", "王五", "赵六", "x' Or '1'='1"}) {
        // Emptied in each round; otherwise the value left by the previous name would satisfy the
        // check on CurDept.
        gSession.CurDept.clear();
        mdlSystem::LoadUserInfo(QString::fromUtf8(name));
        EXPECT_EQ(gSession.UserDept, QStringLiteral("维修部")) << name;
        EXPECT_EQ(gSession.UserDeptCode, QStringLiteral("03")) << name;
        EXPECT_EQ(gSession.CurDept, QStringLiteral("维修部")) << name;
    }
    // The name with quotes has to be treated as a plain value: a statement broken by it must not
    // leave an error log behind.
    EXPECT_FALSE(errorLogged());
}

// The session logged in at 2024-05-06 07:08:09 from 10.0.0.7.
TEST_P(SessionUserTest, LoginElsewhereRules) {
    // One Sys_Log row, its fields in the order addLog takes them after the ID. BillCode holds the
    // login time as text.
    struct Row {
        const char* billCode;
        const char* user;
        const char* ip;
        const char* result;
        const char* action;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        const char* otherIP; // null: the session goes on without a message
    };
    const Case cases[] = {
        {"no later login", {}, nullptr},
        {"same address", {{"2024-05-06 09:00:00", "张三", "10.0.0.7", "1", "Login"}}, nullptr},
        {"other address", {{"2024-05-06 09:00:00", "张三", "10.0.0.9", "1", "Login"}}, "10.0.0.9"},
        {"not marked successful", {{"2024-05-06 09:00:00", "张三", "10.0.0.9", "0", "Login"}}, nullptr},
        {"ended", {{"2024-05-06 09:00:00", "张三", "10.0.0.9", "", "Login"}}, nullptr},
        {"earlier than the session", {{"2024-05-06 07:08:08", "张三", "10.0.0.9", "1", "Login"}}, nullptr},
        {"the session's own time", {{"2024-05-06 07:08:09", "张三", "10.0.0.9", "1", "Login"}}, nullptr},
        {"another user", {{"2024-05-06 09:00:00", "李四", "10.0.0.9", "1", "Login"}}, nullptr},
        {"no address", {{"2024-05-06 09:00:00", "张三", nullptr, "1", "Login"}}, nullptr},
        {"a logout row", {{"2024-05-06 09:00:00", "张三", "10.0.0.9", "1", "LoginOut"}}, nullptr},
        {"earliest is here",
         {{"2024-05-06 10:00:00", "张三", "10.0.0.9", "1", "Login"},
          {"2024-05-06 08:00:00", "张三", "10.0.0.7", "1", "Login"}},
         nullptr},
        {"earliest is elsewhere",
         {{"2024-05-06 10:00:00", "张三", "10.0.0.7", "1", "Login"},
          {"2024-05-06 08:00:00", "张三", "10.0.0.8", "1", "Login"},
          {"2024-05-06 09:00:00", "张三", "10.0.0.9", "1", "Login"}},
         "10.0.0.8"},
    };
    // Differs from the OccurTime that addLog writes, which makes a stamped row visible. The lambda
    // below refers to this variable, so it has to outlive the calls made through the link.
    const QDateTime clock(QDate(2024, 5, 6), QTime(12, 30, 45));
    mdlLinks::KeepLinks keep(mdlLinks::Core());
    mdlLinks::Core().now = [&] { return clock; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("Delete From Sys_Log"));
        addLog(1, "2024-05-06 07:08:09", "张三", "10.0.0.7", "1"); // the session's own row
        // ID 1 belongs to the session's own row, so the first row of a case gets ID 2, which the
        // check at the end of the loop relies on.
        int id = 2;
        for (const Row& r : c.rows)
            addLog(id++, r.billCode, r.user, r.ip, r.result, r.action);
        MsgBoxCapture box;
        // True means that the session may go on, false that the user has been taken over
        // elsewhere.
        EXPECT_EQ(mdlSystem::CheckLoginElsewhere(), c.otherIP == nullptr);
        if (c.otherIP) {
            ASSERT_EQ(box.Count(), 1);
            EXPECT_EQ(box.LastPrompt(), QStringLiteral("系统检测到用户名【张三】,在IP=[") +
                                            QString::fromUtf8(c.otherIP) +
                                            QStringLiteral("]上登录！您将被迫下线！"));
            EXPECT_EQ(box.Messages().back().Icon(), vbExclamation);
        } else {
            EXPECT_EQ(box.Count(), 0);
        }
        // The own row (every row of the session's login time) is stamped either way; the others are not.
        EXPECT_EQ(scalar(QStringLiteral("Select OccurTime From Sys_Log Where ID=1")).toDateTime(), clock);
        // Row 2 is left out when the case has no rows, or when it carries the session's own login
        // time, because it is then stamped together with row 1.
        if (!c.rows.empty() && qstrcmp(c.rows.front().billCode, "2024-05-06 07:08:09") != 0) {
            EXPECT_EQ(scalar(QStringLiteral("Select OccurTime From Sys_Log Where ID=2")).toDateTime(),
                      QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        }
    }
    // The arguments stand for the session's name and address only when both are given.
    exec(QStringLiteral("Delete From Sys_Log"));
    // This is now the one row in the table, so a check that falls back to the session's 张三 finds
    // no login at all.
    addLog(2, "2024-05-06 09:00:00", "李四", "10.0.0.9", "1");
    MsgBoxCapture box;
    EXPECT_FALSE(mdlSystem::CheckLoginElsewhere(QStringLiteral("李四"), QStringLiteral("10.0.0.7")));
    EXPECT_TRUE(mdlSystem::CheckLoginElsewhere(QStringLiteral("李四"), QStringLiteral("10.0.0.9")));
    EXPECT_TRUE(mdlSystem::CheckLoginElsewhere(QStringLiteral("李四"), QString())); // the session's 张三
    // Joined into the statement as text, this name would match the row of 李四, whose address is not
    // "1", and the answer would be false.
    EXPECT_TRUE(mdlSystem::CheckLoginElsewhere(QStringLiteral("x' Or '1'='1"), QStringLiteral("1")));
}

// A connection that cannot answer is opened again; when that fails the user is asked to restart,
// and the session is not ended by the check.
TEST_P(SessionUserTest, ALostConnectionIsOpenedAgainOrTheUserIsAskedToRestart) {
    if (isPg()) GTEST_SKIP() << "the engine does not matter here";
    // A connection that was never opened plays the lost one. The local pointer keeps the object
    // alive, so a new connection cannot get the same address and the comparison below is sound.
    auto closed = std::make_shared<Vollex11Conn>();
    gSession.DbConn = closed;
    gSession.DBType = 1;
    gSession.DBSource = QStringLiteral("127.0.0.1:1"); // nothing listens there
    gSession.DBName = QStringLiteral("vr_none");
    MsgBoxCapture box;
    EXPECT_TRUE(mdlSystem::CheckLoginElsewhere());
    ASSERT_EQ(box.Count(), 1);
    EXPECT_EQ(box.LastPrompt(),
              QStringLiteral("因为长时间不动，数据库服务器连接自动断开了,请关闭软件之后再重新打开！"));
    EXPECT_NE(gSession.DbConn, closed); // a new connection was tried
    // The fixture does not set these three fields, so the test clears them itself for the tests
    // that follow.
    gSession.DBType = 0;
    gSession.DBSource.clear();
    gSession.DBName.clear();
}

VR_INSTANTIATE_DB_TEST(SessionUserTest);

} // namespace
