// The user list as an administrator meets it: users with their grade, adding under a group,
// deleting under the same rules as the editor, and the password dialog for the chosen user.
#include "core/msg_box.h"
#include "data/modal_script.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_model.h"
#include "security/dlg_add_user.h"
#include "security/dlg_pwd.h"
#include "security/dlg_user_set.h"
#include "security/password_hash.h"
#include "security/perm_check.h"
#include "security/user_login.h"
#include "security_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>

namespace {

class UserListTest : public sectest::AdminSessionTest {
protected:
    void SetUp() override {
        AdminSessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec(QStringLiteral("Update Sys_Users Set Grade=0 Where Name='Admin'"));
        // A second group with one user of browse grade.
        exec(QStringLiteral(
            "Insert Into Sys_Users (ID, ParentID, Name, Pwd, IsGroup) Values (7, 0, '仓库', '!', 1)"));
        exec(QStringLiteral(
                 "Insert Into Sys_Users (ID, ParentID, Name, Pwd, Grade) Values (40000, 7, 'li', ?, 1)"),
             {mdlPassword::HashPassword(QStringLiteral("old"))});
        exec(QStringLiteral(
            "Insert Into Sys_Permission (ID, UserID, RoleID, PermString) "
            "Select 9100 + Code, 40000, ID, 'XXXXXXXXXXXXXXX' From Sys_Roles Where Code=1073"));
    }
    std::unique_ptr<dlgUserSet> open() {
        auto dlg = std::make_unique<dlgUserSet>();
        dlg->Init(gSession.DbConn);
        dlg->show();
        return dlg;
    }
    // What the grid shows: name and grade per data row.
    static QStringList shown(vgrid::FlexGrid* g) {
        QStringList out;
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            out << g->TextMatrix(r, dlgUserSet::kColName) + QLatin1Char('/') +
                       g->Model()->index(r, dlgUserSet::kColGrade).data().toString();
        return out;
    }
    static void clickRow(vgrid::FlexGrid* g, const QString& name) {
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            if (g->TextMatrix(r, dlgUserSet::kColName) == name) {
                QTableView* v = g->ViewFor(r, dlgUserSet::kColName);
                QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                                  v->visualRect(g->Model()->index(r, dlgUserSet::kColName)).center());
                ASSERT_EQ(g->Row(), r);
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    void addUser(dlgUserSet& dlg, const QString& name, bool ok) {
        vrtest::ModalScript script("dlgAddUser", [&](QWidget* w) {
            auto* add = static_cast<dlgAddUser*>(w);
            QTest::keyClicks(add->txtUserName, name);
            QTest::keyClicks(add->txtPwdNew, QStringLiteral("pw"));
            QTest::keyClicks(add->txtPwdCheck, QStringLiteral("pw"));
            QTest::mouseClick(ok ? add->cmdOk : add->cmdCancel, Qt::LeftButton);
        });
        QTest::mouseClick(dlg.cmdAddUser, Qt::LeftButton);
        EXPECT_EQ(script.shown, 1);
    }
};

TEST_P(UserListTest, ListsUsersWithTheirGradeAndAddsUnderTheChosenUsersGroup) {
    MsgBoxCapture box;
    auto dlg = open();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("用户设置"));
    vgrid::FlexGrid* g = dlg->grdUser;
    EXPECT_EQ(g->TextMatrix(0, dlgUserSet::kColName), QStringLiteral("用户名"));
    EXPECT_EQ(g->TextMatrix(0, dlgUserSet::kColGrade), QStringLiteral("用户级别"));
    // Groups are not users; a grade shows by its name.
    EXPECT_EQ(shown(g), (QStringList{"Admin/超级用户", "li/浏览用户"}));

    // Cancelled: nothing written, no row.
    addUser(*dlg, QStringLiteral("wang"), false);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Users Where Name='wang'")).toInt(), 0);
    EXPECT_EQ(g->Rows(), 3);

