// Totals and subtotals of grids.
#include "data/grid_totals.h"

#include "core/error_block.h"
#include "data/grid_load.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"

#include <QGuiApplication>
#include <QSet>
#include <cmath>

namespace mdlGridEx {
namespace {

const QString kSubtotal = QStringLiteral("小计：");
const QString kTotal = QStringLiteral("合计：");

bool isSumType(int type) {
    return type == vgrid::DataType::Long || type == vgrid::DataType::Double;
}

bool isPriceKey(const QString& key) {
    static const QSet<QString> prices{QStringLiteral("price"), QStringLiteral("agio"),
                                      QStringLiteral("cjprice"), QStringLiteral("originprice")};
    return prices.contains(key.toLower());
}

// The hourglass for the length of a load, put back however it ends.
struct WaitCursor {
    // False without a GUI application object. The destructor tests the same flag, so set and
    // restore stay paired.
    bool on = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    WaitCursor() {
        if (on) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (on) QGuiApplication::restoreOverrideCursor();
    }
};

// Restores the state it found rather than switching redraw on, so a caller that already holds
// redraw off keeps it off.
struct RedrawOff {
    vgrid::FlexGrid* grid;
    bool was;
    explicit RedrawOff(vgrid::FlexGrid* g) : grid(g), was(g->Redraw()) { grid->SetRedraw(false); }
    ~RedrawOff() { grid->SetRedraw(was); }
};

// The running sum lives in the cell as text, rounded to 15 digits at each step: 0.1 plus 0.2 is
// stored as "0.3". A blank or label cell counts as 0.
void addInto(vgrid::FlexGrid* grid, int r, int c, double v) {
    grid->SetTextMatrix(r, c, SumText(CellNumber(grid->TextMatrix(r, c)) + v));
}

// A row that LoadGridByRsSum wrote as a subtotal.
bool isSubtotalRow(const vgrid::FlexGrid* grid, int r, int labelCol) {
    return grid->RowData(r).toInt() == 1 && grid->TextMatrix(r, labelCol) == kSubtotal;
}

// The rows a total counts: only subtotal rows when asked, otherwise every row that is not a
// subtotal, so nothing is counted twice. A RowData of 1 alone may be a record's ID.
bool countsForTotal(const vgrid::FlexGrid* grid, int r, int labelCol, bool subtotalOnly) {
    return isSubtotalRow(grid, r, labelCol) == subtotalOnly;
}

// A total row at `total` over the rows above it: zeros first where asked, then the label, then the sums.
void writeTotalRow(vgrid::FlexGrid* grid, int total, bool subtotalOnly, bool skipPrices, bool zeroFirst) {
    const int label = GridLabelCol(grid);
    QVector<int> cols;
    for (int c = grid->FixedCols(); c < grid->Cols(); ++c)
        if (isSumType(grid->ColDataType(c)) && !(skipPrices && isPriceKey(grid->ColKey(c)))) cols << c;
    // A reused total row still holds its last sums, and addInto would add onto them. Price columns
    // are zeroed too although skipPrices keeps them out of the sums, so they show 0.
    if (zeroFirst)
        for (int c = grid->FixedCols(); c < grid->Cols(); ++c)
            if (isSumType(grid->ColDataType(c))) grid->SetTextMatrix(total, c, QStringLiteral("0"));
    grid->SetTextMatrix(total, label, kTotal);
    for (int r = grid->FixedRows(); r < total; ++r) {
        if (!countsForTotal(grid, r, label, subtotalOnly)) continue;
        for (int c : cols)
            addInto(grid, total, c, CellNumber(grid->TextMatrix(r, c)));
    }
}

// Ratio cells of a total row from its own sums; a base of 0 shows `zeroText`.
void recomputeRatio(const vgrid::FlexGrid* grid, QHash<int, QString>& row, const char* ratio, const char* part,
                    const char* base, const QString& zeroText) {
    const int rc = grid->ColIndex(QString::fromLatin1(ratio));
    const int pc = grid->ColIndex(QString::fromLatin1(part));
    const int bc = grid->ColIndex(QString::fromLatin1(base));
    if (rc <= 0 || pc < 0 || bc < 0) return;
    // A base missing from row reads as empty text and so as 0. A part of 30 on a base of 120 gives
    // "25".
    const double b = CellNumber(row.value(bc));
    row[rc] = b == 0 ? zeroText : SumText(100.0 * CellNumber(row.value(pc)) / b);
}

int appendRow(vgrid::FlexGrid* grid) {
    grid->SetRows(grid->Rows() + 1);
    return grid->Rows() - 1;
}

} // namespace

namespace {

// A plain decimal of at most 15 digits ("-12.5"): its digits as a whole number and a power of ten are
// both exact, so one division gives the nearest double, as the full reading would. Totals read every
// cell of a column; most are of this form. False for any other text.
bool plainDecimal(const QString& text, double* value) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    qint64 whole = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char16_t ch = text[i].unicode();
        if (ch >= u'0' && ch <= u'9') {
            // Fifteen digits stay below 2^53, so the whole number is exact in a double. Leading
            // zeros count as well; a longer text is left to CellNumber.
            if (++digits > 15) return false;
            whole = whole * 10 + (ch - u'0');
            if (point) ++decimals;
        } else if (ch == u'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    static constexpr double kTen[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // "-12.5" gives whole 125 and decimals 1, so 125 / 10, then the sign. decimals cannot exceed
    // digits, so the index stays within the 16 entries.
    const double v = double(whole) / kTen[decimals];
    *value = negative ? -v : v;
    return true;
}

} // namespace

double CellNumber(const QString& text) {
    if (double v = 0; plainDecimal(text, &v)) return v;
    const int n = int(text.size());
    int i = 0;
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    QByteArray num;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) num += char(text[i++].unicode());
    bool digits = false, point = false;
    while (i < n) {
        const QChar ch = text[i];
        if (ch.isDigit() && ch.unicode() < 128) {
            num += char(ch.unicode());
            digits = true;
        } else if (ch == u'.' && !point) {
            num += '.';
            point = true;
        } else {
            break;
        }
        ++i;
    }
    if (!digits) return 0;
    // The exponent is taken only when digits follow: "5e2" is 500, "5e" is 5. It is needed for
    // sums SumText itself wrote, such as "1e+15".
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        int j = i + 1;
        QByteArray exp("e");
        if (j < n && (text[j] == u'+' || text[j] == u'-')) exp += char(text[j++].unicode());
        const int start = j;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128)
            exp += char(text[j++].unicode());
        if (j > start) num += exp;
    }
    bool ok = false;
    const double v = num.toDouble(&ok);
    // A number beyond the range of double, such as "1e999", counts as 0, so it cannot turn a whole
    // total into infinity.
    return ok && std::isfinite(v) ? v : 0;
}

