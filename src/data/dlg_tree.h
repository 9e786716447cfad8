#pragma once
// The tree picker: one group of a group table (ID, ParentID, OrderNo, Code, Name) picked from a
// lazily loaded tree, within the groups the user may use unless the caller grants all of them. The
// pick is handed back by calling the calling window's SetControlText(code, text, id) by name (an
// invokable method), after which the picker closes.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QGroupBox;
class QPushButton;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vdb {
class Vollex11Conn;
}

class dlgTree : public QDialog {
    Q_OBJECT
public:
    explicit dlgTree(QWidget* owner = nullptr);
    ~dlgTree() override;

    // Database, calling window, group table, permission id, group shown selected at start; the
    // last argument is not used.
    void Init(std::shared_ptr<vdb::Vollex11Conn> db, QWidget* caller, const QString& table, int permID,
              int id, const QString& unused = QString());
    // 1 grants every group; any other value holds the user to the groups of his scope.
    void SetAllRight(const QVariant& flag);
    void Form_Load();

    // Picks the selected node as a double-click does; false when it was refused or nothing is
    // selected (the window stays open).
    bool PickSelected();
    void tbrGroup_ButtonClick(const QString& key);
    QAction* Button(const QString& key) const;
    int PickedID() const { return m_id; }

    QSplitter* elcLeft = nullptr;
    QTreeWidget* treeGroup = nullptr;
    QToolBar* tbrGroup = nullptr;
    QGroupBox* frameSerch = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdPersonSearchAdv = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void setupUi();
    // The IDs of the groups the user may use (with their ancestors for showing); empty: all.
    QStringList scopeIDs(bool withAncestors) const;
    void treeGroup_Expand(QTreeWidgetItem* node);

    std::shared_ptr<vdb::Vollex11Conn> m_db;
    QPointer<QWidget> m_caller;
    QString m_table;
    int m_id = 0;
    int m_permID = 0;
    QString m_idFilter;
    int m_allRight = 0;
    bool m_placed = false;
};

namespace mdlDoc {

// Opens the tree picker modally over the main window on the account set for a group field of the
// calling window (which receives the pick through SetControlText), and unloads it afterwards.
void ShowSelTree(QWidget* caller, int msgID, int id, const QString& table, int allRight = 0);

} // namespace mdlDoc
