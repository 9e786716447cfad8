#pragma once
// The users-and-rights editor: the user (or permission-group) tree, the function tree, the rights
// grid with one row of boxes per command and the report tree. In group-scope mode (SetGroupSet) the
// right-hand tree lists the groups of one data table instead. Files: dlg_perm.cpp (the window),
// dlg_perm_rights.cpp (loading and saving rights), dlg_perm_commands.cpp (users, menus, templates).
#include "platform/db/recordset.h"
#include "security/perm_cache.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace vdb {
class Vollex11Conn;
}
namespace vgrid {
class FlexGrid;
}
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

class dlgPerm : public QDialog {
    Q_OBJECT
public:
    explicit dlgPerm(QWidget* owner = nullptr);
    ~dlgPerm() override;

    void Init(const QString& key, std::shared_ptr<vdb::Vollex11Conn> db);
    // Call before the window is shown: the next showing works on the groups of that table.
    void SetGroupSet(const QString& tableName);
    // "selall", "unselall", "unsel", "selrow", "unselrow".
    void SelectPerm(const QString& selType);
    void UserDel(QTreeWidget* tree, vdb::Vollex11Conn& conn);
    void ProcUserAdd(QTreeWidget* tree, long mode);
    // Runs a context-menu command by its id.
    void ExecuteCommand(int id);
    // The context menu of the user tree (kind 0) or the rights grid (1); the caller owns it.
    QMenu* BuildPopupMenu(int kind);
    void ShowPopupMenu(int kind);

    // Rights of the selected user or group (dlg_perm_rights.cpp).
    void LoadPerm();
    void LoadUserRptPerm();
    bool SavePermission();
    // Templates and the copy of the group's rights (dlg_perm_commands.cpp).
    void ProcPermTemplate(long value, long mode);
    void ProcPermCopyPaste();

    void treeUser_NodeClick(QTreeWidgetItem* node);
    void treeRole_NodeClick(QTreeWidgetItem* node);

    int ModalResult = 0;
    std::shared_ptr<vdb::Vollex11Conn> mDbAdo;
    QString mstrCurTypeCode;
    long mlngCurUserID = -1;
    QString mstrCurUserName;
    long mlngCurRoleID = 0;
    long mlngGroupSet = 0;
    long mlngGroupRoleBase = 0;
    QString mstrGroupTable = QStringLiteral("Anly_");

    QToolBar* tbrTop = nullptr;
    QToolBar* tblSel = nullptr;
    QTreeWidget* treeUser = nullptr;
    QTreeWidget* treeRole = nullptr;
    QTreeWidget* treeRpt = nullptr;
    vgrid::FlexGrid* grdPage = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* chkUserPermGorup = nullptr;

    // A toolbar button by its key ("AddUser", "SelAll" ...), null when there is none.
    QAction* Button(const QString& key) const;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void setupUi();
    void Form_Load();
    void loadUserTree();
    void tbrTop_ButtonClick(const QString& key);
    void tblSel_ButtonClick(const QString& key);
    void grdPage_AfterEdit(int row, int col);
    void chkUserPermGorup_Click();
    void clearGrid();
    // The owner of the rights of the selected node; false when no node is selected.
    bool findOwner(long& owner, long& isTemplate, QString& templateName) const;
    void addRoleRows(vdb::Recordset& rs);
    void loadRoleChildren(long roleID);
    vdb::Vollex11Conn* conn() const;
    QString userTable() const;

    bool m_loaded = false;
    // Row r of the grid (from row 2) holds the record of its command in m_rows[r - 2].
    std::vector<clsPerm> m_rows;
};

namespace mdlSecurity {
// Opens the users-and-rights editor modally over owner (command 1073).
void ShowPermEditor(QWidget* owner);
// Opens it on the groups of a data table: which groups each user may see.
void ShowGroupScopeEditor(QWidget* owner, const QString& table);
} // namespace mdlSecurity
