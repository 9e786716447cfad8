#pragma once
// Drawing a filled sheet page by page with QPainter: onto a PDF, a printer or the print preview.
#include "platform/report/chart_module.h"
#include "platform/report/rpt_fill.h"

#include <memory>

class QPainter;
class QPagedPaintDevice;

namespace vrpt {

// The filled rows a renderer draws: a filled sheet, or rows made from a template as they are drawn.
class RptRows {
public:
    virtual ~RptRows() = default;
    // Columns, paper, fonts, floating pictures and charts.
    virtual const RptSheet& layout() const = 0;
    virtual int rowCount() const = 0;
    virtual double rowHeight(int row) const = 0;
    // A cell as filled, its formula computed unless it waits for its page; valid until the next beginPage.
    virtual const RptCell& cell(int row, int col) const = 0;
    virtual QRect mergeAt(int row, int col) const = 0;
    // Whether the cell's formula is computed per page (Page, MaxPage, FieldPageCount).
    virtual bool pageDependent(int row, int col) const = 0;
    // The detail record a row shows, -1 for none.
    virtual int record(int row) const = 0;
    // The row a floating picture of layout() is anchored at.
    virtual int pictureRow(const RptFloatPicture& pic) const { return pic.row; }
    // A new page is drawn: cells made for earlier pages may be let go.
    virtual void beginPage() const {}
};

// A filled sheet as the rows to draw.
class RptSheetRows : public RptRows {
public:
    explicit RptSheetRows(const RptSheet& sheet);
    const RptSheet& layout() const override { return m_sheet; }
    int rowCount() const override { return m_sheet.rowCount(); }
    double rowHeight(int row) const override { return m_sheet.rowHeight(row); }
    const RptCell& cell(int row, int col) const override { return m_sheet.at(row, col); }
    QRect mergeAt(int row, int col) const override { return m_sheet.mergeAt(row, col); }
    bool pageDependent(int row, int col) const override;
    int record(int row) const override;

private:
    const RptSheet& m_sheet;
    std::vector<char> m_pageDependent; // per cell, found once rather than for every page
};

class RptRenderer {
public:
    RptRenderer(const RptSheet& sheet, const RptTable* detail, RptLog log = {});
    // rows outlives the renderer.
    RptRenderer(const RptRows& rows, const RptTable* detail, RptLog log = {});

    // Pages as the sheet's paper and margins hold them.
    int pageCount() const { return int(m_pages.size()); }
    const std::vector<std::vector<int>>& pages() const { return m_pages; }
    // Sheet pixels per printable-area pixel at 96 per inch: below 1 when the sheet is wider than the paper.
    double fitScale() const { return m_fit; }

    // Sets the device's paper, orientation and margins from the sheet and draws every page on it.
    // False when the painter could not start on the device.
    bool print(QPagedPaintDevice& device) const;
    // Draws one page (0-based) with the painter's origin at the printable area's top left, in
    // pixels at 96 per inch scaled by fitScale().
    void drawPage(QPainter& p, int index) const;
    // The text of a cell on a page: page-dependent formulas are computed for that page.
    QString pageText(int row, int col, int index) const;

private:
    void paginate();
    double pageSum(const QString& field, int index) const;

    std::unique_ptr<RptSheetRows> m_own;
    const RptRows& m_rows;
    const RptSheet& m_sheet; // the layout
    const RptTable* m_detail;
    RptLog m_log;

    std::vector<std::vector<int>> m_pages;
    double m_fit = 1;
};

// Draws one cell (its merge's box for a merged one) as a page shows it: background, picture, text in
// its font, alignment and number format, money digit columns, slash and borders. text is the cell's
// unformatted text. The printed pages and the designer's sheet both draw their cells here.
void DrawSheetCell(QPainter& p, const QRectF& box, const RptCell& cell, const QString& text, const RptSheet& sheet);

// What a chart of the sheet shows: its range's numbers, read as the sheet shows them.
ChartData ChartOfSheet(const RptSheet& sheet, const RptChart& chart);
// Draws a chart of the sheet's numbers into box (through the chart module; needs a GUI
// application). Without the module the box says so.
void DrawChart(QPainter& p, const QRectF& box, const RptSheet& sheet, const RptChart& chart);

} // namespace vrpt
