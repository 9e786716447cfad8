// The users-and-rights editor as an administrator meets it: add a user, tick its rights, save, and
// the user then logs in with exactly those rights.
#include "app/sys_parms.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "data/data_links.h"
#include "data/dlg_input.h"
#include "data/modal_script.h"
#include "data/tree_index.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_model.h"
#include "security/dlg_add_user.h"
#include "security/dlg_perm.h"
#include "security/password_hash.h"
#include "security/perm_check.h"
#include "security/security_links.h"
#include "security/user_permissions.h"
#include "security/user_login.h"
#include "security_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// The fixture drives the rights editor with real mouse clicks and key strokes, then checks grid
// cells, tree nodes, captured message boxes and the rows left in the database. The row and column
// finders return -1 when nothing matches, so a test must check their result before it uses it as
// an index.
class PermEditorTest : public sectest::AdminSessionTest {
protected:
    // Each call builds a new dialog, which the caller owns. It is shown at once because the
    // simulated clicks need laid-out widgets.
    std::unique_ptr<dlgPerm> open() {
        auto dlg = std::make_unique<dlgPerm>();
        dlg->show();
        return dlg;
    }
    // Buttons are found by the key in the action's data, so captions can change freely. An unknown
    // key records a failure but does not stop the test; the steps after it then run without the
    // click.
    void clickButton(QToolBar* bar, const char* key) {
        for (QAction* a : bar->actions())
            if (a->data().toString() == QLatin1String(key)) {
                QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button " << key;
    }
    // The search starts at row 2 because row 0 is the header and row 1 the select-column row.
    // Column 0 holds the code as decimal text, and the first match wins.
    int rowOf(vgrid::FlexGrid* g, long code) {
        for (int r = 2; r < g->Rows(); ++r)
            if (g->TextMatrix(r, 0) == QString::number(code)) return r;
        return -1;
    }
    int colOf(vgrid::FlexGrid* g, const char* key) {
        for (int c = 0; c < g->Cols(); ++c)
            if (g->ColKey(c) == QLatin1String(key)) return c;
        return -1;
    }
    void clickCell(vgrid::FlexGrid* g, int r, int c) {
        // Scrolling has to come first: visualRect gives the cell's place at the current scroll
        // position, so the centre of a cell outside the view would be no valid click target.
        g->ShowCell(r, c);
        // The view is asked for per cell, and the rectangle and the viewport must come from that
        // same view, since the coordinates are relative to it.
        QTableView* v = g->ViewFor(r, c);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(g->Model()->index(r, c)).center());
    }
    // Adds a user under the selected node through the dialog, as typed.
    void addUser(dlgPerm& dlg, const QString& name, const QString& pwd) {
        // The script must exist before the button is clicked: the dialog is handled while that
        // click is still running. Capturing name and pwd by reference is fine because the script
        // ends with this method.
        vrtest::ModalScript script("dlgAddUser", [&](QWidget* w) {
            auto* add = static_cast<dlgAddUser*>(w);
            QTest::keyClicks(add->txtUserName, name);
            QTest::keyClicks(add->txtPwdNew, pwd);
            QTest::keyClicks(add->txtPwdCheck, pwd);
            QTest::mouseClick(add->cmdOk, Qt::LeftButton);
        });
        clickButton(dlg.tbrTop, "AddUser");
        // Without this count a dialog that never opened would go unnoticed here, as the script
        // would simply not run.
        EXPECT_EQ(script.shown, 1);
    }
};

