#pragma once
// The window that previews, prints, exports and designs one report template: the report control
// with the preview page (the filled report page by page) and the design page (the template without
// data, editable, with the designer's toolbars and property panel). One window per print: the
// callers make a new one each time, so nothing of an earlier print carries over.
#include "reports/rpt_fill_steps.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QVariant>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrintPreviewWidget;
class QSplitter;
class QTabBar;
class QTableWidget;
class QTimer;
class QToolBar;
class QStackedWidget;
class QWidget;
struct RecordPrintJob;

namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Recordset;
}

class frmPreview : public QDialog {
    Q_OBJECT
public:
    explicit frmPreview(QWidget* parent = nullptr);
    ~frmPreview() override;

    // ---- set-up (the callers' order: Init, the setters, then Load and show) ----
    void Init(long lPriViewType, const QString& sFileName, std::shared_ptr<vdb::Recordset> rs,
              std::shared_ptr<vdb::Recordset> rsSub);
    void InitSys_Info();
    void SetDirectToPrint(long lDirectToPrint) { m_directToPrint = lDirectToPrint; }
    void SetExportExcel(long lngExportExcel, const QString& strExcelFile);
    void AddParm(const QString& key, const QVariant& sValue);
    // The window reads and adds to the caller's dictionary; null: one of its own.
    void SetParms(mdlRpt::RptParmDict* dicParms, const QString& strTitle, const vgrid::FlexGrid* grid);
    void SetFileName(const QString& sFileName) { m_fileName = sFileName; }
    void SetDataRSSub(std::shared_ptr<vdb::Recordset> rsSub2, std::shared_ptr<vdb::Recordset> rsSub3);
    void SetRecordset(vdb::Recordset* rs);
    void SetMainSubRecordSet(vdb::Recordset* rsMain, vdb::Recordset* rsSub);
    // A picture shown as the report instead of a template.
    void SetPrintPicture(const QImage& picture);

    // ---- loading, filling and output ----
    // The load handler: opens the template, fills it and previews, prints at once or exports.
    void Load();
    void OpenRptFile(const QString& sFileName, long lOpentype);
    void PrintPreviewEx(bool PreviewMode, long lOpentype);
    void PrintPicture(bool PreviewMode, long lOpentype, const QImage& picture);
    void AdjustRptChange(long view);
    void LoadPropDisp(long view);
    // Fills the property panel for the cell (row, col) of the design view.
    void LoadPropField(int row, int col);
    // Prints the filled report on the current printer (a PDF when there is none).
    bool PrintReport();

    // ---- what the callers and tests read ----
    long ViewType() const { return m_viewType; }
    bool Loaded() const { return m_loaded == 1; }
    bool DesignEdited() const { return m_designEdited; }
    // Something was printed or written (direct print, print, export).
    bool Printed() const { return m_printed; }
    const QString& FileName() const { return m_fileName; }
    const KeyedDict<QString>& SysInfo() const { return m_sysInfo; }
    const QString& SysInfoList() const { return m_sysInfoList; }
    const mdlRpt::RptParmDict& Parms() const { return *m_parms; }
    // False once a template could not be opened or filled: nothing is previewed, printed or exported.
    bool Usable() const { return m_usable; }
    // The designer keeps the window above others between its main-toolbar commands.
    bool OnTop() const { return m_onTop; }

    // Controls, by their names.
    vrpt::ChinaExcel* ExcelRpt = nullptr;
    QTabBar* tabRpt = nullptr;
    QStackedWidget* stkRpt = nullptr;
    QPrintPreviewWidget* pvwRpt = nullptr;
    QSplitter* elcRpt = nullptr;
    QWidget* picProp = nullptr;
    QTableWidget* grdProp = nullptr;
    QTableWidget* grdPropEx = nullptr;
    QToolBar* tbToolBar = nullptr;
    QToolBar* tbRptEx = nullptr;
    QToolBar* tbPreview = nullptr;
    QToolBar* tbToolBarEx = nullptr;
    QComboBox* cmbLineStyle = nullptr;
    QComboBox* cmbFontName = nullptr;
    QComboBox* cmbFontSize = nullptr;
    QCheckBox* chkMainSub = nullptr;
    QTimer* Timer1 = nullptr;
    QComboBox* cmbCompany = nullptr;
    QLineEdit* txtUserString = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void setupUi();
    void setupPanel();
    QComboBox* panelCombo(QTableWidget* grid, int row, const QStringList& items, const QString& current);
    void refreshPanel();
    void buildPanelRows();
    void grdProp_ValidateEdit(int row, const QString& edited);
    void grdPropEx_ValidateEdit(int row, const QString& text);
    void grdPropEx_CellButtonClick();
    void setupDesignBars();
    void setOnTop(bool on);
    void saveTemplate();
    void saveTemplateAs();
    void tbToolBar_ButtonClick(const QString& key);
    void tbToolBar_ButtonMenuClick(bool drawLine, int position);
    void tbRptEx_ButtonClick(const QString& key);
    void tbToolBarEx_ButtonMenuClick(const QString& key);
    // The pressed states, font boxes and wrap menu item follow the current cell.
    void followCell();
    void addUserMenu();
    bool BuildRptData(long lOpentype);
    void SetRptRecordset();
    void LoadRptPictures();
    void ExportReport();
    void tabRpt_Switch(int oldPage, int newPage);
    void Timer1_Timer();
    void cmbFontName_Click();
    void cmbFontSize_Click();
    void chkMainSub_Click();
    void runUserCommand(const QString& command);
    void showPrintPreview();

    long m_viewType = 0;
    QString m_fileName;
    std::shared_ptr<vdb::Recordset> m_rs, m_rsSub, m_rsSub2, m_rsSub3;
    mdlRpt::RptParmDict m_ownParms;
    mdlRpt::RptParmDict* m_parms = &m_ownParms;
    QString m_title;
    const vgrid::FlexGrid* m_grid = nullptr;
    long m_directToPrint = 0;
    long m_exportExcel = 0;
    QString m_exportFile;
    bool m_printPictureMode = false;
    QImage m_picture;
    KeyedDict<QString> m_sysInfo;
    QString m_sysInfoList;
    int m_loaded = 0;
    bool m_designEdited = false;
    QVariant m_snapshot;
    bool m_usable = true;
    bool m_printed = false;
    bool m_showingChkMainSub = false;
    int m_page = 0;
    bool m_panelFilling = false;
    bool m_onTop = false;
    int m_panelRow = 0, m_panelCol = 0;
};

namespace mdlRpt {

// Runs a record's print job (preview, design or workbook) in a new preview window over owner; a
// workbook first asks where to write it. Sets job.printed when something was printed or written.
void PrintPreviewJob(QWidget* owner, const RecordPrintJob& job);
// The report window's preview: its dictionary, title and page grid through the template, modeless;
// mode 1 opens the template in the designer; rs and rsSub the main and the detail record sets.
frmPreview* ShowReportPreview(QWidget* owner, const QString& templateFile, RptParmDict* parms,
                              const QString& title, const vgrid::FlexGrid* grid, long mode = 0,
                              std::shared_ptr<vdb::Recordset> rs = {}, std::shared_ptr<vdb::Recordset> rsSub = {});

} // namespace mdlRpt
