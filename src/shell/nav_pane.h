#pragma once
// The navigation pane docked in the main window: the module bar with its seven module groups and
// the nine trees that serve as the groups' client windows. Choosing a group switches the session's
// module and opens its list window; the bar's expand button offers more or fewer large group buttons
// and a jump to any group; a node's check box passes its state to its direct children.
#include <QString>
#include <QVariant>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

// Our module bar: groups shown as large buttons (as many as the expanded-line count) and the rest
// as small buttons in the bottom row beside the expand button; the selected group's client window
// fills the space above.
class ShortcutBar : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutBar(QWidget* parent = nullptr);
    struct Group {
        int id;
        QString caption;
        QWidget* client;
        QToolButton* large;
        QToolButton* small;
    };
    void AddItem(int id, const QString& caption, QWidget* client);
    int Count() const { return int(m_groups.size()); }
    const Group& Item(int index) const { return m_groups[size_t(index)]; }
    int FindItem(int id) const;                 // index, -1 when there is none
    int Selected() const { return m_selected; } // the selected group's id, 0: none
    // Selects the group; announces the change when asked to and the group is another.
    void Select(int id, bool announce = true);
    // A click on a group's button: announced even when the group is the selected one, so that its
    // module's window opens again once it was closed.
    void Click(int id);
    int ExpandedLinesCount() const { return m_lines; }
    void SetExpandedLinesCount(int lines);
    void SetIcons(const QIcon& small, const QIcon& large);
    QToolButton* ExpandButton() const { return m_expand; }

signals:
    void SelectedChanged(int id);
    void ExpandButtonDown();

private:
    void relayout();
    std::vector<Group> m_groups;
    QVBoxLayout* m_clients;
    QVBoxLayout* m_large;
    QWidget* m_smallRow;
    QToolButton* m_expand;
    int m_selected = 0;
    int m_lines = 9;
};

class paneDoc : public QWidget {
    Q_OBJECT
public:
    explicit paneDoc(QWidget* parent = nullptr);
    ~paneDoc() override;

    void CreateShortcutBar();
    // The pane takes no commands.
    void WinCmdMsg(long id, const QVariant& wParam = {}, const QVariant& lParam = {});
    // A group chosen on the bar: the session's module becomes the group's, its list window opens.
    void wndShortcutBar_SelectedChanged(int id);
    // The expand button's menu: 300 "显示更多按钮", 301 "显示更少按钮", then the groups.
    std::unique_ptr<QMenu> ExpandMenu();
    // What a choice of that menu does (0: dismissed).
    void ExpandMenuChoice(int id);
    // A node's check box changed: its parent is checked and its direct children follow it.
    void treeNavigate_NodeCheck(QTreeWidgetItem* node);

    ShortcutBar* wndShortcutBar = nullptr;
    std::array<QTreeWidget*, 9> treeNavigate{};

private:
    bool m_checking = false;
};
