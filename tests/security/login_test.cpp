// The login dialog as a user meets it: type a name and password, click, read the outcome.
#include "core/msg_box.h"
#include "core/password_text.h"
#include "security/frm_login.h"
#include "security/password_hash.h"
#include "security/perm_cache.h"
#include "security/perm_check.h"
#include "security/sys_log.h"
#include "security_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Types into the login dialog and reads the outcome from the dialog, the session, the stored
// password, the login row in Sys_Log, the saved settings and the error log. One click looks up the
// name, checks the password, loads the rights and fills the session; on success it also marks the
// login row and closes the dialog, while a refusal leaves it open for another try. SetUp gives a
// group, a hashed user, an old-form user and one without a password. Tests about remembered values
// open several dialogs in turn, since a new dialog reads what an earlier one saved. The tests of
// the log writers at the end use the same fixture without a dialog.
class LoginTest : public sectest::SecurityDbTest {
protected:
    void SetUp() override {
        SecurityDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // zhang's AuthGrade is 3 and the others have 0, so a test can tell that the grade in the
        // session came from his row. The two placeholders are his hash and li's password in the
        // old form.
        exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd, AuthGrade, IsGroup) Values "
                            "(1, 0, 'grp', '!', 0, 1), (10, 1, 'zhang', ?, 3, 0), (11, 1, 'li', ?, 0, 0), "
                            "(12, 1, 'wang', Null, 0, 0)"),
             {mdlPassword::HashPassword(QStringLiteral("pw 1")),
              mdlString::EncodeText(QStringLiteral("old"))});
        // The session's login row, as the main window appended it.
        exec(QStringLiteral(
                 "Insert Into Sys_Log (ID, BillCode, Action, Operation) Values (1, ?, 'Login', '登陆')"),
             {gSession.LoginTime});
    }

    // The dialog is shown without blocking and belongs to the caller. It takes the saved settings
    // as it opens, so settings a test needs must be in place before this call.
    std::unique_ptr<frmLogin> open() {
        auto dlg = std::make_unique<frmLogin>();
        dlg->show();
        return dlg;
    }
    // Types into the boxes as a user would, replacing what they hold, and clicks OK.
    void typeAndOK(frmLogin& dlg, const QString& name, const QString& pwd) {
        // The name box opens already filled, with "Admin" or the remembered name, so its text is
        // selected for the typing to replace.
        dlg.cmbUserID->lineEdit()->selectAll();
        // Typing nothing would leave the selected text standing, so an empty name has to clear the
        // box.
        if (name.isEmpty())
            dlg.cmbUserID->lineEdit()->clear();
        else
            QTest::keyClicks(dlg.cmbUserID->lineEdit(), name);
        dlg.txtPwd->clear();
        QTest::keyClicks(dlg.txtPwd, pwd);
        QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
    }
    // Null and an empty text both come back as empty, so this cannot tell wang's missing password
    // from an empty one.
    QString storedPwd(int id) {
        return scalar(QStringLiteral("Select Pwd From Sys_Users Where ID=?"), {id}).toString();
    }
};

TEST_P(LoginTest, ARightPasswordLogsInAndMarksTheLoginRow) {
    auto dlg = open();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("登录"));
    EXPECT_EQ(dlg->cmbUserID->currentText(), QStringLiteral("Admin")); // nothing remembered yet
    // Every row of the user table is offered, the group's too (it still cannot log in).
    QStringList offered;
    for (int i = 0; i < dlg->cmbUserID->count(); ++i) offered << dlg->cmbUserID->itemText(i);
    // The names come sorted, not in the order in which they were inserted.
    EXPECT_EQ(offered, (QStringList{"grp", "li", "wang", "zhang"}));
    // The button clears the history of typed names, so it stays hidden while the names come from
    // the account set.
    EXPECT_FALSE(dlg->cmdClear->isVisible());
    MsgBoxCapture box;
    // The spaces around both entries are dropped, but the one inside "pw 1" belongs to the
    // password and stays.
    typeAndOK(*dlg, QStringLiteral("  zhang "), QStringLiteral(" pw 1  "));
    EXPECT_EQ(box.Count(), 0) << box.LastPrompt().toStdString();
    EXPECT_EQ(dlg->Modal, 1);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->mlngLoginID, QStringLiteral("10"));
    EXPECT_EQ(dlg->mstrUserName, QStringLiteral("zhang"));
    EXPECT_EQ(dlg->mstrUserPwd, QStringLiteral("pw 1"));
    EXPECT_EQ(gSession.AuthGrade, QStringLiteral("3"));
    // SetUp leaves this column Null; the login is what sets it to 1.
    EXPECT_EQ(scalar(QStringLiteral("Select Resultion From Sys_Log Where ID=1")).toString(),
              QStringLiteral("1"));
    EXPECT_FALSE(errorLogged());
}