    // With li chosen the new user joins li's group and can log in there.
    clickRow(g, QStringLiteral("li"));
    addUser(*dlg, QStringLiteral("wang"), true);
    EXPECT_EQ(box.Count(), 0) << box.LastPrompt().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select ParentID From Sys_Users Where Name='wang'")).toInt(), 7);
    EXPECT_EQ(shown(g), (QStringList{"Admin/超级用户", "li/浏览用户", "wang/"}));
    // With no user chosen it joins the first group, not a group of its own.
    g->SetRow(0);
    addUser(*dlg, QStringLiteral("zhao"), true);
    EXPECT_EQ(scalar(QStringLiteral("Select ParentID From Sys_Users Where Name='zhao'")).toInt(), 1);
    EXPECT_TRUE(mdlSystem::LogIn(QStringLiteral("zhao"), QStringLiteral("pw")).LoggedIn());
}

TEST_P(UserListTest, DeletesUnderTheEditorsRulesAndChangesTheChosenUsersPassword) {
    MsgBoxCapture box;
    auto dlg = open();
    vgrid::FlexGrid* g = dlg->grdUser;
    // Nothing chosen (the current row is the heading): each button says so and does nothing.
    g->SetRow(0);
    QTest::mouseClick(dlg->cmdDelUser, Qt::LeftButton);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("请选中删除的用户！"));
    QTest::mouseClick(dlg->cmdEditPwd, Qt::LeftButton);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("还未选择用户，请选择用户！"));
    EXPECT_EQ(g->Rows(), 3);

    // A refused delete keeps the row and the user.
    box.Clear();
    clickRow(g, QStringLiteral("Admin"));
    QTest::mouseClick(dlg->cmdDelUser, Qt::LeftButton);
    EXPECT_EQ(box.Count(), 1);
    EXPECT_EQ(shown(g), (QStringList{"Admin/超级用户", "li/浏览用户"}));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Users Where Name='Admin'")).toInt(), 1);

    // The chosen user's password, asking the old one.
    clickRow(g, QStringLiteral("li"));
    vrtest::ModalScript pwd("dlgPwd", [](QWidget* w) {
        auto* p = static_cast<dlgPwd*>(w);
        EXPECT_EQ(p->mstrUserName, QStringLiteral("li"));
        EXPECT_TRUE(p->txtPwdOld->isVisible());
        QTest::keyClicks(p->txtPwdOld, QStringLiteral("old"));
        QTest::keyClicks(p->txtPwdNew, QStringLiteral("new"));
        QTest::keyClicks(p->txtPwdCheck, QStringLiteral("new"));
        QTest::mouseClick(p->cmdOk, Qt::LeftButton);
    });
    QTest::mouseClick(dlg->cmdEditPwd, Qt::LeftButton);
    EXPECT_EQ(pwd.shown, 1);
    pwd.stop();
    EXPECT_TRUE(mdlPassword::VerifyPassword(
        scalar(QStringLiteral("Select Pwd From Sys_Users Where ID=40000")).toString(),
        QStringLiteral("new")));

    // Deleted with its rights rows; no question, as the list has none.
    box.Clear();
    QTest::mouseClick(dlg->cmdDelUser, Qt::LeftButton);
    EXPECT_EQ(box.Count(), 0) << box.LastPrompt().toStdString();
    EXPECT_EQ(shown(g), (QStringList{"Admin/超级用户"}));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Users Where ID=40000")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Permission Where UserID=40000")).toInt(), 0);
}

TEST_P(UserListTest, OnlyAUserAdministratorOpensIt) {
    MsgBoxCapture box;
    ASSERT_TRUE(mdlSystem::LogIn(QStringLiteral("li"), QStringLiteral("old")).LoggedIn());
    vrtest::ModalScript list("dlgUserSet", [](QWidget* w) {
        EXPECT_GT(QThread::currentThread()->loopLevel(), 0);
        w->close();
    });
    mdlSecurity::ShowUserList(nullptr);
    EXPECT_EQ(list.shown, 0);
    EXPECT_EQ(box.Count(), 1);
    ASSERT_TRUE(mdlSystem::LogIn(QStringLiteral("Admin"), QStringLiteral("adm")).LoggedIn());
    mdlSecurity::ShowUserList(nullptr);
    EXPECT_EQ(list.shown, 1);
    EXPECT_EQ(box.Count(), 1);
}

VR_INSTANTIATE_DB_TEST(UserListTest);

} // namespace
