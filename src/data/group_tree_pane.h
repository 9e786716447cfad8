#pragma once
// A group tree as the record windows show it beside their records: loaded level by level, with the
// group commands on its context menu (add, rename, hide, delete, moves) and drops of grid rows.
#include <QWidget>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
namespace vdb {
class Vollex11Conn;
}

class GroupTreePane : public QWidget {
    Q_OBJECT
public:
    // `table` is the group table, `dataTable` the table of the records filed in its groups (may be
    // empty). Hidden groups are left out when the table has IsHide.
    GroupTreePane(vdb::Vollex11Conn& conn, const QString& table, const QString& dataTable,
                  QWidget* parent = nullptr);

    // Empties the tree and loads its first level, opened.
    void Reload();
    // The selected group's ID and those of its sub-groups loaded so far ("2,4,3,1"), empty for none.
    QString SelectedGroupIDs() const;

    QTreeWidget* tvwGroup;
    QMenu* mnuGroup; // built anew at each right click; its actions carry the command names below

signals:
    // The user opened a group (click or keys): the records of these groups are to be listed.
    void GroupChosen(const QString& groupIDs);
    // Grid rows were dropped on a group.
    void RowsDropped(int groupID);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMenu(const QPoint& pos);
    void run(const QString& command);
    vdb::Vollex11Conn& m_conn;
    QString m_dataTable;
    QString m_condition;
};