// One attempt: what is typed, and what the dialog shows after a single click on OK.
struct Attempt {
    const char* name;
    const char* pwd;
    int modal;       // 1 logged in, 0 still open
    const char* id;  // the logged-in ID
    const char* msg; // the message shown, empty for none
};

// The attempts share one set of rows without a reset. A typed name that got into the SQL as code
// would show in the row count after the loop.
TEST_P(LoginTest, AttemptsTable) {
    // grp2 is not marked as a group but stands at the top of the tree with ParentID 0; grp3 is
    // marked but has a parent. Either sign has to be enough to refuse them, because their Null and
    // empty passwords would match an empty entry just as wang's does.
    exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd, AuthGrade, IsGroup) Values "
                        "(2, 0, 'grp2', Null, 0, 0), (3, 5, 'grp3', '', 0, 1)"));
    // There are two refusals. A name that no row has "does not exist"; for a name that is there, a
    // wrong password and a group give the same wording. The names with quotes and comment signs
    // are looked up as whole texts, so they get the first message, with the typed text repeated
    // unchanged.
    const Attempt cases[] = {
        {"zhang", "pw 1", 1, "10", ""},
        {"ZHANG", "pw 1", 1, "10", ""}, // names compare without regard to case
        {"zhang", "PW 1", 0, "", "用户zhang不存在或者密码错误，输入错误，请重新输入"},
        {"zhang", "", 0, "", "用户zhang不存在或者密码错误，输入错误，请重新输入"},
        {"nobody", "", 0, "", "用户nobody不存在！请重新输入"},
        {"grp", "", 0, "", "用户grp不存在或者密码错误，输入错误，请重新输入"}, // a group node cannot log in
        // Nor a group whose password column is empty, marked or only at the top of the tree.
        {"grp2", "", 0, "", "用户grp2不存在或者密码错误，输入错误，请重新输入"},
        {"grp3", "", 0, "", "用户grp3不存在或者密码错误，输入错误，请重新输入"},
        {"wang", "", 1, "12", ""},                                             // Null password: empty
        {"wang", "x", 0, "", "用户wang不存在或者密码错误，输入错误，请重新输入"},
        {"x' OR '1'='1", "", 0, "", "用户x' OR '1'='1不存在！请重新输入"},
        {"zhang' --", "pw 1", 0, "", "用户zhang' --不存在！请重新输入"},
        {"zhang'; Delete From Sys_Users; --", "", 0, "",
         "用户zhang'; Delete From Sys_Users; --不存在！请重新输入"},
        {"zhang\" /*", "pw 1", 0, "", "用户zhang\" /*不存在！请重新输入"},
    };
    for (const Attempt& c : cases) {
        auto dlg = open();
        // With a new capture for each attempt, LastPrompt is empty when this click raised nothing,
        // which is what the successful cases expect.
        MsgBoxCapture box;
        typeAndOK(*dlg, QString::fromUtf8(c.name), QString::fromUtf8(c.pwd));
        EXPECT_EQ(dlg->Modal, c.modal) << c.name;
        EXPECT_EQ(dlg->isVisible(), c.modal != 1) << c.name;
        EXPECT_EQ(dlg->mlngLoginID, QString::fromUtf8(c.id)) << c.name;
        EXPECT_EQ(box.LastPrompt(), QString::fromUtf8(c.msg)) << c.name;
        // back() needs a message to be there, and a successful attempt has none.
        if (box.Count() > 0) {
            EXPECT_EQ(box.Messages().back().Icon(), vbExclamation) << c.name;
        }
        EXPECT_EQ(dlg->cmbUserID->currentText(), QString::fromUtf8(c.name))
            << c.name; // entries stay as typed
    }
    // Four rows come from SetUp and two from this test, so the typed Delete removed nothing.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Users")).toInt(), 6);
    EXPECT_EQ(mdlPassword::FormOf(storedPwd(10)), mdlPassword::StoredForm::Hash);
}

