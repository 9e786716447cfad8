// The main window's command bars: the menus and the standard toolbar in their stored order after
// the start-up adjustments, the toolbar layout kept in the run-information file, the icon size.
#include "shell_fixture.h"

#include "core/ini_file.h"
#include "core/settings_store.h"
#include "shell/command_icons.h"
#include "shell/command_layout.h"

#include <QFile>
#include <QMenuBar>
#include <QToolButton>
#include <gtest/gtest.h>

using apptest::AppFolder;
using namespace shelltest;

namespace {

// "id caption" of every control of a bar, a "|" before each that begins a group.
QStringList Entries(const CommandBar& bar) {
    QStringList out;
    for (int i = 1; i <= bar.Count(); ++i) {
        const CommandBarControl& c = *bar.Item(i);
        out << QStringLiteral("%1%2 %3")
                   .arg(c.BeginGroup ? QStringLiteral("|") : QString())
                   .arg(c.Id)
                   .arg(c.Caption);
    }
    return out;
}

const CommandBar& SubBar(frmMain& w, int position) {
    return *w.CmdBars->ActiveMenuBar()->Item(position)->SubBar();
}

} // namespace

TEST(FrmMainBars, MenusAndToolbarStandInTheStoredOrderAfterStartUp) {
    AppFolder folder;
    gExternExe = {};
    frmMain w;
    QStringList top;
    for (QAction* a : w.menuBar()->actions())
        top << a->text();
    EXPECT_EQ(top,
              (QStringList{"文件(&F)", "编辑(&E)", "视图(&V)", "操作", "工具(&T)", "窗口(&W)", "帮助(&H)"}));
    EXPECT_EQ(Entries(SubBar(w, 1)),
              (QStringList{"1078 切换用户", "1073 用户设置", "1074 密码修改", "|1076 导入数据",
                           "1075 导出数据", "|1186 备份数据", "1187 恢复数据", "|1188 压缩数据",
                           "1193 数据库升级", "|1184 清空数据", "|57602 退出(&C)"}));
    EXPECT_EQ(Entries(SubBar(w, 2)),
              (QStringList{"57635 剪切", "57634 复制(&C)", "57637 粘贴(P)", "1064 全选", "1065 书签"}));
    EXPECT_EQ(Entries(*SubBar(w, 2).FindControl(1065)->SubBar()),
              (QStringList{"1069 设置书签", "1066 上一书签", "1067 下一书签", "1068 清除所有书签"}));
    // The command centre first in the view menu, as on the toolbar.
    EXPECT_EQ(Entries(SubBar(w, 3)),
              (QStringList{"1906 显示工作台", "|0 工具条", "59393 状态条", "|1142 显示隐藏列",
                           "1158 显示隐藏属性", "|1099 工具条图标", "1093 界面方案"}));
    // Four tools removed, the company entry renamed, pinyin codes and the system log appended.
    EXPECT_EQ(Entries(SubBar(w, 4)),
              (QStringList{"1035 增加分组", "1036 增加子分组", "1037 删除分组", "1038 重命名分组",
                           "|1041 分组上移", "1042 分组下移", "1092 生成拼音码", "1031 系统日志"}));
    EXPECT_EQ(Entries(SubBar(w, 5)),
              (QStringList{"1026 计算器", "|1185 记事本", "1030 万年历", "1191 单位资料", "1029 系统选项"}));
    EXPECT_EQ(Entries(SubBar(w, 6)),
              (QStringList{"57650 层叠(&C)", "57651 平铺", "57649 排列图标", "|35000 文件列表"}));
    EXPECT_EQ(Entries(SubBar(w, 7)), (QStringList{"1022 帮助手册", "1020 给我Email", "1021 访问主页",
                                                  "1023 在线更新", "1118 查看公告", "57664 关于"}));
    EXPECT_EQ(SubBar(w, 2).FindControl(57634)->ShortcutText, QStringLiteral("Ctrl+C"));

    const QStringList toolbar{"系统选项", "显示工作台", "类别维护", "公司资料",  "增加", "复制增加", "|修改",
                              "|删除",    "资产清理",   "导入",     "导出",      "统计报表", "|重新编码", "关于"};
    EXPECT_EQ(ToolBarCaptions(*w.CmdBars), toolbar);
    EXPECT_EQ(w.CmdBars->Item(2)->Title, QStringLiteral("标准"));
    QToolBar* tb = w.CmdBars->ToolBarWidget(2);
    ASSERT_TRUE(tb);
    EXPECT_EQ(ShownToolBar(tb).join(QLatin1Char(',')),
              toolbar.join(QLatin1Char(',')).replace(QStringLiteral(",|"), QStringLiteral(",|,")));
    // No blank button: every one shows an icon of the shipped set.
    for (QAction* a : tb->actions()) {
        if (a->isSeparator()) continue;
        EXPECT_FALSE(a->icon().pixmap(24, 24).isNull()) << a->text().toStdString();
        auto* button = tb->findChild<QToolButton*>(a->objectName());
        ASSERT_TRUE(button) << a->objectName().toStdString();
        EXPECT_EQ(button->defaultAction(), a);
    }
    // The ids are data: the catalogue's categories and the names no entry carries.
    EXPECT_EQ(mdlCmdLayout::Catalogue().size(), 208u);
    EXPECT_EQ(mdlCmdLayout::SymbolName(1103), QStringLiteral("ID_VIEW_SHOWICONSMALLL"));
    EXPECT_EQ(mdlCmdLayout::SymbolName(1090), QStringLiteral("ID_CORP_EEPORTADDRESS"));
    EXPECT_EQ(mdlCmdLayout::SymbolName(1219), QStringLiteral("ID_OBJECT_PD"));
}

