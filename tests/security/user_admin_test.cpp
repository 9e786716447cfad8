// What the users-and-rights editor writes: permission strings, rights saved whole or not at all,
// new users, deleted users and copies of a group's rights, on both engines.
#include "security/password_hash.h"
#include "security/user_admin.h"
#include "security_fixture.h"
#include "support/fail_each_statement.h"

namespace {

// The result has 15 letters, each decided by its own position: an S that has a box stays, a ticked
// box gives A, and the rest becomes X. From AAAAAAAXAXXSSSS with box 1 on, 2 off and 4 on,
// position 3 turns from A to X although nobody unticked it, since a position missing from the map
// counts as refused.
TEST(PermString, KeptRefusedAndReportPositions) {
    struct Case {
        const char* current;
        QMap<int, bool> boxes;
        const char* saved;
    };
    const QMap<int, bool> allOn{{1, true}, {2, true}, {3, true}, {4, true},  {5, true},
                                {6, true}, {7, true}, {9, true}, {10, true}, {11, true}};
    const Case cases[] = {
        // Every box ticked: positions 8 and 12 to 15 have no box and stay refused.
        {"XXXXXXXXXXXXXXX", allOn, "AAAAAAAXAAAXXXX"},
        // "S" (does not apply) is kept whatever the box shows; an "S" without a box is not.
        {"AASXXXXAXXXSSSS", allOn, "AASAAAAXAAAXXXX"},
        {"AAAAAAAXAXXSSSS", {{1, true}, {2, false}, {4, true}}, "AXXAXXXXXXXXXXX"},
        // A short or empty current string: nothing to keep.
        {"", {{1, true}, {11, true}}, "AXXXXXXXXXAXXXX"},
        {"S", {{1, true}}, "SXXXXXXXXXXXXXX"},
        // Positions outside 1..15 are no part of the string.
        {"", {{0, true}, {16, true}}, "XXXXXXXXXXXXXXX"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mdlUserAdmin::BuildPermString(QString::fromLatin1(c.current), c.boxes),
                  QString::fromLatin1(c.saved))
            << c.current;
    // Each number is closed by a bar after a leading one, so a search for |5| cannot hit 15. No
    // numbers leave the single bar.
    EXPECT_EQ(mdlUserAdmin::RptPermString({}), QStringLiteral("|"));
    EXPECT_EQ(mdlUserAdmin::RptPermString({5, 7}), QStringLiteral("|5|7|"));
}

class UserAdminTest : public sectest::SecurityDbTest {
protected:
    bool withDefaultRows() const override { return true; }

    // Gives one text per row, as role, permission string, report flag and PermID, sorted by role
    // so that two lists can be compared directly. Report strings bring bars of their own: |5|7|
    // for role 100106 and user 20 reads 100106||5|7||1|20.
    QStringList rights(long user) {
        QStringList out;
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select RoleID, PermString, IsRpt, PermID From Sys_Permission Where UserID=? "
                           "Order By RoleID"),
            {qlonglong(user)});
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value("RoleID").toString() + "|" + rs->Value("PermString").toString() + "|" +
                       rs->Value("IsRpt").toString() + "|" + rs->Value("PermID").toString();
        return out;
    }
    long count(const QString& sql, const QVariantList& params = {}) {
        return long(scalar(sql, params).toLongLong());
    }
};

// The report string is saved as a row of its own, under role 100106 with IsRpt 1, beside the rows
// for the listed roles.
TEST_P(UserAdminTest, RightsAreSavedWholeWithKeysOfTheirOwn) {
    exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd) Values (20, 1, 'zhang', '')"));
    const QVector<mdlUserAdmin::RightRow> rows{{"100", "AXXXXXXXXXXXXXX"}, {"111", "AAXXXXXXXXXXXXX"}};
    QString error;
    ASSERT_TRUE(mdlUserAdmin::SaveRights(conn(), 20, rows, "|5|7|", &error)) << error.toStdString();
    EXPECT_EQ(rights(20),
              (QStringList{"100|AXXXXXXXXXXXXXX|0|20", "111|AAXXXXXXXXXXXXX|0|20", "100106||5|7||1|20"}));
    // Saving again changes the rows in place.
    ASSERT_TRUE(mdlUserAdmin::SaveRights(conn(), 20, {{"100", "XXXXXXXXXXXXXXX"}}, "|", &error));
    // Role 111 was not in the second list and keeps its right: saving updates the roles it is
    // given and does not remove the others.
    EXPECT_EQ(rights(20),
              (QStringList{"100|XXXXXXXXXXXXXXX|0|20", "111|AAXXXXXXXXXXXXX|0|20", "100106|||1|20"}));
    // Equal counts mean that no two rows share an ID, the shipped rows included.
    EXPECT_EQ(count("Select Count(*) From Sys_Permission"),
              count("Select Count(Distinct ID) From Sys_Permission"));

    // A failure at any statement leaves the rights as they were and says why.
    exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd) Values (21, 1, 'li', '')"));
    // User 21 is new and has no rights yet, so a failed save must leave no row at all, not even
    // the first of the three.
    const QStringList before = rights(21);
    // The error text is emptied before each round, so the text checked after a failure belongs to
    // that round and is not left over from an earlier one.
    vrtest::FailEachStatementInTurn(
        conn(), {.prepare = [&] { error.clear(); },
                 .op = [&] { return mdlUserAdmin::SaveRights(conn(), 21, rows, "|5|", &error); },
                 .afterFailure =
                     [&](int) {
                         EXPECT_FALSE(error.isEmpty());
                         ASSERT_EQ(rights(21), before);
                     }});
    // The save that finally succeeds writes two role rows and one report row.
    EXPECT_EQ(rights(21).size(), 3);
}