TEST_P(LoginTest, AWrongPasswordMayBeRetried) {
    auto dlg = open();
    MsgBoxCapture box;
    typeAndOK(*dlg, QStringLiteral("zhang"), QStringLiteral("bad"));
    EXPECT_NE(dlg->Modal, 1);
    EXPECT_TRUE(dlg->isVisible());
    // Null reads as an empty text here: the failed click must not mark the login row in either
    // way.
    EXPECT_EQ(scalar(QStringLiteral("Select Resultion From Sys_Log Where ID=1")).toString(), QString());
    typeAndOK(*dlg, QStringLiteral("zhang"), QStringLiteral("pw 1"));
    EXPECT_EQ(dlg->Modal, 1);
    // The one message is from the wrong password; the second click added none.
    EXPECT_EQ(box.Count(), 1);
}

TEST_P(LoginTest, AnOldFormPasswordIsAcceptedOnceAndStoredHashed) {
    // This makes sure of the starting point, since a row that was hashed already would prove
    // nothing.
    ASSERT_EQ(mdlPassword::FormOf(storedPwd(11)), mdlPassword::StoredForm::OldText);
    {
        auto dlg = open();
        MsgBoxCapture box;
        typeAndOK(*dlg, QStringLiteral("li"), QStringLiteral("old"));
        ASSERT_EQ(dlg->Modal, 1) << box.LastPrompt().toStdString();
        // The dialog still holds the password as typed, although the row now has its hash.
        EXPECT_EQ(dlg->mstrUserPwd, QStringLiteral("old"));
    }
    const QString stored = storedPwd(11);
    EXPECT_EQ(mdlPassword::FormOf(stored), mdlPassword::StoredForm::Hash);
    // Neither the word itself nor a text which DecodeText turns back into it may stay in the
    // column.
    EXPECT_FALSE(stored.contains(QStringLiteral("old")));
    EXPECT_NE(mdlString::DecodeText(stored), QStringLiteral("old"));
    // The hash now decides: the same password logs in, another does not, and the row stays as it is.
    for (const auto& [pwd, modal] : {std::pair{"old", 1}, std::pair{"OLD", 0}}) {
        auto dlg = open();
        MsgBoxCapture box;
        typeAndOK(*dlg, QStringLiteral("li"), QString::fromUtf8(pwd));
        EXPECT_EQ(dlg->Modal, modal) << pwd;
    }
    // An unchanged text shows that a login against a hash does not write the row again.
    EXPECT_EQ(storedPwd(11), stored);
    // Wrong passwords never rewrite an old-form row.
    auto dlg = open();
    MsgBoxCapture box;
    // wang's Null reads as empty, so a text written by the failed guess would be seen.
    const QString wangBefore = storedPwd(12);
    typeAndOK(*dlg, QStringLiteral("wang"), QStringLiteral("guess"));
    EXPECT_EQ(storedPwd(12), wangBefore);
}

// The one login path fills the session and loads the rights before the dialog closes.
TEST_P(LoginTest, ALoginFillsTheSessionAndLoadsTheRights) {
    // Admin's empty stored password matches an empty entry, so both spellings below can log in
    // without typing one.
    exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd, AuthGrade, IsGroup) Values "
                        "(20, 1, 'Admin', '', 0, 0)"));
    // The department is found in two steps: the employee row named zhang gives 维修部, and the
    // Pub_TypeDetail row of that name gives the code 03.
    exec(QStringLiteral(
        "Insert Into RS_Employee (ID, Code, Name, NewDepartMent) Values (1, 'E1', 'zhang', '维修部')"));
    exec(QStringLiteral("Insert Into Pub_TypeDetail (ID, Code, Name, ObjID) Values (1, '03', '维修部', 51)"));
    struct {
        const char* typed;
        int id;
        bool admin;
    } cases[] = {{"zhang", 10, false}, {"admin", 20, true}, {"Admin", 20, true}};
    // zhang has to come first. The two Admin logins have no employee row and are expected to keep
    // the department which his login set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each pass starts from values that are wrong for it, IsAdmin being the opposite of what
        // is expected, so the checks pass only if this login sets them.
        gSession.UserID = 0;
        gSession.IsAdmin = !c.admin;
        // An empty cache in place of the last one means that Loaded can be true only through this
        // login.
        gPermCache = std::make_shared<PermDictionary>();
        auto dlg = open();
        MsgBoxCapture box;
        typeAndOK(*dlg, QString::fromUtf8(c.typed), c.id == 10 ? QStringLiteral("pw 1") : QString());
        ASSERT_EQ(dlg->Modal, 1) << box.LastPrompt().toStdString();
        EXPECT_TRUE(dlg->Result.LoggedIn());
        EXPECT_EQ(dlg->Result.userID, c.id);
        EXPECT_EQ(gSession.UserID, c.id);
        EXPECT_EQ(gSession.PermUserID, c.id);
        // The session keeps the name as typed: "admin" stays in small letters although the row
        // says "Admin".
        EXPECT_EQ(gSession.UserName, QString::fromUtf8(c.typed));
        EXPECT_EQ(gSession.IsAdmin, c.admin); // the stored name decides, "Admin" only
        // The password as typed is not handed on to the session.
        EXPECT_TRUE(gSession.UserPwd.isEmpty());
        EXPECT_TRUE(gPermCache->Loaded);
        // The department is the employee's of that name; a user without one keeps the last.
        EXPECT_EQ(gSession.UserDept, QStringLiteral("维修部"));
        EXPECT_EQ(gSession.UserDeptCode, QStringLiteral("03"));
        EXPECT_EQ(gSession.CurDept, QStringLiteral("维修部"));
    }
}

