#pragma once
// The report window "报表统计": a tree of report definitions (AnlyList or AnlyListEx in the
// configuration database), the condition frame and options of the report picked, its own SQL or its
// built-in analysis run into a grid that never holds the window while rows are read. Three modes:
// browse, reminders (SetRemindFlag: reminder reports only, a click runs) and click-runs (SetClickSql).
#include "reports/browser/report_sql.h"

#include "reports/rpt_fill_steps.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QVariantMap>
#include <QVector>
#include <QWidget>
#include <climits>
#include <memory>

class ControlItem;
class ControlItems;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class clsMtl;
struct ReportTreeRows;
namespace mdlControl {
class ElasticPane;
}
namespace mdlGridEx {
class QueryRows;
}
namespace vdb {
class Recordset;
}
namespace vgrid {
class FlexDataSource;
class FlexGrid;
}

class frmReport : public QWidget {
public:
    explicit frmReport(QWidget* parent = nullptr);
    ~frmReport() override;

    // ---- set-up before the first show; on a loaded window they only change the stored values ----
    void Init(long lAnlyType, const QString& strTablName, const QString& strRptIndex, bool bShowNav);
    void SetRemindFlag();
    void SetClickSql();
    void SetParm(long lngShowDebug);
    void SetCaption(const QString& caption);

    // ---- running ----
    // Runs the current report into the grid (own SQL or its analysis); see LastRunOk.
    void LoadRsToGrid(long& lAnlyType);
    bool LastRunOk() const { return m_runOk; }
    // The date condition and the panel's filter; empty with a message when a value is refused.
    QString BuildDateWhere();
    QString BuildAnlySql();
    QString GetConditionSql();
    QString GetXMName();

    // ---- pickers hand their choice back through these ----
    void SetMtl(clsMtl& goods);
    void SetControlText(const QString& code, const QString& text, int id);

    // ---- state readable by tests and the openers ----
    long CurrentReportID() const { return m_id; }
    int GridType() const { return m_gridType; }
    int PagingFlag() const { return m_paging; }
    int PageSize() const { return m_pageSize; }
    bool IsLoadedWindow() const { return m_loaded; }
    int RemindMode() const { return m_remind; }
    const QString& RptFileName() const { return m_rptFileName; }
    std::shared_ptr<vdb::Recordset> ResultRecordSet() const { return m_rs; }
    std::shared_ptr<mdlGridEx::QueryRows> ResultRows() const { return m_rows; }
    // Whether the total row of the result has its sums (they are read after the first page).
    bool TotalsArrived() const { return m_totalsArrived; }
    ControlItems* Panel() const { return mCtrlItems; }
    // Picks the report node as a click does.
    void ClickReport(long reportID);

    // ---- results: pages, link cells, documents from rows, the chart ----
    void tbrPage_ButtonClick(const QString& key);
    int CurrentPage() const { return m_currentPage; }
    int PageCountOf() const { return m_pageCount; }
    // Whether the mouse at x over the cell (row, col) of grdPage is over the text of a link cell.
    bool OverLinkText(int row, int col, int x) const;
    // A receipt (1404) or payment (any other) for the partner of a grid row.
    void ProcBuildOrder(long operType, int row);
    void ProcSeeOrder();
    void LoadCharToGrid();

    // ---- commands ----
    // kind 0 the grid's popup, 1 the tree's; exec false builds it without showing it.
    std::unique_ptr<QMenu> ShowPopupMenu(int kind, bool exec = true);
    void CmdBars_Execute(int id);
    void tbrTop_ButtonMenuClick(const QString& key);
    // Recalculates the executed amounts of the documents of the result; the report runs again after.
    void ReClacAmountExec(std::shared_ptr<vdb::Recordset> rs);
    int ShowHideRpt() const { return m_showHideRpt; }
    const QString& DayStart() const { return m_dayStart; }
    int TipDays() const { return m_tipDays; }

    // ---- printing ----
    void ProcPrintPreview(int mode);
    void ProcPrintChart();
    QString GetRptFolder() const;
    QString GetRptFilePath() const;
    const mdlRpt::RptParmDict& PrintParms() const { return m_parmDict; }
    std::shared_ptr<vdb::Recordset> ProjectRecordSet() const { return m_projectRs; }
    // Where the chart is printed (tests: a PDF file); empty: the default printer, or a PDF in the
    // output folder when there is none.
    static QString& ChartPrintFile();