TEST_P(UserAdminTest, AddingAUser) {
    struct Case {
        const char* name;
        const char* pwd;
        const char* check;
        long parent;
        const char* refusal; // null: added
    };
    // The cases run in order against the same table and depend on each other. The first takes the
    // empty name, so the three blanks of the second, trimmed to nothing, are refused as a
    // duplicate. The first zhang fails on its password check and must leave no row, or the next
    // zhang would be refused too.
    const Case cases[] = {
        {"", "", "", 1, nullptr}, // an empty name while no user has one
        {"   ", "a", "a", 1, "用户名已经存在，请重新输入！"},
        {"Admin", "", "", 1, "用户名Admin已经存在，请重新输入！"},
        {" admin ", "", "", 1, "用户名admin已经存在，请重新输入！"}, // trimmed, any letter case
        {"zhang", "a", "b", 1, "校验密码必须和新密码一致！"},
        {"zhang", " pw ", "pw", 1, nullptr},
        {"O'Brien; Drop Table Sys_Users", "", "", 1, nullptr},
        {"仓库组", "x", "x", 0, nullptr}, // a group: never logs in
    };
    for (const Case& c : cases) {
        mdlUserAdmin::NewUser added;
        QString message;
        const bool ok = mdlUserAdmin::AddUser(conn(), QString::fromUtf8(c.name), QString::fromUtf8(c.pwd),
                                              QString::fromUtf8(c.check), c.parent, &added, &message);
        if (c.refusal) {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(message, QString::fromUtf8(c.refusal));
            continue;
        }
        ASSERT_TRUE(ok) << c.name << ": " << message.toStdString();
        // The name is stored trimmed, and so is the password: " pw " agrees with the check value
        // "pw", and "pw" is what verifies further down.
        EXPECT_EQ(added.name, QString::fromUtf8(c.name).trimmed());
        auto rs = conn().OpenRecordsetP(QStringLiteral("Select * From Sys_Users Where ID=?"),
                                        {qlonglong(added.id)});
        ASSERT_TRUE(rs && !rs->EOF_());
        EXPECT_EQ(rs->Value("Name").toString(), added.name);
        EXPECT_EQ(rs->Value("ParentID").toLongLong(), c.parent);
        const QString stored = rs->Value("Pwd").toString();
        // A parent of 0 makes the new row a group. Whatever password was typed for it, here x,
        // must not verify against the stored value.
        if (c.parent == 0) {
            EXPECT_EQ(rs->Value("IsGroup").toInt(), 1);
            EXPECT_FALSE(mdlPassword::VerifyPassword(stored, QString::fromUtf8(c.pwd).trimmed()));
        } else {
            // This holds for an empty password as well: it is stored as a hash and not as empty
            // text.
            EXPECT_EQ(mdlPassword::FormOf(stored), mdlPassword::StoredForm::Hash);
            EXPECT_TRUE(mdlPassword::VerifyPassword(stored, QString::fromUtf8(c.pwd).trimmed()));
        }
    }
    // Two shipped rows and the four accepted cases make 6, so a refused case that still wrote a
    // row would show here.
    EXPECT_EQ(count("Select Count(*) From Sys_Users"), 6);

    // A failed insert is reported, not passed off as a new user.
    QString message;
    conn().SetFailAfter(2);
    EXPECT_FALSE(mdlUserAdmin::AddUser(conn(), "wang", "", "", 1, nullptr, &message));
    // Switched off before the count below, which runs on the same connection and would otherwise
    // meet the injected failure.
    conn().SetFailAfter(0);
    EXPECT_TRUE(message.startsWith(QStringLiteral("增加用户失败！")));
    EXPECT_EQ(count("Select Count(*) From Sys_Users Where Name='wang'"), 0);
}