// Follows one user from creation to login: the ticks made in the grid must arrive in the stored
// permission string, and the login must then read the same rights from it.
TEST_P(PermEditorTest, AnAdministratorGrantsANewUserItsRights) {
    MsgBoxCapture box(vbOK);
    auto dlg = open();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("用户权限设置"));
    EXPECT_EQ(mdlIndex::TreeTable(dlg->treeUser), QStringLiteral("Sys_Users"));
    EXPECT_EQ(dlg->grdPage->Rows(), 1); // header only until a user is clicked
    // The new user goes under the selected node, so the group is selected first; the query below
    // expects ParentID 1 for it.
    clickNode(dlg->treeUser, QStringLiteral("管理员"));
    addUser(*dlg, QStringLiteral("zhang"), QStringLiteral("pw"));
    EXPECT_EQ(box.Count(), 0) << box.LastPrompt().toStdString(); // nothing refused
    // The rest of the test needs this user, so it stops here if the row is missing. Expecting
    // exactly 1 also catches a double insert.
    ASSERT_EQ(
        scalar(QStringLiteral("Select Count(*) From Sys_Users Where Name='zhang' And ParentID=1")).toInt(),
        1);

    clickNode(dlg->treeUser, QStringLiteral("zhang"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("权限管理[zhang]"));
    vgrid::FlexGrid* g = dlg->grdPage;
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("全选列"));
    const int logRow = rowOf(g, 1031), userRow = rowOf(g, 1073), lockRow = rowOf(g, 1906);
    // The row checks are fatal because a -1 from rowOf would otherwise go on into TextMatrix and
    // clickCell.
    ASSERT_GT(logRow, 1);
    ASSERT_GT(userRow, 1);
    ASSERT_GT(lockRow, 1);
    // A new user has no rows of its own: every box starts empty.
    EXPECT_TRUE(g->TextMatrix(logRow, colOf(g, "R1")).isEmpty());

    // Ticking "全选" in the select-column row ticks the whole grid; "全清" clears it again.
    clickCell(g, 1, colOf(g, "R9"));
    // The click was in column R9, yet R4 and R11 of other rows are ticked, so that one cell acts
    // on the whole grid and not just on its own column.
    EXPECT_EQ(g->TextMatrix(userRow, colOf(g, "R4")), QStringLiteral("True"));
    EXPECT_EQ(g->TextMatrix(lockRow, colOf(g, "R11")), QStringLiteral("True"));
    clickButton(dlg->tblSel, "UnSelAll");
    // A cleared box reads "False", while a box that was never set reads as an empty string. Code
    // that tests for "not ticked" has to accept both.
    EXPECT_EQ(g->TextMatrix(userRow, colOf(g, "R4")), QStringLiteral("False"));
    // Browse and print of the log, nothing else; the name column is not editable.
    clickCell(g, logRow, colOf(g, "R1"));
    clickCell(g, logRow, colOf(g, "R7"));
    clickCell(g, logRow, colOf(g, "Name"));
    EXPECT_EQ(g->TextMatrix(logRow, colOf(g, "R1")), QStringLiteral("True"));
    // Emptied first, so that the prompt checked next can only come from the save.
    box.Clear();
    clickButton(dlg->tblSel, "Save");
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经成功保存！"));
    const long zhang = scalar(QStringLiteral("Select ID From Sys_Users Where Name='zhang'")).toLongLong();
    // The string has 15 positions, and position n belongs to column Rn. Ticking R1 and R7 gives A
    // at positions 1 and 7 and X at the other thirteen; the click on the name column leaves no
    // trace.
    EXPECT_EQ(scalar(QStringLiteral("Select PermString From Sys_Permission Where UserID=? And "
                                    "RoleID=(Select ID From Sys_Roles Where Code=1031)"),
                     {qlonglong(zhang)})
                  .toString(),
              QStringLiteral("AXXXXXAXXXXXXXX"));

    // The user logs in and holds exactly what was ticked.
    dlg.reset();
    // From here on the rights checks apply to zhang and no longer to the administrator who ticked
    // the boxes.
    ASSERT_TRUE(mdlSystem::LogIn(QStringLiteral("zhang"), QStringLiteral("pw")).LoggedIn());
    EXPECT_FALSE(mdlSystem::IsOperDenied(1031, 1));
    EXPECT_FALSE(mdlSystem::IsOperDenied(1031, 7));
    // The second argument is the position in the permission string: 1 and 7 were ticked, 4 was
    // not.
    EXPECT_TRUE(mdlSystem::IsOperDenied(1031, 4));
    // Rows 1073 and 1906 were ticked by the select-all click and cleared again before the save, so
    // a denial here shows that the clearing counted too.
    EXPECT_TRUE(mdlSystem::IsOperDenied(1073, 1));
    EXPECT_TRUE(mdlSystem::IsOperDenied(1906, 1));
    EXPECT_TRUE(mdlSystem::IsOperDenied(1249, 1));
}

