#pragma once
// The spreadsheet object the export and import windows work through: one workbook file at a time,
// its sheets, cells, names, sizes, formats, page set-up and drawn shapes, with the calls, argument
// orders and results the windows have always used. The workbook lives in this program (no other
// application is started); CloseExcel(true) writes it back only when it was changed through this
// object and came from (or goes to) an .xlsx file. Rows and columns are 1-based; widths and heights
// at this interface are twips, shape and cell positions points. Guarded operations pass failures
// over and return their empty result; the unguarded ones raise vb::VbError.
#include "platform/office/workbook.h"

#include <QVariant>

namespace voffice {

// What a report control gives for its printed page's margins.
class PrintMarginSource {
public:
    virtual ~PrintMarginSource() = default;
    virtual double GetPrintHeaderMargin() const = 0;
    virtual double GetPrintFooterMargin() const = 0;
    virtual double GetPrintTopMargin() const = 0;
    virtual double GetPrintBottomMargin() const = 0;
    virtual double GetPrintLeftMargin() const = 0;
    virtual double GetPrintRightMargin() const = 0;
};

class clsExcel {
public:
    double mHeaderMargin = 0, mFooterMargin = 0, mTopMargin = 0, mBottomMargin = 0, mLeftMargin = 0,
           mRightMargin = 0;

    // ---- application, workbooks and sheets ----
    void OpenExcel(const QString& FileName, bool IsVisible = false);
    // Loads the file (.xlsx, .xls or .csv). True in every case, as callers expect: a file that
    // cannot be read leaves a book without sheets (SheetCount 0).
    bool OpenExcelBook(const QString& sFileName, bool IsVisible = false);
    // Saves (bSaveBooks) a book changed through this object to its .xlsx file; raises vb::VbError
    // when no book is open or the save fails (the file then stays as it was).
    void CloseExcel(bool bSaveBooks);
    int SheetCount() const;
    QString SheetName(int sNum) const;
    QVariant SetPageBreakByRow(int SheetNumber, int Row);
    QVariant SetPageBreakByCol(int SheetNumber, int Col);
    void* FindCell(const QString& strFind) const { return nullptr; }
    void AddSheet(const QString& sName);
    // Deletes the sheet; the result is False in every case.
    bool DeleteSheet(int sNum);
    void CopySheet(const QString& sFileName, bool bReName = true);
    [[noreturn]] void RunMarco(const QString& MarcoName);
    bool Visible() const;
    void SetVisible(bool vNewValue);
    void SetPageSetupMargin(int SheetNumber);
    void SetPageSetupMarginEx();
    void ReadPageSetupMarin(int SheetNumber);
    void ReadPageSetupMarinByExcel(const clsExcel& cExcel);
    void ReadPageSetupMarinByExcelRpt(const PrintMarginSource& ExcelRpt);
    bool ReadPageSetupMarinByFileName(const QString& sFileName);

