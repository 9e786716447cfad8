// What a user may do is what was granted: a user just added holds nothing (or its template's
// rights), the administrator keeps everything, and an account set made before rights were granted
// only is upgraded so that each of its users keeps exactly the rights it had.
#include "app/sys_db.h"
#include "core/msg_box.h"
#include "data/modal_script.h"
#include "data/tree_index.h"
#include "platform/db/schema_def.h"
#include "security/dlg_add_user.h"
#include "security/dlg_perm.h"
#include "security/perm_check.h"
#include "security/user_admin.h"
#include "security_fixture.h"
#include "support/test_dirs.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// The rights a table checks: user administration (editor 1073, operators 1249), clearing (1184),
// backup (1186) and restore (1187) of the account set, the system log (1031), and the delete (4)
// and approve (5) of maintenance records (16003).
struct Check {
    long code;
    int n;
};
const Check kChecks[] = {{1073, 1}, {1249, 1}, {1184, 1}, {1184, 2}, {1186, 1}, {1187, 1},
                         {1031, 1}, {1031, 4}, {1031, 7}, {16003, 1}, {16003, 4}, {16003, 5}};

// The allowed checks of kChecks as "code/n" texts, for the logged-in user.
QStringList allowed() {
    QStringList out;
    for (const Check& c : kChecks)
        if (!mdlSystem::IsOperDenied(c.code, c.n)) out << QStringLiteral("%1/%2").arg(c.code).arg(c.n);
    return out;
}

QStringList everything() {
    QStringList out;
    for (const Check& c : kChecks)
        out << QStringLiteral("%1/%2").arg(c.code).arg(c.n);
    return out;
}

long roleOf(vdb::Vollex11Conn& conn, long code) {
    return long(conn.Scalar(QStringLiteral("Select Min(ID) From Sys_Roles Where Code=?"), {qlonglong(code)})
                    .toLongLong());
}

class NewUserRightsTest : public sectest::AdminSessionTest {
protected:
    // Adds a user below the selected node through the editor's dialog; template "" for none.
    void addUser(dlgPerm& dlg, const QString& name, const QString& templ, QStringList* offered) {
        vrtest::ModalScript script("dlgAddUser", [&](QWidget* w) {
            auto* add = static_cast<dlgAddUser*>(w);
            offered->clear();
            for (int i = 0; i < add->cmbTemplate->count(); ++i)
                *offered << add->cmbTemplate->itemText(i);
            EXPECT_EQ(add->cmbTemplate->currentText(), QStringLiteral("(无)"));
            QTest::keyClicks(add->txtUserName, name);
            QTest::keyClicks(add->txtPwdNew, QStringLiteral("pw"));
            QTest::keyClicks(add->txtPwdCheck, QStringLiteral("pw"));
            if (!templ.isEmpty()) add->cmbTemplate->setCurrentIndex(add->cmbTemplate->findText(templ));
            QTest::mouseClick(add->cmdOk, Qt::LeftButton);
        });
        for (QAction* a : dlg.tbrTop->actions())
            if (a->data().toString() == QLatin1String("AddUser"))
                QTest::mouseClick(dlg.tbrTop->widgetForAction(a), Qt::LeftButton);
        EXPECT_EQ(script.shown, 1);
    }
};

TEST_P(NewUserRightsTest, ANewUserHoldsNothingOrItsTemplatesRights) {
    // A template granted browse and print of the log and browse of clearing.
    QString error;
    ASSERT_TRUE(mdlUserAdmin::AddUser(conn(), QStringLiteral("tpl"), QStringLiteral("t"), QStringLiteral("t"), 1,
                                      nullptr, &error))
        << error.toStdString();
    const long tpl = scalar(QStringLiteral("Select ID From Sys_Users Where Name='tpl'")).toLongLong();
    ASSERT_TRUE(mdlUserAdmin::SaveRights(conn(), tpl,
                                         {{QString::number(roleOf(conn(), 1031)), QStringLiteral("AXXXXXAXXXXXXXX")},
                                          {QString::number(roleOf(conn(), 1184)), QStringLiteral("AXXXXXXXXXXXXXX")}},
                                         QStringLiteral("|"), &error))
        << error.toStdString();
    ASSERT_TRUE(mdlUserAdmin::SetTemplateMark(conn(), tpl, 1, &error)) << error.toStdString();

    MsgBoxCapture box(vbOK);
    {
        auto dlg = std::make_unique<dlgPerm>();
        dlg->show();
        clickNode(dlg->treeUser, QStringLiteral("管理员"));
        QStringList offered;
        addUser(*dlg, QStringLiteral("zhang"), QString(), &offered);
        EXPECT_EQ(offered, (QStringList{QStringLiteral("(无)"), QStringLiteral("tpl")}));
        addUser(*dlg, QStringLiteral("li"), QStringLiteral("tpl"), &offered);
        EXPECT_EQ(box.Count(), 0) << box.LastPrompt().toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("Select UserAuthID From Sys_Users Where Name='li'")).toLongLong(), tpl);
    EXPECT_EQ(scalar(QStringLiteral("Select UserAuthID From Sys_Users Where Name='zhang'")).toLongLong(), 0);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Permission Where UserID In (Select ID From "
                                    "Sys_Users Where Name In ('zhang','li'))"))
                  .toInt(),
              0);

    const struct {
        const char* user;
        const char* pwd;
        QStringList allowed;
    } cases[] = {
        {"zhang", "pw", {}},
        {"li", "pw", {"1184/1", "1031/1", "1031/7"}},
        {"Admin", "adm", everything()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        ASSERT_TRUE(mdlSystem::LogIn(QString::fromUtf8(c.user), QString::fromUtf8(c.pwd)).LoggedIn());
        EXPECT_EQ(allowed(), c.allowed);
    }

    // A template that is gone, or a user not marked as one, is refused and no user is added.
    ASSERT_TRUE(mdlUserAdmin::SetTemplateMark(conn(), tpl, 0, &error));
    for (long templateID : {tpl, 9999L}) {
        EXPECT_FALSE(mdlUserAdmin::AddUser(conn(), QStringLiteral("wang"), QString(), QString(), 1, nullptr, &error,
                                           templateID));
        EXPECT_EQ(error, QStringLiteral("所选的权限模板已经不存在，请重新选择！"));
    }
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Users Where Name='wang'")).toInt(), 0);
}

