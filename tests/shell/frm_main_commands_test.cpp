// The main window's command dispatch: the right to each id, the ids handed on to the active record
// list window, the states the bars show, the exit question and the user switch.
#include "shell_fixture.h"

#include "accounts/data_clear.h"
#include "accounts/dlg_back_restore.h"
#include "core/ini_file.h"
#include "data/dlg_type_set_ex.h"
#include "data/modal_script.h"
#include "security/dlg_sys_log.h"
#include "security/frm_login.h"
#include "shell/nav_dispatch.h"
#include "shell/shell_links.h"
#include "support/test_dirs.h"
#include "support/wait.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using apptest::AppFolder;
using namespace shelltest;

namespace {

template <class Dialog> bool dialogShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && dynamic_cast<Dialog*>(w)) return true;
    return false;
}

struct OpenFolder : AppFolder {
    OpenFolder() : AppFolder(1) {
        QFile::copy(vrtest::BinaryPath("/Data/template/tmpvr.sys"), data + QStringLiteral("/tmpvr.sys"));
        mdlLinks::App().mainWindow = nullptr; // the real main window links itself
    }
    ~OpenFolder() {
        gSession.DbConn.reset();
        gPermCache.reset();
    }
    void logInAs(const QString& name) { script.steps.push_back(LogInAs(name)); }
    // 张三 (ID 3), a user without rights of its own, with the administrator's (empty) password.
    bool addPlainUser() {
        return gSession.DbConn->ExecuteP(
            QStringLiteral(
                "Insert Into Sys_Users (ID, ParentID, OrderNo, Name, Pwd, AuthGrade, IsGroup, IsTemp, "
                "PermID, UserAuthID) Select 3, 1, 2, ?, Pwd, 0, 0, 0, 0, 0 From Sys_Users Where ID=2"),
            {QStringLiteral("张三")});
    }
};

} // namespace

TEST(FrmMainCommands, ADeniedIdShowsTheMessageOnly) {
    AppFolder folder;
    gSession.UserName = QStringLiteral("李四");
    SetRights(false,
              {{1186, QStringLiteral("NAAA")},
               {1134, QStringLiteral("N")},
               {1073, QStringLiteral("A")},
               {1249, QStringLiteral("N")},
               {1187, QStringLiteral("A")},
               {1184, QStringLiteral("AN")}},
              {4242});
    frmMain w;
    auto* doc = new TestDoc;
    w.AddChildWindow(doc);
    for (int id : {1186, 1134, 4242}) { // refused, refused, and a tree command with no right for a plain user
        SCOPED_TRACE(id);
        const int before = folder.boxes.Count();
        w.ExecuteCommand(id);
        ASSERT_EQ(folder.boxes.Count(), before + 1);
        EXPECT_TRUE(folder.boxes.LastPrompt().contains(QStringLiteral("没有对该操作的权限")));
        EXPECT_FALSE(dialogShown<dlgBackRestore>());
        EXPECT_TRUE(doc->ids.empty());
    }
    // Data clearing needs position 2 as well.
    w.ExecuteCommand(1184);
    EXPECT_TRUE(folder.boxes.LastPrompt().contains(QStringLiteral("没有对该操作的权限")));
    EXPECT_FALSE(dialogShown<dlgDBClear>());
    EXPECT_TRUE(doc->ids.empty());
    // The user settings need the operator right too; the refusal names the user.
    w.ExecuteCommand(1073);
    EXPECT_TRUE(folder.boxes.LastPrompt().startsWith(QStringLiteral("用户李四没有对该操作的权限")));
    EXPECT_TRUE(folder.boxes.LastPrompt().contains(QStringLiteral("【文件】再选择【用户设置】")));
    EXPECT_TRUE(doc->ids.empty());
    // The user switch is never refused: the login comes (and is cancelled here).
    const int boxes = folder.boxes.Count();
    w.ExecuteCommand(1078);
    EXPECT_EQ(folder.script.shown, 1);
    EXPECT_EQ(folder.boxes.Count(), boxes);
    gPermCache.reset();
}

