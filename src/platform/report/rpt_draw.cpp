/*
 * Splits a sheet's rows into pages when the renderer is built, then paints single pages on a
 * QPainter in pixels at 96 per inch. Rows come through RptRows, while columns, paper and floating
 * items come from its layout sheet. print sets up the device, scales the painter and calls
 * drawPage page by page; a preview can call drawPage itself. drawPage takes its texts from
 * pageText, which evaluates formulas that depend on the page, and hands each box to DrawSheetCell.
 * Page breaks and fit are computed once, so a sheet changed afterwards needs a new renderer.
 */
#include "platform/report/rpt_draw.h"

#include "platform/report/rpt_formula.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <cmath>
#include <map>
#include <set>

namespace vrpt {

namespace {

constexpr double kPxPerMM = 96.0 / 25.4;

// The paper size goes in unturned, because QPageLayout swaps the sides for landscape itself;
// PrintableMM has to transpose them by hand.
QPageLayout SheetPageLayout(const RptPage& page) {
    const QSizeF mm = PaperSizeMM(page.paper);
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter), page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
                       QPageLayout::Millimeter);
}

// The floor of 10 mm keeps both sides positive when margins use up the paper: 210 mm with two
// margins of 110 would give -10. paginate relies on that for a positive fit.
QSizeF PrintableMM(const RptPage& page) {
    QSizeF mm = PaperSizeMM(page.paper);
    if (page.landscape) mm.transpose();
    return {std::max(10.0, mm.width() - page.marginLeft - page.marginRight),
            std::max(10.0, mm.height() - page.marginTop - page.marginBottom)};
}

} // namespace

// Flags lie row by row: with 5 columns, row 2 column 3 is at (2 - 1) * 5 + 2 = 7. They are set
// here once, so a formula changed later is not noticed. The sheet is held by reference and must
// outlive this object.
RptSheetRows::RptSheetRows(const RptSheet& sheet) : m_sheet(sheet) {
    m_pageDependent.assign(size_t(sheet.rowCount()) * sheet.colCount(), 0);
    for (int r = 1; r <= sheet.rowCount(); ++r)
        for (int c = 1; c <= sheet.colCount(); ++c) {
            const QString& f = sheet.at(r, c).formula;
            if (!f.isEmpty() && FormulaUsesPage(f)) m_pageDependent[size_t(r - 1) * sheet.colCount() + (c - 1)] = 1;
        }
}

// valid() comes first because it guards the index; a position outside the sheet counts as not
// page-dependent.
bool RptSheetRows::pageDependent(int row, int col) const {
    return m_sheet.valid(row, col) && m_pageDependent[size_t(row - 1) * m_sheet.colCount() + (col - 1)];
}

// rowRecord may be shorter than the sheet, so rows beyond its end show no record.
int RptSheetRows::record(int row) const {
    return row >= 1 && row - 1 < int(m_sheet.rowRecord.size()) ? m_sheet.rowRecord[row - 1] : -1;
}

// m_own is declared before m_rows in the class and so is built first; swapping the two would bind
// m_rows to an object that does not exist yet. The caller's sheet is not copied and must outlive
// the renderer.
RptRenderer::RptRenderer(const RptSheet& sheet, const RptTable* detail, RptLog log)
    : m_own(std::make_unique<RptSheetRows>(sheet)), m_rows(*m_own), m_sheet(sheet), m_detail(detail), m_log(std::move(log)) {
    paginate();
}

RptRenderer::RptRenderer(const RptRows& rows, const RptTable* detail, RptLog log)
    : m_rows(rows), m_sheet(rows.layout()), m_detail(detail), m_log(std::move(log)) {
    paginate();
}

// The sheet is shrunk to the paper's width but never enlarged: 1000 pixels of columns on 700
// printable ones give a fit of 0.7, and 500 pixels give 1.
void RptRenderer::paginate() {
    const QSizeF printable = PrintableMM(m_sheet.page) * kPxPerMM;
    double width = 0;
    for (int c = 1; c <= m_sheet.colCount(); ++c) width += m_sheet.colWidth(c);
    m_fit = width > printable.width() && width > 0 ? printable.width() / width : 1.0;
    // Row heights are unscaled, so the page is enlarged to match them: at a fit of 0.7, 1000
    // printable pixels hold about 1428 pixels of rows.
    m_pages = PaginateRows(m_rows.rowCount(), m_sheet.page, [this](int r) { return m_rows.rowHeight(r); }, printable / m_fit);
}

