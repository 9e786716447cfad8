// The system log viewer as a user meets it: the last 30 days newest first, the date bounds, the row
// count, deletion and export under one right from the toolbar and the menu alike.
#include "app/session.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "data/data_links.h"
#include "data/grid_disp.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_model.h"
#include "security/dlg_sys_log.h"
#include "security/password_hash.h"
#include "security/user_login.h"
#include "security_fixture.h"
#include "support/test_dirs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolBar>

namespace {

// Opens the system log viewer on an account database and a separate SQLite configuration database,
// with six log rows placed around the edges of the default 30-day window. The tests log in first,
// since the rights of the session decide what the window allows, and then get the window from
// ShowSysLog, which returns the one already open if there is one. They hold it in a QPointer
// because it deletes itself after closing. clickButton and menu reach the same commands from two
// sides, and listed reads the result from the grid. SetUp changes several globals, which TearDown
// releases in a fixed order.
class SysLogTest : public sectest::SecurityDbTest {
protected:
    // The shipped rows are needed here: the tests log in as Admin, and the rights given to li
    // below are selected from Sys_Roles.
    bool withDefaultRows() const override { return true; }
    std::unique_ptr<vrtest::TempDatabase> cfg;
    std::unique_ptr<mdlLinks::KeepLinks<DataLinks>> keep;
    // Filled by the export callback with the Operation text of each data row it is handed, from
    // top to bottom.
    QStringList exported;
    QDateTime start, end;

    void SetUp() override {
        SecurityDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        cfg = std::make_unique<vrtest::TempDatabase>(vdb::Engine::SQLite, QStringLiteral("vrcfg"));
        ASSERT_TRUE(cfg->ok()) << cfg->error.toStdString();
        QString err;
        ASSERT_TRUE(vrtest::MakeShipped(*cfg->conn, QStringLiteral("vrcfg"), &err)) << err.toStdString();
        gDbSys = cfg->conn;
        // The cache is global and may hold display settings read from another test's configuration
        // database.
        gGridDispCache.Clear();
        keep = std::make_unique<mdlLinks::KeepLinks<DataLinks>>(mdlLinks::Data());
        // The callback writes to exported through this, so it must not be called once the fixture
        // is gone. keep is made before it is set and released in TearDown.
        mdlLinks::Data().procExport = [this](QWidget*, vgrid::FlexGrid* grid, const QString&) {
            for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
                exported << grid->TextMatrix(r, grid->ColIndex(QStringLiteral("Operation")));
        };
        const QDate today = QDate::currentDate();
        // These are the bounds the dialog is expected to choose by itself: midnight thirty days
        // back, and the last second of today.
        start = QDateTime(today.addDays(-30), QTime(0, 0, 0));
        end = QDateTime(today, QTime(23, 59, 59));
        // With the start left out and the end kept, three of the six fall inside: the end, today
        // noon and one second after the start. The row at the start, the one at midnight tomorrow
        // and the one ten days before the start stay outside.
        const std::pair<QDateTime, const char*> rows[] = {
            {start, "at the start"},
            {start.addSecs(1), "just after the start"},
            {end, "at the end"},
            {end.addSecs(1), "tomorrow"},
            {start.addDays(-10), "long ago"},
            {QDateTime(today, QTime(12, 0)), "today noon"},
        };
        // The IDs follow the order of this table, not the time. Sorted by ID, today noon (105)
        // would come before the end (102), so the expected order can come only from OccurTime.
        int id = 100;
        for (const auto& [when, what] : rows)
            exec(QStringLiteral("Insert Into Sys_Log (ID, OccurTime, LoginUserName, Action, Operation) "
                                "Values (?, ?, 'Admin', 'Edit', ?)"),
                 {id++, when, QString::fromUtf8(what)});
        static const QString pw = mdlPassword::HashPassword(QStringLiteral("pw"));
        // li may manage users but not delete them (position 4 of 1073): no log deletion or export.
        exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd) Values (11, 1, 'li', ?)"), {pw});
        // One row is written for each of the three roles found, its key made from the role's own
        // ID so that the keys differ. The fourth letter of the string is the X which denies
        // deletion.
        exec(QStringLiteral(
            "Insert Into Sys_Permission (ID, UserID, RoleID, PermString) Select 9000 + ID, 11, ID, "
            "'AAAXAAAXAXXSSSS' From Sys_Roles Where Code In (1031, 1073, 1249)"));
    }
    void TearDown() override {
        // The windows are gathered first and deleted afterwards. If deleting one takes another
        // along, its QPointer turns null, and deleting null does nothing.
        QList<QPointer<dlgSysLog>> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<dlgSysLog*>(w)) open << d;
        for (const QPointer<dlgSysLog>& d : open)
            delete d.data();
        // By now the windows are gone. The links, the global connection and the cached settings
        // follow, and cfg goes last because it made the database they lead to.
        keep.reset();
        gDbSys.reset();
        gGridDispCache.Clear();
        cfg.reset();
        SecurityDbTest::TearDown();
    }
    // The order of the rows is kept, so a comparison checks the sorting as well as the choice of
    // rows.
    QStringList listed(dlgSysLog* dlg) {
        QStringList out;
        const int c = dlg->grdPage->ColIndex(QStringLiteral("Operation"));
        for (int r = dlg->grdPage->FixedRows(); r < dlg->grdPage->Rows(); ++r)
            out << dlg->grdPage->TextMatrix(r, c);
        return out;
    }
    // widgetForAction finds the button which the toolbar made for the action, so the click takes
    // the same way as a user's.
    void clickButton(dlgSysLog* dlg, const char* key) {
        QTest::mouseClick(dlg->tbrTop->widgetForAction(dlg->Button(QString::fromLatin1(key))),
                          Qt::LeftButton);
    }
    // The entry is found by the number in its data and triggered without showing the menu, which
    // would wait for a choice. An unknown number does nothing, so callers check the effect. The
    // tests use 1 for deletion and 2 for export.
    void menu(dlgSysLog* dlg, int id) {
        std::unique_ptr<QMenu> m(dlg->BuildPopupMenu());
        for (QAction* a : m->actions())
            if (a->data().toInt() == id) a->trigger();
    }
};

