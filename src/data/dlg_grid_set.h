#pragma once
// The administrators' column settings dialog: the grid-wide settings (GridList) and the column rows
// (GridDisp) of one grid type. Rows are added, deleted and moved in the dialog only; a save writes the
// settings and every row in one transaction, so Cancel leaves the tables as they were. Apply lays the
// caller's grid out again from what was saved.
#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolBar;

namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Recordset;
}

class dlgGridSet : public QDialog {
    Q_OBJECT
public:
    explicit dlgGridSet(QWidget* owner = nullptr);
    ~dlgGridSet() override;

    void SetMsgID(int id) { mlngMsgID = id; }
    // The caller's grid (may be absent), its grid type, the sort view switch and the sum grid.
    void Init(vgrid::FlexGrid* Grid, int lGridType, int lShowSqlNo = 0, vgrid::FlexGrid* GridSum = nullptr);
    // The administrator test, then the settings and rows of the grid type. False when refused: the
    // message was shown and the window closed.
    bool Form_Load();

    // 0 at creation, 1 after Apply or OK, 2 after Cancel.
    int ModalResult = 0;
    // Set by the first cell edit, add, delete or move; makes the save write the column rows.
    bool IsChangeGrid = false;

    QComboBox* cmbGrid = nullptr;
    QLineEdit* txtRowHeigh = nullptr;
    QLineEdit* txtFixRows = nullptr;
    QLineEdit* txtFrozenCols = nullptr;
    QCheckBox* chkWordWrap = nullptr;
    QCheckBox* chkShow = nullptr;
    QCheckBox* chkSqlNo = nullptr;
    QPlainTextEdit* txtFuncList = nullptr;
    QPushButton* cmdCheck = nullptr;
    QToolBar* tbrTop = nullptr;
    vgrid::FlexGrid* grdCols = nullptr;

    // The toolbar button of a key ("Top", "Up", "Down", "Bottom", "Add", "Delete", "OK", "Apply",
    // "Export", "Cancel").
    QAction* Button(const QString& key) const;
    int GridType() const { return mlngGridType; }

    // Writes the settings and, after a change of the rows, the rows. False when nothing was
    // written because the database refused (the user was told).
    bool SaveGridSetting();
    void ProcApply();
    void ProcOK();
    void ProcCancel();
    // Adds an empty column row as the next sibling of the row (0: the current row); the row index.
    int ProcAddCol(int row = 0);
    void ProcDelete();

    // Whether the key is a field of the grid type's table (always, without a table).
    bool IsExistField(const QString& sField, const vdb::Recordset* rs) const;
    // Adds a column of the field type (3, 7, 133, 134, 14, 200) to a table of the account set; the
    // names must be plain identifiers. False in every case, as the callers expect.
    bool RsFieldAdd(const QString& sField, int aType, const QString& strTable);
    bool RsFeildDelete(const QString& sField, const QString& strTable);

    void done(int r) override;

private:
    void setupUi();
    void setupGrid();
    void InitSetting();
    void cmbGrid_Click();
    void chkShow_Click();
    void chkSqlNo_Click();
    void cmdCheck_Click();
    void tbrTop_ButtonClick(const QString& key);
    void grdCols_BeforeEdit(int row, int col, bool& cancel);
    void grdCols_ValidateEdit(int row, int col, bool& cancel);
    void Form_Unload();

    bool adminDenied() const;
    int col(const char* key) const;
    QString cell(int row, const char* key) const;
    void setCell(int row, const char* key, const QString& text);
    void setViewColumns(bool sortView, bool loading);
    void loadRows(int gridType);

    vgrid::FlexGrid* mGrid = nullptr;
    vgrid::FlexGrid* mGridSum = nullptr;
    int mlngGridType = 0;
    int mlngInitGridType = 0;
    int mlngShowSqlNo = 0;
    int mlngMsgID = 0;
    QString mstrTblName;
    std::shared_ptr<vdb::Recordset> mRsTbl;
    bool m_hasSortMode = true; // GridDisp has the column (older configurations may lack it)
    bool m_hasEditType = true;
    bool m_loaded = false;
    bool m_unloaded = false;
};

namespace mdlGridEx {

// Opens the column settings dialog for a grid as the windows' grid-settings command does: modal,
// owned by the main window; the grid type is read from the grid's Tag. The dialog's ModalResult.
int ShowGridSet(vgrid::FlexGrid* grid, int msgID = 0);

} // namespace mdlGridEx