// A stored password that does not decode is no empty password: refused, logged, left as it is.
// A stored password that is not whole never logs anybody in, whatever is typed, and is left as it is.
TEST_P(LoginTest, ADamagedStoredPasswordNeverMatches) {
    // With a fixed salt the hash can be made again, and its parts can be damaged one at a time.
    const QByteArray salt("0123456789abcdef");
    const QString good = mdlPassword::HashPassword(QStringLiteral("pw"), salt, mdlPassword::kIterations);
    // The stored form has four parts joined by "$": the scheme, the iteration count, the salt and
    // the key, the last two in Base64.
    const QStringList parts = good.split(QLatin1Char('$'));
    const QByteArray key = QByteArray::fromBase64(parts[3].toLatin1());
    // Puts a hash together from a given count, salt and key. The parts a case leaves alone are
    // right, so it is refused for the changed part only.
    auto form = [&](const QString& count, const QByteArray& s, const QByteArray& k) {
        return QStringList{parts[0], count, QString::fromLatin1(s.toBase64()), QString::fromLatin1(k.toBase64())}
            .join(QLatin1Char('$'));
    };
    const QString count = QString::number(mdlPassword::kIterations);
    const QString old = mdlString::EncodeText(QStringLiteral("pw"));
    // Several of these would accept "pw" if the form were not checked. The short key is the true
    // first byte, which would match if only the stored bytes were compared. The short salt and the
    // count of 1 are hashed correctly from "pw", so just the rules on length and count refuse
    // them. The huge count would take very long to work through if it were tried.
    const struct {
        const char* what;
        QString stored;
    } cases[] = {
        {"undecodable old form", QStringLiteral("#%")},
        {"unreadable hash", QStringLiteral("pbkdf2-sha256$x$y$z")},
        {"short key", form(count, salt, key.left(1))},
        {"short salt", mdlPassword::HashPassword(QStringLiteral("pw"), salt.left(8), mdlPassword::kIterations)},
        {"huge count", form(QStringLiteral("2147483647"), salt, key)},
        {"count below the program's", mdlPassword::HashPassword(QStringLiteral("pw"), salt, 1)},
        {"old form of one letter", QStringLiteral("A")},
        {"old form with a letter added", old + QLatin1Char('A')},
    };
    int id = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The number goes up here, before the insert reads it, so name and ID agree: the first
        // case is u21 with ID 21.
        const QString name = QStringLiteral("u%1").arg(++id);
        exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd, AuthGrade, IsGroup) Values "
                            "(?, 1, ?, ?, 0, 0)"),
             {id, name, c.stored});
        // Four entries are tried: nothing, the password from which most of these values were made,
        // a single letter, and the stored text itself, which must not serve as a password.
        for (const QString& pwd : {QString(), QStringLiteral("pw"), QStringLiteral("A"), c.stored}) {
            auto dlg = open();
            MsgBoxCapture box;
            typeAndOK(*dlg, name, pwd);
            EXPECT_NE(dlg->Modal, 1) << pwd.toStdString();
            EXPECT_EQ(box.LastPrompt(), QStringLiteral("用户") + name +
                                            QStringLiteral("不存在或者密码错误，输入错误，请重新输入"));
        }
        EXPECT_EQ(storedPwd(id), c.stored); // no hash of what was typed was stored
        EXPECT_TRUE(errorLogged());
    }
    // Eight stored values with four entries each make 32 attempts, and none of them may leave a
    // user in the session.
    EXPECT_EQ(gSession.UserID, 0);
}

