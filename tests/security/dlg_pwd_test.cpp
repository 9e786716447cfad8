// The password dialog as a user meets it: type the old and new passwords, click, read the row back.
#include "core/msg_box.h"
#include "core/password_text.h"
#include "security/dlg_pwd.h"
#include "security/password_hash.h"
#include "security_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Drives dlgPwd through its real widgets and checks the message, the dialog's state and the Pwd
// column together. SetUp and resetUsers lay down a group, two hashed users, one old-form user and
// one with no password, and the table test repeats the reset so that no case sees the changes of
// the one before. open shows a dialog without blocking, type fills the boxes and clicks OK, and
// stored reads the row back. The MsgBoxCapture has to exist before the click, since it takes the
// message which the click raises.
class PwdTest : public sectest::SecurityDbTest {
protected:
    void SetUp() override {
        SecurityDbTest::SetUp();
        // A skip or a failed ASSERT in the base SetUp returns from that function alone, so without
        // this check the inserts would run on a database that may not be open.
        if (IsSkipped() || HasFatalFailure()) return;
        resetUsers();
    }
    void resetUsers() {
        // Slow hashes: made once for every case.
        static const QString pw1 = mdlPassword::HashPassword(QStringLiteral("pw 1"));
        static const QString other = mdlPassword::HashPassword(QStringLiteral("other"));
        // Emptying the table frees the fixed IDs, so the same insert can run again before the next
        // case.
        exec(QStringLiteral("Delete From Sys_Users"));
        // The placeholders are filled in order: zhang gets the hash of "pw 1", li the old
        // decodable form of "old", zhang2 the hash of "other".
        exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd, IsGroup) Values "
                            "(1, 0, 'grp', '!', 1), (10, 1, 'zhang', ?, 0), (11, 1, 'li', ?, 0), "
                            "(12, 1, 'wang', Null, 0), (14, 1, 'zhang2', ?, 0)"),
             {pw1, mdlString::EncodeText(QStringLiteral("old")), other});
    }
    QString stored(int id) {
        return scalar(QStringLiteral("Select Pwd From Sys_Users Where ID=?"), {id}).toString();
    }
    // With id 0 the user is found by name. Another id decides by itself: "zhang" with 99 is
    // refused although a zhang exists.
    std::unique_ptr<dlgPwd> open(const QString& name, long type, long id = 0) {
        auto dlg = std::make_unique<dlgPwd>();
        dlg->Init(db->conn, name, type, id);
        dlg->show();
        return dlg;
    }
    // keyClicks adds to what a box holds, so this counts on the empty boxes of a dialog just
    // opened.
    void type(dlgPwd& dlg, const QString& oldPwd, const QString& newPwd, const QString& check) {
        QTest::keyClicks(dlg.txtPwdOld, oldPwd);
        QTest::keyClicks(dlg.txtPwdNew, newPwd);
        QTest::keyClicks(dlg.txtPwdCheck, check);
        QTest::mouseClick(dlg.cmdOk, Qt::LeftButton);
    }
};

TEST_P(PwdTest, TheDialogAsItOpens) {
    // Type 0 asks for the old password; type 1 is the administrator's way, which does without it
    // and shows lblNote2 to say so.
    auto own = open(QStringLiteral("zhang"), 0);
    EXPECT_EQ(own->windowTitle(), QStringLiteral("修改密码zhang"));
    EXPECT_TRUE(own->lblNote->isVisible());
    EXPECT_FALSE(own->lblNote2->isVisible());
    for (QLineEdit* box : {own->txtPwdOld, own->txtPwdNew, own->txtPwdCheck}) {
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(box->text().isEmpty());
    }
    auto admin = open(QStringLiteral("li"), 1);
    EXPECT_TRUE(admin->lblNote2->isVisible());
    EXPECT_EQ(admin->lblNote2->text(), QStringLiteral("对于具有用户设置管理员权限的无需输入原密码"));
}

