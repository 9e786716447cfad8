#pragma once
// Our stand-in for the command-bar component: bars of controls (buttons and submenus carrying
// command ids) kept as data, laid out on a QMainWindow's menu bar and toolbars. Controls are
// addressed as the component addresses them: bars by position from 1 (1 is the menu bar),
// controls by position from 1 or by id. A click raises Execute with the control; before a menu
// opens, and whenever the toolbars are laid out, Update is raised for each control so that the
// owner can hide, check or rename it.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include <QAction>
class QMainWindow;
class QMenu;
class QToolBar;
class CommandBar;

enum XTPControlType : int {
    xtpControlButton = 1,
    xtpControlPopup = 2,
    xtpControlToolbarList = 3, // expands into one check item per toolbar
    xtpControlWindowList = 4,  // expands into the open child windows
};

// A hide flag that keeps a control on its bar but out of sight.
constexpr int xtpHideCustomize = 16;

class CommandBarControl {
public:
    CommandBarControl(CommandBar* parent, int type, int id, const QString& caption);
    ~CommandBarControl();

    int Type = xtpControlButton;
    int Id = 0;
    QString Caption;
    QString DescriptionText;
    QString ShortcutText;
    bool BeginGroup = false;
    bool Visible = true;
    int HideFlags = 0;
    bool Checked = false;
    bool Enabled = true;
    int FontSize = 0; // points; 0 keeps the bar's font

    CommandBar* Parent() const { return m_parent; }
    // The sub-bar of a submenu; null for other controls.
    CommandBar* SubBar() const { return m_sub.get(); }
    // The control's action once the bars are laid out (null before).
    QAction* Action() const { return m_action; }

private:
    friend class CommandBars;
    CommandBar* m_parent;
    std::unique_ptr<CommandBar> m_sub;
    QPointer<QAction> m_action;
};

class CommandBar {
public:
    explicit CommandBar(const QString& title = QString(), int barID = 0) : Title(title), BarID(barID) {}

    QString Title;
    int BarID = 0;
    bool Visible = true;
    QSize IconSize{24, 24}; // toolbars only

    int Count() const { return int(m_controls.size()); }
    // The control at a position from 1; null outside 1..Count.
    CommandBarControl* Item(int position) const;
    int IndexOf(const CommandBarControl* control) const; // from 1; 0 when not on this bar
    // The first control with the id, in sub-bars too when recursive.
    CommandBarControl* FindControl(int id, bool recursive = false) const;
    // Appends a control (before = 0) or inserts it at a position from 1.
    CommandBarControl* Add(int type, int id, const QString& caption, int before = 0);
    // Deletes the first control with the id on this bar; false when there is none.
    bool Delete(int id);
    void DeleteAt(int position);

private:
    std::vector<std::unique_ptr<CommandBarControl>> m_controls;
};

class CommandBars : public QObject {
    Q_OBJECT
public:
    // The bars live on host: its menu bar and one QToolBar per further bar.
    explicit CommandBars(QMainWindow* host);
    ~CommandBars() override;

    int Count() const { return int(m_bars.size()); }
    CommandBar* Item(int position) const; // from 1; 1 is the menu bar
    CommandBar* ActiveMenuBar() const { return Item(1); }
    CommandBar* AddToolBar(const QString& title, int barID);
    // The Qt toolbar of a bar (null for the menu bar or a bar not laid out yet).
    QToolBar* ToolBarWidget(int position) const;

    // Lays every bar out again from the data: after controls were added, deleted or changed.
    void RecalcLayout();
    // Raises Update for every toolbar control and shows its state (menus do it when they open).
    void RefreshToolBars();

    // The icon of a control (empty: none).
    std::function<QIcon(const CommandBarControl&)> iconProvider;
    // The open child windows for a window-list entry: caption, whether active, what to activate.
    struct ChildEntry {
        QString caption;
        bool active = false;
        std::function<void()> activate;
    };
    std::function<std::vector<ChildEntry>()> childWindows;

    // Raises Execute as a click would (tests, key bindings).
    void Click(CommandBarControl* control);

signals:
    void Execute(CommandBarControl* control);
    void Update(CommandBarControl* control);

private:
    void fillMenu(QMenu* menu, CommandBar& bar);
    void prepareMenu(QMenu* menu, CommandBar& bar);
    QAction* actionFor(CommandBarControl& control);
    void showState(CommandBarControl& control);

    QMainWindow* m_host;
    std::vector<std::unique_ptr<CommandBar>> m_bars;
    std::vector<QPointer<QToolBar>> m_toolBars; // by bar position - 2
    std::vector<QPointer<QMenu>> m_menus;       // the menus of the last layout
};
