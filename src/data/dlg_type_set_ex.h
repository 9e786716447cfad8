#pragma once
// The grouped type settings window: one set of items (an item table) and, for each item, its detail
// rows (a detail table linked by ObjID), as one TypeList row of the configuration names them. List
// mode shows the items in a grid above their details; tree mode shows them as a group tree beside
// them. Every accepted cell edit is written at once, its value bound; a number column refuses text
// that is no number. The salary account sets (code "ZTSZ") also rebuild their salary items.
#include "data/list_services.h"

#include <QDialog>
#include <QString>
#include <array>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Vollex11Conn;
}

class dlgTypeSetEx : public QDialog {
    Q_OBJECT
public:
    // The permission id of the window's commands.
    static constexpr int kMsgID = 1246;

    explicit dlgTypeSetEx(QWidget* owner = nullptr);
    ~dlgTypeSetEx() override;

    // Reads the TypeList row of the set; db null: the account set.
    void Init(int typeID, std::shared_ptr<vdb::Vollex11Conn> db, int showType = 0);
    void SetParm(int showType) { m_showType = showType; }
    void SetMsgID(int id) { mlngMsgID = id; }
    // The browse right, then the layout and the items. False when refused (the user was told).
    bool Form_Load();

    // Rebuilds the salary items of the current wage account set after asking; checks the rights
    // (add and delete of the window's commands) whichever way it is asked for.
    void AutoFillGrid();
    // Loads the detail rows of an item into the detail grid in use (tree mode's loader).
    void LoadGridInfo(int itemID);
    // The detail rows of the current item in list mode.
    void LoadDetails(int itemID);

    // The command ids of the two context menus: item menu 11, 12, 14; detail menu 1, 3, 4, 5.
    void MenuCommand(int id);
    void tbrGroup_ButtonClick(const QString& key);
    void tbrTop_ButtonClick(const QString& key);
    // The context menu of the item grid (detail false) or of the detail grid, as it opens; it goes
    // once it has closed and its command is over.
    QMenu* PopupMenu(bool detail);

    QAction* GroupButton(const QString& key) const;
    QAction* DetailButton(int index, const QString& key) const;
    // The detail grid and toolbar the mode uses.
    vgrid::FlexGrid* DetailGrid() const;
    int PageIndex() const { return m_pageIndex; }
    const CalcParmDic& ColumnDic() const { return m_colDic; }
    QString KeyCaptionList() const { return m_keyCaptionList; }
    QString SetCode() const { return m_code; }
    // The TypeList row given to Init.
    int TypeID() const { return m_typeID; }

    std::shared_ptr<vdb::Vollex11Conn> mDbAdo;
    int mlngCurTypeID = 0;
    int mlngMsgID = 0;

    QSplitter* elcMain = nullptr;
    QWidget* elcBottom = nullptr;
    vgrid::FlexGrid* grdLeft = nullptr;
    QTreeWidget* treeGroup = nullptr;
    QToolBar* tbrGroup = nullptr;
    std::array<vgrid::FlexGrid*, 2> grdPage{};
    std::array<QToolBar*, 2> tbrTop{};
    QLabel* lblMsg = nullptr;

protected:
    void done(int r) override;

private:
    void setupUi();
    QToolBar* makeToolbar(const QString& name, bool detail, int index);
    void applyCombos(vgrid::FlexGrid* grid);
    void setHeaderBehaviour(vgrid::FlexGrid* grid);
    bool denied(int position) const;
    QString paneName(const char* suffix) const;
    void restorePanes();
    void savePanes();

    void grdLeft_RowChange(int newRow);
    void grdLeft_ValidateEdit(int row, int col, bool& cancel);
    // An item grid laid out as an outline: an expanded group loads its employees (when only members
    // can be under it) and its sub-groups, each once.
    void grdLeft_AfterCollapse(int row, int state);
    void treeGroup_Click(QTreeWidgetItem* node);
    void treeGroup_Expand(QTreeWidgetItem* node);
    void grdPage_BeforeEdit(int row, int col, bool& cancel);
    void grdPage_ValidateEdit(int row, int col, bool& cancel);
    void addDetailRow(bool checkRight, bool markState);
    void addSameRow();
    void deleteDetailRows(bool withChecks);
    void exportGrid(vgrid::FlexGrid* grid);
    void columnSettings(vgrid::FlexGrid* grid, int gridType);
    // Builds and runs the statement of an edited cell; false (the edit refused, the user told) when
    // a number column was given text that is no number.
    bool writeCell(vgrid::FlexGrid* grid, const QString& table, int row, int col, const QString& text,
                   bool detail);

    int m_typeID = 0;
    QString m_code;
    QString m_caption;
    QString m_detailTable;
    QString m_itemTable;
    int m_gridType = 0;
    int m_gridTypeG = 0;
    int m_gridTypeCmb = 0;
    int m_showType = 0;
    int m_pageIndex = 0;
    bool m_loaded = false;
    CalcParmDic m_colDic;
    QString m_keyCaptionList;
};

namespace mdlTypeSet {

// What a type-setting command opens: its TypeList row, on the configuration database or the account
// set, in list (0) or tree (1) mode, modeless or modal.
struct TypeSetCommand {
    int commandID;
    int typeID;
    bool configDb;
    int showType;
    bool modal;
};
// The command's entry; null for an id that opens no type set.
const TypeSetCommand* TypeSetCommandOf(int commandID);
// Opens the window of a type-setting command over owner. One window serves: while it shows the same
// set it is brought to the front, another set replaces it. Returns the modeless window (null when
// the id opens none, the user was refused, or the window was modal and is closed again).
dlgTypeSetEx* ShowTypeSetEx(int commandID, QWidget* owner);

} // namespace mdlTypeSet
