/*
 * Builds Qt menus, toolbars and actions from bars of controls kept as plain data. A layout makes
 * the menus anew but reuses the toolbar widgets and the actions of buttons. A triggered button
 * action emits Execute; Update is emitted just before a control's fields are copied to its action,
 * when a menu opens or the toolbars are refreshed, so a changed field shows only after that. Menu
 * handlers hold raw pointers to sub-bars, so adding or deleting controls has to be followed by
 * RecalcLayout.
 */
#include "command_bars.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {
// Actions made when a menu opens (toolbar and window lists); removed before the next opening.
const char* const kGenerated = "vrGeneratedEntry";
} // namespace

CommandBarControl::CommandBarControl(CommandBar* parent, int type, int id, const QString& caption)
    : Type(type), Id(id), Caption(caption), m_parent(parent) {
    // Later code tells a submenu by SubBar() being set, not by Type, so the sub-bar must exist
    // from construction on.
    if (type == xtpControlPopup) m_sub = std::make_unique<CommandBar>(caption);
}

CommandBarControl::~CommandBarControl() {
    // A submenu's action belongs to its menu; a button's action goes with the button.
    if (m_action && !m_sub) {
        // deleteLater leaves the action alive until the event loop runs. Its handler holds a raw
        // pointer to this control, so it is cut off first.
        QObject::disconnect(m_action, nullptr, nullptr, nullptr);
        m_action->deleteLater();
    }
}

CommandBarControl* CommandBar::Item(int position) const {
    if (position < 1 || position > Count()) return nullptr;
    return m_controls[size_t(position - 1)].get();
}

int CommandBar::IndexOf(const CommandBarControl* control) const {
    for (size_t i = 0; i < m_controls.size(); ++i)
        if (m_controls[i].get() == control) return int(i) + 1;
    return 0;
}

// This bar is searched completely before any sub-bar, so a control here wins over one with the
// same id nested in an earlier submenu.
CommandBarControl* CommandBar::FindControl(int id, bool recursive) const {
    for (const auto& c : m_controls)
        if (c->Id == id) return c.get();
    if (recursive)
        for (const auto& c : m_controls)
            if (c->SubBar())
                if (CommandBarControl* found = c->SubBar()->FindControl(id, true)) return found;
    return nullptr;
}

// The new control takes position before and pushes the rest up: with three controls, before = 2
// inserts at index 1. Zero, a negative value or one past Count() appends. The returned pointer
// stays valid while the vector grows, since only the owning pointers move, and ends when the
// control is deleted.
CommandBarControl* CommandBar::Add(int type, int id, const QString& caption, int before) {
    auto control = std::make_unique<CommandBarControl>(this, type, id, caption);
    CommandBarControl* raw = control.get();
    if (before >= 1 && before <= Count())
        m_controls.insert(m_controls.begin() + (before - 1), std::move(control));
    else
        m_controls.push_back(std::move(control));
    return raw;
}

bool CommandBar::Delete(int id) {
    for (size_t i = 0; i < m_controls.size(); ++i)
        if (m_controls[i]->Id == id) {
            m_controls.erase(m_controls.begin() + long(i));
            return true;
        }
    return false;
}

void CommandBar::DeleteAt(int position) {
    if (position >= 1 && position <= Count()) m_controls.erase(m_controls.begin() + (position - 1));
}

// The menu bar is made here so that Item(1) is never null, which RecalcLayout relies on.
CommandBars::CommandBars(QMainWindow* host) : QObject(host), m_host(host) {
    m_bars.push_back(std::make_unique<CommandBar>(QStringLiteral("Menu Bar"), 1));
}

CommandBars::~CommandBars() = default;

CommandBar* CommandBars::Item(int position) const {
    if (position < 1 || position > Count()) return nullptr;
    return m_bars[size_t(position - 1)].get();
}

CommandBar* CommandBars::AddToolBar(const QString& title, int barID) {
    m_bars.push_back(std::make_unique<CommandBar>(title, barID));
    return m_bars.back().get();
}

QToolBar* CommandBars::ToolBarWidget(int position) const {
    // Bar 2 is the first toolbar, at index 0; the menu bar gives -1 and so null.
    const int i = position - 2;
    if (i < 0 || i >= int(m_toolBars.size())) return nullptr;
    return m_toolBars[size_t(i)];
}

