// Start-up shows the login before the main window: the main window is made only after the user has
// logged in, and a login given up ends the program with no main window made.
#include "accounts/account_set_open.h"
#include "accounts/accounts_fixture.h"
#include "app/app_links.h"
#include "app/late_main_window.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "security/frm_login.h"
#include "shell/frm_main.h"
#include "shell/login_first.h"
#include "support/test_dirs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using apptest::AppFolder;
using apptest::ProgramEnded;

namespace {

int mainWindowsShown() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmMain*>(w)) ++n;
    return n;
}

// The single-user account set of run mode 1 and a start-up whose main window comes late.
struct LateStart : AppFolder {
    std::unique_ptr<mdlMain::LateMainWindow> late;
    LateStart() : AppFolder(1) {
        QFile::copy(vrtest::BinaryPath("/Data/template/tmpvr.sys"), data + QStringLiteral("/tmpvr.sys"));
        mdlLinks::App().createMainWindow = [] { return new frmMain; };
        mdlLinks::App().loginBeforeMainWindow = mdlShell::LoginBeforeMainWindow;
        late = std::make_unique<mdlMain::LateMainWindow>(mdlLinks::App().createMainWindow);
    }
    ~LateStart() {
        late.reset();
        gSession.DbConn.reset();
    }
};

} // namespace

TEST(LoginFirst, TheMainWindowIsMadeAfterASuccessfulLogin) {
    LateStart start;
    int mainsAtLogin = -1;
    start.script.steps.push_back([&](QDialog& d) {
        mainsAtLogin = mainWindowsShown();
        auto* login = qobject_cast<frmLogin*>(&d);
        ASSERT_TRUE(login);
        EXPECT_EQ(login->parentWidget(), nullptr);
        login->cmbUserID->setEditText(QStringLiteral("Admin"));
        login->txtPwd->clear();
        QTest::mouseClick(login->cmdOK, Qt::LeftButton);
    });
    EXPECT_TRUE(mdlSystem::ShowWzdFile(false)) << start.boxes.LastPrompt().toStdString();
    EXPECT_EQ(start.script.shown, 1);
    EXPECT_EQ(mainsAtLogin, 0);
    // The main window is made, shown, linked, and has opened the account set as before.
    auto* main = qobject_cast<frmMain*>(start.late->Made());
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(mdlLinks::App().mainWindow, main);
    EXPECT_TRUE(main->mLoggedIn);
    EXPECT_EQ(main->sbPanels[4]->text(), QStringLiteral("当前用户：Admin"));
    EXPECT_EQ(main->sbPanels[3]->text(), gSession.DbConn->DataSource);
    EXPECT_TRUE(main->timUpdate->isActive());
    // Made once: the start-up's last step and a later opening keep the same window, with no login.
    EXPECT_EQ(start.late->Make(), main);
    EXPECT_TRUE(main->OpenFile(0));
    EXPECT_EQ(start.script.shown, 1);
    EXPECT_EQ(mainWindowsShown(), 1);
}

TEST(LoginFirst, AGivenUpLoginEndsWithNothingMade) {
    LateStart start;
    start.script.steps.push_back([](QDialog& d) {
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    // As the single-user opening asks it (the program's end is no error there).
    EXPECT_THROW(mdlMainWnd::OpenFile(0), ProgramEnded);
    EXPECT_EQ(start.script.shown, 1);
    EXPECT_EQ(start.late->Made(), nullptr);
    EXPECT_EQ(mainWindowsShown(), 0);
    EXPECT_EQ(mdlLinks::App().mainWindow, start.late.get());
}

// An account set that does not connect: the user is told, nothing opens, and the main window that
// start-up makes afterwards has nobody logged in.
TEST(LoginFirst, AFailedConnectionLeavesTheMainWindowToStartUp) {
    LateStart start;
    QFile f(start.data + QStringLiteral("/tmpvr.sys"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_FALSE(mdlSystem::ShowWzdFile(false));
    EXPECT_EQ(start.script.shown, 0);
    EXPECT_TRUE(start.boxes.LastPrompt().startsWith(QStringLiteral("连接失败！")));
    EXPECT_EQ(start.late->Made(), nullptr);
    auto* main = qobject_cast<frmMain*>(start.late->Make());
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(main->mLoggedIn);
    EXPECT_TRUE(gSession.UserName.isEmpty());
}
