// The report rights of a fresh account set as a user meets them: logged in, a module chosen on the
// module bar, a report picked in the report window and run with its find button. On both engines.
#include "app/app_links.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/soft_parm.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/grid_disp.h"
#include "reports/browser/frm_report.h"
#include "security/perm_cache.h"
#include "security/user_login.h"
#include "shell/nav_pane.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The main window's part in a module switch: its list window is not wanted here.
class NoMainWindow : public mdlMainWnd::MainWindowLink {
public:
    QWidget* Window() override { return nullptr; }
    void SetProgressOn(const QString&) override {}
    void SetProgressValue(int) override {}
    void SetProgressOff(const QString&) override {}
    bool OpenFile(int) override { return true; }
};

class ReportRightsTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir programDir;
    std::unique_ptr<vrtest::TempDatabase> cfg;
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    MsgBoxCapture boxes;
    NoMainWindow mainWindow;

    void SetUp() override {
        shipped = QStringLiteral("tmpvr");
        vrtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        cfg = std::make_unique<vrtest::TempDatabase>(GetParam(), QStringLiteral("vrcfg"));
        ASSERT_TRUE(cfg->ok()) << cfg->error.toStdString();
        mdlReg::ResetForTest();
        mdlReg::SetUserStorePath(programDir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Test\\vrequip"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        gDbSys = cfg->conn;
        gSession.DbConn = db->conn;
        gGridDispCache.Clear();
        gSoftID = 106;
        mdlSoftParm::InitSoftParm();
        mdlLinks::App().mainWindow = &mainWindow;
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<frmReport*>(w)) delete w;
        mdlLinks::App().mainWindow = nullptr;
        gSoftID = 106;
        gDbSys.reset();
        gSession.DbConn.reset();
        gPermCache.reset();
        gGridDispCache.Clear();
        mdlReg::ResetForTest();
        mdlReg::SetUserStorePath(QString());
        cfg.reset();
        DbTest::TearDown();
    }

    // Picks the report in a report window of the current module and runs it with the find button.
    bool runReport(const QString& name) {
        frmReport w;
        w.Init(-1, QStringLiteral("AnlyList"), gSoftParm.RptStrIndex, true);
        w.show();
        const auto nodes = w.treeGroup->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        if (nodes.isEmpty()) {
            ADD_FAILURE() << "no report " << name.toStdString();
            return false;
        }
        w.treeGroup->scrollToItem(nodes.first());
        QTest::mouseClick(w.treeGroup->viewport(), Qt::LeftButton, {},
                          w.treeGroup->visualItemRect(nodes.first()).center());
        auto* find = w.tbrTop->findChild<QAction*>(QStringLiteral("tbrTop_find"));
        if (!find) {
            ADD_FAILURE() << "no find button";
            return false;
        }
        QTest::mouseClick(w.tbrTop->widgetForAction(find), Qt::LeftButton);
        return w.LastRunOk();
    }
};

// The administrator of a fresh account set runs the reports in whichever module the bar switched to.
TEST_P(ReportRightsTest, TheAdministratorRunsReportsInEveryModule) {
    const mdlSystem::LoginResult login = mdlSystem::LogIn(QStringLiteral("Admin"), QString());
    ASSERT_EQ(login.outcome, mdlSystem::LoginResult::Outcome::LoggedIn) << login.message.toStdString();
    paneDoc pane;
    pane.show();
    EXPECT_TRUE(runReport(QStringLiteral("设备台账明细"))) << "module 106: " << boxes.LastPrompt().toStdString();
    ShortcutBar* bar = pane.wndShortcutBar;
    for (int i = 0; i < bar->Count(); ++i) {
        boxes.Clear();
        QTest::mouseClick(bar->Item(i).large, Qt::LeftButton);
        ASSERT_EQ(gSoftID, bar->Item(i).id);
        EXPECT_TRUE(runReport(QStringLiteral("设备台账明细")))
            << bar->Item(i).caption.toStdString() << ": " << boxes.LastPrompt().toStdString();
        EXPECT_EQ(boxes.Count(), 0) << bar->Item(i).caption.toStdString();
    }
    EXPECT_TRUE(programDir.ErrorLog().isEmpty()) << programDir.ErrorLog().toStdString();
}

// A user without the report is told so; a refusal is normal use, not a failure for the error log.
TEST_P(ReportRightsTest, ARefusedReportIsToldAndNotLogged) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Sys_Users (ID, ParentID, OrderNo, Name, Pwd, IsGroup, "
                                              "IsTemp, PermID, UserAuthID) Values (9, 1, 2, '甲', '', 0, 0, 0, 0)")))
        << conn().LastError().toStdString();
    const mdlSystem::LoginResult login = mdlSystem::LogIn(QStringLiteral("甲"), QString());
    ASSERT_EQ(login.outcome, mdlSystem::LoginResult::Outcome::LoggedIn) << login.message.toStdString();
    EXPECT_FALSE(runReport(QStringLiteral("设备台账明细")));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("用户甲没有对该报表查询的权限")))
        << boxes.LastPrompt().toStdString();
    EXPECT_TRUE(programDir.ErrorLog().isEmpty()) << programDir.ErrorLog().toStdString();
}

VR_INSTANTIATE_DB_TEST(ReportRightsTest);

} // namespace