// "zh\0ang" is never read as "zhang": the read fails on both engines, is logged and the dialog stays
// silent; a password with a NUL is a wrong password.
TEST_P(LoginTest, ANulCharacterIsRefusedOnBothEngines) {
    // The NUL is a character inside the QString. Code that took the text as a C string would stop
    // there and see "zh".
    const QString nulName = QStringLiteral("zh") + QChar(0) + QStringLiteral("ang");
    // An empty message means that the click has to stay silent.
    struct {
        QString name, pwd, message;
    } cases[] = {{nulName, QStringLiteral("pw 1"), QString()},
                 {QStringLiteral("zhang"), QStringLiteral("pw 1") + QChar(0) + QStringLiteral("x"),
                  QStringLiteral("用户zhang不存在或者密码错误，输入错误，请重新输入")}};
    for (const auto& c : cases) {
        auto dlg = open();
        MsgBoxCapture box;
        // The texts are set directly, as a NUL is not something a user can type on the keys.
        dlg->cmbUserID->setEditText(c.name);
        dlg->txtPwd->setText(c.pwd);
        QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
        EXPECT_NE(dlg->Modal, 1);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(box.Count(), c.message.isEmpty() ? 0 : 1);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(box.LastPrompt(), c.message);
        }
    }
    EXPECT_TRUE(errorLogged());
    EXPECT_EQ(gSession.UserID, 0);
    // The engines themselves: a bound text with a NUL neither finds nor writes a row.
    EXPECT_FALSE(conn().OpenRecordsetP(QStringLiteral("Select * From Sys_Users Where Name=?"), {nulName}));
    // The error text has to name the NUL character (空字符), which shows that the read failed for
    // this reason and not through some other SQL error.
    EXPECT_TRUE(conn().LastError().contains(QStringLiteral("空字符"))) << conn().LastError().toStdString();
    EXPECT_FALSE(conn().ExecuteP(
        QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name) Values (30, 1, ?)"), {nulName}));
    EXPECT_FALSE(conn().ExecuteP(QStringLiteral("Update Sys_Users Set Name=? Where ID=10"), {nulName}));
    // Still the four rows of SetUp: row 30 was not written, not even under a shortened name.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Users")).toInt(), 4);
    EXPECT_EQ(scalar(QStringLiteral("Select Name From Sys_Users Where ID=10")).toString(),
              QStringLiteral("zhang"));
}

// Rights that cannot be loaded fail the login: the dialog stays, the session has no user and every
// command is refused.
TEST_P(LoginTest, AFailedRightsLoadFailsTheLogin) {
    // Without this table the name and the password still pass, so the login fails at the loading
    // of the rights and nowhere earlier.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Drop Table Sys_Permission")));
    auto dlg = open();
    MsgBoxCapture box;
    typeAndOK(*dlg, QStringLiteral("zhang"), QStringLiteral("pw 1"));
    EXPECT_NE(dlg->Modal, 1);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->Result.outcome, mdlSystem::LoginResult::Outcome::RightsFailed);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("用户zhang的权限读取失败，不能登录！请联系管理员检查帐套。"));
    // The password was right, yet the session must not keep the user: an ID without rights would
    // be half a login.
    EXPECT_EQ(gSession.UserID, 0);
    EXPECT_TRUE(gSession.UserName.isEmpty());
    EXPECT_FALSE(gPermCache->Loaded);
    for (long id : {1073L, 1074L, 9999L})
        EXPECT_TRUE(mdlSystem::IsOperDenied(id, 1)) << id;
    // The login row of the session is not marked as a success.
    EXPECT_EQ(scalar(QStringLiteral("Select Resultion From Sys_Log Where ID=1")).toString(), QString());
}

