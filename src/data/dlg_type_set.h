#pragma once
// The category maintenance window: the lookup lists of the account set (Pub_TypeList) in a
// navigation tree and the entries of the chosen list (Pub_TypeDetail rows of the list, or the rows
// of the list's own table) in a grid or, for lists kept as a tree, in a second tree. Entries are
// added, edited in place, deleted and moved at once in the table, each step under the user's
// rights. The same window, shown modally, is the picker of such lists: OK, Select or a double-click
// on a leaf set ModalResult to 1 and hide it, and the caller reads the choice from its controls.
// In type-set mode (InitEx) it edits the grouped type sets of the configuration database.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <memory>

class ControlItem;
class QAction;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Vollex11Conn;
}

class dlgTypeSet : public QDialog {
    Q_OBJECT
public:
    explicit dlgTypeSet(QWidget* owner = nullptr);
    ~dlgTypeSet() override;

    // 2 after Init, SetParm and a successful InitEx; 1 once the user confirmed a choice.
    int ModalResult = 0;
    std::shared_ptr<vdb::Vollex11Conn> mDbAdo; // where the entries are read and written
    QString mstrNavIndex;                      // checked navigation IDs in check mode
    int mlngMsgID = 0;                         // the command id opened for, also its right

    // Lookup-list mode: the list key ("82K"; "" = the list shown last), the connection, the
    // entries table and whether the navigation tree is shown.
    void Init(const QString& key, std::shared_ptr<vdb::Vollex11Conn> db, const QString& tableName,
              bool bShowNav);
    // Type-set mode over the TypeList row of the configuration database.
    void InitEx(int lTypeID, const QString& strCurKey = QString());
    void SetMsgID(int lMsgID) { mlngMsgID = lMsgID; }
    void SetMulInsert(int lIsMulInsert) { mlngMulInsert = lIsMulInsert; }
    void SetParm(bool bShowCheck, const QString& strNavIndex);
    // Nothing can be added, edited, deleted or moved.
    void SetReadMode() { mlngReadMode = 1; }
    void SetGridShowTree(int lGridShowTree);
    int GetGridShowTree() const { return mlngGridShowTree; }
    // The window serves as a picker for that window's field.
    void SetParentInfo(QWidget* frmParent, ControlItem* ctlItem);

    // The opening checks and the first list. False when a right was refused: the user was told and
    // the window closed.
    bool Form_Load();

    void WinCmdMsg(int id);
    void tbrTop_ButtonClick(const QString& key);
    // 2 add, 3 edit, 4 delete.
    void ProcType(int nOper);
    void ProcSetTree(int lIsTree);
    // Whether the grid's current entry of the custodian list still holds equipment (the user is told).
    bool IsNotCanDel(vgrid::FlexGrid* grid, int lCurTypeID);
    // Adds an entry beside (0) or below (1) the selected node of the entries tree.
    void IndexAddDlg(QTreeWidget* tree, vdb::Vollex11Conn& db, int lAddType);
    // Edits the code and name of the selected node's entry.
    void IndexEdit(QTreeWidget* tree, vdb::Vollex11Conn& db, const QString& strTblChild);

    // Selecting a list in the navigation tree (also done by Form_Load).
    void treeNavigate_NodeClick(QTreeWidgetItem* node);

    // The toolbar button of a key, and the context menu a right click on the control shows.
    QAction* Button(const QString& key) const;
    QAction* AddMenuItem(const QString& key) const; // "Add" / "AddChild" of the tree's Add button
    std::unique_ptr<QMenu> PopupMenu(QWidget* control);

    QString CurrentKey() const { return mstrKey; }
    QString TableName() const { return mstrTableName; }
    int GridType() const { return mlngGridType; }
    int ShowCode() const { return mlngShowCode; }

    QTreeWidget* treeNavigate = nullptr;
    vgrid::FlexGrid* grdPage = nullptr;
    QTreeWidget* treeRight = nullptr;
    QToolBar* tbrTop = nullptr;
    QSplitter* elcMain = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void setupUi();
    void Form_Unload();
    void hideWithResult();
    void applyNavWidth();
    QString paneKey() const;
    int listID() const;
    vdb::Vollex11Conn& db() const;
    vdb::Vollex11Conn& accountSet() const;
    // Entries read into the grid or the tree by the import window.
    void importEntries(vgrid::FlexGrid* grid, QTreeWidget* tree);
    bool adminRights();
    bool editDenied(int nOper);

    // Lists and loading (dlg_type_set_lists.cpp).
    void LoadListMode(int id);
    void LoadListInfo(int id);
    void showTreeButtons(bool tree);
    void decorateGrid();
    void treeNavigate_Expand(QTreeWidgetItem* node);

    // Entries in the grid (dlg_type_set_grid.cpp).
    void grdPage_BeforeEdit(int row, int col, bool& cancel);
    void grdPage_ValidateEdit(int row, int col, bool& cancel);
    void grdPage_AfterEdit(int row, int col);
    void grdPage_CellButtonClick(int row, int col);
    bool writeCell(const QString& key, const QVariant& value, int id,
                   const QString& ownerCondition = QString());
    void deleteEntries();
    void moveEntry(int moveType);

    // Entries as a tree (dlg_type_set_tree.cpp).
    void treeRight_Expand(QTreeWidgetItem* node);
    void treeRight_DblClick();
    void treeCommand(int id);

    QString mstrKey;
    QString mstrTableName;
    QString mstrGroupTable;
    int mlngGridType = 12;
    int mlngGridTypeG = 0;
    int mlngGridTypeCmb = 0;
    QString mstrName;
    QString mstrCode;
    bool mblnShowNav = false;
    bool mblnColWidthChanged = false;
    int mlngTypeListMode = 0;
    int mlngRptTemplates = 0;
    bool mblnShowCheck = false;
    QPointer<QWidget> mfrmParent;
    ControlItem* mCtrlItem = nullptr;
    int mlngHasParent = 0;
    int mlngGridShowTree = 0;
    int mlngGridShowTreeSet = 0;
    int mlngShowCode = 1;
    int mlngReadMode = 0;
    int mlngMulInsert = 0;
    bool m_editDenied = false;
    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_paneApplied = false;
    QMenu* m_addMenu = nullptr;
};

namespace mdlTypeSet {

// Opens the maintenance window on a list key for a command id, modeless over the main window; it
// deletes itself when closed. Null when a right was refused.
dlgTypeSet* ShowTypeSet(const QString& key, int msgID);

} // namespace mdlTypeSet