VR_INSTANTIATE_DB_TEST(NewUserRightsTest);

// An account set of schema version 10, when the tree's default strings still granted positions 1
// to 7 to whoever had no row of its own.
class RightsUpgradeTest : public sectest::SecurityDbTest {
protected:
    bool withDefaultRows() const override { return true; }
    void SetUp() override {
        SecurityDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlSystem::SetSchemaDir(vrtest::SourcePath("/schema"));
        exec(QStringLiteral("Update Sys_Roles Set PermString='AAAAAAAXAXXSSSS' Where Code<>0"));
        exec(QStringLiteral("Update Sys_DBInfo Set SchemaVer=10"));
        const QString pw = mdlPassword::HashPassword(QStringLiteral("pw"));
        // zhang has no rows; li has its own log right; wang follows li; zhao is in permission group
        // 3 (which has no rows), whose ID is also the user ID of chen (a row for the log of its own).
        exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd, IsTemp, UserAuthID, PermID) Values "
                            "(3, 1, 'chen', ?, 0, 0, 0), (10, 1, 'zhang', ?, 0, 0, 0), (11, 1, 'li', ?, 1, 0, 0), "
                            "(12, 1, 'wang', ?, 0, 11, 0), (13, 1, 'zhao', ?, 0, 0, 3)"),
             {pw, pw, pw, pw, pw});
        exec(QStringLiteral("Insert Into Sys_PermGroup (ID, ParentID, OrderNo, Name) Values (3, 0, 1, '维修组')"));
        const long log = roleOf(conn(), 1031);
        exec(QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermID, IsRpt, PermString) Values "
                            "(1001, 11, ?, 11, 0, 'AXXXXXXXXXXXXXX'), (1002, 3, ?, 3, 0, 'XXXXXXAXXXXXXXX')"),
             {qlonglong(log), qlonglong(log)});
    }
    void TearDown() override {
        mdlSystem::SetSchemaDir(QString());
        SecurityDbTest::TearDown();
    }
};

TEST_P(RightsUpgradeTest, EachUserKeepsTheRightsItHadAndTheDefaultsGrantNothing) {
    mdlSystem::LoadSysParms();
    const int rowsBefore = scalar(QStringLiteral("Select Count(*) From Sys_Permission")).toInt();
    ASSERT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Roles Where PermString Like '%A%'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Roles Where Code<>0 And PermString<>'XXXXXXXXXXXSSSS'"))
                  .toInt(),
              0);

    // Every check is of a position from 1 to 7: the old default granted them all.
    const QStringList defaults = everything();
    const QStringList liRights = [&] {
        QStringList l = everything();
        l.removeAll(QStringLiteral("1031/4"));
        l.removeAll(QStringLiteral("1031/7"));
        return l;
    }();
    const QStringList chenRights = [&] {
        QStringList l = everything();
        l.removeAll(QStringLiteral("1031/1"));
        l.removeAll(QStringLiteral("1031/4"));
        return l;
    }();
    const struct {
        const char* user;
        int usePermGroup;
        QStringList allowed;
    } cases[] = {
        {"zhang", 0, defaults}, {"li", 0, liRights},          {"wang", 0, liRights},
        {"chen", 0, chenRights}, {"zhao", 1, chenRights}, // the group's ID is chen's: one owner of rows
        {"zhao", 0, defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + (c.usePermGroup ? " by group" : ""));
        gSession.UsePermGroup = c.usePermGroup;
        ASSERT_TRUE(mdlSystem::LogIn(QString::fromUtf8(c.user), QStringLiteral("pw")).LoggedIn());
        EXPECT_EQ(allowed(), c.allowed);
    }
    gSession.UsePermGroup = 0;

    // Opened again, nothing more is written; a user added now holds nothing.
    const int rowsAfter = scalar(QStringLiteral("Select Count(*) From Sys_Permission")).toInt();
    EXPECT_GT(rowsAfter, rowsBefore);
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Permission")).toInt(), rowsAfter);
    QString error;
    ASSERT_TRUE(mdlUserAdmin::AddUser(conn(), QStringLiteral("new"), QStringLiteral("pw"), QStringLiteral("pw"), 1,
                                      nullptr, &error));
    ASSERT_TRUE(mdlSystem::LogIn(QStringLiteral("new"), QStringLiteral("pw")).LoggedIn());
    EXPECT_EQ(allowed(), QStringList());
}

VR_INSTANTIATE_DB_TEST(RightsUpgradeTest);

} // namespace
