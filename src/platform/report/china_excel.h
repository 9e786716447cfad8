#pragma once
// The report control: one sheet (a template, or the report filled from it) with the operations the
// preview, the designer and order printing call, a sheet view (editable while designing), printing
// to a printer or a PDF, the print preview and workbook export. Rows and columns count from 1.
#include "platform/report/rpt_fill.h"
#include "platform/report/rpt_sheet.h"

#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

class QMenu;
class QPagedPaintDevice;
class QTableWidget;

namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb

namespace vrpt {

class RptFilledRows;

// Where the control reports what it could not do: one log line (procedure, text), and a notice for
// the user (the printer-less PDF). Later layers install the program's log and message box.
void SetReportLog(std::function<void(const QString& procedure, const QString& text)> log);
void SetReportNotice(std::function<void(const QString& text)> notice);
void ReportLog(const QString& procedure, const QString& text);
void ReportNotice(const QString& text);

// The printer this program prints to when a control names none: set by the printer object when a
// user chooses one for direct or kitchen printing; empty means the system's default printer. The
// system's own default printer is never changed.
void SetCurrentPrinter(const QString& name);
QString CurrentPrinter();
// The folder PDFs go to when no printer exists; a temporary folder when unset.
void SetPdfOutputFolder(const QString& folder);
// Or asked at each print (the user's output folder may change); an empty answer: as above.
void SetPdfOutputFolderSource(std::function<QString()> source);
QString PdfOutputFolder();
// How long a picture from the web may take to arrive (milliseconds).
void SetWebPictureTimeout(int ms);

// A record kind the data wizard offers: its number, name and the table or view holding its rows.
struct RptKindSource {
    int id = 0;
    QString name;
    QString table;
};
// Where the data wizard reads the record kinds from (installed by the program; none: no kinds).
void SetReportKindSource(std::function<std::vector<RptKindSource>()> source);
std::vector<RptKindSource> ReportKinds();

class ChinaExcel : public QWidget {
    Q_OBJECT
public:
    explicit ChinaExcel(QWidget* parent = nullptr);
    ~ChinaExcel() override;

    // ---- files ----
    // A missing, foreign or damaged file gives false and leaves the sheet, its data, its modified
    // mark and its file name as they were.
    bool OpenFile(const QString& path);
    bool OpenExcelFile(const QString& path, int mode = 0);
    bool SaveFile(const QString& path);
    bool ExportExcelFile(const QString& path);
    bool Modified() const { return m_modified; }
    // The file last opened or saved through the control (its dialogs included).
    QString FileName() const { return m_fileName; }
    // The open and save-as dialogs: true when a template was opened / written. A file the open
    // dialog cannot use leaves the sheet as the open does.
    bool OpenFileDialog();
    bool SaveAsDialog();
    // A Boolean option kept with the template: set for a template, cleared in a filled sheet.
    bool TemplateFlag() const { return sheet().isTemplate; }
    void SetTemplateFlag(bool on);
    void SetModified(bool m) { m_modified = m; }
    QVariant SaveSnapshot() const;
    bool LoadSnapshot(const QVariant& v);
    QString LastError() const { return m_lastError; }
    // The last Recalculate met a list of the template whose table the user may not read: nothing
    // prints or exports until a Recalculate that meets none.
    bool Refused() const { return m_refused; }

