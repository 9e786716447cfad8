#pragma once
// The administrator's designer of record kinds and order kinds ("数据字段设置"): the kinds of one
// module (or of one group of kinds) in a list whose cells edit the kind rows, the entry-form layout
// of the current kind, its print templates and its formulas, and the layout styles of a group. Every
// edit is written at once; OK only confirms the chosen kind to the caller.
// The layout grid and the cell property sheet are placed here; their loading and editing belong to
// the layout grid's own files.
#include "app/kind_tables.h"

#include <QDialog>
#include <QHash>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolBar;
class QWidget;

namespace vgrid {
class FlexGrid;
}

class dlgDBStyle : public QDialog {
    Q_OBJECT
public:
    explicit dlgDBStyle(QWidget* parent = nullptr);
    ~dlgDBStyle() override;

    // ---- the contract with the caller ----
    long mRet = 2; // 1 closed with OK, 2 closed in any other way (refused included)
    // Order kinds: the kind's row ID, its module and the default-report table the caller names.
    void Init(long lngID, long lngSoftID, const QString& strDftRptTable);
    // Record kinds: the kind's GridType, its module and the default-report table.
    void InitEx(long lngGridType, long lngSoftID, const QString& strDftRptTable);
    // Group mode: the group's base kind, the kind to preselect (when above 0) and the group's name.
    void SetGroupType(long lngGroupGridType, long lngSelObj, const QString& strGroupName);
    long GetSelObj() const { return mlngSelObj; }
    void GenNewType2() {}

    // The load: the administrator check, then the lists. False when refused (mRet stays 2).
    bool Load();
    // Loads, then shows the window modally over owner unless it was refused; returns mRet.
    long ShowModalOver(QWidget* owner);

    // ---- state shared by the designer's parts ----
    long mlngMode = 115; // 114 order kinds, 115 record kinds (also the kind list's grid type)
    mdlKind::KindTables mTables = mdlKind::RecordKindTables();
    long mlngSoftID = 0;   // the module listed
    long mlngSelObj = 0;   // the current kind
    QString mstrTblName;   // the current kind's table, empty until one is current
    long mlngGridType = 0; // the current kind's grid type
    bool mblnGroup = false;
    long mlngGroupGridType = 0;
    QString mstrGroupName;

    // ---- controls ----
    QSplitter* elcMain = nullptr;
    QWidget* elcTop = nullptr;
    QLabel* Label1 = nullptr;
    vgrid::FlexGrid* grdPage = nullptr;
    QComboBox* cmbType = nullptr;
    QTabWidget* TabPropEx = nullptr;
    QSplitter* elcProp = nullptr;
    vgrid::FlexGrid* grdField = nullptr;
    vgrid::FlexGrid* grdPropEx = nullptr;
    QWidget* pageRpt = nullptr;
    vgrid::FlexGrid* grdProp = nullptr;
    QToolBar* tbrTop = nullptr;
    QWidget* elcFunc = nullptr;
    QLineEdit* txtFieldListCalc = nullptr;
    QPlainTextEdit* txtFuncList = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCheck = nullptr;
    QToolBar* tbrToolBar = nullptr;
    QToolBar* tbrTop2 = nullptr;
    QLabel* lblMsg = nullptr;

    QAction* ToolBarButton(const QString& key) const;
    QAction* TopButton(const QString& key) const;

    // ---- commands ----
    void tbrToolBar_ButtonClick(const QString& key);
    void tbrTop_ButtonClick(const QString& key);
    void tbrTop2_ButtonClick(const QString& key);
    // The context-menu ids of the kind list and the layout grid.
    void CmdBars_Execute(int id);
    // The kind list's menu (0) or the layout grid's (1) with its ids as action data; shown and run
    // when exec.
    std::unique_ptr<QMenu> ShowPopupMenu(int which, bool exec = true);
    // OK's duplicate check: true (after telling which cells) when a field is placed twice in the layout.
    bool HasSameEx();

    // ---- the kind list ----
    void LoadModuleList();
    void LoadTableList(long lngSoftID);
    void cmbType_Click();
    void grdPage_AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void grdPage_BeforeEdit(int row, int col, bool& cancel);
    void grdPage_ValidateEdit(int row, int col, bool& cancel);
    void grdPage_CellButtonClick(int row, int col);
    void grdPage_MouseDown(int button, int shift, int x, int y);

    // ---- layout styles ----
    void ProcAddDelGridType(long lngMode);

    // ---- the current kind's layout grid ----
    // One entry of the field choice list, keyed by its data value and "K" ("12K", the remark line "-1K").
    struct FieldItem {
        QString code;    // the grid column's Key; empty for the remark line
        QString caption; // its Caption; "备注说明行" for the remark line
    };
    QString mstrFieldList; // the content columns' list definition
    QString mstrTitleList; // the title columns' list definition
    QHash<QString, FieldItem> mFieldItems;
    void LoadTableField(long lngID);
    void LoadFieldList(long lngGridType);
    void grdField_BeforeEdit(int row, int col, bool& cancel);
    void grdField_ValidateEdit(int row, int col, bool& cancel);
    void grdField_AfterEdit(int row, int col);
    void grdField_AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void grdField_MouseDown(int button, int shift, int x, int y);
    // Inserts an empty layout row below the current one.
    void ProcAdd();
    // Mode 4 deletes the selected rows (after asking); any other mode removes the current cell's field.
    void ProcDel(long lngMode);
    // Throws the layout away and places every shown grid column of the kind, after asking.
    void grdLeft();

    // ---- the cell property sheet ----
    void LoadFieldProp(long lngID);
    void grdPropEx_BeforeEdit(int row, int col, bool& cancel);
    void grdPropEx_ValidateEdit(int row, int col, bool& cancel);

    // ---- print templates and formulas ----
    void LoadDftRpt(long lngID);
    void grdProp_BeforeEdit(int row, int col, bool& cancel);
    void grdProp_CellButtonClick(int row, int col);
    void setStaysOnTop(bool on);
    void LoadFuncList(long lngID);
    void SaveFuncList(long lngID);

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void setupUi();
    void saveSettings();
    void showPreview();
    void selectKindRow(int row);
    void showStatus();
    void setupLayoutGrid();
    void setupPropSheet();
    void renumberLayoutRows(int from);
    bool storeContentCell(int row, int col, const QString& text);
    bool storeTitleCell(int row, int col, const QString& text);
    // Runs body in one transaction on gDbSys; a failure is logged under procedure and described in *why.
    bool layoutWrite(const char* procedure, QString* why, const std::function<void()>& body);
    // Adds a layout row with a new ID: the columns given, the plain value of every other property.
    long insertLayoutRow(QStringList names, QVariantList values);
    bool m_loadingLayout = false;
    bool m_loaded = false;
    bool m_loadingList = false;
    bool m_saved = false;
};

namespace mdlDesign {

// The refusal of the administrator-only commands; true (after the warning) when the user is refused.
bool AdminRefused();

} // namespace mdlDesign