QString SumText(double value) {
    if (value == 0) return QStringLiteral("0"); // no "-0"
    // Fifteen significant digits hide the binary tail of a sum (0.30000000000000004 becomes 0.3).
    // From 1e15 on the text switches to exponent form.
    return QString::number(value, 'g', 15);
}

// First visible column that is not fixed, or 0 when all of them are hidden. Labels are written and
// later looked for here, so hiding or showing columns in between changes where a label is sought.
int GridLabelCol(const vgrid::FlexGrid* grid) {
    for (int c = grid->FixedCols(); c < grid->Cols(); ++c)
        if (!grid->ColHidden(c)) return c;
    return 0;
}

bool IsSumCol(const vgrid::FlexGrid* grid, int col) {
    return isSumType(grid->ColDataType(col));
}

// Leaves the grid untouched. The ratios come last because they read the sums just entered and
// replace what totals held for the ratio column.
QHash<int, QString> TotalRowTexts(const vgrid::FlexGrid* grid, const QHash<int, double>& totals) {
    QHash<int, QString> row;
    row[GridLabelCol(grid)] = kTotal;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        row[it.key()] = SumText(it.value());
    // Without a text of its own for a zero base, a share shows nothing rather than failing.
    recomputeRatio(grid, row, "PerSumLR", "SumLR", "SumRealPrice", QString());
    recomputeRatio(grid, row, "PerAmount", "IncAmount", "PreAmount", QStringLiteral("100"));
    recomputeRatio(grid, row, "PerSumPrice", "IncSumPrice", "PreSumPrice", QStringLiteral("100"));
    return row;
}

