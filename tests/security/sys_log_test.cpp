// Operation log lines written by many sessions at once, inside the writers' own transactions.
#include "security/sys_log.h"
#include "security_fixture.h"

class SysLogSessions : public sectest::SecurityDbTest {};

// Another session takes the next log key without the key lock and holds it uncommitted while this
// session logs inside a transaction of its own: the collision costs a retry, never the transaction.
TEST_P(SysLogSessions, ACollidingKeyNeitherFailsTheLineNorTheCallersTransaction) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Sys_Log")));
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Insert Into Sys_Log (ID, BillCode, Action, Operation) Values (5, 'old', 'x', 'x')")));
    gSession.UserName = QStringLiteral("张三");
    vrtest::OtherSession other(*db, [](Vollex11Conn& c) {
        c.ExecuteOrRaise(QStringLiteral(
            "Insert Into Sys_Log (ID, BillCode, Action, Operation) Values (6, 'other', 'x', 'x')"));
    });
    other.WaitStarted();
    {
        vdb::TransGuard trans(conn());
        ASSERT_TRUE(trans.Begun());
        // The caller's own change, which must land with the line.
        ASSERT_TRUE(conn().Execute(
            QStringLiteral("Insert Into Sys_UGroup (ID, ParentID, Name) Values (9, 0, 'mine')")))
            << conn().LastError().toStdString();
        // On the server this session reads 6 as free, waits on the other's uncommitted 6 and
        // collides; the file engine makes it wait for the other session before it reads.
        EXPECT_NO_THROW(
            mdlJxc::AppendSysLog(QStringLiteral("B-1"), QStringLiteral("删除"), QStringLiteral("删除B-1")));
        EXPECT_TRUE(trans.Commit()) << conn().LastError().toStdString();
    }
    EXPECT_EQ(other.Finish(), QString());
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Sys_Log")).toInt(), 3);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select ID From Sys_Log Where BillCode='B-1'")).toInt(), 7);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Sys_UGroup Where Name='mine'")).toInt(), 1);
}
// A batch of lines takes a run of keys: another session holding (uncommitted) a key inside the run,
// not its first, makes the batch try again above it; the lines land in their order, none lost.
TEST_P(SysLogSessions, ABatchCollidingInsideItsKeysTriesAgainAboveThem) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Sys_Log")));
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Insert Into Sys_Log (ID, BillCode, Action, Operation) Values (5, 'old', 'x', 'x')")));
    vrtest::OtherSession other(*db, [](Vollex11Conn& c) {
        c.ExecuteOrRaise(QStringLiteral(
            "Insert Into Sys_Log (ID, BillCode, Action, Operation) Values (8, 'other', 'x', 'x')"));
    });
    other.WaitStarted();
    {
        vdb::TransGuard trans(conn());
        ASSERT_TRUE(trans.Begun());
        EXPECT_NO_THROW(
            mdlJxc::AppendSysLogs({{QStringLiteral("B-1"), QStringLiteral("删除"), QStringLiteral("a")},
                                   {QStringLiteral("B-2"), QStringLiteral("删除"), QStringLiteral("b")},
                                   {QStringLiteral("B-3"), QStringLiteral("删除"), QStringLiteral("c")},
                                   {QStringLiteral("B-4"), QStringLiteral("删除"), QStringLiteral("d")}}));
        EXPECT_TRUE(trans.Commit()) << conn().LastError().toStdString();
    }
    EXPECT_EQ(other.Finish(), QString());
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Sys_Log")).toInt(), 6);
    vdb::RecordsetPtr rs = conn().OpenRecordset(
        QStringLiteral("Select ID, BillCode From Sys_Log Where BillCode Like 'B-%' Order By ID"));
    QStringList lines;
    for (; rs && !rs->EOF_(); rs->MoveNext())
        lines << rs->Value(0).toString() + QLatin1Char('/') + rs->Value(1).toString();
    EXPECT_EQ(lines, (QStringList{"9/B-1", "10/B-2", "11/B-3", "12/B-4"}));
}
VR_INSTANTIATE_DB_TEST(SysLogSessions);