bool RptRenderer::print(QPagedPaintDevice& device) const {
    // The layout has to be set before the painter begins, as the first page starts there with the
    // layout then in force.
    device.setPageLayout(SheetPageLayout(m_sheet.page));
    QPainter p;
    if (!p.begin(&device)) return false;
    // Turns sheet pixels into device dots: at 1200 dots per inch and a fit of 0.7 this is 12.5 *
    // 0.7 = 8.75.
    const double scale = device.logicalDpiX() / 96.0 * m_fit;
    for (int i = 0; i < pageCount(); ++i) {
        // The device already stands on its first page after begin, so a page is added only between
        // pages; otherwise the output would open with a blank one.
        if (i > 0) device.newPage();
        // scale() multiplies into the current transform, so without save and restore the second
        // page would be scaled twice.
        p.save();
        p.scale(scale, scale);
        drawPage(p, i);
        p.restore();
    }
    return p.end();
}

double RptRenderer::pageSum(const QString& field, int index) const {
    if (!m_detail) return 0;
    const int f = m_detail->fieldIndex(field);
    if (f < 0) throw std::runtime_error("field");
    // A set, because several rows can show one record: rows with records 4, 4 and 5 add record 4
    // once and record 5 once. Rows without a record are left out.
    std::set<int> records;
    for (int r : m_pages[index])
        if (const int rec = m_rows.record(r); rec >= 0) records.insert(rec);
    double sum = 0;
    for (int rec : records) {
        double v;
        // A value that does not read as a number adds nothing to the sum.
        if (TextToNumber(m_detail->text(rec, f), &v)) sum += v;
    }
    return sum;
}

QString RptRenderer::pageText(int row, int col, int index) const {
    if (row < 1 || row > m_rows.rowCount() || col < 1 || col > m_sheet.colCount()) return QString();
    const RptCell* cell = &m_rows.cell(row, col);
    // Other cells had their formula computed when the sheet was filled, so their text is ready.
    if (!m_rows.pageDependent(row, col)) return cell->text;
    FormulaContext ctx;
    ctx.row = row;
    ctx.col = col;
    // Pages are counted from 0 here but from 1 in formulas.
    ctx.page = index + 1;
    ctx.maxPage = pageCount();
    // A reference to another page-dependent cell yields an empty text instead of evaluating it, so
    // two such cells naming each other cannot recurse.
    ctx.cellText = [this](int r, int c) {
        if (r < 1 || r > m_rows.rowCount() || c < 1 || c > m_sheet.colCount()) return QString();
        return m_rows.pageDependent(r, c) ? QString() : m_rows.cell(r, c).text;
    };
    bool missingField = false;
    ctx.pageSum = [&](const QString& field) {
        // Checked here because pageSum throws for an unknown field. The callback can only return a
        // number, so the failure is kept in missingField and turns the result into an error after
        // the evaluation.
        if (!m_detail || m_detail->fieldIndex(field) < 0) {
            missingField = true;
            return 0.0;
        }
        return pageSum(field, index);
    };
    FormulaResult res = EvaluateFormula(cell->formula, ctx);
    if (missingField) {
        res.ok = false;
        res.error = QStringLiteral("分页小计的字段不存在");
    }
    // The formula and the error go in through one arg() call, which fills both places in a single
    // pass; a percent sign with a digit inside the formula is then not taken for a placeholder.
    if (!res.ok && m_log)
        m_log(QStringLiteral("Recalculate"),
              QStringLiteral("%1%2 =%3: %4").arg(ColumnLetters(col)).arg(row).arg(cell->formula, res.error));
    return res.text();
}