SubtotalAppender::SubtotalAppender(vgrid::FlexGrid* grid, bool subtotal, QVector<int> sumCols)
    : m_grid(grid), m_subtotal(subtotal), m_sumCols(std::move(sumCols)), m_label(GridLabelCol(grid)),
      m_groupStart(grid->Rows()) {}

// Sums the rows from m_groupStart to the end into a new row. RowData 1 and the label together are
// what isSubtotalRow tests. The label goes in after the sums, so it wins if its column is also
// summed.
void SubtotalAppender::closeGroup(bool numbered) {
    const int r = appendRow(m_grid);
    for (int g = m_groupStart; g < r; ++g)
        for (const int c : m_sumCols)
            addInto(m_grid, r, c, CellNumber(m_grid->TextMatrix(g, c)));
    m_grid->SetRowData(r, 1);
    if (numbered) m_grid->SetTextMatrix(r, 0, QString::number(r));
    m_grid->SetTextMatrix(r, m_label, kSubtotal);
    m_groupStart = r + 1;
}

// Only the previous row's key is compared, so rows must come sorted: A, A, B closes A's group
// before B's row is added, while A, B, A gives three groups. Closing comes before appendRow, as
// closeGroup sums up to the grid's end.
void SubtotalAppender::Append(const QString& groupKey, const std::function<void(int)>& write) {
    if (m_subtotal) {
        if (!m_first && groupKey != m_prevKey) closeGroup(true);
        m_prevKey = groupKey;
    }
    m_first = false;
    const int r = appendRow(m_grid);
    write(r);
    // After write, so that nothing it left in RowData can make a data row pass for a subtotal.
    m_grid->SetRowData(r, 0);
    m_grid->SetTextMatrix(r, 0, QString::number(r - m_grid->FixedRows() + 1));
    ++m_loaded;
}

void SubtotalAppender::Finish() {
    if (m_subtotal && !m_first) closeGroup(false);
    // A second Finish adds nothing until Append has run again.
    m_first = true;
}