    // ---- cells ----
    QVariant GetCell(int SheetNumber, int Row, const QString& ColKey) const;
    // One cell's value, or rows of values (QVariantList of QVariantList) for a block.
    QVariant GetCellValue(int SheetNumber, int RowStart, int ColumnStart, int ColumnEnd, int RowEnd) const;
    QVariant GetCellByColumn(int SheetNumber, int Row, int Col) const;
    QVariant GetCellByKey(int SheetNumber, const QString& key, int Row) const;
    int GetColumnByKey(int SheetNumber, const QString& key) const;
    QVariant GetCellByName(int SheetNumber, const QString& name) const;
    // The values of a whole column, up to the sheet's last used row.
    QVariant GetHead(int SheetNumber, const QString& Column) const;
    QVariant GetHeadByColumn(int SheetNumber, int ColumnNumber) const;
    void WriteToCellByKey(const QVariant& pValue, int SheetNumber, const QString& key, int Row, int Alignment = 1,
                          bool IsWordWrap = false);
    void WriteToCellByColumn(const QVariant& pValue, int SheetNumber, int ColumnNumber, int Row, int Alignment = 1,
                             bool IsWordWrap = false, int lngRecn = -1);
    void WriteToCell(const QVariant& pValue, int SheetNumber, const QString& Column, int Row, int Alignment = 1,
                     bool IsWordWrap = false, int lngCol = 0, int lngRow = -1);
    void WriteCellNameByKey(const QVariant& pValue, int SheetNumber, const QString& key, int Row);
    void WriteCellNameByColumn(const QVariant& pValue, int SheetNumber, int ColumnNumber, int Row);
    void WriteCellName(const QVariant& pValue, int SheetNumber, const QString& Column, int Row);
    QString GetCellName(int SheetNumber, const QString& Column, int Row) const;
    QString GetCellNameByColumn(int SheetNumber, int ColumnNumber, int Row) const;
    void WriteToHead(const QVariant& pValue, int SheetNumber, const QString& Column);
    void WriteToHeadByColumn(const QVariant& pValue, int SheetNumber, int ColumnNumber); // 0 is column A
    void SetColumnWidthByKey(int SheetNumber, const QString& ColumnStartKey, const QString& ColumnEndKey,
                             double ColumnWidth);
    double GetColumnWidthByKey(int SheetNumber, const QString& ColumnKey) const;
    void SetColumnWidthByColumn(int SheetNumber, int ColumnStartNumber, int ColumnEndNumber, double ColumnWidth);
    double GetColumnWidthByColumn(int SheetNumber, int ColumnNumber) const;
    void SetColumnWidth(int SheetNumber, const QString& ColumnStart, const QString& ColumnEnd, double ColumnWidth);
    double GetColumnWidth(int SheetNumber, const QString& Column) const;
    void SetRowHeight(int SheetNumber, int RowStart, int RowEnd, double RowHeight);
    double GetRowHeight(int SheetNumber, int Row) const;
    Shape* AddLine(int SheetNumber, double BeginX, double BeginY, double EndX, double EndY);
    Shape* AddLightLine(int SheetNumber, double BeginX, double BeginY, double EndX, double EndY);
    Shape* AddRectangle(int SheetNumber, double BeginX, double BeginY, double EndX, double EndY);
    Shape* AddEllipse(int SheetNumber, double BeginX, double BeginY, double EndX, double EndY);
    Shape* AddArc(int SheetNumber, double nLeftRect, double nTopRect, double nRightRect, double nBottomRect,
                  double nXStartArc, double nYStartArc, double nXEndArc, double nYEndArc);
    Shape* AddText(int SheetNumber, double BeginX, double BeginY, const QString& strText);
    void MergeCellsEx(int SheetNumber, const QString& ColumnStart, int RowStart, const QString& ColumnEnd, int RowEnd);
    void MergeCells(int SheetNumber, int ColumnStart, int RowStart, int ColumnEnd, int RowEnd);
    void SetCell(int SheetNumber, const QString& Row, int Column, const QVariant& vData);
    void SetCellText(int SheetNumber, int RowStart, int ColumnStart, int RowEnd, int ColumnEnd, const QVariant& vData);
    void SetCellStateEx(int SheetNumber, int RowStart, int ColStart, int RowEnd, int ColEnd, int Alignment = 1,
                        bool IsWordWrap = false);
    void SetCellState(int SheetNumber, int RowStart, const QString& ColKeyStart, int RowEnd, const QString& ColKeyEnd,
                      int Alignment = 1, bool IsWordWrap = false);
    bool IsRowHidden(int SheetNumber, int lRow) const;
    void SetCellColorEx(int SheetNumber, int RowStart, int ColStart, int RowEnd, int ColEnd, int ColorIndex = kColorNone);
    void SetCellColor(int SheetNumber, int RowStart, const QString& ColKeyStart, int RowEnd, const QString& ColKeyEnd,
                      int ColorIndex = kColorNone);
    // Unguarded, except the by-key forms (0 when the key fails).
    double GetCellLeft(int SheetNumber, const QString& Column, int Row) const;
    double GetCellTop(int SheetNumber, const QString& Column, int Row) const;
    double GetCellRight(int SheetNumber, const QString& Column, int Row) const;
    double GetCellBottom(int SheetNumber, const QString& Column, int Row) const;
    double GetCellLeftByColumn(int SheetNumber, int ColumnNum, int Row) const;
    double GetCellTopByColumn(int SheetNumber, int ColumnNum, int Row) const;
    double GetCellRightByColumn(int SheetNumber, int ColumnNum, int Row) const;
    double GetCellBottomByColumn(int SheetNumber, int ColumnNum, int Row) const;
    double GetCellLeftByKey(int SheetNumber, const QString& key, int Row) const;
    double GetCellTopByKey(int SheetNumber, const QString& key, int Row) const;
    double GetCellRightByKey(int SheetNumber, const QString& key, int Row) const;
    double GetCellBottomByKey(int SheetNumber, const QString& key, int Row) const;

    // For tests and callers that build a book in memory.
    Workbook& Book() { return m_book; }
    bool IsOpen() const { return m_open; }
    bool Changed() const { return m_changed; }

private:
    Worksheet* sheet(int n) const;
    Worksheet& sheetOrRaise(int n) const;
    int keyColumn(int SheetNumber, const QString& key) const; // 0 when the key fails
    void setBlockState(int SheetNumber, const QRect& block, int hAlign, bool wrap);
    double columnPoints(const Worksheet& s, int col) const;
    double rowPoints(const Worksheet& s, int row) const;
    QRectF cellBox(int SheetNumber, const QString& Column, int Row) const; // raises
    Shape* addShape(int SheetNumber, Shape shape);

    mutable Workbook m_book;
    QString m_file;
    bool m_open = false;
    bool m_visible = false;
    bool m_changed = false;
    bool m_writable = false; // the book came from (or goes to) an .xlsx file that may be rewritten
};

} // namespace voffice