TEST_P(SysLogTest, ListsTheLastThirtyDaysNewestFirstWithinTheBounds) {
    ASSERT_TRUE(mdlSystem::LogIn(QStringLiteral("Admin"), QString()).LoggedIn());
    MsgBoxCapture box;
    QPointer<dlgSysLog> dlg = mdlSecurity::ShowSysLog(nullptr);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("系统日志"));
    EXPECT_EQ(dlg->cmbRsCount->currentText(), QStringLiteral("500"));
    EXPECT_EQ(dlg->dtpStart->dateTime(), start);
    EXPECT_EQ(dlg->dtpEnd->dateTime(), end);
    // The start moment is left out, the end moment kept.
    EXPECT_EQ(listed(dlg), (QStringList{"at the end", "today noon", "just after the start"}));

    // A count of 20.6 asks for 21; 1 lists the newest only, once refreshed.
    dlg->cmbRsCount->setEditText(QStringLiteral("20.6"));
    // LogSql takes the count from the box at once, although the grid still shows the rows of the
    // last load.
    EXPECT_TRUE(dlg->LogSql().contains(QStringLiteral("Select Top 21 ")));
    dlg->cmbRsCount->setEditText(QStringLiteral("1"));
    // The end moves to the last second of tomorrow, so the row at midnight tomorrow comes inside
    // and, with a count of 1, is the only one left after the refresh.
    dlg->dtpEnd->setDateTime(end.addDays(1));
    EXPECT_EQ(listed(dlg).size(), 3); // nothing reloads until refresh
    clickButton(dlg, "Refresh");
    EXPECT_EQ(listed(dlg), QStringList{"tomorrow"});

    // Opening it again only brings it forward.
    exec(QStringLiteral("Insert Into Sys_Log (ID, OccurTime, Operation) Values (200, ?, 'new')"), {end});
    EXPECT_EQ(mdlSecurity::ShowSysLog(nullptr), dlg.data());
    EXPECT_EQ(listed(dlg), QStringList{"tomorrow"});

    // Letters count as 0, which is stored at close; the next opening starts from it.
    dlg->cmbRsCount->setEditText(QStringLiteral("abc"));
    EXPECT_TRUE(dlg->LogSql().contains(QStringLiteral("Select Top 0 ")));
    clickButton(dlg, "Exit");
    // Closing only posts the deletion, and no event loop is running here to deliver it. Once it is
    // sent, the next ShowSysLog has to build a new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
    QPointer<dlgSysLog> again = mdlSecurity::ShowSysLog(nullptr);
    EXPECT_EQ(again->cmbRsCount->currentText(), QStringLiteral("0"));
    EXPECT_TRUE(listed(again).isEmpty());
    EXPECT_EQ(box.Count(), 0);
}