// True after a load, an empty value when there was nothing to load, false when the load failed;
// callers must tell empty from false.
QVariant LoadGridByRsSum(vgrid::FlexGrid* grid, vdb::Recordset* rs, bool bSubtotal, bool bTotal, bool bClear,
                         int merge, int page, int pageSize) {
    if (!grid || !rs) return {};
    WaitCursor wait;
    return ErrorBlock("mdlGridEx", "LoadGridByRsSum", {}, QVariant(false), [&]() -> QVariant {
        grid->SetMergeCells(merge == 1 ? vgrid::MergeMode::RestrictColumns : vgrid::MergeMode::FixedOnly);
        if (bClear) grid->SetRows(grid->FixedRows());
        MaterializeVirtualRows(grid);
        const int fixed = grid->FixedRows();
        const QVector<FieldColumn> bound = MatchFieldColumns(grid, *rs);
        QVector<FieldColumn> sums;
        for (const FieldColumn& fc : bound)
            if (isSumType(grid->ColDataType(fc.col))) sums << fc;
        const int count = rs->RecordCount();
        if (count < 1) return {};
        // Page 3 of 50 rows skips 100 and starts at record 101, positions being counted from 1. A
        // page below 1 is taken as page 1, and a page size of 0 skips nothing.
        const int skip = pageSize != 0 ? std::max(0, page - 1) * pageSize : 0;
        if (skip >= count) return {};
        rs->SetAbsolutePosition(skip + 1);

        // A grouping field the record set lacks puts every row in one group.
        const int groupField = bSubtotal && grid->Cols() > 1 ? rs->FieldIndex(grid->ColKey(1)) : -1;
        RedrawOff hold(grid);
        QVector<int> sumCols;
        for (const FieldColumn& fc : sums)
            sumCols << fc.col;
        SubtotalAppender rows(grid, bSubtotal, sumCols);
        while (!rs->EOF_() && (rows.DataRows() < pageSize || pageSize <= 1)) {
            const QString key = groupField >= 0 ? GridCellText(rs->Value(groupField)) : QString();
            rows.Append(key, [&](int r) { WriteFieldColumns(grid, *rs, bound, r); });
            rs->MoveNext();
        }
        if (grid->Rows() == fixed) return {};
        // Closes the last group, which has no following key to close it, before the total reads
        // the subtotal rows.
        rows.Finish();
        if (bTotal) {
            // The rows on the grid: every row, or only the subtotal rows when there are subtotals.
            const int t = appendRow(grid);
            const int label = GridLabelCol(grid);
            grid->SetTextMatrix(t, label, kTotal);
            for (int r = fixed; r < t; ++r) {
                if (bSubtotal && grid->RowData(r).toInt() != 1) continue;
                for (const int c : sumCols)
                    addInto(grid, t, c, CellNumber(grid->TextMatrix(r, c)));
            }
            // Summed ratio columns hold sums of shares, 20 and 30 as 50. They are worked out again
            // from the total's own sums, and only cells that changed are written.
            QHash<int, QString> texts;
            for (int c = 0; c < grid->Cols(); ++c)
                texts[c] = grid->TextMatrix(t, c);
            // Without a text of its own for a zero base, a share shows nothing rather than a sum of shares.
            recomputeRatio(grid, texts, "PerSumLR", "SumLR", "SumRealPrice", QString());
            recomputeRatio(grid, texts, "PerAmount", "IncAmount", "PreAmount", QStringLiteral("100"));
            recomputeRatio(grid, texts, "PerSumPrice", "IncSumPrice", "PreSumPrice", QStringLiteral("100"));
            for (auto it = texts.cbegin(); it != texts.cend(); ++it)
                if (grid->TextMatrix(t, it.key()) != it.value()) grid->SetTextMatrix(t, it.key(), it.value());
        }
        GridFitRowNoCol(grid);
        return true;
    });
}

// The row is new, so no zeros are needed; a column stays blank if no row counts. Price columns are
// summed here, which GridAddTotalRow leaves out.
void GridAddTotalRowByRs(vgrid::FlexGrid* grid, vdb::Recordset* rs, bool bSubtotalOnly) {
    Q_UNUSED(rs); // the sums come from the grid's own cells
    if (!grid) return;
    MaterializeVirtualRows(grid);
    const int t = appendRow(grid);
    writeTotalRow(grid, t, bSubtotalOnly, false, false);
}

void GridAddTotalRow(vgrid::FlexGrid* grid, bool bSubtotalOnly, bool bNewRow) {
    if (!grid) return;
    MaterializeVirtualRows(grid);
    const int last = grid->Rows() - 1;
    const bool reuse =
        !bNewRow && last >= grid->FixedRows() && grid->TextMatrix(last, GridLabelCol(grid)) == kTotal;
    const int t = reuse ? last : appendRow(grid);
    writeTotalRow(grid, t, bSubtotalOnly, true, true);
}

void RefreshGridTotalRow(vgrid::FlexGrid* grid) {
    if (!grid || grid->Rows() <= grid->FixedRows()) return;
    MaterializeVirtualRows(grid);
    const int last = grid->Rows() - 1;
    const int t = grid->TextMatrix(last, GridLabelCol(grid)) == kTotal ? last : appendRow(grid);
    grid->SetIsSubtotal(t, true);
    writeTotalRow(grid, t, false, true, true);
}

