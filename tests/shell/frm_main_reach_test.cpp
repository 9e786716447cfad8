// What a user reaches from the main window's bars: the workbench (the way to approvals, flows and
// staff lists) for every user, category maintenance, and the windows of the later layers that the
// main window's commands open, each through its opener or with a plain "not available yet".
#include "shell_fixture.h"

#include "app/session.h"
#include "app/window_placement.h"
#include "core/settings_store.h"
#include "data/dlg_type_set.h"
#include "shell/cmd_centre.h"
#include "shell/shell_links.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <gtest/gtest.h>
#include <iterator>

using namespace shelltest;

namespace {

class MainReachTest : public ConfiguredAccountSetTest {
protected:
    void SetUp() override {
        ConfiguredAccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gSession.UserName = QStringLiteral("Admin");
        mdlLinks::Shell().navWindows.clear();
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        ConfiguredAccountSetTest::TearDown();
    }
    // An opener that writes down what it was asked.
    void registerWindow(const QString& name) {
        mdlLinks::Shell().navWindows[name] = [this](const mdlNav::NavRecipe& r, QWidget*) {
            asked.push_back(r);
            return QString();
        };
    }
    QAction* toolbarAction(frmMain& w, int id) {
        CommandBarControl* c = w.CmdBars->Item(2)->FindControl(id);
        return c ? c->Action() : nullptr;
    }
    mdlLinks::KeepLinks<ShellLinks> keepShell{mdlLinks::Shell()};
    std::vector<mdlNav::NavRecipe> asked;
};

bool centreShown(frmMain& w) {
    QWidget* centre = w.GetActiveFormByName(QStringLiteral("dlgCommand"));
    return centre && centre->isVisible();
}

QStringList callNames(const mdlNav::NavRecipe& r) {
    QStringList out;
    for (const mdlNav::NavCall& c : r.calls)
        out << c.name;
    return out;
}

TEST_P(MainReachTest, TheWorkbenchIsOnTheToolbarAndInTheViewMenuForEveryUser) {
    // A plain user without the system lock's right, which the command centre's id 1906 carries.
    gSession.UserName = QStringLiteral("李四");
    SetRights(false, {}, {1906});
    frmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QAction* onBar = toolbarAction(w, 1906);
    ASSERT_TRUE(onBar);
    EXPECT_EQ(onBar->text(), QStringLiteral("显示工作台"));
    auto* button = qobject_cast<QToolButton*>(w.CmdBars->ToolBarWidget(2)->widgetForAction(onBar));
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(folder->boxes.Count(), 0) << folder->boxes.LastPrompt().toStdString();
    EXPECT_TRUE(centreShown(w));
    EXPECT_EQ(onBar->text(), QStringLiteral("隐藏工作台"));

    // The view menu's entry: a second window in front, then the entry brings the centre forward,
    // and once more closes it.
    CommandBarControl* inMenu = w.CmdBars->ActiveMenuBar()->FindControl(1906, true);
    ASSERT_TRUE(inMenu && inMenu->Action());
    w.AddChildWindow(new TestDoc);
    inMenu->Action()->trigger();
    ASSERT_TRUE(centreShown(w));
    EXPECT_EQ(w.MDIClient->currentSubWindow()->widget()->objectName(), QStringLiteral("dlgCommand"));
    inMenu->Action()->trigger();
    EXPECT_FALSE(centreShown(w));
    EXPECT_EQ(onBar->text(), QStringLiteral("显示工作台"));
    EXPECT_EQ(folder->boxes.Count(), 0) << folder->boxes.LastPrompt().toStdString();
}

// The record list window's entries of the main menu and the toolbar, as a user presses them with
// the command centre in front: nothing happens, no message, no error line; with a record list
// window in front each id reaches it.
TEST_P(MainReachTest, ListWindowEntriesDoNothingWithoutAListWindow) {
    frmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QAction* workbench = toolbarAction(w, 1906);
    ASSERT_TRUE(workbench);
    QTest::mouseClick(w.CmdBars->ToolBarWidget(2)->widgetForAction(workbench), Qt::LeftButton);
    ASSERT_TRUE(centreShown(w));
    ASSERT_EQ(w.GetActiveDoc(), nullptr);
    const int windows = int(w.MDIClient->subWindowList().size());

    // 导入数据, 导出数据, the bookmarks, 显示隐藏列, 显示隐藏属性, the group items and 生成拼音码.
    const int menuIds[] = {1076, 1075, 1069, 1066, 1067, 1068, 1142, 1158,
                           1035, 1036, 1037, 1038, 1041, 1042, 1092};
    // 增加, 复制增加, 修改, 删除, 资产清理, 导入, 导出, 重新编码.
    const int toolIds[] = {1134, 1135, 1136, 1137, 1151, 1076, 1075, 1159};
    auto pressAll = [&] {
        for (int id : menuIds) {
            CommandBarControl* entry = w.CmdBars->ActiveMenuBar()->FindControl(id, true);
            ASSERT_TRUE(entry && entry->Action()) << id;
            entry->Action()->trigger();
        }
        for (int id : toolIds) {
            QAction* onBar = toolbarAction(w, id);
            ASSERT_TRUE(onBar) << id;
            QWidget* button = w.CmdBars->ToolBarWidget(2)->widgetForAction(onBar);
            ASSERT_TRUE(button && button->isVisible()) << id;
            QTest::mouseClick(button, Qt::LeftButton);
        }
    };
    ASSERT_NO_FATAL_FAILURE(pressAll());
    EXPECT_EQ(folder->boxes.Count(), 0) << folder->boxes.LastPrompt().toStdString();
    QFile log(folder->bin + QStringLiteral("/Log/ErrorOper.log"));
    const QByteArray errors = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    EXPECT_EQ(int(w.MDIClient->subWindowList().size()), windows);
    EXPECT_EQ(w.MDIClient->currentSubWindow()->widget()->objectName(), QStringLiteral("dlgCommand"));

    auto* doc = new TestDoc;
    w.AddChildWindow(doc);
    ASSERT_EQ(w.GetActiveDoc(), doc);
    ASSERT_NO_FATAL_FAILURE(pressAll());
    std::vector<long> expected(std::begin(menuIds), std::end(menuIds));
    expected.insert(expected.end(), std::begin(toolIds), std::end(toolIds));
    EXPECT_EQ(doc->ids, expected);
    EXPECT_EQ(folder->boxes.Count(), 0) << folder->boxes.LastPrompt().toStdString();
}

TEST_P(MainReachTest, CategoryMaintenanceOpensTheLookupListsAfterBothRights) {
    frmMain w;
    w.show();
    QAction* onBar = toolbarAction(w, 1182);
    ASSERT_TRUE(onBar);
    onBar->trigger();
    EXPECT_EQ(folder->boxes.Count(), 0) << folder->boxes.LastPrompt().toStdString();
    dlgTypeSet* lists = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<dlgTypeSet*>(top); d && d->isVisible()) lists = d;
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->TableName(), QStringLiteral("Pub_TypeDetail"));
    lists->close();

    // Either right refused: the message only.
    gSession.UserName = QStringLiteral("李四");
    SetRights(false, {{1182, QStringLiteral("A")}, {1246, QStringLiteral("N")}});
    onBar->trigger();
    ASSERT_EQ(folder->boxes.Count(), 1);
    EXPECT_TRUE(folder->boxes.LastPrompt().contains(QStringLiteral("没有对该操作的权限")));
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<dlgTypeSet*>(top) && top->isVisible());
}