TEST(FrmMainBars, EveryShippedIconLoads) {
    mdlCmdIcons::CommandIcon(0); // loads the resources
    for (const QString& name : mdlCmdIcons::IconNames()) {
        EXPECT_FALSE(QIcon(QStringLiteral(":/icons/%1.svg").arg(name)).pixmap(16, 16).isNull())
            << name.toStdString();
    }
    // An id without an icon of its own still gets one.
    EXPECT_FALSE(mdlCmdIcons::CommandIcon(1655).pixmap(16, 16).isNull());
    EXPECT_FALSE(mdlCmdIcons::CommandIcon(4242).pixmap(16, 16).isNull());
}

TEST(FrmMainBars, ExternalProgramsWithACaptionJoinTheToolsMenu) {
    struct Case {
        std::array<QString, 5> entries;
        QStringList tools; // the entries after the stored ones
    } cases[] = {
        {{"calc.exe|计算"}, {"1651 计算"}},
        {{"calc.exe"}, {}},
        {{"calc.exe|"}, {}},
        {{"", "", "/usr/bin/x|第三"}, {"1653 第三"}},
        {{"a|一", "", "", "", "e|五|更多"}, {"1651 一", "1655 五"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries[0].toStdString());
        AppFolder folder;
        gExternExe = c.entries;
        frmMain w;
        EXPECT_EQ(Entries(SubBar(w, 5)).mid(5), c.tools);
    }
    gExternExe = {};
}

TEST(FrmMainBars, ToolbarLayoutComesBackWithItsCaptionsGroupsAndHiddenButtons) {
    AppFolder folder;
    QString kept;
    {
        frmMain w;
        CommandBar& bar = *w.CmdBars->Item(2);
        bar.Delete(1151); // removed by the user
        bar.FindControl(1136)->HideFlags = xtpHideCustomize;
        bar.FindControl(1076)->BeginGroup = true;
        bar.Add(xtpControlButton, 1213, QStringLiteral("客户{甲|乙_丙}"));
        bar.Add(xtpControlButton, 1208, QStringLiteral("a_b|c{d"))->BeginGroup = true;
        bar.Add(xtpControlButton, 9148, QStringLiteral("component's own"));
        w.SaveToolBarLayout(*w.CmdBars);
        EXPECT_EQ(gSysIni->ReadString("ToolBar", "ToolBarCount"), QStringLiteral("16"));
        EXPECT_EQ(gSysIni->ReadString("ToolBar", "ToolBar7"), QStringLiteral("1136|1_0{修改"));
        EXPECT_EQ(gSysIni->ReadString("ToolBar", "ToolBar9"), QStringLiteral("1076|1_1{导入"));
        EXPECT_EQ(gSysIni->ReadString("ToolBar", "ToolBar14"), QStringLiteral("1213|0_1{客户{甲|乙_丙}"));
        EXPECT_TRUE(gSysIni->ReadString("ToolBar", "ToolBar16").isEmpty()); // 9148 is skipped
        kept = ToolBarCaptions(*w.CmdBars).mid(0, 15).join(QLatin1Char(','));
    }
    // Not asked for: the default toolbar, though the layout was written.
    {
        frmMain w;
        EXPECT_EQ(ToolBarCaptions(*w.CmdBars).size(), 14);
        EXPECT_TRUE(ToolBarCaptions(*w.CmdBars).contains(QStringLiteral("资产清理")));
    }
    gSettings.SkinSaveToolBar = 1;
    frmMain w;
    // The default button the saved list does not name stands in front, shown again.
    EXPECT_EQ(ToolBarCaptions(*w.CmdBars).join(QLatin1Char(',')), QStringLiteral("资产清理,") + kept);
    EXPECT_EQ(w.CmdBars->Item(2)->FindControl(1136)->HideFlags, xtpHideCustomize);
    EXPECT_EQ(w.CmdBars->Item(2)->FindControl(1208)->Caption, QStringLiteral("a_b|c{d"));
    EXPECT_FALSE(ShownToolBar(w.CmdBars->ToolBarWidget(2)).contains(QStringLiteral("修改")));
    EXPECT_TRUE(ShownToolBar(w.CmdBars->ToolBarWidget(2)).contains(QStringLiteral("客户{甲|乙_丙}")));
}

// The program folder's shipped layout puts the equipment lists and records after the default
// buttons, each with its caption, which some of them read.
TEST(FrmMainBars, TheShippedLayoutAddsTheEquipmentShortcuts) {
    AppFolder folder;
    ASSERT_TRUE(QFile::remove(folder.ini));
    ASSERT_TRUE(QFile::copy(vrtest::SourcePath("/resources/SysInfo.ini"), folder.ini));
    QFile::setPermissions(folder.ini, QFile::ReadOwner | QFile::WriteOwner);
    gSysIni->SpecifyIni(folder.ini);
    EXPECT_EQ(gSysIni->ReadString("SysInfo", "RunInfo"), QStringLiteral("1"));
    gSettings.SkinSaveToolBar = 1; // the user keeps saved toolbars
    frmMain w;
    const QStringList captions = ToolBarCaptions(*w.CmdBars);
    ASSERT_EQ(captions.size(), 28) << captions.join(u',').toStdString();
    EXPECT_EQ(captions.mid(14).join(u','),
              QStringLiteral("|维修管理,设备报修,待我维修,保养计划,点检计划,|维修计划,检修计划,设备出库,设备试验,"
                             "资产盘点,|供应商管理,客户管理,合同管理,员工管理"));
    EXPECT_EQ(w.CmdBars->Item(2)->Item(17)->Id, 1807);
    EXPECT_EQ(w.CmdBars->Item(2)->Item(25)->Id, 1189);
    EXPECT_TRUE(ShownToolBar(w.CmdBars->ToolBarWidget(2)).contains(QStringLiteral("待我维修")));
}

TEST(FrmMainBars, UnreadableLayoutEntriesAddNothing) {
    AppFolder folder;
    gSettings.SkinSaveToolBar = 1;
    const std::pair<const char*, const char*> values[] = {
        {"ToolBarCount", "5"},
        {"ToolBar1", ""},
        {"ToolBar2", "abc|1_1{x"},
        {"ToolBar3", "|1_1{y"},
        {"ToolBar4", "1021"}, // no marks: a visible button without caption or
                              // group
        {"ToolBar5", "0|1_1{zero"},
    };
    for (const auto& [key, value] : values)
        ASSERT_TRUE(gSysIni->WriteString("ToolBar", key, value));
    frmMain w;
    QStringList expected{"系统选项", "显示工作台", "类别维护", "公司资料",  "增加", "复制增加", "|修改", "|删除",
                         "资产清理", "导入",       "导出",     "统计报表", "|重新编码", "关于", ""};
    EXPECT_EQ(ToolBarCaptions(*w.CmdBars), expected);
    EXPECT_EQ(w.CmdBars->Item(2)->Item(15)->Id, 1021);
    ASSERT_TRUE(gSysIni->WriteString("ToolBar", "ToolBarCount", "many"));
    frmMain w2;
    EXPECT_EQ(ToolBarCaptions(*w2.CmdBars).size(), 14);
}

TEST(FrmMainBars, TheIconSizeIsChosenStoredAndBroughtBack) {
    AppFolder folder;
    SetRights(true, {});
    {
        frmMain w;
        EXPECT_EQ(w.CmdBars->ToolBarWidget(2)->iconSize(), QSize(16, 16)); // the setting is 0 here
        w.ExecuteCommand(1097);
        EXPECT_EQ(w.CmdBars->ToolBarWidget(2)->iconSize(), QSize(32, 32));
        EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("ShowIconSize"), 1).toInt(), 2);
        w.CmdBars_Update(w.CmdBars->ActiveMenuBar()->FindControl(1097, true));
        EXPECT_TRUE(w.CmdBars->ActiveMenuBar()->FindControl(1097, true)->Checked);
        EXPECT_FALSE(w.CmdBars->ActiveMenuBar()->FindControl(1100, true)->Checked);
    }
    gSettings.ShowIconSize = mdlReg::GetRegSetting(QStringLiteral("ShowIconSize"), 1).toInt();
    {
        frmMain w;
        EXPECT_EQ(w.CmdBars->ToolBarWidget(2)->iconSize(), QSize(32, 32));
        w.ExecuteCommand(1100);
        EXPECT_EQ(w.CmdBars->ToolBarWidget(2)->iconSize(), QSize(24, 24));
    }
    // A class outside 0 to 2 leaves the size alone and is written back as it is.
    gSettings.ShowIconSize = 5;
    frmMain w;
    EXPECT_EQ(w.CmdBars->ToolBarWidget(2)->iconSize(), QSize(24, 24));
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("ShowIconSize"), 1).toInt(), 5);
    gPermCache.reset();
}