TEST_P(UserAdminTest, DeletingAUser) {
    // An ID far beyond 16 bits; its rights go with it.
    exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd) Values (70000, 1, 'big', ''), "
                        "(5, 0, 'grp', '!'), (6, 5, 'li', '')"));
    // Two rights rows, so that removing just one of them would be noticed.
    exec(QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermString) Values "
                        "(9001, 70000, 100, 'XXXXXXXXXXXXXXX'), (9002, 70000, 101, 'AXXXXXXXXXXXXXX')"));
    QString message;
    ASSERT_TRUE(mdlUserAdmin::DeleteUser(conn(), "Sys_Users", 70000, &message)) << message.toStdString();
    EXPECT_EQ(count("Select Count(*) From Sys_Users Where ID=70000"), 0);
    EXPECT_EQ(count("Select Count(*) From Sys_Permission Where UserID=70000"), 0);

    struct Refusal {
        long id;
        const char* message;
    };
    // Makes li the logged-in user, which matters further down, where li's own row is deleted.
    gSession.UserID = 6;
    // ID 2 is the shipped Admin, 5 is a group that still has li in it, and 99 does not exist. Each
    // has its own message.
    const Refusal refusals[] = {
        {2, "系统管理员不能删除!\r\r"},
        {5, "不能删除管理员分组,请先删除该分组的用户!\r\r"},
        {99, "该用户已经不存在！"},
    };
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(mdlUserAdmin::DeleteUser(conn(), "Sys_Users", r.id, &message)) << r.id;
        EXPECT_EQ(message, QString::fromUtf8(r.message)) << r.id;
    }
    // The two shipped rows plus grp and li: the refusals removed nothing, and 70000 is gone.
    EXPECT_EQ(count("Select Count(*) From Sys_Users"), 4);

    // Only the name "Admin" is kept: the logged-in user and a renamed administrator go like any other.
    exec(QStringLiteral("Update Sys_Users Set Name='Boss' Where ID=2"));
    EXPECT_TRUE(mdlUserAdmin::DeleteUser(conn(), "Sys_Users", 6, &message)) << message.toStdString();
    EXPECT_TRUE(mdlUserAdmin::DeleteUser(conn(), "Sys_Users", 2, &message)) << message.toStdString();
    EXPECT_EQ(count("Select Count(*) From Sys_Users Where ID In (2, 6)"), 0);

    // A failing statement deletes nothing.
    exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd) Values (8, 5, 'zhao', '')"));
    exec(QStringLiteral(
        "Insert Into Sys_Permission (ID, UserID, RoleID, PermString) Values (9004, 8, 100, 'X')"));
    // The user and the rights row are both checked after each failure, so a deletion that got
    // halfway would show whichever of the two went first.
    vrtest::FailEachStatementInTurn(
        conn(), [&] { return mdlUserAdmin::DeleteUser(conn(), "Sys_Users", 8, &message); },
        [&](int) {
            ASSERT_EQ(count("Select Count(*) From Sys_Users Where ID=8"), 1);
            ASSERT_EQ(count("Select Count(*) From Sys_Permission Where UserID=8"), 1);
        });
    EXPECT_EQ(count("Select Count(*) From Sys_Users Where ID=8"), 0);
}

// Copying replaces the user's rights and does not merge them: role 111, which li has and the group
// lacks, must be gone afterwards.
TEST_P(UserAdminTest, CopyingTheGroupsRights) {
    exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd) Values (5, 0, 'grp', '!'), "
                        "(6, 5, 'li', '')"));
    exec(QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, IsRpt, PermString) Values "
                        "(9001, 5, 100, 0, 'AXXXXXXXXXXXXXX'), (9002, 5, 100106, 1, '|3|'), "
                        "(9003, 6, 111, 0, 'AAAAAAAAAAAAAAA')"));
    // The copied rows carry the user's own number as PermID, although the group's rows were
    // inserted without one.
    const QStringList group{"100|AXXXXXXXXXXXXXX|0|6", "100106||3||1|6"};
    const QStringList own = rights(6);
    // Guards the comparison below: with an empty starting list, a copy that lost the user's rights
    // on failure would go unnoticed.
    ASSERT_EQ(own.size(), 1);
    // Any failing statement keeps the user's own rights.
    QString error;
    vrtest::FailEachStatementInTurn(
        conn(), {.prepare = [&] { error.clear(); },
                 .op = [&] { return mdlUserAdmin::CopyGroupRights(conn(), 5, 6, &error); },
                 .afterFailure =
                     [&](int) {
                         EXPECT_FALSE(error.isEmpty());
                         ASSERT_EQ(rights(6), own);
                     },
                 .maxRounds = 12});
    EXPECT_EQ(rights(6), group);
    // An empty group leaves the user with none.
    exec(QStringLiteral("Delete From Sys_Permission Where UserID=5"));
    // Having nothing to copy counts as success, and the caller may pass no error text.
    EXPECT_TRUE(mdlUserAdmin::CopyGroupRights(conn(), 5, 6, nullptr));
    EXPECT_TRUE(rights(6).isEmpty());
}

VR_INSTANTIATE_DB_TEST(UserAdminTest);

} // namespace
