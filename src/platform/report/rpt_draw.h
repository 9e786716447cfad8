#pragma once
// Drawing a filled sheet page by page with QPainter: onto a PDF, a printer or the print preview.
#include "platform/report/chart_module.h"
#include "platform/report/rpt_fill.h"

class QPainter;
class QPagedPaintDevice;

namespace vrpt {

class RptRenderer {
public:
    RptRenderer(const RptSheet& sheet, const RptTable* detail, RptLog log = {});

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
    double pageSum(const QString& field, int index) const;

    const RptSheet& m_sheet;
    const RptTable* m_detail;
    RptLog m_log;
    bool pageDependent(int row, int col) const;

    std::vector<std::vector<int>> m_pages;
    std::vector<char> m_pageDependent; // per cell: its formula is computed per page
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