    // ---- controls ----
    mdlControl::ElasticPane* elcMain;
    QWidget* elcLeft;
    QTreeWidget* treeGroup;
    QCheckBox* chkShowRemind;
    QToolBar* tbrTop;
    QComboBox* cmbFile;
    QVector<QGroupBox*> frameSql;          // 0 to 6
    QVector<QDateTimeEdit*> dtpStart, dtpEnd; // frames 0, 2, 3, 4
    QVector<QLineEdit*> txtYear;           // frames 1, 5, 6
    QVector<QSpinBox*> UpDownYear;
    QVector<QComboBox*> cmbPeriod;         // frames 1, 6
    QGroupBox* frameSQLCon;
    QCheckBox* chkSqlLike;
    QPlainTextEdit* txtSql;
    QGroupBox* frameShow;
    QCheckBox *chkMegre, *chkNotShowDel, *chkQMShowZero, *chkShowPiHao, *chkShowSizeColor, *chkShowUnExec,
        *chkShowXJ, *chkShowZero, *chkShowZJ, *chkUnitHB, *chkHideBF;
    QTabWidget* tabRpt;
    QWidget* msChartRpt;
    vgrid::FlexGrid* grdPage;
    QWidget* elcPage;
    QToolBar* tbrPage;
    QLineEdit* txtPageSize;
    QLabel* lblPageInfo;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showAnalysisPageBar();
    void setupUi();
    void Form_Load();
    void layoutStep();
    void Form_Unload();
    void loadTree();
    void markNode(QTreeWidgetItem* node, long id, int level);
    void addChildren(QTreeWidgetItem* parent, long parentID, const ReportTreeRows& rows, int level);
    void treeGroup_NodeClick(QTreeWidgetItem* node);
    void InitAnlyInfo(long& reportID, bool showFrames);
    void resetOptionBoxes();
    void fillTemplates();
    void buildPanel();
    void txtSql_Validate();
    void optionClicked(QCheckBox* box);
    void tbrTop_ButtonClick(const QString& key);
    void addTopButtons();
    void grdPage_MouseMove(int button, int shift, int x, int y);
    void grdPage_Click();
    void applyPreset(const QString& key);
    void toggleHiddenReports();
    void hideCheckedReports();
    void setTipDays();
    void setDayStart();
    void reloadPage();
    QStringList resultTexts(const QString& field);
    void panelClick(ControlItem* item);
    void panelFocus(ControlItem* item);
    void panelKeyPress(ControlItem* item, int key);
    void refillBGMan(int id);
    bool runOwnSql(const QString& sql, QString* dbError);
    void showPageStatus();
    // The current page of m_rows in the grid, with its subtotal and total rows (frm_report_pages.cpp).
    void showResultPage();
    void pumpSubtotalRows();
    void requestTotals();
    void showTotals();
    QString dayEndText() const;
    int frameIndex() const { return m_conType; }
    QString settingKey(const QString& name) const;

    // set-up
    long m_initID = -1;
    QString m_table = QStringLiteral("AnlyList");
    QString m_rptIndex;
    bool m_showNav = true;
    QString m_caption = QStringLiteral("报表统计");
    int m_remind = 0;
    int m_clickSql = 0;
    int m_showDebug = 0;
    // window state
    QString m_dayStart = QStringLiteral("00:00:00");
    int m_showHideRpt = 0;
    int m_pageSize = 600;
    int m_showZero = 0, m_qmShowZero = 0, m_unitHB = 0, m_showSizeColor = 0, m_showPiHao = 0, m_sqlLike = 1,
        m_notShowDel = 0, m_merge = 0, m_unExec = 0;
    bool m_loaded = false;
    bool m_paneRestored = false;
    int m_paging = 0;
    int m_pageCount = 0, m_currentPage = 0;
    bool m_runOk = true;
    bool m_pageBarKept = false;  // a click that runs the report leaves the page bar to the run
    bool m_pageBarShown = false; // the run showed its result with the page bar
    bool m_autoColumns = false;  // the grid's columns are the fields of the last result, not a layout
    static constexpr int kNoStoredIndex = INT_MIN;
    int m_storedTemplateIndex = kNoStoredIndex; // the report's template choice as the settings hold it
    // the current report
    long m_id = 0;
    int m_gridType = 0, m_buildType = 0, m_conType = -1, m_isTip = 0, m_tipDays = 30, m_showXJ = 0, m_showZJ = 0;
    QString m_sqlQuery, m_rptFileName, m_tblName, m_dateCode, m_name, m_groupCode, m_chartType = QStringLiteral("0");
    // results
    std::shared_ptr<vdb::Recordset> m_rs;
    std::shared_ptr<mdlGridEx::QueryRows> m_rows;
    std::shared_ptr<vgrid::FlexDataSource> m_pageView; // the current page of m_rows
    struct SubtotalLoad;
    std::shared_ptr<SubtotalLoad> m_subtotalLoad; // the page's rows being stored with their subtotals
    std::shared_ptr<QHash<int, QString>> m_totalTexts; // the total row's cells; sums once they arrived
    bool m_totalsArrived = false, m_totalsAsked = false;
    int m_totalRow = -1; // the stored total row, -1 when none
    std::shared_ptr<vdb::Recordset> m_projectRs;
    QVariantMap m_printParams;
    mdlRpt::RptParmDict m_parmDict;
    bool m_hasPrintParams = false;
    QVariantMap m_anlyCount;
    QString m_fieldList;
    // the condition panel
    ControlItems* mCtrlItems = nullptr;
    bool m_panelReady = false;
    QString m_curField;
    QString m_groupTable;
    bool m_fillingOptions = false;
};

namespace mdlRpt {

// Opens the shared report window on a report (-1: none) of the variant's report list.
void ShowReport(long lAnlyType, bool bShowNav);
// The reminder window when the start-up reminder setting is on; ShowRemindNow opens it anyway.
void ShowRemind();
void ShowRemindNow(const QString& unused);
// Every family of built-in analyses known to this program, registered once.
void RegisterAllAnalyses();
// The navigation's report windows, the reminder link and the list windows' report key.
void InstallReportBrowserLinks();
// The shared report window, when one is open.
frmReport* SharedReportWindow();

// The range of a date preset of the query button (its key in any letter case) on the day today with
// the business day starting at dayStart ("hh:mm:ss"); false for a key that is no preset.
bool PresetRange(const QString& key, const QDate& today, const QString& dayStart, QDateTime& start,
                 QDateTime& end);

// Reminder marks: report ID followed by "K" -> "*" while the report's query returns rows.
QHash<QString, QString>& gTipDic();
// Probes the reminder reports below parentID (at the top: those of idList, when given), recursively.
void CalcTipCount(long parentID, const QString& idList);
// Appends "[*]" to the text of every node of a report tree whose key is marked.
void ShowTipCount(QTreeWidget* tree);
// Gives each user without a log row of the month one empty row of that month, in one transaction.
// Returns how many were added, -1 on failure (logged).
int InitUserOper(int year, int month, const QString& condition);

} // namespace mdlRpt