TEST_P(SysLogTest, DeletingAndExportingNeedTheSameRightFromTheToolbarAndTheMenu) {
    ASSERT_TRUE(mdlSystem::LogIn(QStringLiteral("li"), QStringLiteral("pw")).LoggedIn());
    // The capture answers yes, which the deletion question in the second half needs.
    MsgBoxCapture box(vbYes);
    QPointer<dlgSysLog> dlg = mdlSecurity::ShowSysLog(nullptr);
    ASSERT_EQ(listed(dlg).size(), 3);
    // A data row is chosen first, so the refusal is about the right and not about a missing
    // choice.
    dlg->grdPage->Select(1, 1);
    const QString tail =
        QStringLiteral("\r\r您也可以 单击 【文件】再选择【用户设置】或者【操作员管理】进行操作授权！");
    const QString noDelete =
        QStringLiteral(
            "用户li没有对该操作的权限，需要具备管理员权限才能删除日志，请联系管理员为您开通权限！") +
        tail;
    const QString noExport =
        QStringLiteral(
            "用户li没有对该操作的权限，需要具备管理员权限，才能导出日志，请联系管理员为您开通权限！") +
        tail;
    clickButton(dlg, "Delete");
    EXPECT_EQ(box.LastPrompt(), noDelete);
    menu(dlg, 1);
    EXPECT_EQ(box.LastPrompt(), noDelete);
    clickButton(dlg, "Export");
    EXPECT_EQ(box.LastPrompt(), noExport);
    menu(dlg, 2);
    EXPECT_EQ(box.LastPrompt(), noExport);
    EXPECT_EQ(box.Count(), 4);
    EXPECT_TRUE(exported.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Log")).toInt(), 6);
    // The window must be gone before Admin logs in, or ShowSysLog would bring back the one opened
    // for li.
    dlg->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The administrator exports what is listed and deletes the chosen entry after the question.
    ASSERT_TRUE(mdlSystem::LogIn(QStringLiteral("Admin"), QString()).LoggedIn());
    box.Clear();
    dlg = mdlSecurity::ShowSysLog(nullptr);
    clickButton(dlg, "Export");
    EXPECT_EQ(exported, (QStringList{"at the end", "today noon", "just after the start"}));
    // Row 0 is the heading, so row 2 is the second entry, today noon.
    dlg->grdPage->Select(2, 1);
    menu(dlg, 1);
    EXPECT_TRUE(box.LastPrompt().startsWith(QStringLiteral("是否删除下列行？")));
    // No refresh was clicked: the deletion itself has to bring the list up to date.
    EXPECT_EQ(listed(dlg), (QStringList{"at the end", "just after the start"}));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Log Where Operation='today noon'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Log")).toInt(), 5);
}

TEST_P(SysLogTest, LoginAndLogoutRowsShowAsStored) {
    ASSERT_TRUE(mdlSystem::LogIn(QStringLiteral("Admin"), QString()).LoggedIn());
    // One o'clock today and the two minutes after it lie inside the default window, so all three
    // rows are listed.
    const QDateTime at(QDate::currentDate(), QTime(13, 0));
    exec(QStringLiteral("Insert Into Sys_Log (ID, OccurTime, BillCode, Action, Operation) Values "
                        "(300, ?, '2026-01-01 08:00:00', 'Login', '登陆'), (301, ?, 'LoginOut', '退出', "
                        "'退出登陆'), (302, ?, 'Login2', 'Logins', 'other')"),
         {at, at.addSecs(60), at.addSecs(120)});
    MsgBoxCapture box;
    QPointer<dlgSysLog> dlg = mdlSecurity::ShowSysLog(nullptr);
    ASSERT_TRUE(dlg);
    // Action and bill code as shown, for the rows written above, found by their operation.
    const auto shown = [&] {
        // Rows are gathered by operation in a fixed order, so the result does not depend on how
        // the list is sorted.
        QStringList out;
        vgrid::FlexGrid* g = dlg->grdPage;
        const int op = g->ColIndex(QStringLiteral("Operation"));
        for (const char* operation : {"登陆", "退出登陆", "other"})
            for (int r = g->FixedRows(); r < g->Rows(); ++r)
                if (g->TextMatrix(r, op) == QString::fromUtf8(operation))
                    out << g->TextMatrix(r, g->ColIndex(QStringLiteral("Action"))) + u'/' +
                               g->TextMatrix(r, g->ColIndex(QStringLiteral("BillCode")));
        return out;
    };
    const QStringList expected{"Login/2026-01-01 08:00:00", "退出/LoginOut", "Logins/Login2"};
    EXPECT_EQ(shown(), expected);
    // A refresh shows the same.
    clickButton(dlg, "Refresh");
    EXPECT_EQ(shown(), expected);
    // The stored values are read as well, to show that neither listing nor refreshing wrote to the
    // rows.
    EXPECT_EQ(scalar(QStringLiteral("Select Action From Sys_Log Where ID=300")).toString(), QStringLiteral("Login"));
    EXPECT_EQ(scalar(QStringLiteral("Select BillCode From Sys_Log Where ID=301")).toString(),
              QStringLiteral("LoginOut"));
    EXPECT_EQ(box.Count(), 0);
}

VR_INSTANTIATE_DB_TEST(SysLogTest);

} // namespace