// A command the rights tree does not name is asked the right of the window it opens: the hand tags
// (1199) that of the type-setting window (1246), the technicians (1198) that of its kind's list.
TEST(FrmMainCommands, ACommandOutsideTheTreeIsAskedTheRightOfItsWindow) {
    AppFolder folder;
    gSession.UserName = QStringLiteral("李四");
    SetRights(false, {{1246, QStringLiteral("XA")}, {10604, QStringLiteral("XA")}});
    frmMain w;
    auto* doc = new TestDoc;
    w.AddChildWindow(doc);
    for (int id : {1199, 1198}) {
        SCOPED_TRACE(id);
        const int before = folder.boxes.Count();
        w.ExecuteCommand(id);
        ASSERT_EQ(folder.boxes.Count(), before + 1);
        EXPECT_TRUE(folder.boxes.LastPrompt().startsWith(QStringLiteral("用户李四没有对该操作的权限")));
        EXPECT_FALSE(dialogShown<dlgTypeSetEx>());
        EXPECT_TRUE(doc->ids.empty());
    }
    // With the window's right nothing is refused before the window; a tree command keeps its own.
    SetRights(false,
              {{1246, QStringLiteral("A")}, {10604, QStringLiteral("A")}, {1175, QStringLiteral("A")}});
    const int before = folder.boxes.Count();
    for (long id : {1199L, 1198L, 1175L, 57650L})
        EXPECT_FALSE(mdlNav::MainWindowRightDeniedMsg(id, QStringLiteral("技师管理"))) << id;
    EXPECT_EQ(folder.boxes.Count(), before);
    gPermCache.reset();
}