TEST_P(MainReachTest, TheMainWindowsCommandsOpenTheirWindowsThroughTheOpeners) {
    registerWindow(QStringLiteral("dlgCustomer"));
    registerWindow(QStringLiteral("ObjectAddEdit"));
    gSession.UserName = QStringLiteral("O'Brien");
    frmMain w;
    const struct {
        int id;
        const char* window;
        QStringList calls;
    } cases[] = {
        {1192, "dlgCustomer", {"SetMsgID", "Init", "SetShowProp"}},
        {1189, "dlgCustomer", {"SetMsgID", "Init", "SetShowProp", "SetParm", "SetShowProp"}},
        {1198, "dlgCustomer", {"SetMsgID", "InitEx", "SetShowProp", "SetShowNav", "SetLoadAll", "SetParm"}},
        {1807, "dlgCustomer", {"InitEx", "SetShowProp", "SetSqlCont", "SetCaption", "SetMsgID"}},
        {1213, "dlgCustomer", {"Init"}},
        {1208, "ObjectAddEdit", {"ObjectAddEdit"}},
        {1205, "ObjectAddEdit", {"ObjectAddEdit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        asked.clear();
        w.ExecuteCommand(c.id);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].window, QString::fromLatin1(c.window));
        EXPECT_EQ(callNames(asked[0]), c.calls);
    }
    EXPECT_EQ(folder->boxes.Count(), 0) << folder->boxes.LastPrompt().toStdString();
    // The member list by its caption, the staff list by module 7, a new list each time for 1213.
    w.ExecuteCommand(1189);
    EXPECT_EQ(asked.back().Arg(QStringLiteral("Init"), 0).toInt(), 3);
    EXPECT_EQ(asked.back().Arg(QStringLiteral("SetParm"), 0).toString(), QStringLiteral("会员管理"));
    w.ExecuteCommand(1213);
    EXPECT_TRUE(asked.back().newInstance);
    // The equipment issue by its caption (the catalogue's is the receipt's).
    CommandBarControl* issue = w.CmdBars->Item(2)->Add(xtpControlButton, 1205, QStringLiteral("设备出库"));
    w.CmdBars->Click(issue);
    EXPECT_EQ(asked.back().Call(QStringLiteral("ObjectAddEdit"))->args[3].toInt(), 6027);
    // The user's name is a bound value of the condition.
    w.ExecuteCommand(1807);
    EXPECT_EQ(asked.back().Arg(QStringLiteral("SetSqlCont"), 0).toString(),
              QStringLiteral("WXMan = ? And WXState<>'已结束'"));
    EXPECT_EQ(asked.back().Arg(QStringLiteral("SetSqlCont"), 1).toList(), QVariantList{QStringLiteral("O'Brien")});
    // A new repair record: kind, table, parent group and right of the shortcut.
    w.ExecuteCommand(1208);
    const QVariantList args = asked.back().Call(QStringLiteral("ObjectAddEdit"))->args;
    EXPECT_EQ(args[0].toInt(), 2);
    EXPECT_EQ(args[1].toInt(), -1);
    EXPECT_EQ(args[3].toInt(), 6003);
    EXPECT_EQ(args[4].toString(), QStringLiteral("Equip_WX"));
    EXPECT_EQ(args[8].toInt(), 218038);

    // Windows no layer has yet say so, by the control's caption.
    const struct {
        int id;
        const char* message;
    } missing[] = {{57664, "【关于】功能暂未提供。"}, {1203, "【维修计划】功能暂未提供。"}, {1029, "【系统选项】功能暂未提供。"}};
    for (const auto& m : missing) {
        SCOPED_TRACE(m.id);
        folder->boxes.Clear();
        w.ExecuteCommand(m.id);
        ASSERT_EQ(folder->boxes.Count(), 1);
        EXPECT_EQ(folder->boxes.LastPrompt(), QString::fromUtf8(m.message));
    }
}

// The first start has no stored place: placement is in the configuration database's table then (as
// start-up hands it over before the main window loads), where the main window's own defaults are
// left aside and it opens normal; closed, it comes back as it was left.
TEST_P(MainReachTest, TheMainWindowStartsNormalThenAsItWasLeft) {
    mdlReg::SetRegDB(gDbSys);
    {
        frmMain w;
        w.show();
        EXPECT_FALSE(w.windowState() & Qt::WindowMaximized);
        w.setGeometry(40, 50, 700, 450);
        folder->boxes.Queue({vbOK});
        ASSERT_TRUE(w.close());
    }
    {
        frmMain again;
        again.show();
        EXPECT_FALSE(again.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(again.size(), QSize(700, 450));
    }
    mdlReg::SetRegDB(nullptr);
}

} // namespace

VR_INSTANTIATE_DB_TEST(MainReachTest);
