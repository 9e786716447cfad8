// The navigation pane: the module bar's groups and expand menu, the module switch of a group, and the
// check rule of the trees' nodes.
#include "shell_fixture.h"

#include "app/soft_parm.h"
#include "shell/nav_pane.h"

#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// Stands in for the main window: the progress bar's steps and the modules opened.
class ProgressLink : public mdlMainWnd::MainWindowLink {
public:
    QWidget* Window() override { return nullptr; }
    void SetProgressOn(const QString& caption) override { steps << QStringLiteral("on:") + caption; }
    void SetProgressValue(int value) override { steps << QString::number(value); }
    void SetProgressOff(const QString&) override { steps << QStringLiteral("off"); }
    bool OpenFile(int kind) override {
        opened.push_back(kind);
        return true;
    }
    QStringList steps;
    std::vector<int> opened;
};

QStringList enabledEntries(QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions())
        if (!a->isSeparator() && a->isEnabled()) out << a->text();
    return out;
}

class NavPaneTest : public ConfiguredAccountSetTest {
protected:
    void SetUp() override {
        ConfiguredAccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gSoftID = 106;
        mdlLinks::App().mainWindow = &link;
    }
    void TearDown() override {
        mdlLinks::App().mainWindow = nullptr;
        gSoftID = 106;
        ConfiguredAccountSetTest::TearDown();
    }
    ProgressLink link;
};

