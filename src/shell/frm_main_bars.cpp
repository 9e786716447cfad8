// The main window's command bars: built from the stored design, adjusted at start-up, the
// standard toolbar rebuilt, and its layout kept in section ToolBar of the run-information file.
#include "command_icons.h"
#include "command_layout.h"
#include "frm_main.h"
#include "toolbar_icons.h"

#include "app/session.h"
#include "app/user_settings.h"
#include "core/ini_file.h"
#include "platform/cmdbars/command_bars.h"

#include <QAction>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>

using namespace mdlCmdLayout;

namespace {

const QString kToolBarSection = QStringLiteral("ToolBar");

// Turns stored entries into controls, calling itself for the entries below a control that has a
// bar of its own. Entries keep their stored order, because they are added one after another.
void addEntries(CommandBar& bar, const std::vector<CmdEntry>& entries) {
    for (const CmdEntry& e : entries) {
        int type = xtpControlButton;
        switch (e.kind) {
        case EntryKind::Popup:
            type = xtpControlPopup;
            break;
        case EntryKind::ToolbarList:
            type = xtpControlToolbarList;
            break;
        case EntryKind::WindowList:
            type = xtpControlWindowList;
            break;
        case EntryKind::Button:
            break;
        }
        CommandBarControl* c = bar.Add(type, e.id, e.caption);
        c->BeginGroup = e.beginGroup;
        c->ShortcutText = e.shortcut;
        // Entries stored under a control without a sub bar are passed over.
        if (c->SubBar()) addEntries(*c->SubBar(), e.entries);
    }
}

} // namespace

// The icon and window-list providers and both signals are in place before the design is loaded.
// The two adjustments come last because they look up, delete and add controls in the bars that
// loadStoredDesign has filled.
void frmMain::setupCommandBars() {
    CmdBars = new CommandBars(this);
    CmdBars->setObjectName(QStringLiteral("CmdBars"));
    CmdBars->iconProvider = [](const CommandBarControl& c) { return mdlCmdIcons::CommandIcon(c.Id); };
    // The list is built afresh at each call. Its entries hold bare window pointers, so they are
    // good only while those windows are open and must not be kept.
    CmdBars->childWindows = [this] {
        std::vector<CommandBars::ChildEntry> list;
        for (QMdiSubWindow* sub : MDIClient->subWindowList())
            list.push_back({sub->windowTitle(), sub == MDIClient->currentSubWindow(),
                            [this, sub] { MDIClient->setActiveSubWindow(sub); }});
        return list;
    };
    connect(CmdBars, &CommandBars::Execute, this, &frmMain::CmdBars_Execute);
    connect(CmdBars, &CommandBars::Update, this, &frmMain::CmdBars_Update);
    loadStoredDesign(*CmdBars);
    // F3 belongs to the record list window: it goes through the dispatch like a bar command.
    auto* findKey = new QAction(this);
    findKey->setObjectName(QStringLiteral("cmd%1").arg(ID_FIND_KEY));
    findKey->setShortcut(QKeySequence(Qt::Key_F3));
    addAction(findKey);
    // No control goes with the key, so dispatch gets a null one, as for an id that is on no bar.
    connect(findKey, &QAction::triggered, this, [this] { dispatch(ID_FIND_KEY, nullptr); });
    InitMenuTheme(*CmdBars);
    // A local copy: InitToolBarTherme takes the size by reference, and the setting itself is not
    // altered through it.
    int size = gSettings.ShowIconSize;
    InitToolBarTherme(*CmdBars, size);
}

void frmMain::loadStoredDesign(CommandBars& bars) {
    // The menu bar is filled first and the standard toolbar added after it; the other methods rely
    // on that and address the toolbar as Item(2).
    addEntries(*bars.ActiveMenuBar(), StoredMenuBar());
    addEntries(*bars.AddToolBar(StandardToolBarTitle(), IDR_STANDARD), StoredToolBar());
}

// Without an address menu nothing at all is changed, not even the tools menu. A missing tools menu
// skips just its own block.
void frmMain::InitMenuTheme(CommandBars& bars) {
    CommandBar* menu = bars.ActiveMenuBar();
    CommandBarControl* address = menu ? menu->FindControl(ID_ADDRESS, true) : nullptr;
    CommandBarControl* tool = menu ? menu->FindControl(ID_TOOL, true) : nullptr;
    if (!address || !address->SubBar()) return;
    if (tool && tool->SubBar()) {
        CommandBar& tools = *tool->SubBar();
        // These ids leave the menu, but dispatch still runs them when they arrive another way.
        for (int id : {1028, 1027, 1104, 1160})
            tools.Delete(id);
        if (CommandBarControl* corp = tools.FindControl(1191)) corp->Caption = QStringLiteral("单位资料");
        // The id follows the slot, not the number of entries shown. With slot 1 empty and slot 2
        // holding "x|Notes", the menu gets "Notes" under ID_EXTERN_EXE_BASE + 2, so the choice
        // still leads to slot 2.
        for (int i = 1; i <= int(gExternExe.size()); ++i) {
            const QString& text = gExternExe[size_t(i - 1)];
            if (text.isEmpty()) continue;
            const QStringList parts = text.split(QLatin1Char('|'));
            if (parts.size() < 2 || parts[1].isEmpty()) continue;
            tools.Add(xtpControlButton, ID_EXTERN_EXE_BASE + i, parts[1]);
        }
    }
    address->SubBar()->Add(xtpControlButton, 1092, QStringLiteral("生成拼音码"));
    address->SubBar()->Add(xtpControlButton, 1031, QStringLiteral("系统日志"));
    // The command centre is the way to the approvals, flows and staff lists: the view menu
    // offers it first, beside the toolbar's button.
    for (int i = 1; i <= menu->Count(); ++i) {
        CommandBarControl* view = menu->Item(i);
        // The menu is recognised by its exact caption, accelerator included; if the stored caption
        // changes, this text has to change with it.
        if (view->Caption != QStringLiteral("视图(&V)") || !view->SubBar()) continue;
        CommandBar& entries = *view->SubBar();
        entries.Add(xtpControlButton, ID_WORKBENCH, WorkbenchCaption(false), 1);
        // The new entry took position 1, so the former first entry is now the second and starts
        // the next group.
        if (entries.Count() > 1) entries.Item(2)->BeginGroup = true;
        break;
    }
}