// Modal tells the endings apart: 1 for a login, 2 for Cancel, and 0 while the dialog is open or
// when it was closed in another way.
TEST_P(LoginTest, CancelLeavesModal2AndRemembersOnlyTheListMode) {
    auto dlg = open();
    dlg->chkLoadDB->setChecked(false);
    QTest::mouseClick(dlg->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(dlg->Modal, 2);
    EXPECT_FALSE(dlg->isVisible());
    // The keys begin with the Windows user, here "tester". The default given is 1, so the 0 can
    // only have been stored by the dialog.
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("testerchkLoadDB"), 1).toInt(), 0);
    // An invalid value means that there is no such entry: a cancelled dialog does not remember the
    // name.
    EXPECT_FALSE(mdlReg::GetRegSetting(QStringLiteral("testerUserName")).isValid());
    // Closing another way leaves Modal as it was.
    auto other = open();
    other->close();
    EXPECT_EQ(other->Modal, 0);
}

// Three dialogs follow one another, and what the first two save at login is what the next one
// opens with. The steps therefore cannot change places.
TEST_P(LoginTest, RememberedNameAndPassword) {
    {
        auto dlg = open();
        ASSERT_TRUE(dlg->chkIsSave->isChecked()); // default on
        MsgBoxCapture box;
        typeAndOK(*dlg, QStringLiteral("zhang"), QStringLiteral("pw 1"));
        ASSERT_EQ(dlg->Modal, 1);
    }
    {
        auto dlg = open();
        EXPECT_EQ(dlg->cmbUserID->currentText(), QStringLiteral("zhang"));
        EXPECT_EQ(dlg->txtPwd->text(), QStringLiteral("pw 1"));
        // Picking another name shows that name's remembered password, here none.
        const int wang = dlg->cmbUserID->findText(QStringLiteral("wang"));
        // findText gives -1 for a name that is not in the list, and the index is used right below.
        ASSERT_GE(wang, 0);
        dlg->cmbUserID->setCurrentIndex(wang);
        // Qt sends activated for a user's choice but not for setCurrentIndex, so the signal has to
        // be sent by hand for the dialog to react.
        emit dlg->cmbUserID->activated(wang);
        EXPECT_EQ(dlg->txtPwd->text(), QString());
        // Logging in with the box cleared forgets zhang's password.
        dlg->chkIsSave->setChecked(false);
        MsgBoxCapture box;
        typeAndOK(*dlg, QStringLiteral("zhang"), QStringLiteral("pw 1"));
        ASSERT_EQ(dlg->Modal, 1);
    }
    auto dlg = open();
    EXPECT_FALSE(dlg->chkIsSave->isChecked());
    EXPECT_EQ(dlg->txtPwd->text(), QString());
    // The user name is part of the key, so a password is kept for each name. The value is stored
    // encoded and has to be decoded before it is compared.
    EXPECT_EQ(mdlString::DecodeText(mdlReg::GetRegSetting(QStringLiteral("testerUserPwdzhang")).toString()),
              QString());
    // Another Windows user keeps settings of its own.
    gSession.WinUser = QStringLiteral("other");
    auto second = open();
    // Nothing is saved under "other", so this dialog falls back on its defaults, Admin and a
    // ticked box, although tester has settings of his own by now.
    EXPECT_EQ(second->cmbUserID->currentText(), QStringLiteral("Admin"));
    EXPECT_TRUE(second->chkIsSave->isChecked());
}

TEST_P(LoginTest, TypedNamesHistoryWhenNotReadFromTheAccountSet) {
    // This has to be saved before the first dialog opens, so that the list starts from typed names
    // and not from the user table.
    mdlReg::SaveRegSetting(QStringLiteral("testerchkLoadDB"), 0);
    {
        auto dlg = open();
        EXPECT_EQ(dlg->cmbUserID->count(), 0);
        EXPECT_TRUE(dlg->cmdClear->isVisible());
        MsgBoxCapture box;
        // A successful login is what puts the typed name into the history; wang needs no password
        // for it.
        typeAndOK(*dlg, QStringLiteral("wang"), QString());
        ASSERT_EQ(dlg->Modal, 1);
    }
    {
        auto dlg = open();
        ASSERT_EQ(dlg->cmbUserID->count(), 1);
        EXPECT_EQ(dlg->cmbUserID->itemText(0), QStringLiteral("wang"));
        // Switching to the account set's names adds the users (not the group nodes).
        QTest::mouseClick(dlg->chkLoadDB, Qt::LeftButton);
        ASSERT_TRUE(dlg->chkLoadDB->isChecked());
        EXPECT_EQ(dlg->cmbUserID->count(), 4); // wang from history, then li, wang, zhang
        // Switching the box on adds users without the groups, whereas a dialog that opens with the
        // box on offers grp as well.
        EXPECT_EQ(dlg->cmbUserID->findText(QStringLiteral("grp")), -1);
        QTest::mouseClick(dlg->chkLoadDB, Qt::LeftButton);
        // Switching back leaves just the history, so the added names were not mixed into it.
        EXPECT_EQ(dlg->cmbUserID->count(), 1);
        QTest::mouseClick(dlg->cmdClear, Qt::LeftButton);
        // Cancel keeps the emptied history although nobody logged in. It also saves the list mode,
        // which is off again after the second click, so the next dialog shows the history.
        QTest::mouseClick(dlg->cmdCancel, Qt::LeftButton);
    }
    auto dlg = open();
    EXPECT_EQ(dlg->cmbUserID->count(), 0);
}