TEST_P(NavPaneTest, TheModuleBarSwitchesTheModuleAndItsMenuCountsButtons) {
    paneDoc pane;
    pane.resize(220, 500);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    ShortcutBar* bar = pane.wndShortcutBar;
    ASSERT_EQ(bar->Count(), 7);
    EXPECT_EQ(bar->Item(0).caption, QStringLiteral("客户管理"));
    EXPECT_EQ(bar->Item(6).caption, QStringLiteral("工资管理"));
    EXPECT_EQ(bar->Selected(), 3);
    EXPECT_EQ(gSoftID, 106); // the bar's first selection switches no module
    EXPECT_TRUE(link.opened.empty());

    // A click on a group: the module, its configuration, its list window, its tree.
    QTest::mouseClick(bar->Item(4).large, Qt::LeftButton);
    EXPECT_EQ(bar->Selected(), 6);
    EXPECT_EQ(gSoftID, 6);
    EXPECT_EQ(link.opened, std::vector<int>{6});
    EXPECT_EQ(gSoftParm.RptStrIndex, QStringLiteral("38,30,31,1,2,3,4,5,20,32,33,34,35"));
    EXPECT_TRUE(pane.treeNavigate[6]->isVisible());
    EXPECT_FALSE(pane.treeNavigate[3]->isVisible());
    // A click on the selected group opens its module again (its window may have been closed).
    QTest::mouseClick(bar->Item(4).large, Qt::LeftButton);
    EXPECT_EQ(link.opened, (std::vector<int>{6, 6}));
    EXPECT_TRUE(bar->Item(4).large->isChecked());

    // The expand menu: 9 large buttons, only fewer; at 1 only more.
    std::unique_ptr<QMenu> menu = pane.ExpandMenu();
    QStringList entries = enabledEntries(*menu);
    EXPECT_FALSE(entries.contains(QStringLiteral("显示更多按钮")));
    EXPECT_TRUE(entries.contains(QStringLiteral("显示更少按钮")));
    EXPECT_EQ(entries.mid(1), (QStringList{"客户管理", "会员管理", "合同管理", "资产管理", "设备管理",
                                           "人事管理", "工资管理"}));
    for (int i = 0; i < 8; ++i)
        pane.ExpandMenuChoice(301);
    EXPECT_EQ(bar->ExpandedLinesCount(), 1);
    EXPECT_TRUE(bar->Item(0).large->isVisible());
    EXPECT_FALSE(bar->Item(1).large->isVisible());
    EXPECT_TRUE(bar->Item(1).small->isVisible());
    menu = pane.ExpandMenu();
    entries = enabledEntries(*menu);
    EXPECT_TRUE(entries.contains(QStringLiteral("显示更多按钮")));
    EXPECT_FALSE(entries.contains(QStringLiteral("显示更少按钮")));
    pane.ExpandMenuChoice(300);
    EXPECT_EQ(bar->ExpandedLinesCount(), 2);
    // Dismissed: nothing changes. A group chosen: as a click on it.
    pane.ExpandMenuChoice(0);
    EXPECT_EQ(bar->ExpandedLinesCount(), 2);
    EXPECT_EQ(gSoftID, 6);
    pane.ExpandMenuChoice(7);
    EXPECT_EQ(gSoftID, 7);
    EXPECT_EQ(link.opened, (std::vector<int>{6, 6, 7}));

    // A module without its configuration row is refused and logged; the session keeps its module.
    ASSERT_TRUE(gDbSys->ExecuteP(QStringLiteral("Delete From SoftParm Where SoftID=?"), {8}));
    pane.ExpandMenuChoice(8);
    EXPECT_EQ(gSoftID, 7);
    EXPECT_EQ(link.opened.size(), 3u);
    QFile log(QDir(folder->bin).filePath(QStringLiteral("Log/ErrorOper.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("wndShortcutBar_SelectedChanged"));
    EXPECT_EQ(pane.wndShortcutBar->isVisible(), true);
    pane.WinCmdMsg(57665); // the pane takes no commands
    EXPECT_TRUE(pane.isVisible());
}

TEST_P(NavPaneTest, ANodeCheckActsOnItsDirectChildrenOnly) {
    paneDoc pane;
    QTreeWidget* tree = pane.treeNavigate[2];
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("根")});
    auto* node = new QTreeWidgetItem(root, {QStringLiteral("节点")});
    QTreeWidgetItem* leaves[3];
    for (int i = 0; i < 3; ++i)
        leaves[i] = new QTreeWidgetItem(node, {QStringLiteral("叶%1").arg(i)});
    auto* grandchild = new QTreeWidgetItem(leaves[0], {QStringLiteral("孙")});
    for (QTreeWidgetItem* it : {root, node, leaves[0], leaves[1], leaves[2], grandchild})
        it->setCheckState(0, Qt::Unchecked);
    // setCheckState above ran the rule too; start from a known state.
    for (QTreeWidgetItem* it : {root, node, leaves[0], leaves[1], leaves[2], grandchild}) {
        const QSignalBlocker block(tree);
        it->setCheckState(0, Qt::Unchecked);
    }
    link.steps.clear();

    // A node with leaves (one of them has a child): progress through the leaves only.
    node->setCheckState(0, Qt::Checked);
    EXPECT_EQ(root->checkState(0), Qt::Checked);
    for (QTreeWidgetItem* leaf : leaves)
        EXPECT_EQ(leaf->checkState(0), Qt::Checked);
    EXPECT_EQ(grandchild->checkState(0), Qt::Unchecked);
    EXPECT_EQ(tree->currentItem(), node);
    EXPECT_EQ(link.steps, (QStringList{"on:正在生成报表", "67", "100", "off"}));

    // A leaf with a parent: the parent is checked, the bar goes on and off without a step.
    link.steps.clear();
    {
        const QSignalBlocker block(tree);
        node->setCheckState(0, Qt::Unchecked);
    }
    leaves[2]->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(node->checkState(0), Qt::Checked);
    EXPECT_EQ(link.steps, (QStringList{"on:正在生成报表", "off"}));

    // Unchecking a node still checks its parent and unchecks its direct children.
    {
        const QSignalBlocker block(tree);
        root->setCheckState(0, Qt::Unchecked);
        grandchild->setCheckState(0, Qt::Checked);
    }
    node->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(root->checkState(0), Qt::Checked);
    for (QTreeWidgetItem* leaf : leaves)
        EXPECT_EQ(leaf->checkState(0), Qt::Unchecked);
    EXPECT_EQ(grandchild->checkState(0), Qt::Checked);
}

TEST_P(NavPaneTest, ThreeLeafChildrenStepThroughAThirdEach) {
    paneDoc pane;
    QTreeWidget* tree = pane.treeNavigate[5];
    QTreeWidgetItem* node;
    {
        const QSignalBlocker block(tree);
        node = new QTreeWidgetItem(tree, {QStringLiteral("节点")});
        node->setCheckState(0, Qt::Unchecked);
        for (int i = 0; i < 3; ++i)
            (new QTreeWidgetItem(node, {QString::number(i)}))->setCheckState(0, Qt::Unchecked);
    }
    node->setCheckState(0, Qt::Checked);
    EXPECT_EQ(link.steps, (QStringList{"on:正在生成报表", "33", "67", "100", "off"}));
}

VR_INSTANTIATE_DB_TEST(NavPaneTest);

} // namespace