    // ---- data ----
    // The connection the template's own queries run on: the session's, never a text with a password.
    void SetDatabaseSource(std::shared_ptr<vdb::Vollex11Conn> conn) { m_conn = std::move(conn); }
    std::shared_ptr<vdb::Vollex11Conn> DatabaseSource() const { return m_conn; }
    void SetRecordset(vdb::Recordset* detail);
    void SetMainSubRecordsets(vdb::Recordset* main, vdb::Recordset* detail);
    void SetTables(std::shared_ptr<RptTable> main, std::shared_ptr<RptTable> detail);
    // A further bound list, its fields written "name.Field" (the second and third detail lists
    // bind as "sub2" and "sub3"); a null set unbinds the name. "main" and "detail" are the two above.
    void SetListRecordset(const QString& name, vdb::Recordset* rs);
    void SetListTable(const QString& name, std::shared_ptr<RptTable> table);
    // The bound lists by name: "main", "detail", then the further lists and the template's queries.
    QStringList BoundListNames() const;
    const RptTable* BoundList(const QString& name) const;
    // The template's own lists (read through the database source when the sheet is filled).
    const std::vector<RptQuery>& Queries() const { return sheet().queries; }
    // Adds or replaces (by name) a list of the template; false when the name is taken by a bound list.
    bool SetQuery(const RptQuery& query);
    const RptTable* DetailTable() const { return m_detail.get(); }
    RptTable* DetailTable() { return m_detail.get(); }
    // Fills the bound fields (once) and computes the formulas.
    void Recalculate();
    // Switches the preview window sets around a fill; they only pause the sheet view's refresh.
    bool Setup(const QString&, int, int) { return true; }
    void BeginFill() {}
    void SetRedraw(bool on);
    void SetCalcBusy(bool) {}
    void SetFillMode(bool) {}
    void SetPreviewWindow(bool) {}
    void SetPictureFit(bool) {}

    // ---- cells ----
    int RowCount() const { return sheet().rowCount(); }
    int ColCount() const { return sheet().colCount(); }
    void SetRowCount(int n);
    void SetColCount(int n);
    QString GetCellText(int r, int c) const;
    void SetCellText(int r, int c, const QString& text);
    QString GetCellFormula(int r, int c) const;
    void SetCellFormula(int r, int c, const QString& formula);
    QString GetCellDataField(int r, int c) const;
    void SetCellDataField(int r, int c, const QString& field);
    int GetCellUserValue(int r, int c) const;
    void SetCellUserValue(int r1, int c1, int r2, int c2, int n);
    QString GetCellUserString(int r, int c) const;
    void SetCellUserString(int r1, int c1, int r2, int c2, const QString& text);
    // A picture file, or an http(s) address fetched with a time-out; false (logged) when it fails.
    bool LoadCellPicture(int r, int c, const QString& path, int mode);
    bool LoadCellPictureUrl(const QString& url, int r, int c, bool, bool) { return LoadCellPicture(r, c, url, 2); }
    // A picture file over the range: stretched over the range's cells as a floating picture.
    bool LoadRangePicture(bool, const QString& path, int r1, int c1, int r2, int c2);
    void SetColWidth(int c1, int c2, double px, int mode = 1);
    void SetRowHeight(int r1, int r2, double px);
    double GetColWidth(int c) const;
    double GetRowHeight(int r) const;
    // Inserts a row of cells at r1 over columns c1..c2, pushing those columns' cells below down.
    void InsertCellRange(int r1, int c1, int r2, int c2, bool down = true);
    // Adds count rows directly after row, the row keeping its place.
    void InsertRows(int row, int count, int, int);
    void DeleteRows(int row, int count);
    void SetRangeNumberFormat(int r1, int c1, int r2, int c2, int kind, int decimals);
    void MergeCells(int r1, int r2, int c1, int c2);
    void SetRangeHorzAlign(int r1, int c1, int r2, int c2, int align);
    void SetRangeWrap(int r1, int c1, int r2, int c2, bool wrap);
    // style 0 clears the borders of the range, any other draws them (every cell, every side).
    void DrawBorder(int r1, int c1, int r2, int c2, int style, int colour, int kind);
    void SetRangeMoney(int r1, int c1, int r2, int c2, bool money);
    // kind 0 all lines, 1 outer frame, 2 top, 3 bottom, 4 left, 5 right, 6 top and bottom, 7 left and
    // right, 8 inner, 9 inner horizontal, 10 inner vertical; style: LineStyle (-1 thin).
    void ClearBorder(int r1, int c1, int r2, int c2, int kind);
    // The colour new lines take at a cell (its border colour, black when none), as 0xRRGGBB.
    int GetCellBorder(int r, int c, int) const;
    // kind 3 a sum below each column of the range (over the range's rows); others: nothing.
    void SetRangeTotal(int r1, int c1, int r2, int c2, int kind);
    void RefreshRange(int r1, int c1, int r2, int c2);
    // Money cells: the heading (digit names) and the amounts; plain undoes both on one cell.
    void SetFinanceHeadType(int r1, int c1, int r2, int c2);
    void SetFinanceType(int r1, int c1, int r2, int c2);
    void SetNormalType(int r, int c);