TEST(FrmMainCommands, IdsTheMainWindowDoesNotFinishReachTheActiveListWindow) {
    AppFolder folder;
    SetRights(true, {});
    frmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // No child window: a list window's command does nothing, and says nothing.
    w.ExecuteCommand(1134);
    w.ExecuteCommand(mdlCmdLayout::ID_VIEW_STATUS_BAR);
    w.ExecuteCommand(mdlCmdLayout::ID_VIEW_STATUS_BAR);
    EXPECT_EQ(folder.boxes.Count(), 0) << folder.boxes.LastPrompt().toStdString();
    const int boxesBefore = folder.boxes.Count();

    auto* doc = new TestDoc;
    w.AddChildWindow(doc);
    ASSERT_EQ(w.GetActiveDoc(), doc);
    w.ExecuteCommand(1134);                             // a record command
    w.ExecuteCommand(99999);                            // one nobody knows
    w.ExecuteCommand(mdlCmdLayout::ID_VIEW_STATUS_BAR); // the main window's, then handed on
    QTest::mouseClick(w.CmdBars->ToolBarWidget(2)->findChild<QToolButton*>("cmd1136"), Qt::LeftButton);
    EXPECT_EQ(doc->ids, (std::vector<long>{1134, 99999, mdlCmdLayout::ID_VIEW_STATUS_BAR, 1136}));
    EXPECT_TRUE(w.statusBar()->isHidden());
    // F3 is the record list window's: it goes the same way.
    auto* findKey = w.findChild<QAction*>(QStringLiteral("cmd65532"));
    ASSERT_TRUE(findKey);
    EXPECT_EQ(findKey->shortcut(), QKeySequence(Qt::Key_F3));
    findKey->trigger();
    EXPECT_EQ(doc->ids.back(), 65532);
    doc->ids.pop_back();
    // A command that ends in the main window is not handed on; a missing window is reported.
    w.ExecuteCommand(1077);
    EXPECT_TRUE(folder.boxes.LastPrompt().contains(QStringLiteral("暂未提供")));
    EXPECT_EQ(doc->ids.size(), 4u);
    EXPECT_EQ(folder.boxes.Count(), boxesBefore + 1); // handed-on ids say nothing of their own

    // Another kind of child window is active: nothing is handed on, nothing is said.
    auto* other = new TestDoc(QStringLiteral("dlgCustomer"));
    w.AddChildWindow(other);
    EXPECT_EQ(w.GetActiveDoc(), nullptr);
    w.ExecuteCommand(1134);
    EXPECT_TRUE(other->ids.empty());
    EXPECT_EQ(folder.boxes.Count(), boxesBefore + 1);
    EXPECT_EQ(doc->ids.size(), 4u);
    EXPECT_EQ(w.GetActiveFormByName(QStringLiteral("dlgCustomer")), other);
    EXPECT_EQ(w.GetActiveFormByName(QStringLiteral("dlgcustomer")), nullptr);

    // Command 3 closes the active child window and ends there.
    QPointer<TestDoc> gone = other;
    w.ExecuteCommand(3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

TEST(FrmMainCommands, TheBarsShowTheSessionsState) {
    AppFolder folder;
    SetRights(true, {});
    frmMain w;
    CommandBar& menu = *w.CmdBars->ActiveMenuBar();
    auto state = [&](int id) {
        CommandBarControl* c = menu.FindControl(id, true);
        w.CmdBars_Update(c);
        return c;
    };
    EXPECT_EQ(state(1078)->Caption, QStringLiteral("用户登录"));
    w.AddChildWindow(new TestDoc);
    EXPECT_EQ(state(1078)->Caption, QStringLiteral("切换用户"));
    EXPECT_FALSE(state(1023)->Visible);
    gSession.DBType = 0;
    EXPECT_TRUE(state(1188)->Visible);
    gSession.DBType = 1;
    EXPECT_FALSE(state(1188)->Visible);
    gSession.ShowDebug = 0;
    EXPECT_FALSE(state(1193)->Visible);
    gSession.ShowDebug = 1;
    EXPECT_TRUE(state(1193)->Visible);
    EXPECT_TRUE(state(mdlCmdLayout::ID_VIEW_STATUS_BAR)->Checked);
    EXPECT_EQ(state(1186)->DescriptionText, QStringLiteral("备份数据"));
    // The workbench button opens and closes the command centre; its caption follows.
    CommandBarControl* work = w.CmdBars->Item(2)->Add(xtpControlButton, 1906, QStringLiteral("显示工作台"));
    w.CmdBars->Click(work);
    EXPECT_EQ(work->Caption, QStringLiteral("隐藏工作台"));
    QWidget* centre = w.GetActiveFormByName(QStringLiteral("dlgCommand"));
    ASSERT_TRUE(centre); // the command centre, as a child window
    EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(centre->parentWidget()));
    w.CmdBars->Click(work);
    EXPECT_EQ(work->Caption, QStringLiteral("显示工作台"));
    EXPECT_TRUE(centre->isHidden());
    gSession.DBType = 0;
    gPermCache.reset();
}

TEST(FrmMainCommands, ExitAsksAndSavesTheToolbarOnOk) {
    AppFolder folder;
    SetRights(true, {});
    frmMain w;
    w.show();
    folder.boxes.Queue({vbCancel});
    w.ExecuteCommand(57602);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(folder.boxes.LastPrompt(), QStringLiteral("确定要退出系统吗？"));
    EXPECT_TRUE(gSysIni->ReadString("ToolBar", "ToolBarCount").isEmpty());
    // A child window with unsaved work keeps the program open.
    class Busy : public TestDoc {
    protected:
        void closeEvent(QCloseEvent* e) override { e->ignore(); }
    };
    auto* busy = new Busy;
    w.AddChildWindow(busy);
    folder.boxes.Queue({vbOK});
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    delete busy->parentWidget();
    folder.boxes.Queue({vbOK});
    EXPECT_TRUE(w.close());
    EXPECT_EQ(gSysIni->ReadString("ToolBar", "ToolBarCount"), QStringLiteral("14"));
    gPermCache.reset();
}

// A command handed on to the active child waits (on a worker, a progress) while the main window
// closes everything: the child goes only once its command is over.
TEST(FrmMainCommands, AChildClosedWhileItsCommandWaitsGoesAfterTheCommand) {
    AppFolder folder;
    SetRights(true, {});
    class Waiting : public TestDoc {
    public:
        QEventLoop wait;
        void WinCmdMsg(long id, const QVariant&, const QVariant&) override {
            wait.exec();
            ids.push_back(id);
        }
    };
    frmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QPointer<Waiting> doc = new Waiting;
    w.AddChildWindow(doc);
    ASSERT_EQ(w.GetActiveDoc(), doc.data());
    bool clickOver = false, closed = false, goneTooEarly = false;
    QObject::connect(doc, &QObject::destroyed, [&] { goneTooEarly = !clickOver; });
    QEventLoop* waiting = &doc->wait;
    int ticks = 0;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!waiting->isRunning()) return;
        if (++ticks == 1) {
            folder.boxes.Queue({vbOK}); // 确定要退出系统吗？
            closed = w.close();
        } else if (ticks == 3) {
            closer.stop();
            waiting->quit(); // the work is over; the child's command goes on
        }
    });
    closer.start();
    QTest::mouseClick(w.CmdBars->ToolBarWidget(2)->findChild<QToolButton*>("cmd1136"), Qt::LeftButton);
    clickOver = true;
    closer.stop();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(goneTooEarly) << "the child was deleted while its command still ran";
    EXPECT_TRUE(QTest::qWaitFor([&] { return doc.isNull(); }, vrtest::kWaitMs)) << "the closed child stays";
    gPermCache.reset();
}