// Enabled and Visible are not looked at here, so Execute is raised for a disabled or hidden
// control too.
void CommandBars::Click(CommandBarControl* control) {
    if (control) emit Execute(control);
}

namespace {

// A pop-up's action is made again with each layout: it takes the control's size again.
void KeepFontSize(const CommandBarControl& control) {
    QAction* a = control.Action();
    if (!a || control.FontSize <= 0) return;
    QFont f = a->font();
    f.setPointSize(control.FontSize);
    a->setFont(f);
}

} // namespace

// The action is made once and returned again by later layouts, so it has a single Execute
// connection. The shortcut is read only at creation; the icon is fetched on each call.
QAction* CommandBars::actionFor(CommandBarControl& control) {
    if (!control.m_action) {
        // Owned by the host window, the action survives the clearing of menus and toolbars it was
        // placed in.
        auto* action = new QAction(control.Caption, m_host);
        action->setObjectName(QStringLiteral("cmd%1").arg(control.Id));
        if (!control.ShortcutText.isEmpty()) {
            action->setShortcut(QKeySequence(control.ShortcutText));
            action->setShortcutVisibleInContextMenu(true);
        }
        CommandBarControl* c = &control;
        connect(action, &QAction::triggered, this, [this, c] { emit Execute(c); });
        control.m_action = action;
    }
    if (iconProvider) control.m_action->setIcon(iconProvider(control));
    return control.m_action;
}

void CommandBars::showState(CommandBarControl& control) {
    QAction* a = control.m_action;
    if (!a) return;
    a->setText(control.Caption);
    a->setStatusTip(control.DescriptionText);
    // Either switch hides the control: HideFlags 24 contains the bit 16 and hides it, 8 does not.
    a->setVisible(control.Visible && !(control.HideFlags & xtpHideCustomize));
    a->setEnabled(control.Enabled);
    if (control.FontSize > 0) {
        QFont f = a->font();
        f.setPointSize(control.FontSize);
        a->setFont(f);
    }
    // Checkable is set first because an action that is not checkable cannot be checked. setChecked
    // does not emit triggered, so showing the state raises no Execute.
    if (!control.SubBar()) {
        a->setCheckable(control.Checked);
        a->setChecked(control.Checked);
    }
}

void CommandBars::fillMenu(QMenu* menu, CommandBar& bar) {
    for (int i = 1; i <= bar.Count(); ++i) {
        CommandBarControl& c = *bar.Item(i);
        if (c.BeginGroup && i > 1) menu->addSeparator();
        if (c.SubBar()) {
            QMenu* sub = menu->addMenu(c.Caption);
            sub->setObjectName(QStringLiteral("menu%1").arg(c.Id));
            // Keeping the submenu's own action lets showState rename, disable or hide the whole
            // submenu.
            c.m_action = sub->menuAction();
            KeepFontSize(c);
            if (iconProvider) sub->setIcon(iconProvider(c));
            CommandBar* subBar = c.SubBar();
            connect(sub, &QMenu::aboutToShow, this, [this, sub, subBar] { prepareMenu(sub, *subBar); });
            fillMenu(sub, *subBar);
        } else if (c.Type == xtpControlToolbarList || c.Type == xtpControlWindowList) {
            // A place holder: the entries are made each time the menu opens.
            auto* holder = menu->addAction(c.Caption);
            holder->setObjectName(QStringLiteral("cmd%1").arg(c.Id));
            holder->setVisible(false);
            c.m_action = holder;
        } else {
            menu->addAction(actionFor(c));
        }
    }
}