// The add-user dialog opens wide enough to show its name and both passwords whole, also when it
// opens again over the placement its first showing saved.
TEST_P(PermEditorTest, AddUserDialogShowsItsFieldsWhole) {
    MsgBoxCapture box(vbOK);
    auto dlg = open();
    clickNode(dlg->treeUser, QStringLiteral("管理员"));
    for (int round = 0; round < 2; ++round) {
        // A new script is made in each round, so its count of showings starts again and must be 1
        // both times.
        vrtest::ModalScript script("dlgAddUser", [&](QWidget* w) {
            auto* add = static_cast<dlgAddUser*>(w);
            EXPECT_GE(add->width(), 260) << "round " << round;
            for (QLineEdit* e : {add->txtUserName, add->txtPwdNew, add->txtPwdCheck}) {
                EXPECT_GE(e->width(), 200) << "round " << round;
                // geometry() is given in the parent's coordinates, so comparing it with the
                // dialog's own rect works for edits placed directly on the dialog.
                EXPECT_TRUE(add->rect().contains(e->geometry()));
            }
            // Passwords that differ are told with the information icon.
            QTest::keyClicks(add->txtUserName, QStringLiteral("zhou"));
            QTest::keyClicks(add->txtPwdNew, QStringLiteral("a"));
            QTest::keyClicks(add->txtPwdCheck, QStringLiteral("b"));
            box.Clear();
            QTest::mouseClick(add->cmdOk, Qt::LeftButton);
            EXPECT_EQ(box.LastPrompt(), QStringLiteral("校验密码必须和新密码一致！"));
            EXPECT_EQ(box.Messages().back().Icon(), vbInformation);
            // The refused OK leaves the dialog open, so Cancel has to close it before the click on
            // AddUser can return.
            QTest::mouseClick(add->cmdCancel, Qt::LeftButton);
        });
        clickButton(dlg->tbrTop, "AddUser");
        EXPECT_EQ(script.shown, 1);
    }
}

// The grid lists every command of the product, one row each, whatever function node is clicked; the
// function tree shows each folder's commands as stored.
TEST_P(PermEditorTest, EveryCommandIsOneRowAndAFunctionClickLoadsThemAll) {
    MsgBoxCapture box(vbOK);
    auto dlg = open();
    QTreeWidget* t = dlg->treeRole;
    ASSERT_GT(t->topLevelItemCount(), 1);
    QTreeWidgetItem* system = t->topLevelItem(0);
    // The expected number comes from the table itself, so the check still holds when commands are
    // added to the folder.
    EXPECT_EQ(system->childCount(),
              scalar(QStringLiteral("Select Count(*) From Sys_Roles Where ParentID=?"), {mdlIndex::NodeID(system)})
                  .toInt());

    clickNode(dlg->treeUser, QStringLiteral("管理员"));
    addUser(*dlg, QStringLiteral("zhao"), QStringLiteral("pw"));
    clickNode(dlg->treeUser, QStringLiteral("zhao"));
    vgrid::FlexGrid* g = dlg->grdPage;
    // Kept as the reference for the reload further down; it includes the header and the
    // select-column row.
    const int everything = g->Rows();
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("全选列"));
    // Both commands that carry 系统日志 have a row of their own.
    int logRows = 0;
    for (int r = 2; r < g->Rows(); ++r)
        if (g->TextMatrix(r, 1) == QStringLiteral("系统日志")) ++logRows;
    EXPECT_EQ(logRows, scalar(QStringLiteral("Select Count(*) From Sys_Roles Where Name=? And ParentID=1"),
                              {QStringLiteral("系统日志")})
                           .toInt());
    // The comparison with the table alone would also pass with 0 on both sides; the fixed 2 rules
    // that out.
    EXPECT_EQ(logRows, 2);

    // The node whose ID is the product's own is the current one already: its click does nothing.
    ASSERT_EQ(scalar(QStringLiteral("Select Name From Sys_Roles Where ID=?"), {gSoftID}).toString(),
              QStringLiteral("恢复数据"));
    // This unsaved tick serves as a marker, written straight into the cell. It survives as long as
    // the grid is not reloaded and is lost by a reload, which is how the next two clicks are told
    // apart.
    g->SetTextMatrix(2, colOf(g, "R1"), QStringLiteral("True"));
    // Node keys are the ID followed by K, so an ID of 400 gives "400K".
    QTreeWidgetItem* own = mdlIndex::NodeByKey(t, QString::number(gSoftID) + QLatin1Char('K'));
    ASSERT_TRUE(own);
    // visualItemRect depends on the scroll position, so the node is brought into view before its
    // centre is worked out.
    t->scrollToItem(own);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(own).center());
    EXPECT_EQ(g->TextMatrix(2, colOf(g, "R1")), QStringLiteral("True"));
    // Another node reloads the whole grid.
    clickNode(t, QStringLiteral("设备管理"));
    EXPECT_EQ(g->Rows(), everything);
    // The marker is gone, and the box is empty instead of "False" because zhao has no stored
    // rights yet.
    EXPECT_EQ(g->TextMatrix(2, colOf(g, "R1")), QString());
    EXPECT_GT(rowOf(g, 1073), 1);
    EXPECT_GT(rowOf(g, 16021), 1);

    // The row is looked up after the reload, and the same index serves the failing save below.
    const int r = rowOf(g, 1073);
    clickCell(g, r, colOf(g, "R1"));
    box.Clear();
    clickButton(dlg->tblSel, "Save");
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经成功保存！"));
    const long zhao = scalar(QStringLiteral("Select ID From Sys_Users Where Name='zhao'")).toLongLong();
    // Only the first character is compared, which is position 1 and so column R1.
    EXPECT_EQ(scalar(QStringLiteral("Select PermString From Sys_Permission Where UserID=? And RoleID In "
                                    "(Select ID From Sys_Roles Where Code=1073)"),
                     {qlonglong(zhao)})
                  .toString()
                  .left(1),
              QStringLiteral("A"));

    // A save that fails is logged only; nothing of it is stored.
    clickCell(g, r, colOf(g, "R2"));
    box.Clear();
    // Makes the connection fail partway through the save, after some of its work has been
    // accepted, so that a half-stored result would show up below.
    conn().SetFailAfter(3);
    clickButton(dlg->tblSel, "Save");
    // Failing is switched off again before the checks, because they query the database themselves.
    conn().SetFailAfter(0);
    EXPECT_EQ(box.Count(), 0);
    EXPECT_TRUE(errorLogged());
    // mid(1, 1) counts from zero, so it reads position 2, column R2. It still holds the X of the
    // first save although the box was ticked before the failing one.
    EXPECT_EQ(scalar(QStringLiteral("Select PermString From Sys_Permission Where UserID=? And RoleID In "
                                    "(Select ID From Sys_Roles Where Code=1073)"),
                     {qlonglong(zhao)})
                  .toString()
                  .mid(1, 1),
              QStringLiteral("X"));
}