void RptRenderer::drawPage(QPainter& p, int index) const {
    if (index < 0 || index >= pageCount()) return;
    // Must come before the first cell() call of the page, since it may end the life of cells
    // handed out earlier.
    m_rows.beginPage();
    const std::vector<int>& rows = m_pages[index];
    // Indexed by column from 1: colX[c] is the left edge and colX[c + 1] the right one. Widths 50
    // and 80 give colX[1] = 0, colX[2] = 50, colX[3] = 130.
    std::vector<double> colX(m_sheet.colCount() + 2, 0);
    for (int c = 1; c <= m_sheet.colCount(); ++c) colX[c + 1] = colX[c] + m_sheet.colWidth(c);
    // Indexed by place on the page from 0, not by sheet row; the last entry is the page's bottom
    // edge.
    std::vector<double> rowY(rows.size() + 1, 0);
    std::map<int, int> slotOfRow; // sheet row -> its place on this page
    for (size_t i = 0; i < rows.size(); ++i) {
        rowY[i + 1] = rowY[i] + m_rows.rowHeight(rows[i]);
        slotOfRow[rows[i]] = int(i);
    }
    auto slot = [&](int row) {
        auto it = slotOfRow.find(row);
        return it == slotOfRow.end() ? -1 : it->second;
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = rows[i];
        for (int c = 1; c <= m_sheet.colCount(); ++c) {
            const QRect m = m_rows.mergeAt(r, c);
            QRectF box(colX[c], rowY[i], m_sheet.colWidth(c), m_rows.rowHeight(r));
            int anchorRow = r, anchorCol = c;
            if (m.isValid()) {
                // A merge is drawn once per page, from its first row on this page, over its rows that follow here.
                const bool firstHere = r == m.top() || (i > 0 && rows[i - 1] != r - 1) || i == 0;
                // With a merge over rows 5 to 8 and a page holding rows 1, 2, 7, 8, row 7 follows
                // row 2 and so starts the part drawn here; the loop below extends it to row 8.
                if (c != m.left() || !firstHere) continue;
                int last = int(i);
                while (last + 1 < int(rows.size()) && rows[last + 1] == rows[last] + 1 && rows[last + 1] <= m.bottom()) ++last;
                box = QRectF(QPointF(colX[m.left()], rowY[i]), QPointF(colX[m.right() + 1], rowY[last + 1]));
                // Content comes from the merge's top left cell even when that row is on an earlier
                // page, so RptRows must be able to supply rows outside the current page.
                anchorRow = m.top();
                anchorCol = m.left();
            }
            const RptCell& cell = m_rows.cell(anchorRow, anchorCol);
            const RptCell& own = m_rows.cell(r, c);
            // own differs from cell only where a merge continues from an earlier page; it supplies
            // the look when the anchor cell is empty.
            DrawSheetCell(p, box, cell.isEmpty() ? own : cell, pageText(anchorRow, anchorCol, index), m_sheet);
        }
    }
    // Floating pictures and charts on the page that holds their anchor row.
    for (const RptFloatPicture& pic : m_sheet.pictures) {
        const int at = m_rows.pictureRow(pic);
        if (at < 1 || at > m_rows.rowCount() || slot(at) < 0 || pic.image.isNull()) continue;
        // A column outside the sheet is pulled to the nearest one. The inner max keeps clamp's
        // bounds in order for a sheet without columns.
        const int col = std::clamp(pic.col, 1, std::max(1, m_sheet.colCount()));
        // A width or height of 0 means the image's own size, its pixels taken as sheet pixels.
        const QRectF box(colX[col] + pic.x, rowY[slot(at)] + pic.y, pic.width > 0 ? pic.width : pic.image.width(),
                         pic.height > 0 ? pic.height : pic.image.height());
        p.drawImage(box, pic.image);
    }
    for (const RptChart& ch : m_sheet.charts) {
        if (ch.row < 1 || ch.row > m_rows.rowCount() || slot(ch.row) < 0) continue;
        const int col = std::clamp(ch.col, 1, std::max(1, m_sheet.colCount()));
        DrawChart(p, QRectF(colX[col], rowY[slot(ch.row)], ch.width, ch.height), m_sheet, ch);
    }
}

namespace {

// The pen of a cell's border lines and slash: its style and colour.
QPen BorderPen(const RptCell& cell) {
    // Indexed by the border style, so LineStyleCount must not exceed these seven entries; a new
    // style needs its own entry. Medium and thick are solid lines told apart by width.
    static const Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::SolidLine, Qt::SolidLine, Qt::DotLine,
                                           Qt::DashLine,  Qt::DashDotLine, Qt::DashDotDotLine};
    const int style = std::clamp(cell.borderStyle, 0, int(LineStyleCount) - 1);
    const double width = style == LineMedium ? 2 : style == LineThick ? 3 : 1;
    return QPen(cell.borderColor.isValid() ? cell.borderColor : QColor(Qt::black), width, kStyles[style]);
}

} // namespace