namespace {

// Every failing statement of a sum grid is passed over: it never fails towards its caller.
template <class F> void quietly(F&& body) {
    // Only exceptions derived from std::exception are passed over. Callers wrap small steps, so
    // one failure costs that step and the rest still runs.
    try {
        body();
    } catch (const std::exception&) {
    }
}

} // namespace

// Resets row 0 of the sum grid and returns the columns to add up. Both grids share column indexes,
// so the narrower one sets the limit. Without data rows no label is written and the list is empty.
QVector<int> StartSumGrid(vgrid::FlexGrid* detail, vgrid::FlexGrid* sum) {
    if (!detail || !sum) return {};
    quietly([&] {
        if (sum->Rows() < 1) sum->SetRows(1);
    });
    const int fromCol = detail->FixedCols(), toCol = std::min(detail->Cols(), sum->Cols());
    for (int c = fromCol; c < toCol; ++c)
        quietly([&] { sum->SetTextMatrix(0, c, QStringLiteral("0")); });
    if (detail->FixedRows() >= detail->Rows()) return {};
    const int label = GridLabelCol(detail);
    if (label > 0 && label < sum->Cols()) quietly([&] { sum->SetTextMatrix(0, label, kTotal); });
    QVector<int> cols;
    for (int c = fromCol; c < toCol; ++c)
        if (isSumType(detail->ColDataType(c)) && !isPriceKey(detail->ColKey(c))) cols << c;
    return cols;
}

// Needs the finished sums in row 0, so it runs last. SumLR 30 on SumCost 120 gives 25; a missing
// or zero cost leaves the rate cell as it is.
void FinishSumGrid(vgrid::FlexGrid* detail, vgrid::FlexGrid* sum) {
    if (!detail || !sum) return;
    quietly([&] {
        const int rate = sum->ColIndex(QStringLiteral("SumLRRate"));
        if (rate <= 0) return;
        const int lr = sum->ColIndex(QStringLiteral("SumLR")),
                  cost = sum->ColIndex(QStringLiteral("SumCost"));
        const double lrv = lr >= 0 ? CellNumber(sum->TextMatrix(0, lr)) : 0;
        const double costv = cost >= 0 ? CellNumber(sum->TextMatrix(0, cost)) : 0;
        if (costv != 0) sum->SetTextMatrix(0, rate, SumText(100.0 * lrv / costv));
    });
    quietly([&] { sum->SetColWidth(0, detail->ColWidth(0)); });
}

void RefreshSumGrid(vgrid::FlexGrid* detail, vgrid::FlexGrid* sum) {
    if (!detail || !sum) return;
    const QVector<int> cols = StartSumGrid(detail, sum);
    if (detail->FixedRows() >= detail->Rows()) return;
    const int io = detail->ColIndex(QStringLiteral("StockIO"));
    QVector<double> totals(cols.size(), 0.0);
    for (int r = detail->FixedRows(); r < detail->Rows(); ++r) {
        quietly([&] {
            if (detail->RowOutlineLevel(r) != 0) return;
            // StockIO works as a multiplier: a row with 5 and -1 counts as -5, and an empty
            // StockIO counts as 0, which drops the row. Without the column each row counts once.
            const double factor = io > 0 ? CellNumber(detail->TextMatrix(r, io)) : 1.0;
            for (int i = 0; i < cols.size(); ++i)
                totals[i] += CellNumber(detail->TextMatrix(r, cols[i])) * factor;
        });
    }
    for (int i = 0; i < cols.size(); ++i)
        quietly([&] {
            // The cell holds the "0" from StartSumGrid; without that reset the sums of the
            // previous call would be added again.
            sum->SetTextMatrix(0, cols[i], SumText(CellNumber(sum->TextMatrix(0, cols[i])) + totals[i]));
        });
    FinishSumGrid(detail, sum);
}

} // namespace mdlGridEx