// Starts from rights written directly into the tables, checks how each letter shows in the grid
// and is written back, and then takes the same user through a cancelled, a failing and a
// successful deletion.
TEST_P(PermEditorTest, StoredRightsLoadWithTheirMarksAndDeletionAsks) {
    MsgBoxCapture box;
    // The ID is chosen for the deletion below: 40000 is above 32767, the largest signed 16-bit
    // value.
    exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd) Values (40000, 1, 'li', '')"));
    exec(QStringLiteral("Update Sys_Roles Set PermString='AASAAAAXAXXSSSS' Where Code=1031"));
    exec(QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermString) "
                        "Select 9000, 40000, ID, 'XASXXXXXAXXSSSS' From Sys_Roles Where Code=1031"));
    auto dlg = open();
    clickNode(dlg->treeUser, QStringLiteral("li"));
    vgrid::FlexGrid* g = dlg->grdPage;
    const int r = rowOf(g, 1031);
    ASSERT_GT(r, 1);
    // The stored string starts with XAS and has A at position 9, so R1 is False, R2 True, R3 False
    // and R9 True. An S looks like an X in the text and is told apart only by the cell's
    // background.
    EXPECT_EQ(g->TextMatrix(r, colOf(g, "R1")), QStringLiteral("False"));
    EXPECT_EQ(g->TextMatrix(r, colOf(g, "R2")), QStringLiteral("True"));
    EXPECT_EQ(g->TextMatrix(r, colOf(g, "R3")), QStringLiteral("False"));
    EXPECT_EQ(g->Cell(vgrid::CellSetting::BackColor, r, colOf(g, "R3")).toLongLong(), 255);
    EXPECT_EQ(g->TextMatrix(r, colOf(g, "R9")), QStringLiteral("True"));
    // An "S" position stays "S" even when its box is ticked.
    dlg->SelectPerm(QStringLiteral("selall"));
    ASSERT_TRUE(dlg->SavePermission());
    // Compared with the string stored before, positions 1, 4 to 7, 10 and 11 change from X to A,
    // position 3 stays S, position 8 stays X, and the last four change from S to X. Finding it
    // under ID 9000 shows that the row kept its ID.
    EXPECT_EQ(scalar(QStringLiteral("Select PermString From Sys_Permission Where ID=9000")).toString(),
              QStringLiteral("AASAAAAXAAAXXXX"));

    // The grid's menu; a row command with no row chosen is refused.
    std::unique_ptr<QMenu> menu(dlg->BuildPopupMenu(1));
    QStringList captions;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) captions << a->text();
    EXPECT_EQ(captions, (QStringList{"全选", "全清", "选中选定行", "全清选定行"}));

    // Deleting: the question, then the row, its rights and the node go.
    box.Clear();
    // The answer is queued before the click, because the question is asked and answered while the
    // click runs.
    box.Queue({vbCancel});
    clickNode(dlg->treeUser, QStringLiteral("li"));
    clickButton(dlg->tbrTop, "DelUser");
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("确实要删除用户：\r\rli"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Users Where ID=40000")).toInt(), 1);
    // An ID beyond 16 bits fails after the question, before anything changes, and is only logged.
    box.Clear();
    box.Queue({vbOK});
    clickButton(dlg->tbrTop, "DelUser");
    // Only the question was shown; the failure itself brings no second box.
    EXPECT_EQ(box.Count(), 1);
    EXPECT_TRUE(errorLogged());
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Users Where ID=40000")).toInt(), 1);
    EXPECT_NE(mdlIndex::NodeByKey(dlg->treeUser, QStringLiteral("40000K")), nullptr);
    // Both tables get the new ID, so the permission row still belongs to the user and its removal
    // can be checked.
    exec(QStringLiteral("Update Sys_Users Set ID=400 Where ID=40000"));
    exec(QStringLiteral("Update Sys_Permission Set UserID=400 Where UserID=40000"));
    // The menu has to go before the dialog that owns it is replaced, otherwise it would be deleted
    // twice.
    menu.reset(); // the dialog's own
    // The assignment below builds the new dialog before it destroys the old one, so the old one is
    // closed first. Reopening is needed because the tree still carries the key 40000K.
    dlg->close();
    dlg = open();
    clickNode(dlg->treeUser, QStringLiteral("li"));
    box.Queue({vbOK});
    clickButton(dlg->tbrTop, "DelUser");
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Users Where ID=400")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Permission Where UserID=400")).toInt(), 0);
    EXPECT_EQ(mdlIndex::NodeByKey(dlg->treeUser, QStringLiteral("400K")), nullptr);
    // The built-in administrator is refused before any question.
    box.Clear();
    clickNode(dlg->treeUser, QStringLiteral("Admin"));
    clickButton(dlg->tbrTop, "DelUser");
    // Exactly one box means the refusal came without a question; no answer was queued for one.
    EXPECT_EQ(box.Count(), 1);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("系统管理员不能删除!\r\r"));
}

