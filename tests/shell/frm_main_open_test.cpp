#include "accounts/accounts_fixture.h"
#include "accounts/accounts_links.h"
#include "app/app_links.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "data/type_lists.h"
#include "security/frm_login.h"
#include "security/perm_check.h"
#include "shell/frm_main.h"
#include "support/test_dirs.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using apptest::AppFolder;
using apptest::ProgramEnded;

namespace {

// Logs in as the template's administrator.
void logInAsAdmin(QDialog& d) {
    auto* login = qobject_cast<frmLogin*>(&d);
    ASSERT_TRUE(login);
    login->cmbUserID->setEditText(QStringLiteral("Admin"));
    login->txtPwd->clear();
    QTest::mouseClick(login->cmdOK, Qt::LeftButton);
}

struct OpenFolder : AppFolder {
    explicit OpenFolder(int runInfo) : AppFolder(runInfo) {
        // The working account set of run mode 1, and the template run mode 0 makes its own from.
        for (const QString& to : {QStringLiteral("/tmpvr.sys"), QStringLiteral("/template/tmpvr.sys")})
            QFile::copy(vrtest::BinaryPath("/Data/template/tmpvr.sys"), data + to);
        mdlLinks::App().mainWindow = nullptr; // the real main window links itself
    }
};

} // namespace

TEST(FrmMainOpenFile, SingleUserConnectsAndLogsInOnceARun) {
    for (int runInfo : {1, 0}) {
        SCOPED_TRACE(runInfo);
        OpenFolder folder(runInfo);
        gSession.DBChineseName = QStringLiteral("测试帐套");
        frmMain w;
        folder.script.steps.push_back(logInAsAdmin);
        ASSERT_TRUE(w.OpenFile(0)) << folder.boxes.LastPrompt().toStdString();
        const QString expected =
            runInfo == 1 ? folder.data + QStringLiteral("/tmpvr.sys")
                         : QDir(folder.work).filePath(mdlMain::ExeName() + QStringLiteral("Data.sys"));
        EXPECT_EQ(QFileInfo(gSession.DBSource).absoluteFilePath(), QFileInfo(expected).absoluteFilePath());
        EXPECT_TRUE(QFileInfo::exists(expected));
        ASSERT_TRUE(gSession.DbConn);
        EXPECT_TRUE(gSession.DbConn->IsOpen());
        EXPECT_EQ(gSession.DbConn->DataSource, gSession.DBSource);
        EXPECT_EQ(folder.script.shown, 1);
        EXPECT_EQ(gSession.UserName, QStringLiteral("Admin"));
        EXPECT_EQ(gSession.UserID, 2);
        EXPECT_EQ(w.windowTitle(), mdlApp::AppTitle() + QStringLiteral("测试帐套"));
        EXPECT_EQ(w.sbPanels[2]->text(), QStringLiteral("单机版"));
        EXPECT_EQ(w.sbPanels[3]->text(), gSession.DbConn->DataSource);
        EXPECT_EQ(w.sbPanels[4]->text(), QStringLiteral("当前用户：Admin"));
        EXPECT_TRUE(w.timUpdate->isActive());
        // Opening read the lookup-list registry, the units and currencies and the parameters.
        EXPECT_TRUE(gDicTypeList.Exists(QStringLiteral("department")));
        EXPECT_TRUE(gDicUnit.Exists(QStringLiteral("千米K")));
        EXPECT_EQ(gCurMoney, QStringLiteral("人民币"));
        EXPECT_GE(gSession.DBVer, 15);
        // Again in the same run: no second login, but the rights are read again.
        EXPECT_FALSE(mdlSystem::IsOperDenied(1031, 1));
        ASSERT_TRUE(gSession.DbConn->ExecuteP(
            QStringLiteral("Update Sys_Permission Set PermString='XXXXXXXXXXXXXXX' Where UserID=? And "
                           "RoleID In (Select ID From Sys_Roles Where Code=1031)"),
            {gSession.PermUserID}));
        EXPECT_TRUE(w.OpenFile(0));
        EXPECT_EQ(folder.script.shown, 1);
        EXPECT_TRUE(mdlSystem::IsOperDenied(1031, 1));
        gSession.DbConn.reset();
    }
}