// Later layers cover earlier ones: the background goes first and the borders last, so neither fill
// nor picture hides the cell's own lines.
void DrawSheetCell(QPainter& p, const QRectF& box, const RptCell& cell, const QString& rawText, const RptSheet& sheet) {
    if (cell.backColor.isValid()) p.fillRect(box, cell.backColor);
    const QRectF inner = box.adjusted(2, 1, -2, -1);
    if (!cell.picture.isNull()) {
        if (cell.pictureMode == 1) {
            p.drawImage(inner, cell.picture);
        } else {
            // Any mode but 1 keeps the proportions and centres the picture: 200 by 100 in an inner
            // box of 76 by 18 becomes 36 by 18.
            QSizeF s = QSizeF(cell.picture.size()).scaled(inner.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(inner.center() - QPointF(s.width() / 2, s.height() / 2), s), cell.picture);
        }
    }
    const QString text = cell.moneyHead ? QStringLiteral("亿千百十万千百十元角分")
                                        : FormattedText(rawText, cell.numberKind, cell.decimals, cell.dateFormat);
    if (!text.isEmpty()) {
        const QString family = cell.fontName.isEmpty() ? sheet.defaultFont : cell.fontName;
        // Points to pixels at 96 per inch: 12 points are 16 pixels. The minimum of 1 is needed
        // because a font's pixel size must be positive.
        const int px = std::max(1, int(std::lround((cell.fontSize > 0 ? cell.fontSize : sheet.defaultFontSize) * 96.0 / 72.0)));
        // The painter keeps its font between cells, so a new one is built only when something
        // differs.
        const QFont& now = p.font();
        if (now.families().value(0) != family || now.pixelSize() != px || now.bold() != cell.bold ||
            now.italic() != cell.italic || now.underline() != cell.underline) {
            QFont font;
            // The fallbacks are TrueType fonts, so the PDF's texts stay searchable.
            font.setFamilies({family, QStringLiteral("Droid Sans Fallback"), QStringLiteral("DejaVu Sans")});
            font.setPixelSize(px);
            font.setBold(cell.bold);
            font.setItalic(cell.italic);
            font.setUnderline(cell.underline);
            p.setFont(font);
        }
        p.setPen(cell.textColor.isValid() ? cell.textColor : QColor(Qt::black));
        double number;
        // The unformatted text is tested, since a formatted one may no longer read as a number.
        // number holds a value only when isNumber is true.
        const bool isNumber = TextToNumber(rawText, &number);
        if ((cell.money && isNumber) || cell.moneyHead) {
            // Eleven digit columns, 亿 down to 分, the amount's digits from the right (a heading
            // cell shows the columns' names).
            const int digitSlots = 11;
            const double w = inner.width() / digitSlots;
            QString digits = text;
            if (!cell.moneyHead) {
                // The amount in hundredths without a decimal point: -12.5 becomes 1250, then
                // "-1250", whose last 0 lands in the rightmost column.
                digits = QString::number(std::llround(std::fabs(number) * 100));
                if (number < 0) digits.prepend('-');
            }
            p.save();
            // A pen of width 0 stays one device pixel wide at whatever scale the page is drawn.
            p.setPen(QPen(QColor(160, 160, 160), 0));
            for (int i = 1; i < digitSlots; ++i) p.drawLine(QPointF(inner.left() + i * w, box.top()), QPointF(inner.left() + i * w, box.bottom()));
            p.restore();
            for (int i = 0; i < digits.size() && i < digitSlots; ++i) {
                const QRectF slot(inner.right() - (i + 1) * w, inner.top(), w, inner.height());
                p.drawText(slot, Qt::AlignCenter, QString(digits[digits.size() - 1 - i]));
            }
        } else {
            // Without an explicit alignment numbers go right and other texts left.
            int h = cell.hAlign == 1 ? Qt::AlignLeft : cell.hAlign == 2 ? Qt::AlignHCenter : cell.hAlign == 3 ? Qt::AlignRight
                                                        : (isNumber ? Qt::AlignRight : Qt::AlignLeft);
            int v = cell.vAlign == 1 ? Qt::AlignTop : cell.vAlign == 3 ? Qt::AlignBottom : Qt::AlignVCenter;
            QTextOption opt(Qt::Alignment(h | v));
            opt.setWrapMode(cell.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
            // Qt clips a text that does not fit to the rectangle it is drawn in; one that fits goes
            // without a clip, which in a PDF is a saved and restored state written out whole.
            p.drawText(inner, text, opt);
        }
    }
    if (cell.slash) {
        p.save();
        QPen pen = BorderPen(cell);
        // The slash keeps the border's colour and style but stays one pixel wide, even with thick
        // borders.
        pen.setWidthF(1);
        p.setPen(pen);
        if (cell.slash == SlashDown) p.drawLine(box.topLeft(), box.bottomRight());
        else p.drawLine(box.bottomLeft(), box.topRight());
        p.restore();
    }
    if (cell.borders) {
        p.save();
        p.setPen(BorderPen(cell));
        if (cell.borders & BorderLeft) p.drawLine(box.topLeft(), box.bottomLeft());
        if (cell.borders & BorderTop) p.drawLine(box.topLeft(), box.topRight());
        if (cell.borders & BorderRight) p.drawLine(box.topRight(), box.bottomRight());
        if (cell.borders & BorderBottom) p.drawLine(box.bottomLeft(), box.bottomRight());
        p.restore();
    }
}

} // namespace vrpt