// Covers two states that change what the editor offers: a user whose rights come from a template,
// and the group mode, which is taken up only when the window is opened again.
TEST_P(PermEditorTest, AUserWhoFollowsATemplateIsNotSavedAndTheModeShowsAtTheNextOpening) {
    MsgBoxCapture box;
    // wang follows tpl because his UserAuthID holds the template's ID, 30; the 0 in tpl's row
    // means that it follows nobody.
    exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd, IsTemp, UserAuthID) Values "
                        "(30, 1, 'tpl', '', 1, 0), (31, 1, 'wang', '', 0, 30)"));
    auto dlg = open();
    clickNode(dlg->treeUser, QStringLiteral("wang"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("权限管理[wang]-[tpl]"));
    EXPECT_FALSE(dlg->SavePermission());
    EXPECT_TRUE(box.LastPrompt().startsWith(QStringLiteral("用户[wang]是取了权限模板[tpl]的权限设置")));
    // The refusal must come before anything is written, so no permission row may exist for wang.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Permission Where UserID=31")).toInt(), 0);
    clickNode(dlg->treeUser, QStringLiteral("tpl"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("权限管理[tpl]-(权限模板)"));

    // The box only sets the session's flag: no question, the tree stays; closing stores the flag and
    // the next opening shows the permission groups.
    box.Clear();
    // The click lands near the left edge, on the box itself; the middle of a wide check box can
    // lie beyond its label, where a click has no effect.
    QTest::mouseClick(dlg->chkUserPermGorup, Qt::LeftButton, {},
                      QPoint(8, dlg->chkUserPermGorup->height() / 2));
    EXPECT_EQ(box.Count(), 0);
    EXPECT_EQ(gSession.UsePermGroup, 1);
    EXPECT_EQ(mdlIndex::TreeTable(dlg->treeUser), QStringLiteral("Sys_Users"));
    EXPECT_TRUE(dlg->Button(QStringLiteral("AddUser"))->isVisible());
    // The flag lives only in the session until the window closes, so the stored parameter must not
    // be 1 yet.
    EXPECT_NE(mdlSystem::GetParmValue(QStringLiteral("UsePermGroup"), QString()).toString(),
              QStringLiteral("1"));
    dlg->close();
    EXPECT_EQ(mdlSystem::GetParmValue(QStringLiteral("UsePermGroup"), QString()).toString(),
              QStringLiteral("1"));
    dlg = open();
    EXPECT_TRUE(dlg->chkUserPermGorup->isChecked());
    EXPECT_EQ(mdlIndex::TreeTable(dlg->treeUser), QStringLiteral("Sys_PermGroup"));
    EXPECT_EQ(dlg->grdPage->Rows(), 1);
    EXPECT_TRUE(dlg->Button(QStringLiteral("AddPerm"))->isVisible());
    EXPECT_FALSE(dlg->Button(QStringLiteral("AddUser"))->isVisible());

    // The user records open over the editor from the group mode's 用户设置.
    mdlLinks::KeepLinks<SecurityLinks> keep(mdlLinks::Security());
    // Emptying the links leaves showUserRecords unset, which is the case that answers with a
    // message. The links are global, hence keep is created first.
    mdlLinks::Security() = {};
    box.Clear();
    clickButton(dlg->tbrTop, "UserSet");
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("【用户设置】功能暂未提供。"));
    QWidget* owner = nullptr;
    mdlLinks::Security().showUserRecords = [&](QWidget* w) { owner = w; };
    clickButton(dlg->tbrTop, "UserSet");
    // Once the link is set, the same button calls it and passes the editor as the owner window.
    EXPECT_EQ(owner, dlg.get());
    // Cancel, 设置 and the top bar's 退出 are never shown.
    for (QAction* a : dlg->tbrTop->actions())
        if (a->isVisible()) {
            EXPECT_TRUE(QStringList({"AddPerm", "DelPerm", "UserSet"}).contains(a->data().toString()))
                << a->text().toStdString();
        }
}