TEST(FrmMainCommands, SwitchingUsersClosesTheWindowsAndRenewsTheSession) {
    OpenFolder folder;
    frmMain w;
    folder.logInAs(QStringLiteral("Admin"));
    ASSERT_TRUE(w.OpenFile(0)) << folder.boxes.LastPrompt().toStdString();
    ASSERT_TRUE(folder.addPlainUser());
    EXPECT_EQ(w.sbPanels[4]->text(), QStringLiteral("当前用户：Admin"));
    EXPECT_EQ(w.sbPanels[2]->text(), QStringLiteral("单机版"));
    EXPECT_EQ(w.sbPanels[3]->text(), gSession.DbConn->DataSource);

    // A window with unsaved work stops the switch before the login.
    class Busy : public TestDoc {
    public:
        bool unsaved = true;

    protected:
        void closeEvent(QCloseEvent* e) override {
            if (unsaved)
                e->ignore();
            else
                e->accept();
        }
    };
    auto* busy = new Busy;
    w.AddChildWindow(busy);
    QPointer<QWidget> child = busy;
    w.ExecuteCommand(1078);
    EXPECT_EQ(folder.script.shown, 1); // only the first login
    EXPECT_EQ(gSession.UserName, QStringLiteral("Admin"));

    busy->unsaved = false;
    folder.logInAs(QStringLiteral("张三"));
    w.ExecuteCommand(1078);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(child.isNull());
    EXPECT_EQ(folder.script.shown, 2);
    EXPECT_EQ(gSession.UserName, QStringLiteral("张三"));
    EXPECT_EQ(gSession.UserID, 3);
    EXPECT_FALSE(gSession.IsAdmin);
    ASSERT_TRUE(gPermCache);
    EXPECT_TRUE(gPermCache->Loaded);
    EXPECT_EQ(w.sbPanels[4]->text(), QStringLiteral("当前用户：张三"));
    // A cancelled login keeps the user.
    w.ExecuteCommand(1078);
    EXPECT_EQ(folder.script.shown, 3);
    EXPECT_EQ(gSession.UserName, QStringLiteral("张三"));
}