TEST_P(LoginTest, TheLoginRowOfTheOperationLog) {
    // The login row from SetUp has to go, because the new rows are expected to be numbered from 1.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Sys_Log")));
    gSession.UserName = QStringLiteral("zhang");
    mdlJxc::AddLogInfoEx();
    // The third text is the one that lands in the Action column, as the rows expected below show.
    mdlJxc::WriteSysLog(QStringLiteral("B-1"), QStringLiteral("删除"), QStringLiteral("删除操作"), 0);
    mdlJxc::WriteSysLog(QStringLiteral("LoginOut"), QStringLiteral("退出登陆"), QStringLiteral("退出"), 0);
    // With AutoLog at 0 an entry is dropped unless the last argument is 1, so "skipped" is not
    // written and "forced" is.
    gSettings.AutoLog = 0;
    mdlJxc::WriteSysLog(QStringLiteral("skipped"), QString(), QStringLiteral("x"), 0);
    mdlJxc::WriteSysLog(QStringLiteral("forced"), QString(), QStringLiteral("login"), 1);
    EXPECT_FALSE(errorLogged());
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From Sys_Log Order By ID"));
    ASSERT_TRUE(rs);
    // Five calls were made and one was dropped, which leaves four rows.
    ASSERT_EQ(rs->RecordCount(), 4);
    const QDate today = QDate::currentDate();
    struct {
        const char* bill;
        const char* action;
        // A QVariant without a value means that the column must be Null. The login row has FlagL,
        // the ordinary entries have FlagO, and the logout row has neither. The loop compares only
        // whether a value is there, not which one.
        QVariant flagL, flagO;
    } rows[] = {{"2024-05-06 07:08:09", "Login", 1, QVariant()},
                {"B-1", "删除操作", QVariant(), 1},
                {"LoginOut", "退出", QVariant(), QVariant()},
                {"forced", "login", QVariant(), 1}};
    int id = 1;
    for (const auto& r : rows) {
        // The numbers must follow on without a gap, so the dropped entry used up no ID.
        EXPECT_EQ(rs->Value(QStringLiteral("ID")).toInt(), id++);
        EXPECT_EQ(rs->Value(QStringLiteral("BillCode")).toString(), QString::fromUtf8(r.bill));
        EXPECT_EQ(rs->Value(QStringLiteral("Action")).toString(), QString::fromUtf8(r.action));
        EXPECT_EQ(rs->Value(QStringLiteral("LoginUserName")).toString(), QStringLiteral("zhang"));
        EXPECT_EQ(rs->Value(QStringLiteral("ComputerName")).toString(), QStringLiteral("PC-7"));
        EXPECT_EQ(rs->Value(QStringLiteral("ComputerIP")).toString(), QStringLiteral("10.0.0.7"));
        EXPECT_EQ(rs->Value(QStringLiteral("ComputerUser")).toString(), QStringLiteral("tester"));
        EXPECT_EQ(rs->Value(QStringLiteral("TJYear")).toInt(), today.year());
        EXPECT_EQ(rs->Value(QStringLiteral("TJMonth")).toInt(), today.month());
        EXPECT_EQ(rs->Value(QStringLiteral("FlagL")).isNull(), r.flagL.isNull()) << r.bill;
        EXPECT_EQ(rs->Value(QStringLiteral("FlagO")).isNull(), r.flagO.isNull()) << r.bill;
        EXPECT_TRUE(rs->Value(QStringLiteral("OccurTime")).toDateTime().isValid()) << r.bill;
        rs->MoveNext();
    }
    EXPECT_EQ(scalar(QStringLiteral("Select Operation From Sys_Log Where ID=1")).toString(),
              QStringLiteral("登陆"));
}