// Runs the tree menu's commands by number: 11 copies the group's rights, 12 makes the user a
// template and 14 opens the choice of a template.
TEST_P(PermEditorTest, TemplatesAndTheGroupsRightsFromTheTreeMenu) {
    MsgBoxCapture box;
    exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd) Values (30, 1, 'tpl', ''), "
                        "(31, 1, 'wang', '')"));
    // The group, ID 1, has role 111 and wang has role 100. The two do not overlap, so the copy at
    // the end can be told apart from a merge.
    exec(QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermString) Values "
                        "(9001, 1, 111, 'AXXXXXXXXXXXXXX'), (9002, 31, 100, 'AAAAAAAXAAAXXXX')"));
    auto dlg = open();
    // Declared after dlg, so it is destroyed before the dialog when the test ends.
    std::unique_ptr<QMenu> menu(dlg->BuildPopupMenu(0));
    QStringList captions;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) captions << a->text();
    EXPECT_EQ(captions, (QStringList{"增加分组", "增加用户", "删除", "重命名", "上移", "下移", "复制分组权限",
                                     "设为权限模板", "取消权限模板", "选择权限模板"}));
    // No node, then a group: no user to grant to.
    dlg->treeUser->setCurrentItem(nullptr);
    dlg->ExecuteCommand(12);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("请选定要保存的用户！"));
    clickNode(dlg->treeUser, QStringLiteral("管理员"));
    dlg->ExecuteCommand(11);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("请选定要授权的用户"));

    clickNode(dlg->treeUser, QStringLiteral("tpl"));
    dlg->ExecuteCommand(12);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经成功设置权限模板,其他用户可以选择该用户作为权限模板！"));
    EXPECT_EQ(scalar(QStringLiteral("Select IsTemp From Sys_Users Where ID=30")).toInt(), 1);
    // The title follows the command at once, without another click on the node.
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("权限管理[tpl]-(权限模板)"));

    clickNode(dlg->treeUser, QStringLiteral("wang"));
    // Changed behind the dialog's back, after wang's node was clicked. The template mark in the
    // title further down therefore shows that the row is read again.
    exec(QStringLiteral("Update Sys_Users Set IsTemp=1 Where ID=31"));
    vrtest::ModalScript choose("dlgInput", [](QWidget* w) {
        // Inside the script, box is the input dialog and hides the message capture of the same
        // name.
        auto* box = static_cast<dlgInput*>(w);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("请选择权限模板"));
        EXPECT_EQ(box->lblInput->text(), QStringLiteral("请选择权限模板"));
        EXPECT_FALSE(box->cmbField->isVisible());
        // every template, the user himself too
        QStringList names;
        for (int i = 0; i < box->cmbEdit->count(); ++i)
            names << box->cmbEdit->itemText(i);
        // Sorted so that the check does not depend on the order in which the list was filled.
        names.sort();
        EXPECT_EQ(names, (QStringList{"tpl", "wang"}));
        box->cmbEdit->setCurrentIndex(box->cmbEdit->findText(QStringLiteral("tpl")));
        QTest::mouseClick(box->cmdOK, Qt::LeftButton);
    });
    dlg->ExecuteCommand(14);
    EXPECT_EQ(choose.shown, 1);
    EXPECT_EQ(scalar(QStringLiteral("Select UserAuthID From Sys_Users Where ID=31")).toInt(), 30);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("权限管理[wang]-[tpl]-(权限模板)"));

    // The group's rights replace the user's own.
    dlg->ExecuteCommand(11);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经成功复制了权限！"));
    // One row is left, and it is the one for role 111: wang's own right on role 100 was removed,
    // not kept beside the copy.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Permission Where UserID=31")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("Select PermString From Sys_Permission Where UserID=31 And RoleID=111"))
                  .toString(),
              QStringLiteral("AXXXXXXXXXXXXXX"));
}

