// The main window's child windows: the module's record list window opened with the account set,
// the look-ups of open windows, and the reminder minutes.
#include "shell_fixture.h"

#include "app/user_settings.h"

#include "app/account_log.h"
#include "security/frm_login.h"
#include "shell/shell_links.h"
#include "support/test_dirs.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

using apptest::AppFolder;
using namespace shelltest;

namespace {

class KindDoc : public TestDoc {
public:
    KindDoc(long soft, long msg, long auth) : m_soft(soft), m_msg(msg), m_auth(auth) {}
    long SoftID() const override { return m_soft; }
    long GetMsgID() const override { return m_msg; }
    long GetAuthState() const override { return m_auth; }

private:
    long m_soft, m_msg, m_auth;
};

} // namespace

TEST(FrmMainWindows, TheModulesListWindowOpensOnceWithTheAccountSet) {
    AppFolder folder(1);
    QFile::copy(vrtest::BinaryPath("/Data/template/tmpvr.sys"),
                folder.data + QStringLiteral("/tmpvr.sys"));
    mdlLinks::App().mainWindow = nullptr;
    mdlLinks::KeepLinks<ShellLinks> keep(mdlLinks::Shell());
    std::vector<int> made;
    mdlLinks::Shell().newDocument = [&](int soft) -> QWidget* {
        made.push_back(soft);
        return new KindDoc(soft, 0, 0);
    };
    folder.script.steps.push_back(LogInAs(QStringLiteral("Admin")));
    gSoftID = 106;
    gSettings.AutoLog = 1; // the operation log kept
    struct LogOff {
        ~LogOff() { gSettings.AutoLog = 0; }
    } logOff;
    frmMain w;
    w.show();
    ASSERT_TRUE(w.OpenFile(0)) << folder.boxes.LastPrompt().toStdString();
    EXPECT_EQ(made, std::vector<int>{106});
    ASSERT_TRUE(w.GetActiveDoc());
    EXPECT_EQ(w.GetActiveDoc()->SoftID(), 106);
    const auto logins = [] {
        return gSession.DbConn->Scalar(QStringLiteral("Select Count(*) From Sys_Log Where Action='Login'"))
            .toInt();
    };
    const int before = logins();
    // The login's row, under the action the log's fixed list knows.
    EXPECT_EQ(before, 1);
    EXPECT_EQ(gSession.DbConn->Scalar(QStringLiteral("Select Count(*) From Sys_Log")).toInt(), 1);
    // The window is open: it comes to the front, nothing is loaded or logged again.
    w.AddChildWindow(new TestDoc(QStringLiteral("dlgCustomer")));
    EXPECT_FALSE(w.OpenFile(106));
    EXPECT_EQ(w.GetActiveDoc()->SoftID(), 106);
    EXPECT_EQ(logins(), before);
    EXPECT_EQ(made.size(), 1u);
    // A module without a list window of its own opens none; its session data is loaded again
    // and a login row appended.
    EXPECT_TRUE(w.OpenFile(21));
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(logins(), before + 1);
    gSession.DbConn.reset();
}

TEST(FrmMainWindows, OpenWindowsAreFoundByModuleCommandAndName) {
    AppFolder folder;
    frmMain w;
    w.show();
    auto* a = new KindDoc(35, 1187, 0);
    auto* b = new KindDoc(36, 16003, 2);
    auto* c = new KindDoc(37, 10055, 0); // the list window of record kind 55
    for (QWidget* d : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c)})
        w.AddChildWindow(d);
    EXPECT_EQ(w.GetActiveDocEx(36, 0, 0), b);
    EXPECT_EQ(w.GetActiveDocEx(99, 16003, 2), b);
    EXPECT_EQ(w.GetActiveDocEx(99, 16003, 0), nullptr); // another authority state
    EXPECT_EQ(w.GetActiveDocEx(99, 0, 0), nullptr);
    EXPECT_EQ(w.GetActiveDocEx(99, 1550, 0, QStringLiteral("55")), c);
    EXPECT_EQ(w.GetActiveDocEx(99, 1550, 0, QStringLiteral("0")), nullptr);

    auto* order = new TestDoc(QStringLiteral("dlgOrder"));
    QPointer<QWidget> alive = order;
    w.AddChildWindow(order);
    w.UnloadDlg(QStringLiteral("frmReport"));
    w.UnloadDlg(QStringLiteral("dlgorder"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive.isNull());
    w.UnloadDlg(QStringLiteral("dlgOrder"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST(FrmMainWindows, EveryChildWindowClosesFromItsTabOrWithCtrlF4EvenWhenAlone) {
    AppFolder folder;
    frmMain w;
    w.show();
    auto* first = new TestDoc(QStringLiteral("frmDocument"));
    auto* second = new TestDoc(QStringLiteral("dlgCustomer"));
    QPointer<QWidget> firstAlive = first, secondAlive = second;
    w.AddChildWindow(first);
    w.AddChildWindow(second);
    EXPECT_EQ(w.MDIClient->viewMode(), QMdiArea::TabbedView);
    auto* bar = w.MDIClient->findChild<QTabBar*>();
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->count(), 2);
    const auto side =
        QTabBar::ButtonPosition(bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
    ASSERT_TRUE(bar->tabButton(0, side));
    QWidget* close = bar->tabButton(1, side);
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(secondAlive.isNull());
    ASSERT_FALSE(firstAlive.isNull());
    // The only window left shows its tab with a close button, and Ctrl+F4 closes it.
    ASSERT_EQ(bar->count(), 1);
    EXPECT_TRUE(bar->isVisible());
    QWidget* lastClose = bar->tabButton(0, side);
    ASSERT_TRUE(lastClose);
    EXPECT_TRUE(lastClose->isVisible());
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstAlive.isNull());
    EXPECT_TRUE(w.MDIClient->subWindowList().isEmpty());

    // Docking panes by id: 2 the navigation; the tip pane (4) closes on request, when there is one.
    EXPECT_EQ(w.Pane(2), w.dockNav);
    w.HideTip(); // none: nothing happens
    auto* tip = new QDockWidget(QStringLiteral("提示"), &w);
    tip->setProperty("PaneID", 4);
    w.addDockWidget(Qt::RightDockWidgetArea, tip);
    tip->show();
    w.HideTip();
    EXPECT_FALSE(tip->isVisible());
    EXPECT_TRUE(w.dockNav->isVisible());
}

TEST(FrmMainWindows, RemindersComeAtTheirMinutes) {
    AppFolder folder;
    mdlLinks::KeepLinks<ShellLinks> keep(mdlLinks::Shell());
    struct Case {
        int showRemind, flag, every;
        std::vector<int> minutes; // the minutes 1 to 31 at which reminders come
    } cases[] = {
        {0, 1, 10, {10, 20, 30}},
        {1, 1, 10, {1, 10, 20, 30}},
        {1, 0, 10, {1}},
        {0, 1, 0, {}}, // no period: never, and no division by zero
        {0, 0, 5, {}},
    };
    for (const Case& c : cases) {
        gSettings.ShowRemind = c.showRemind;
        gSettings.ShowRemindMinutesFlag = c.flag;
        gSettings.RemindMinutes = c.every;
        frmMain w;
        std::vector<int> shown;
        mdlLinks::Shell().showRemind = [&] { shown.push_back(w.mMinutes); };
        for (int i = 0; i < 31; ++i)
            w.timUpdate_Timer();
        EXPECT_EQ(shown, c.minutes) << c.showRemind << c.flag << c.every;
    }
    EXPECT_EQ(folder.boxes.Count(), 0); // and no web page or message of its own
}