TEST_P(LoginTest, OldAccountSetsAndMissingColumnsStillGetTheRow) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Drop Table Sys_Log")));
    // This table lacks several columns that the writer fills elsewhere, among them OccurTime, the
    // computer's name and FlagO.
    exec(QStringLiteral(
        "Create Table Sys_Log (ID integer primary key, BillCode varchar(50), Action varchar(50), "
        "Operation varchar(50), LoginUserName varchar(50), TJYear integer, FlagL integer)"));
    gSession.DBVer = 12;
    mdlJxc::AddLogInfoEx();
    // Columns that are not there are left out without an error. This must be checked before the
    // second part, which does log one.
    EXPECT_FALSE(errorLogged());
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Log")).toInt(), 1);
    // TJYear and FlagL do exist in this table, so their being Null comes from the old version
    // number set above and not from a missing column.
    EXPECT_TRUE(scalar(QStringLiteral("Select TJYear From Sys_Log")).isNull());
    EXPECT_TRUE(scalar(QStringLiteral("Select FlagL From Sys_Log")).isNull());
    ASSERT_TRUE(conn().Execute(QStringLiteral("Drop Table Sys_Log")));
    mdlJxc::AddLogInfoEx(); // a missing table goes to the error log, the caller goes on
    EXPECT_TRUE(errorLogged());
}

VR_INSTANTIATE_DB_TEST(LoginTest);

// A new account set as shipped: Admin with an empty password, every command allowed.
class FreshAccountSetTest : public sectest::SecurityDbTest {
protected:
    // Asks for the rows which a new account set is shipped with; LoginTest adds its own users
    // instead.
    bool withDefaultRows() const override { return true; }
};

TEST_P(FreshAccountSetTest, AdminLogsInWithAnEmptyPasswordAndMayUseEveryCommand) {
    auto dlg = std::make_unique<frmLogin>();
    dlg->show();
    EXPECT_EQ(dlg->cmbUserID->currentText(), QStringLiteral("Admin"));
    EXPECT_GE(dlg->cmbUserID->findText(QStringLiteral("Admin")), 0);
    EXPECT_EQ(dlg->txtPwd->text(), QString());
    MsgBoxCapture box;
    // Nothing is typed: the name offered and the empty password box are enough to log in.
    QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
    ASSERT_EQ(dlg->Modal, 1) << box.LastPrompt().toStdString();
    gSession.UserID = dlg->mlngLoginID.toInt();
    gSession.UserName = dlg->mstrUserName;
    // The login above loaded the rights before this was set, so InitUserAll has to run once more
    // for the setting to count.
    gSession.UsePermGroup = 1; // as account sets above version 14 have it
    mdlSystem::InitUserAll(0);
    EXPECT_FALSE(errorLogged());
    // Even with permission groups in use, Admin's rights are looked up under his own ID.
    EXPECT_EQ(gSession.PermUserID, gSession.UserID);
    // An empty cache would let the loop below pass without checking anything.
    EXPECT_GT(gPermCache->Count(), 100);
    for (const QString& key : gPermCache->Keys()) {
        const clsPermPtr p = gPermCache->Item(key);
        if (p->MsgID == gSoftID + 100000) continue;
        for (int n : {1, 2, 3, 4, 5, 6, 7, 10, 11})
            EXPECT_FALSE(mdlSystem::IsOperDenied(p->MsgID, n)) << p->MsgID << " " << n;
    }
    // CheckRptPerm answers the other way round from IsOperDenied: true means allowed.
    for (long rpt : {6032, 6041, 519, 74, 4146})
        EXPECT_TRUE(mdlSystem::CheckRptPerm(rpt)) << rpt;
    // The checks on allowed commands and reports must not raise a message either.
    EXPECT_EQ(box.Count(), 0);
    // The shipped group node is no login.
    auto grp = std::make_unique<frmLogin>();
    grp->show();
    // The name is set directly and the password box is left as the dialog opened it.
    grp->cmbUserID->setEditText(QStringLiteral("管理员"));
    QTest::mouseClick(grp->cmdOK, Qt::LeftButton);
    EXPECT_NE(grp->Modal, 1);
}

// This class needs its own instantiation; the one for LoginTest does not cover it.
VR_INSTANTIATE_DB_TEST(FreshAccountSetTest);

} // namespace