// A group scope saved in the rights window binds the user's lists at once, though the scope was read
// (and kept for the login) before.
TEST_P(PermEditorTest, AGroupScopeSavedTakesEffectAtOnce) {
    MsgBoxCapture box;
    mdlLinks::KeepLinks<DataLinks> keep(mdlLinks::Data());
    mdlLinks::Data().permissions = mdlSecurity::UserPermissions();
    const long base = mdlSystem::GetGroupPermBase(QStringLiteral("Equip_Group"));
    // Besides checking the start, this call makes the scope be read before the change. Without it
    // the last check would pass even if a kept scope were never renewed.
    ASSERT_EQ(mdlSystem::GetGroupPermList(base, 0), QStringLiteral("all"));
    auto dlg = std::make_unique<dlgPerm>();
    // The group set is chosen before the window is shown, which is why open(), which shows at
    // once, is not used here.
    dlg->SetGroupSet(QStringLiteral("Equip_Group"));
    dlg->show();
    // The rights are given to the logged-in user, since the scope is read back for the current
    // session.
    clickNode(dlg->treeUser, gSession.UserName);
    QTreeWidgetItem* group = nullptr;
    // The loop does not stop at a match, so with several nodes of this name the last one would be
    // used.
    for (QTreeWidgetItem* n : mdlIndex::AllNodes(dlg->treeRpt))
        if (n->text(0) == QStringLiteral("检测仪器")) group = n;
    ASSERT_NE(group, nullptr);
    group->setCheckState(0, Qt::Checked);
    clickButton(dlg->tblSel, "Save");
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经成功保存！"));
    // The scope turns from "all" into the ID of the one ticked group, with no new login in
    // between.
    EXPECT_EQ(mdlSystem::GetGroupPermList(base, 0), QString::number(mdlIndex::NodeID(group)));
}

// TEST_P only defines the tests; without this instantiation none of them would run.
VR_INSTANTIATE_DB_TEST(PermEditorTest);

} // namespace
