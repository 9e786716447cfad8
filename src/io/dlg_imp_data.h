#pragma once
// The import dialog: a spreadsheet, a database file or a CSV file read into its grid, the source
// columns mapped to the target columns of a grid type in the grid's second row, and the chosen rows
// handed to a writer: a kind's main table, a record's property rows, a caller's grid or a tree.
#include "data/list_services.h"
#include "io/imp_readers.h"
#include "io/imp_writers.h"

#include <QDialog>
#include <QPointer>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolBar;
class QToolButton;
class QPushButton;
class QTreeWidget;
namespace vgrid {
class FlexGrid;
}

class dlgImpData : public QDialog {
public:
    explicit dlgImpData(QWidget* parent = nullptr);
    ~dlgImpData() override;

    // Set-ups: a kind's main table (import type 0) or property rows (2); a caller's grid; a tree.
    void Init(QWidget* frmP, long lngParentID, long lngGridType, const QString& strTableGroup, const QString& strTable,
              vgrid::FlexGrid* Grid, const QString& strCaption, long lImpType);
    void InitEx(QWidget* frmP, vgrid::FlexGrid* Grid, long lngGridType, const QString& strTable, long lObjID,
                const QString& strField);
    void InitTree(QWidget* frmP, QTreeWidget* tree, long lngGridType, const QString& strTable);
    void SetByNameImp() { m_byName = 1; }
    QString GetCaption() const { return m_caption; }

    // Readers: the sheet or table of that name, and the sheet at a position (0-based).
    bool FillTable(const QString& sTable);
    bool FillTableEx(int iSheetNumber, const QString& strFile);
    void OpenImpFile(int mode);
    void AutoMatchCols(int mode);
    void SetImpColKey();
    void CheckImpData();
    void CancelImp();
    void ProcCancel() { CancelImp(); }
    void tbrTop_ButtonClick(const QString& key);

    long ModalResult = 2;
    bool mbInseting = false;
    long ImportType() const { return m_impType; }
    long GroupID() const { return m_groupID; }

    QToolBar* tbrTop;
    QGroupBox* Frame2;
    std::vector<QRadioButton*> optDbType;
    std::vector<QLabel*> lblTil;
    QLineEdit* txtFile;
    QToolButton* cmdBrow;
    QComboBox* cmbSheet;
    QGroupBox* FrameRange;
    std::vector<QRadioButton*> optRang;
    QComboBox* cmbGroup;
    QGroupBox* FrameP;
    QCheckBox* chkAutoGroup;
    QCheckBox* chkCodeAuto;
    QCheckBox* chkCheck;
    QCheckBox* chkCheckName;
    QCheckBox* chkImpRowPos;
    QCheckBox* chkImpCol;
    QCheckBox* chkDftDate;
    QCheckBox* chkSkipBad;
    QPushButton* cmdBrowEx;
    vgrid::FlexGrid* grdTbl;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void setupUi();
    void buildTargets(bool withNone);
    void formLoad();
    void formUnload();
    void cmdBrow_Click();
    void cmbSheet_Click();
    void chkAutoGroup_Click();
    void setImportEnabled(bool on);
    int sourceKind() const;
    void openImpFile(int mode);
    void loadCsv(const QString& path);
    void tellReadFailure(const QString& error);
    // The chosen rows as the writers take them.
    mdlIO::ImpRows chosenRows();
    mdlIO::ImpOptions options() const;
    void runTableWriter();
    void copyToCaller();
    void showNewRecords(const mdlIO::ImpResult& result);

    QPointer<QWidget> m_caller;
    QPointer<vgrid::FlexGrid> m_callerGrid;
    QPointer<QTreeWidget> m_callerTree;
    long m_gridType = 0;
    long m_impType = 0;
    int m_tree = 0;
    int m_impCol = 0; // merging: the box's last click, or on since a stock row was found
    int m_byName = 0;
    QString m_tableGroup, m_table, m_caption, m_field;
    long m_parentID = 0, m_groupID = 0, m_objID = 0;
    QString m_targetList;
    CalcParmDic m_targets;
    CalcParmDic m_groups;
    bool m_loaded = false;
    bool m_running = false;
    bool m_refreshingCombo = false;
    QHash<std::pair<int, int>, QString> m_errorCells; // grid cells read from a formula's error value
};