TEST_P(PwdTest, ChangesTable) {
    struct Case {
        const char* name;
        long type;
        long id;
        const char* oldPwd;
        const char* newPwd;
        const char* check;
        const char* message;   // the refusal; null: changed
        int row;               // the row that changes (or must not)
        // Null skips the check, as the group's '!' is no password. An empty text is a real
        // password and has to verify.
        const char* loginWith; // the password the row then takes
    };
    // In the first case " n1 " and "n1" pass as equal and "n1" then verifies, so trimming comes
    // before both the comparison and the hashing. The name with quotes has to be looked up as one
    // whole text; read as SQL, its Or would hold for every row.
    const Case cases[] = {
        {"zhang", 0, 0, "pw 1", " n1 ", "n1", nullptr, 10, "n1"}, // spaces are trimmed
        {"zhang", 0, 0, " pw 1 ", "n2", "n2", nullptr, 10, "n2"},
        {"li", 0, 0, "old", "new", "new", nullptr, 11, "new"},     // old form, then hashed
        {"wang", 0, 0, "", "w", "w", nullptr, 12, "w"},            // no password yet
        {"zhang2", 1, 0, "", "", "", nullptr, 14, ""},             // emptied by an administrator
        {"zhang2", 1, 14, "anything", "z", "z", nullptr, 14, "z"}, // by ID
        {"zhang", 0, 0, "wrong", "n3", "n3", "原密码不正确！", 10, "pw 1"},
        {"zhang", 0, 0, "", "n3", "n3", "原密码不正确！", 10, "pw 1"},
        {"zhang", 0, 0, "pw 1", "n3", "n4", "校验密码必须和新密码一致！", 10, "pw 1"},
        {"zhang", 1, 0, "", "n3", "", "校验密码必须和新密码一致！", 10, "pw 1"},
        {"nobody", 1, 0, "", "n", "n", "修改密码失败！用户nobody不存在。", 10, "pw 1"},
        {"x' Or '1'='1", 1, 0, "", "n", "n", "修改密码失败！用户x' Or '1'='1不存在。", 11, "old"},
        {"grp", 1, 0, "", "n", "n", "修改密码失败！用户组不能设置密码。", 1, nullptr},
        {"zhang", 1, 99, "", "n", "n", "修改密码失败！用户zhang不存在。", 10, "pw 1"}, // no row of that ID
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.newPwd);
        resetUsers();
        const QString before = stored(c.row);
        auto dlg = open(QString::fromUtf8(c.name), c.type, c.id);
        MsgBoxCapture box;
        type(*dlg, QString::fromUtf8(c.oldPwd), QString::fromUtf8(c.newPwd), QString::fromUtf8(c.check));
        // This must stop the test on failure, because back() below needs at least one message.
        ASSERT_EQ(box.Count(), 1);
        if (c.message) {
            EXPECT_EQ(box.LastPrompt(), QString::fromUtf8(c.message));
            EXPECT_EQ(box.Messages().back().Icon(), vbExclamation);
            // ModalResult turns 1 after a saved change; a refusal and a cancel both leave it at 0.
            EXPECT_EQ(dlg->ModalResult, 0);
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_EQ(stored(c.row), before);
            // What was typed stays for another try.
            EXPECT_EQ(dlg->txtPwdOld->text(), QString::fromUtf8(c.oldPwd));
            EXPECT_EQ(dlg->txtPwdNew->text(), QString::fromUtf8(c.newPwd));
            EXPECT_EQ(dlg->txtPwdCheck->text(), QString::fromUtf8(c.check));
        } else {
            EXPECT_EQ(box.LastPrompt(), QStringLiteral("修改密码成功！"));
            EXPECT_EQ(box.Messages().back().Icon(), vbInformation);
            EXPECT_EQ(dlg->ModalResult, 1);
            EXPECT_FALSE(dlg->isVisible());
            // This holds for the emptied password too: an empty text is stored as a hash, not as
            // Null or as nothing.
            EXPECT_EQ(mdlPassword::FormOf(stored(c.row)), mdlPassword::StoredForm::Hash);
        }
        if (c.loginWith) {
            bool rehash = false;
            EXPECT_TRUE(mdlPassword::VerifyPassword(stored(c.row), QString::fromUtf8(c.loginWith), &rehash));
            if (!c.message) {
                // A row just written must not ask to be hashed again. After a refusal this is not
                // checked, since li's row is still in the old form.
                EXPECT_FALSE(rehash);
            }
        }
        // No other row changes.
        EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Users Where Pwd Like 'pbkdf2%'")).toInt(),
                  2 + (c.message == nullptr && c.row != 10 && c.row != 14 ? 1 : 0));
    }
}

TEST_P(PwdTest, CancelWritesNothing) {
    const QString before = stored(10);
    auto dlg = open(QStringLiteral("zhang"), 1);
    MsgBoxCapture box;
    // A matching pair in administrator mode would be saved by OK, so the unchanged row is owed to
    // Cancel and not to a failed check.
    QTest::keyClicks(dlg->txtPwdNew, QStringLiteral("n"));
    QTest::keyClicks(dlg->txtPwdCheck, QStringLiteral("n"));
    QTest::mouseClick(dlg->cmdCancel, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->ModalResult, 0);
    EXPECT_EQ(box.Count(), 0);
    EXPECT_EQ(stored(10), before);
}

// A user table that cannot be read ends the click without a word, never with a success.
TEST_P(PwdTest, AnUnreadableUserTableIsAFailure) {
    auto dlg = open(QStringLiteral("zhang"), 1, 10);
    QTest::keyClicks(dlg->txtPwdNew, QStringLiteral("n"));
    QTest::keyClicks(dlg->txtPwdCheck, QStringLiteral("n"));
    // The table goes after the dialog is open and filled in, so that the click is what meets the
    // missing table.
    exec(QStringLiteral("Drop View v_Sys_users"));
    exec(QStringLiteral("Drop Table Sys_Users"));
    MsgBoxCapture box;
    QTest::mouseClick(dlg->cmdOk, Qt::LeftButton);
    EXPECT_EQ(box.Count(), 0);
    EXPECT_EQ(dlg->ModalResult, 0);
    EXPECT_TRUE(dlg->isVisible());
}

// TEST_P cases have no parameters, and so do not run, until they are instantiated.
VR_INSTANTIATE_DB_TEST(PwdTest);

} // namespace
