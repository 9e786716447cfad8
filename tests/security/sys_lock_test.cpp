// The lock of the account set: asked for, stored, and kept at the door of the login.
#include "app/sys_parms.h"
#include "core/msg_box.h"
#include "security/frm_login.h"
#include "security/password_hash.h"
#include "security/sys_lock.h"
#include "security/user_login.h"
#include "security_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class SysLockTest : public sectest::SecurityDbTest {
protected:
    // The shipped rows are needed for the administrator's login and for the role with code 1906,
    // from which the lock right is granted.
    bool withDefaultRows() const override { return true; }
    void SetUp() override {
        SecurityDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        static const QString pw = mdlPassword::HashPassword(QStringLiteral("pw"));
        // li holds the lock right, zhang does not.
        exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd) Values (10, 1, 'zhang', ?), "
                            "(11, 1, 'li', ?)"),
             {pw, pw});
        // The role is found by its code, so the grant does not depend on the ID it has in the
        // shipped rows. The A in the first position is the grant; the X positions are refused.
        exec(QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermString) "
                            "Select 9001, 11, ID, 'AXXXXXXXXXXXXXX' From Sys_Roles Where Code=1906"));
        mdlSystem::LoadSysParms();
    }
    // Reads the table directly, so the tests compare what was written and not what the parameter
    // functions report.
    QString stored() {
        return scalar(QStringLiteral("Select Value From Pub_ParmSet Where Code='SysLock'")).toString();
    }
    mdlSystem::LoginResult::Outcome login(const char* name, const char* pwd) {
        return mdlSystem::LogIn(QString::fromUtf8(name), QString::fromUtf8(pwd)).outcome;
    }
};

// One lock is taken through its whole life, and each stage builds on the state left by the one
// before, so the steps cannot be reordered.
TEST_P(SysLockTest, LockingAsksAndKeepsOtherUsersOut) {
    using O = mdlSystem::LoginResult::Outcome;
    EXPECT_FALSE(mdlSystem::IsSysLocked());
    MsgBoxCapture box;
    // Cancel changes nothing and says nothing more; the default is stored on first use.
    box.Queue({vbCancel});
    mdlSystem::ToggleSysLock();
    EXPECT_EQ(box.Count(), 1);
    EXPECT_TRUE(box.LastPrompt().startsWith(QStringLiteral("是否确定锁定系统？\r锁定之后")));
    EXPECT_EQ(stored(), QStringLiteral("0"));

    box.Queue({vbOK});
    mdlSystem::ToggleSysLock();
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("系统已锁定！"));
    EXPECT_EQ(stored(), QStringLiteral("1"));
    EXPECT_TRUE(mdlSystem::IsSysLocked());

    // The login dialog tells a user without the right and lets nobody in on a wrong password.
    auto dlg = std::make_unique<frmLogin>();
    dlg->show();
    dlg->cmbUserID->setEditText(QStringLiteral("zhang"));
    QTest::keyClicks(dlg->txtPwd, QStringLiteral("pw"));
    QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
    EXPECT_NE(dlg->Modal, 1);
    EXPECT_EQ(box.LastPrompt(),
              QStringLiteral("系统已锁定，只有具有系统锁定功能的用户才能进入帐套！请联系管理员。"));
    // The password was right, so the user ID still being 0 shows that the lock alone kept zhang
    // out.
    EXPECT_EQ(gSession.UserID, 0);
    // Even while the system is locked, a wrong password is answered as such and not with the lock
    // message.
    EXPECT_EQ(login("zhang", "wrong"), O::WrongPassword);
    EXPECT_EQ(login("li", "pw"), O::LoggedIn);
    // The name is matched without regard to case, and the shipped administrator has an empty
    // password.
    EXPECT_EQ(login("admin", ""), O::LoggedIn);

    box.Clear();
    box.Queue({vbCancel});
    // The same call now asks the opposite question, because the stored state is 1; Cancel must
    // leave it there.
    mdlSystem::ToggleSysLock();
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("当前系统已经锁定，是否确定解锁？"));
    EXPECT_EQ(stored(), QStringLiteral("1"));
    box.Queue({vbOK});
    mdlSystem::ToggleSysLock();
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("系统已解锁！"));
    EXPECT_EQ(stored(), QStringLiteral("0"));
    // The name and password that the dialog refused above are accepted once the lock is gone.
    EXPECT_EQ(login("zhang", "pw"), O::LoggedIn);
}

TEST_P(SysLockTest, AFailedWriteIsReportedNotConfirmed) {
    MsgBoxCapture box(vbOK);
    // The first read stores the default row, so it is done while the table still exists.
    mdlSystem::GetParmStr(QStringLiteral("SysLock"), QStringLiteral("0"));
    exec(QStringLiteral("Drop Table Pub_ParmSet"));
    mdlSystem::ToggleSysLock();
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("系统锁定状态保存失败！"));
    EXPECT_FALSE(box.Messages().empty());
    // The last prompt alone would not reveal a confirmation shown before the error, so all the
    // captured boxes are searched.
    for (const MsgBoxRequest& m : box.Messages())
        EXPECT_NE(m.prompt, QStringLiteral("系统已锁定！"));
}

VR_INSTANTIATE_DB_TEST(SysLockTest);

} // namespace