TEST(FrmMainOpenFile, CancelledLoginEndsTheProgram) {
    OpenFolder folder(1);
    frmMain w;
    folder.script.steps.push_back([](QDialog& d) {
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    EXPECT_THROW(w.OpenFile(0), ProgramEnded);
    EXPECT_EQ(folder.script.shown, 1);
    EXPECT_FALSE(w.mLoggedIn);
    gSession.DbConn.reset();
}

// An account set that cannot be connected shows no login and leaves nobody logged in, in this
// window or in the session.
TEST(FrmMainOpenFile, AFailedConnectionLogsNobodyIn) {
    OpenFolder folder(1);
    QFile f(folder.data + QStringLiteral("/tmpvr.sys"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(4096, 'x')); // not a database
    f.close();
    frmMain w;
    folder.script.steps.push_back(logInAsAdmin);
    EXPECT_FALSE(w.OpenFile(0));
    EXPECT_EQ(folder.script.shown, 0);
    EXPECT_FALSE(w.mLoggedIn);
    EXPECT_TRUE(gSession.UserName.isEmpty());
    EXPECT_EQ(gSession.UserID, 0);
    EXPECT_TRUE(folder.boxes.LastPrompt().startsWith(QStringLiteral("连接失败！")))
        << folder.boxes.LastPrompt().toStdString();
    gSession.DbConn.reset();
}

TEST(FrmMainOpenFile, ServerEditionTakesTheManagerWindowsConnection) {
    OpenFolder folder(1);
    gSession.DBType = 1;
    frmMain w;
    EXPECT_FALSE(w.OpenFile(0)); // nothing connected: nothing opened, no login asked here
    EXPECT_EQ(folder.script.shown, 0);
    EXPECT_FALSE(w.mLoggedIn);
    // A connection the manager window made (a file stands in for the server database here).
    gSession.DbConn = std::make_shared<Vollex11Conn>();
    gSession.DbConn->DataSource = folder.data + QStringLiteral("/tmpvr.sys");
    ASSERT_TRUE(gSession.DbConn->Open());
    gSession.DBSource = QStringLiteral("db.example");
    gSession.DBName = QStringLiteral("acct01");
    gSession.UserName = QStringLiteral("Admin");
    EXPECT_TRUE(w.OpenFile(0));
    EXPECT_EQ(folder.script.shown, 0);
    EXPECT_EQ(w.sbPanels[2]->text(), QStringLiteral("网络版"));
    EXPECT_EQ(w.sbPanels[3]->text(), QStringLiteral("数据库服务器:db.example数据库:acct01"));
    EXPECT_EQ(w.sbPanels[4]->text(), QStringLiteral("当前用户：Admin"));
    EXPECT_EQ(w.windowTitle(), mdlApp::AppTitle());
    gSession.DbConn.reset();
}

// The single-user account set is missing: the user is told which file, and chooses between the
// manager window, whose choice is then opened, and the end of the program.
TEST(FrmMainOpenFile, MissingAccountSetOffersTheManagerOrTheEnd) {
    for (int answer : {vbNo, vbYes}) {
        SCOPED_TRACE(answer);
        OpenFolder folder(1);
        const QString missing = folder.data + QStringLiteral("/tmpvr.sys");
        ASSERT_TRUE(QFile::remove(missing));
        // Nor a template to make it from.
        ASSERT_TRUE(QFile::remove(folder.data + QStringLiteral("/template/tmpvr.sys")));
        frmMain w;
        folder.boxes.Queue({answer});
        // The manager window's part: another account set connected and logged in to.
        const QString chosen = QDir(folder.work).filePath(QStringLiteral("chosen.sys"));
        ASSERT_TRUE(QFile::copy(vrtest::BinaryPath("/Data/template/tmpvr.sys"), chosen));
        QFile::setPermissions(chosen, QFile::permissions(chosen) | QFileDevice::WriteOwner);
        int managerShown = 0;
        mdlLinks::Accounts().showWzdFileWindow = [&] {
            ++managerShown;
            gSession.DBSource = chosen;
            gSession.DBChineseName = QStringLiteral("选中的帐套");
            gSession.DbConn = std::make_shared<Vollex11Conn>();
            gSession.DbConn->DataSource = chosen;
            EXPECT_TRUE(gSession.DbConn->Open());
            gSession.UserName = QStringLiteral("Admin");
            return 2;
        };
        bool ended = false;
        bool opened = false;
        try {
            opened = w.OpenFile(0);
        } catch (const ProgramEnded&) {
            ended = true;
        }
        ASSERT_GE(folder.boxes.Count(), 1);
        const auto& m = folder.boxes.Messages()[0];
        EXPECT_TRUE(m.prompt.contains(missing)) << m.prompt.toStdString();
        EXPECT_EQ(m.ButtonSet(), vbYesNo);
        EXPECT_EQ(folder.script.shown, 0); // no login to a file that is not there
        if (answer == vbNo) {
            EXPECT_TRUE(ended);
            EXPECT_EQ(managerShown, 0);
            continue;
        }
        EXPECT_FALSE(ended);
        EXPECT_EQ(managerShown, 1);
        EXPECT_TRUE(opened);
        EXPECT_EQ(gSession.DBSource, chosen);
        EXPECT_EQ(w.windowTitle(), mdlApp::AppTitle() + QStringLiteral("选中的帐套"));
        gSession.DbConn.reset();
    }
}