void frmMain::InitToolBarTherme(CommandBars& bars, int& size) {
    CommandBar* bar = bars.Item(2);
    if (!bar) return;
    mdlSystem::ApplyIconSize(*bar, size);
    // 1077 and 57664 are in this list and in the table below: deleting them first moves them to
    // their new place instead of showing them twice.
    for (int id : {57634, 57635, 57637, 57603, 1021, 1094, 1041, 1042, 1066, 1068, 1077, 1069, 1067, 57664})
        bar->Delete(id);
    const struct {
        int id;
        const char16_t* caption;
        bool group;
    } buttons[] = {
        {ID_WORKBENCH, u"显示工作台", false},
        {1182, u"类别维护", false}, {1191, u"公司资料", false}, {1134, u"增加", false},
        {1135, u"复制增加", false}, {1136, u"修改", true},      {1137, u"删除", true},
        {1151, u"资产清理", false}, {1076, u"导入", false},     {1075, u"导出", false},
        {1077, u"统计报表", false}, {1159, u"重新编码", true},  {57664, u"关于", false},
    };
    for (const auto& b : buttons)
        bar->Add(xtpControlButton, b.id, QString::fromUtf16(b.caption))->BeginGroup = b.group;
    // The saved layout is laid over the finished default set, so it has to come after the buttons
    // are added and before the bar is laid out again.
    if (gSettings.SkinSaveToolBar == 1) LoadToolBarLayout(bars);
    mdlSystem::SaveIconSize(size);
    bars.RecalcLayout();
}

// Writes one line per control as id|group_visible{caption. A visible button 1136 that starts a
// group becomes 1136|1_1{修改. The caption stands last, so marks inside it cannot be mistaken for
// the separators before it.
void frmMain::SaveToolBarLayout(CommandBars& bars) {
    CommandBar* bar = bars.Item(2);
    if (!bar || !gSysIni) return;
    const int n = bar->Count();
    gSysIni->WriteString(kToolBarSection, QStringLiteral("ToolBarCount"), QString::number(n));
    for (int i = 1; i <= n; ++i) {
        const CommandBarControl& c = *bar->Item(i);
        // The skipped control still uses up its number, and the count includes it.
        if (c.Id == 9148) continue;
        // A button hidden by customising keeps Visible set, so the flag has to be looked at too.
        const bool visible = c.Visible && !(c.HideFlags & xtpHideCustomize);
        gSysIni->WriteString(kToolBarSection, QStringLiteral("ToolBar%1").arg(i),
                             QStringLiteral("%1|%2_%3{%4")
                                 .arg(c.Id)
                                 .arg(c.BeginGroup ? 1 : 0)
                                 .arg(visible ? 1 : 0)
                                 .arg(c.Caption));
    }
}

void frmMain::LoadToolBarLayout(CommandBars& bars) {
    CommandBar* bar = bars.Item(2);
    if (!bar || !gSysIni) return;
    bool ok = false;
    const int count =
        gSysIni->ReadString(kToolBarSection, QStringLiteral("ToolBarCount")).trimmed().toInt(&ok);
    static const QRegularExpression leadingDigits(QStringLiteral("^\\d+"));
    for (int i = 1; ok && i <= count; ++i) {
        const QString s = gSysIni->ReadString(kToolBarSection, QStringLiteral("ToolBar%1").arg(i));
        const QRegularExpressionMatch m = leadingDigits.match(s);
        // A line without leading digits, or with a number too large for int, gives 0 and is passed
        // over.
        const int id = m.hasMatch() ? m.captured().toInt() : 0;
        if (id == 0) continue;
        // Returns the one character after the first such mark, or the whole rest; empty when the
        // mark is missing. From 1136|1_0{修改 come group "1", visible "0" and caption "修改".
        auto after = [&s](QChar mark, bool toEnd) {
            const int at = int(s.indexOf(mark));
            if (at < 0) return QString();
            return toEnd ? s.mid(at + 1) : s.mid(at + 1, 1);
        };
        const QString group = after(QLatin1Char('|'), false);
        const QString visible = after(QLatin1Char('_'), false);
        const QString caption = after(QLatin1Char('{'), true);
        // Deleting and adding again puts the button at the end, so the buttons read end up in
        // their saved order, behind those the file does not name.
        bar->Delete(id);
        CommandBarControl* c = bar->Add(xtpControlButton, id, caption);
        c->BeginGroup = group == QLatin1String("1");
        c->Visible = true;
        // A hidden button stays on the bar with the customise flag, so the next save finds it and
        // writes 0 again. A line without the mark counts as visible.
        if (visible == QLatin1String("0")) c->HideFlags = xtpHideCustomize;
    }
}