TEST(FrmMainCommands, AfterAUserSwitchTheModulesListIsOpenAgain) {
    OpenFolder folder;
    mdlLinks::KeepLinks<ShellLinks> keepShell{mdlLinks::Shell()};
    std::vector<int> made;
    mdlLinks::Shell().newDocument = [&made](int softID) -> QWidget* {
        made.push_back(softID);
        return new TestDoc;
    };
    frmMain w;
    w.show();
    folder.logInAs(QStringLiteral("Admin"));
    ASSERT_TRUE(w.OpenFile(0)) << folder.boxes.LastPrompt().toStdString();
    ASSERT_EQ(w.MDIClient->subWindowList().size(), 1);
    ASSERT_TRUE(folder.addPlainUser());
    folder.logInAs(QStringLiteral("张三"));
    w.ExecuteCommand(1078);
    ASSERT_EQ(gSession.UserName, QStringLiteral("张三"));
    // The old user's list closed; the new user's opened in its place.
    EXPECT_EQ(made, (std::vector<int>{gSoftID, gSoftID}));
    ASSERT_EQ(w.MDIClient->subWindowList().size(), 1);
    ASSERT_TRUE(w.MDIClient->currentSubWindow());
    EXPECT_EQ(w.MDIClient->currentSubWindow()->widget()->objectName(), QStringLiteral("frmDocument"));
}

// A plain user logged in on the shipped account set: ids the rights tree does not name (exit,
// window arrangement, F3) run; a tree command refused by the user's own row or by its default
// string is refused.
TEST(FrmMainCommands, APlainUserExitsArrangesAndSearches) {
    OpenFolder folder;
    frmMain w;
    w.show();
    folder.logInAs(QStringLiteral("Admin"));
    ASSERT_TRUE(w.OpenFile(0)) << folder.boxes.LastPrompt().toStdString();
    ASSERT_TRUE(folder.addPlainUser());
    ASSERT_TRUE(
        gSession.DbConn->Execute(QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermString) "
                                                "Values (90001, 3, 105, 'XXXXXXXXXXXXXXX')")));
    ASSERT_TRUE(
        gSession.DbConn->Execute(QStringLiteral("Insert Into Sys_Roles (ID, ParentID, OrderNo, Code, Name, "
                                                "PermString) Values (9001, 99, 1, 4243, 'x', 'XXXX')")));
    folder.logInAs(QStringLiteral("张三"));
    w.ExecuteCommand(1078);
    ASSERT_EQ(gSession.UserName, QStringLiteral("张三"));
    ASSERT_FALSE(gSession.IsAdmin);

    auto* first = new TestDoc;
    w.AddChildWindow(first);
    auto* doc = new TestDoc;
    w.AddChildWindow(doc);
    const int boxes = folder.boxes.Count();
    for (int id : {57649, 57650, 57651})
        w.ExecuteCommand(id);
    w.findChild<QAction*>(QStringLiteral("cmd65532"))->trigger();
    EXPECT_EQ(folder.boxes.Count(), boxes);
    EXPECT_EQ(doc->ids, (std::vector<long>{57649, 57650, 57651, 65532}));
    // One above the other: the windows share the height.
    w.ExecuteCommand(57651);
    EXPECT_EQ(first->parentWidget()->geometry().top(), 0);
    EXPECT_GT(doc->parentWidget()->geometry().top(), 0);

    folder.boxes.Queue({vbCancel});
    w.ExecuteCommand(57602);
    EXPECT_EQ(folder.boxes.LastPrompt(), QStringLiteral("确定要退出系统吗？"));
    EXPECT_TRUE(w.isVisible());

    for (int id : {1186, 4243}) {
        SCOPED_TRACE(id);
        doc->ids.clear();
        w.ExecuteCommand(id);
        EXPECT_TRUE(folder.boxes.LastPrompt().startsWith(QStringLiteral("用户张三没有对该操作的权限")));
        EXPECT_TRUE(doc->ids.empty());
    }
    for (QWidget* child : {first->parentWidget(), doc->parentWidget()})
        delete child;
}

TEST(FrmMainCommands, TheUserAndLogCommandsOpenTheirWindows) {
    AppFolder folder;
    SetRights(true, {});
    frmMain w;
    w.ExecuteCommand(1031);
    EXPECT_TRUE(dialogShown<dlgSysLog>());
    int editors = 0;
    vrtest::ModalScript closeEditor("dlgPerm", [&](QWidget* d) {
        ++editors;
        d->close();
    });
    w.ExecuteCommand(1073);
    EXPECT_EQ(editors, 1);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<dlgSysLog*>(top)) top->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    gPermCache.reset();
}