    // ---- selection ----
    void GetSelection(int& r1, int& c1, int& r2, int& c2) const;
    void SetSelection(int r1, int c1, int r2, int c2);
    int CurrentRow() const { return m_selR1; }
    int CurrentCol() const { return m_selC1; }
    // Editing at the selection: merge (true) or split it; insert a cell (the column's cells move
    // down), a row before it, a column before it; clear it; delete its cells (cells below move
    // up), its rows, its columns.
    void MergeSelection(bool on);
    void InsertCells();
    void InsertRow();
    void InsertColumn();
    void ClearSelection();
    void DeleteCells();
    void DeleteRows();
    void DeleteColumns();
    // The clipboard holds the selected cells (their texts as tab-separated lines for other
    // programs); Paste puts them at the current cell.
    void Cut();
    void Copy();
    void Paste();
    // A new report is the designer's choice, not the control's: nothing happens.
    void New() {}
    // Diagonal line of the current cell: none, down (\), up (/), asked in a small dialog.
    void SlashLine();
    bool AutoWrap() const;
    void SetAutoWrap(bool v);
    bool SelBold() const;
    void SetSelBold(bool v);
    bool SelItalic() const;
    void SetSelItalic(bool v);
    bool SelUnderline() const;
    void SetSelUnderline(bool v);
    int SelHorzAlign() const;
    void SetSelHorzAlign(int v);
    int SelVertAlign() const;
    void SetSelVertAlign(int v);
    QString SelFontName() const;
    void SetSelFontName(const QString& v);
    double SelFontSize() const;
    void SetSelFontSize(double v);
    void Redraw();

    // ---- paging ----
    int DetailRowsPerPage() const { return sheet().page.detailRowsPerPage; }
    void SetDetailRowsPerPage(int n);
    int PageFooterRows() const { return sheet().page.footerRows; }
    void SetPageFooterRows(int n);
    int PagePreFooterRows() const { return sheet().page.preFooterRows; }
    void SetPagePreFooterRows(int n);
    int FixedHeaderRows() const { return sheet().page.fixedHeaderRows; }
    // Refused (false) for rows holding merged cells or more rows than the sheet has.
    bool SetFixedHeaderRows(int n);
    int PageCount() const;
    void SetPageOption(bool) {}

    // ---- printing ----
    // The printer of this control; empty: the program's current printer, else the system's default.
    void SetPrinterName(const QString& name) { m_printerName = name; }
    // Prints without a dialog. With no printer at all the report goes to a PDF in the output folder
    // and a notice names it (LastPdf()). False when nothing could be written.
    bool PrintDirect();
    QString LastPdf() const { return m_lastPdf; }
    bool PrintToPdf(const QString& path);
    bool PrintTo(QPagedPaintDevice& device);
    // The print preview, modal.
    void ShowPreview();
    // Prints after the print dialog (printer, copies, pages); false when cancelled or failed.
    bool PrintDialog();
    // Paper, orientation and margins of the template.
    void PageSetupDialog();
    // The printer of this control (kept for PrintDirect) and its copies, chosen in the printer dialog.
    void PrintSetupDialog();
    QString PrinterName() const { return m_printerName; }
    int Copies() const { return m_copies; }