void CommandBars::prepareMenu(QMenu* menu, CommandBar& bar) {
    // actions() returns a copy of the list, so entries can be removed while looping.
    for (QAction* a : menu->actions())
        if (a->property(kGenerated).toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    for (int i = 1; i <= bar.Count(); ++i) {
        CommandBarControl& c = *bar.Item(i);
        emit Update(&c);
        if (c.Type == xtpControlToolbarList || c.Type == xtpControlWindowList) {
            QAction* holder = c.m_action;
            if (!holder) continue;
            const QList<QAction*> all = menu->actions();
            const int at = int(all.indexOf(holder));
            // Each entry is inserted before the action that follows the holder, which keeps their
            // order: holder, X becomes holder, A, B, X. With the holder last, before is null and
            // the entries are appended.
            QAction* before = at >= 0 && at + 1 < all.size() ? all[at + 1] : nullptr;
            std::vector<QAction*> made;
            if (c.Type == xtpControlToolbarList) {
                for (int p = 2; p <= Count(); ++p) {
                    QToolBar* tb = ToolBarWidget(p);
                    if (!tb) continue;
                    auto* a = new QAction(Item(p)->Title, menu);
                    a->setCheckable(true);
                    // While the host is hidden none of its toolbars counts as visible, so the
                    // bar's own flag decides then.
                    a->setChecked(tb->isVisible() || (Item(p)->Visible && !m_host->isVisible()));
                    CommandBar* b = Item(p);
                    connect(a, &QAction::triggered, tb, [tb, b](bool on) {
                        b->Visible = on;
                        tb->setVisible(on);
                    });
                    made.push_back(a);
                }
            } else if (childWindows) {
                int n = 0;
                for (const ChildEntry& e : childWindows()) {
                    // The ampersand makes the first digit the access key: the first window gets 1,
                    // and the tenth, shown as 10, gets 1 again.
                    auto* a = new QAction(QStringLiteral("&%1 %2").arg(++n).arg(e.caption), menu);
                    a->setCheckable(true);
                    a->setChecked(e.active);
                    connect(a, &QAction::triggered, this, e.activate);
                    made.push_back(a);
                }
            }
            for (QAction* a : made) {
                a->setProperty(kGenerated, true);
                menu->insertAction(before, a);
            }
            // Skips showState, which would make the hidden holder visible.
            continue;
        }
        showState(c);
    }
}

void CommandBars::RecalcLayout() {
    QMenuBar* menuBar = m_host->menuBar();
    menuBar->clear();
    // Deferred, so that a layout started by a command of one of these menus does not destroy the
    // menu while it is still handling the click.
    for (auto& m : m_menus)
        if (m) m->deleteLater();
    m_menus.clear();
    CommandBar& main = *Item(1);
    for (int i = 1; i <= main.Count(); ++i) {
        CommandBarControl& c = *main.Item(i);
        if (c.SubBar()) {
            auto* menu = new QMenu(c.Caption, menuBar);
            // A top-level menu without an id is named by its negated position, such as menu-3 for
            // the third, which keeps such names distinct.
            menu->setObjectName(
                QStringLiteral("menu%1").arg(c.Id ? QString::number(c.Id) : QString::number(-i)));
            m_menus.emplace_back(menu);
            c.m_action = menu->menuAction();
            KeepFontSize(c);
            CommandBar* subBar = c.SubBar();
            connect(menu, &QMenu::aboutToShow, this, [this, menu, subBar] { prepareMenu(menu, *subBar); });
            fillMenu(menu, *subBar);
            menuBar->addMenu(menu);
        } else {
            menuBar->addAction(actionFor(c));
        }
    }
    for (int p = 2; p <= Count(); ++p) {
        CommandBar& bar = *Item(p);
        // Fills up with null pointers until index p - 2 exists; a null one, new or left by a
        // destroyed toolbar, gets a widget below.
        while (int(m_toolBars.size()) < p - 1)
            m_toolBars.emplace_back();
        QPointer<QToolBar>& tb = m_toolBars[size_t(p - 2)];
        if (!tb) {
            tb = m_host->addToolBar(bar.Title);
            tb->setObjectName(QStringLiteral("CommandBar%1").arg(bar.BarID));
            tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        }
        tb->clear();
        tb->setWindowTitle(bar.Title);
        tb->setIconSize(bar.IconSize);
        for (int i = 1; i <= bar.Count(); ++i) {
            CommandBarControl& c = *bar.Item(i);
            if (c.BeginGroup && i > 1) tb->addSeparator();
            QAction* a = actionFor(c);
            tb->addAction(a);
            // Clearing the toolbar dropped the old buttons, so the name is set on the new one at
            // each layout.
            if (QWidget* button = tb->widgetForAction(a)) button->setObjectName(a->objectName());
        }
    }
    RefreshToolBars();
}

// Works before the first layout too: Update is still emitted, and showState returns for a control
// without an action.
void CommandBars::RefreshToolBars() {
    for (int p = 2; p <= Count(); ++p) {
        CommandBar& bar = *Item(p);
        for (int i = 1; i <= bar.Count(); ++i) {
            CommandBarControl& c = *bar.Item(i);
            emit Update(&c);
            showState(c);
        }
    }
}