    // ---- the control's own dialogs (modal, on the selection or current cell) ----
    // A function of the list written as the current cell's formula.
    void FunctionDialog();
    // A data field of a bound list, or of a record kind's table or view, into the current cell.
    void DataWizardDialog();
    void LineStyleDialog();
    void BackColorDialog();
    void TextColorDialog();
    // Number, date, font, alignment and wrap, borders of the selection.
    void CellFormatDialog();
    void OnChooseFont();
    void OnSetCellExcelFormat();
    void OnSetCellShowStyle();
    void OnSetCellUserValue();
    void OnSetCellUserStringValue();
    // A picture file over the sheet at the current cell, or into the current cell.
    bool InsertImageDialog(bool inCell);
    // A chart of the selected range, placed beside it.
    void ChartWizard();
    // The line style that DrawBorder takes when given -1 (chosen in LineStyleDialog).
    int CurrentLineStyle() const { return m_lineStyle; }

    // ---- view ----
    void SetDesignMode(bool design);
    bool DesignMode() const { return m_design; }
    // kind 1 item, 2 check item, 3 separator; the command text reaches UserMenuCommand.
    // A command of the form "ChinaExcel.Name" (a dialog of the control, or "ChinaExcel.AutoWrap = Not
    // ChinaExcel.AutoWrap") runs inside the control; any other is signalled.
    void AddUserMenuItem(const QString& caption, const QString& command, int kind, bool checked);
    void RemoveUserMenuItem(const QString& caption);
    // Runs one of the control's own commands by its text; false for an unknown one.
    bool RunCommand(const QString& command);
    QTableWidget* View() const { return m_view; }

    RptSheet& Sheet() { return sheet(); }
    const RptSheet& Sheet() const { return sheet(); }

signals:
    void CellChange(int row, int col);
    void UserMenuCommand(const QString& command);

protected:
    void showEvent(QShowEvent* e) override;

private:
    template <class F> void forRange(int r1, int c1, int r2, int c2, F f);
    RptCell* selCell();
    QRect selRange() const; // the selection inside the sheet (empty for an empty sheet)
    const RptCell* selCell() const;
    void changed();
    void refreshView();
    void resetData();
    // Puts a sheet just read in place of the current one, unmodified.
    void takeSheet(RptSheet&& s);
    void cellFormatPage(int page);

    // The sheet; a report computed for printing is filled here first.
    RptSheet& sheet();
    const RptSheet& sheet() const;
    // Fills the sheet of a report that was only computed for printing.
    void settle() const;

    // A template, or the report filled from it (filled only when read or changed: printing draws a
    // computed report row by row, see m_rows).
    mutable RptSheet m_sheetData;
    mutable std::unique_ptr<RptFilledRows> m_rows;
    mutable std::map<QString, std::shared_ptr<RptTable>> m_queryLists; // the template's own lists m_rows reads
    std::shared_ptr<RptTable> m_main, m_detail;
    std::map<QString, std::shared_ptr<RptTable>> m_lists; // further lists by lower-case name
    std::shared_ptr<vdb::Vollex11Conn> m_conn;
    QString m_lastError, m_printerName, m_lastPdf, m_fileName;
    bool m_refused = false;
    int m_lineStyle = 0;
    int m_copies = 1;
    int m_formatPage = -1; // the one page the cell format dialog shows, -1 all
    bool m_redraw = true;
    bool m_modified = false;
    bool m_design = false;
    bool m_viewStale = true;
    bool m_filling = false;
    bool m_refreshQueued = false;
    QTableWidget* m_view = nullptr;
    QMenu* m_userMenu = nullptr;
    RptSheet m_clip; // the cells last copied, pasted while the clipboard still holds their texts
    QString m_clipText;
    int m_selR1 = 1, m_selC1 = 1, m_selR2 = 1, m_selC2 = 1;
};

} // namespace vrpt
