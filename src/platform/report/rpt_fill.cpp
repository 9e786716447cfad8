/*
 * Turns a template into rows that can be shown and printed. FillSheet replaces bound fields by
 * record values and repeats each band once per record, rewriting formulas so that they still point
 * at the right rows. ComputeFormulas then works on the filled texts, so it has to run after the
 * fill. FormattedText derives the shown text from a cell's plain text and leaves the cell alone,
 * so formulas go on reading unformatted values. The pagination functions only hand out row numbers
 * and change nothing in the sheet.
 */
#include "platform/report/rpt_fill.h"

#include "platform/db/recordset.h"
#include "platform/report/rpt_formula.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace vrpt {

int RptTable::fieldIndex(const QString& name) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString RptTable::text(int row, int field) const {
    // Covers the -1 that fieldIndex gives for an unknown name, and a row shorter than the field
    // list.
    if (row < 0 || row >= int(rows.size()) || field < 0 || field >= int(rows[row].size())) return QString();
    const QVariant& v = rows[row][field];
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == QMetaType::Double) return NumberText(v.toDouble());
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        // A time of exactly midnight counts as no time: 2024-03-05 00:00:00 becomes 2024-03-05,
        // while 08:30 on that day keeps its time.
        return dt.time() == QTime(0, 0) ? dt.toString("yyyy-MM-dd") : dt.toString("yyyy-MM-dd HH:mm:ss");
    }
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString("yyyy-MM-dd");
    return v.toString();
}

RptTable TableFromRecordset(vdb::Recordset& rs) {
    RptTable t;
    const int n = rs.FieldCount();
    for (int i = 0; i < n; ++i) t.fields << rs.Fields(i).Name();
    if (rs.IsEmpty()) return t;
    rs.MoveFirst();
    while (!rs.EOF_()) {
        std::vector<QVariant> row(n);
        for (int i = 0; i < n; ++i) row[i] = rs.Value(i);
        t.rows.push_back(std::move(row));
        rs.MoveNext();
    }
    return t;
}

// A dot in first place does not name a list, so .Qty belongs to detail and keeps its dot as part
// of the name.
QString FieldListName(const QString& f) {
    const int dot = f.indexOf('.');
    return dot > 0 ? f.left(dot).toLower() : QStringLiteral("detail");
}

QString FieldName(const QString& f) {
    const int dot = f.indexOf('.');
    return dot > 0 ? f.mid(dot + 1) : f;
}

// With band 5..6 and extra 4 (three copies), a formula outside the band sees A8 become A12, A5:A6
// become A5:A10 and a lone A6 stay A6. A formula inside the band keeps A5:A6, since that means its
// own copy.
void MapBandFormulas(RptSheet& sheet, int b1, int b2, int extra) {
    // References below the band move down, ranges over the band grow over all its copies, and
    // references inside a copy point into that copy.
    auto mapFor = [&](bool inBand) {
        // Captured by value, because the returned function outlives the inBand parameter of the
        // call that made it.
        return [=](const QRect& r, bool isRange) {
            if (inBand && r.top() >= b1 && r.bottom() <= b2) return r;
            int top = r.top() > b2 ? r.top() + extra : r.top();
            int bottom = r.bottom() >= b1 ? r.bottom() + extra : r.bottom();
            if (!isRange && r.top() >= b1 && r.top() <= b2) bottom = top = r.top(); // a lone band cell: the first copy
            return QRect(QPoint(r.left(), top), QPoint(r.right(), bottom));
        };
    };
    for (int r = 1; r <= sheet.rowCount(); ++r) {
        const bool inBand = r >= b1 && r <= b2;
        for (int c = 1; c <= sheet.colCount(); ++c) {
            RptCell& cell = sheet.at(r, c);
            if (!cell.formula.isEmpty()) cell.formula = MapFormulaRefs(cell.formula, mapFor(inBand));
        }
    }
}

// Only a reference lying wholly in the first copy moves. With band 5..6 and shift 2, A5*B1 becomes
// A7*B1, and a range already grown to A5:A10 stays, as it means all copies.
QString MapCopyFormula(const QString& formula, int b1, int b2, int shift) {
    return MapFormulaRefs(formula, [&](const QRect& r, bool) {
        const bool in = r.top() >= b1 && r.bottom() <= b2;
        return in ? r.translated(0, shift) : r;
    });
}

void BindTypedFields(RptSheet& sheet) {
    // The designer shows a bound field as "#list.Field"; a cell that was given that text binds the
    // field as well, so every cell (text, QR or bar code) takes the same value.
    static const QRegularExpression typedField(QStringLiteral("^#([A-Za-z_][A-Za-z0-9_]*\\.[A-Za-z_][A-Za-z0-9_]*)$"));
    for (int r = 1; r <= sheet.rowCount(); ++r)
        for (int c = 1; c <= sheet.colCount(); ++c) {
            RptCell& cell = sheet.at(r, c);
            // A cell that is bound or has a formula is left as it is. The # must be the very first
            // character, though blanks after the name are allowed; a text without a dot, such as
            // #12, stays a text.
            if (!cell.dataField.isEmpty() || !cell.formula.isEmpty() || !cell.text.startsWith(QLatin1Char('#'))) continue;
            const QRegularExpressionMatch m = typedField.match(cell.text.trimmed());
            if (!m.hasMatch()) continue;
            cell.dataField = m.captured(1);
            cell.text.clear();
        }
}

namespace {

bool IsMainField(const QString& f) { return FieldListName(f) == QLatin1String("main"); }

// Repeats the band b1..b2 `copies` times, moving the rows below down; formulas follow the rows.
void RepeatBand(RptSheet& sheet, int b1, int b2, int copies) {
    const int h = b2 - b1 + 1;
    const int extra = (copies - 1) * h;
    // Must come before the insert, as MapBandFormulas recognises band cells by their old row
    // numbers.
    MapBandFormulas(sheet, b1, b2, extra);
    if (copies <= 1) return;
    std::vector<QRect> bandMerges;
    for (const QRect& m : sheet.merges())
        if (m.top() >= b1 && m.bottom() <= b2) bandMerges.push_back(m);
    sheet.insertRows(b2 + 1, extra);
    for (int k = 1; k < copies; ++k) {
        for (int i = 0; i < h; ++i) {
            const int src = b1 + i, dst = b1 + k * h + i;
            sheet.setRowHeight(dst, sheet.rowHeight(src) == sheet.defaultRowHeight ? 0 : sheet.rowHeight(src));
            for (int c = 1; c <= sheet.colCount(); ++c) {
                RptCell& d = sheet.at(dst, c);
                // The data field is copied along, which is how FillSheet finds a bound cell in
                // each copy.
                d = sheet.at(src, c);
                // The source formula is already mapped by MapBandFormulas, so the copy needs
                // nothing but the shift.
                if (!d.formula.isEmpty()) d.formula = MapCopyFormula(d.formula, b1, b2, k * h);
            }
        }
        for (const QRect& m : bandMerges) sheet.merge(m.translated(0, k * h));
    }
}

} // namespace

// Rows between two bound rows belong to the band even without fields of their own: detail fields
// in rows 5 and 7 give the band 5..7. Main fields never open or widen a band.
std::vector<RptBand> ListBands(const RptSheet& sheet) {
    std::vector<RptBand> bands;
    for (int r = 1; r <= sheet.rowCount(); ++r)
        for (int c = 1; c <= sheet.colCount(); ++c) {
            const QString& f = sheet.at(r, c).dataField;
            if (f.isEmpty() || IsMainField(f)) continue;
            const QString list = FieldListName(f);
            auto it = std::find_if(bands.begin(), bands.end(), [&](const RptBand& b) { return b.list == list; });
            if (it == bands.end()) bands.push_back({list, r, r});
            else it->last = r;
        }
    std::sort(bands.begin(), bands.end(), [](const RptBand& a, const RptBand& b) { return a.first < b.first; });
    std::vector<RptBand> kept;
    // Each band is compared with the last one kept, so a dropped band blocks nothing. With 5..8,
    // 7..9 and 9..10 the second is dropped and the third stays.
    for (const RptBand& b : bands)
        if (kept.empty() || b.first > kept.back().last) kept.push_back(b);
    return kept;
}

std::pair<int, int> DetailBand(const RptSheet& sheet) {
    for (const RptBand& b : ListBands(sheet))
        if (b.list == QLatin1String("detail")) return {b.first, b.last};
    return {0, 0};
}

void FillSheet(RptSheet& sheet, const RptTable* main, const RptTable* detail, const RptLists& lists) {
    if (!sheet.isTemplate) return;
    BindTypedFields(sheet);
    auto listOf = [&](const QString& name) -> const RptTable* {
        if (name == QLatin1String("detail")) return detail;
        auto it = lists.find(name);
        return it == lists.end() ? nullptr : it->second;
    };
    // Record numbers by row, the first sheet row at index 0; -1 marks a row without a detail
    // record. The writes below count on insertRows keeping this as long as the sheet.
    sheet.rowRecord.assign(sheet.rowCount(), -1);
    // Bottom band first: a band's copies move only the rows below it, so the bands above keep their rows.
    const std::vector<RptBand> bands = ListBands(sheet);
    for (auto b = bands.rbegin(); b != bands.rend(); ++b) {
        const RptTable* list = listOf(b->list);
        const int n = list ? int(list->rows.size()) : 0;
        // A list without records still leaves one copy, whose fields come out empty, so the layout
        // keeps its rows.
        const int copies = std::max(n, 1), h = b->last - b->first + 1;
        RepeatBand(sheet, b->first, b->last, copies);
        for (int r = b->first; r < b->first + copies * h; ++r) {
            const int record = (r - b->first) / h;
            if (b->list == QLatin1String("detail") && record < n) sheet.rowRecord[r - 1] = record;
            for (int c = 1; c <= sheet.colCount(); ++c) {
                RptCell& cell = sheet.at(r, c);
                // Main fields and fields of an overlapping list stay bound here, in every copy,
                // and get their value in the last pass.
                if (cell.dataField.isEmpty() || FieldListName(cell.dataField) != b->list) continue;
                cell.text = record < n ? list->text(record, list->fieldIndex(FieldName(cell.dataField))) : QString();
                cell.dataField.clear();
            }
        }
    }
    // What is left: main fields, and fields of a band that overlapped another (their list's first record).
    for (int r = 1; r <= sheet.rowCount(); ++r)
        for (int c = 1; c <= sheet.colCount(); ++c) {
            RptCell& cell = sheet.at(r, c);
            if (cell.dataField.isEmpty()) continue;
            const RptTable* list = IsMainField(cell.dataField) ? main : listOf(FieldListName(cell.dataField));
            cell.text = list && !list->rows.empty() ? list->text(0, list->fieldIndex(FieldName(cell.dataField))) : QString();
            cell.dataField.clear();
        }
    sheet.isTemplate = false;
}

namespace {

// Computes formulas on demand: evaluating one asks text() for the cells it refers to, which
// computes those first. A formula cell goes from kUnseen through kBusy to kDone, or to kPerPage,
// so the sheet order of run() only picks the starting points. m_state is sized in the constructor,
// so the sheet must keep its size during the pass.
class FormulaPass {
public:
    FormulaPass(RptSheet& sheet, const RptLog& log)
        : m_sheet(sheet), m_log(log), m_state(size_t(sheet.rowCount()) * sheet.colCount(), kUnseen) {}

    void run() {
        for (int r = 1; r <= m_sheet.rowCount(); ++r)
            for (int c = 1; c <= m_sheet.colCount(); ++c)
                if (!m_sheet.at(r, c).formula.isEmpty()) text(r, c);
    }

private:
    enum State : char { kUnseen, kBusy, kDone, kPerPage };

    char& state(int r, int c) { return m_state[size_t(r - 1) * m_sheet.colCount() + (c - 1)]; }

    QString compute(int r, int c) {
        // Set before evaluating, so that a reference leading back here is recognised as a circle.
        state(r, c) = kBusy;
        FormulaContext ctx;
        ctx.row = r;
        ctx.col = c;
        ctx.cellText = [this](int rr, int cc) { return text(rr, cc); };
        ctx.lastFilledAbove = [this](int cc, int rr) {
            for (int x = std::min(rr, m_sheet.rowCount()); x >= 1; --x)
                if (!text(x, cc).trimmed().isEmpty()) return x;
            return 0;
        };
        const QString formula = m_sheet.at(r, c).formula;
        const FormulaResult res = EvaluateFormula(formula, ctx);
        if (!res.ok && m_log)
            m_log(QStringLiteral("Recalculate"), QStringLiteral("%1%2 =%3: %4").arg(ColumnLetters(c)).arg(r).arg(formula, res.error));
        m_sheet.at(r, c).text = res.text();
        state(r, c) = kDone;
        return m_sheet.at(r, c).text;
    }
    // A cell's shown text, its formula computed first (once); formulas waiting for their page read empty.
    QString text(int r, int c) {
        if (!m_sheet.valid(r, c)) return QString();
        RptCell& cell = m_sheet.at(r, c);
        if (cell.formula.isEmpty()) return cell.text;
        switch (state(r, c)) {
        case kDone: return cell.text;
        case kPerPage: return QString();
        // The cell is still being computed further up the call chain. Its reader gets the error
        // text, on which arithmetic fails in turn.
        case kBusy:
            if (m_log) m_log(QStringLiteral("Recalculate"), QStringLiteral("%1%2: 公式循环引用").arg(ColumnLetters(c)).arg(r));
            cell.text = kFormulaError;
            return kFormulaError;
        default: break;
        }
        // Other formulas read it as empty, so a Sum over a range passes over it.
        if (FormulaUsesPage(cell.formula)) {
            state(r, c) = kPerPage;
            return QString();
        }
        return compute(r, c);
    }

    RptSheet& m_sheet;
    const RptLog& m_log;
    std::vector<char> m_state;
};

} // namespace

void ComputeFormulas(RptSheet& sheet, const RptLog& log) { FormulaPass(sheet, log).run(); }

QString FormattedText(const RptCell& cell) { return FormattedText(cell.text, cell.numberKind, cell.decimals, cell.dateFormat); }

QString FormattedText(const QString& text, int numberKind, int decimals, const QString& dateFormat) {
    if (numberKind == NumNone || numberKind == NumText) return text;
    if (numberKind == NumDate) {
        // Dates as the fill writes them (ISO, with or without the time); anything else stays.
        const QString t = text.trimmed();
        QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
        if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) dt = QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
        return dt.isValid() ? dt.toString(dateFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd") : dateFormat) : text;
    }
    double v;
    if (!TextToNumber(text, &v)) return text;
    const int dec = std::clamp(decimals, 0, 10);
    switch (numberKind) {
    case NumPercent: return QString::number(v * 100, 'f', dec) + '%';
    case NumThousands: {
        // The C locale leaves out group separators unless the options are reset; then 1234567.5
        // with two decimals shows as 1,234,567.50 whatever the system language.
        QLocale c(QLocale::C);
        c.setNumberOptions(QLocale::DefaultNumberOptions);
        return c.toString(v, 'f', dec);
    }
    default: return QString::number(v, 'f', dec);
    }
}

QSizeF PaperSizeMM(const QString& paper) {
    const QString p = paper.trimmed().toUpper();
    if (p == "A3") return {297, 420};
    if (p == "A5") return {148, 210};
    if (p == "B5") return {176, 250};
    if (p == "LETTER") return {215.9, 279.4};
    if (p == "LEGAL") return {215.9, 355.6};
    return {210, 297};
}

std::vector<std::vector<int>> PaginateSheet(const RptSheet& sheet, const QSizeF& printable) {
    return PaginateRows(sheet.rowCount(), sheet.page, [&](int r) { return sheet.rowHeight(r); }, printable);
}

std::vector<std::vector<int>> PaginateRows(int n, const RptPage& layout, const std::function<double(int)>& rowHeight,
                                           const QSizeF& printable) {
    std::vector<std::vector<int>> pages;
    if (n == 0) {
        pages.emplace_back();
        return pages;
    }
    // Header, footer and pre-footer are served in this order when rows run short: 5 rows with
    // settings 3, 3 and 2 give 3, 2 and 0, and no body row.
    int H = std::clamp(layout.fixedHeaderRows, 0, n);
    int F = std::clamp(layout.footerRows, 0, n - H);
    int P = std::clamp(layout.preFooterRows, 0, n - H - F);
    const int bodyFirst = H + 1, bodyLast = n - F - P;
    std::vector<int> head, tail;
    double fixedHeight = 0;
    for (int r = 1; r <= H; ++r) { head.push_back(r); fixedHeight += rowHeight(r); }
    for (int r = bodyLast + 1; r <= n; ++r) { tail.push_back(r); fixedHeight += rowHeight(r); }
    const int perPage = layout.detailRowsPerPage;
    const double room = printable.height() - fixedHeight;
    std::vector<int> current;
    double used = 0;
    auto flush = [&] {
        std::vector<int> page = head;
        page.insert(page.end(), current.begin(), current.end());
        page.insert(page.end(), tail.begin(), tail.end());
        pages.push_back(std::move(page));
        current.clear();
        used = 0;
    };
    for (int r = bodyFirst; r <= bodyLast; ++r) {
        const double rh = rowHeight(r);
        // A set number of rows per page decides alone, whatever the heights. Otherwise, with room
        // 100 and rows of 40, the third row opens a new page; a row taller than the room gets a
        // page to itself, and 0.01 absorbs rounding.
        const bool full = perPage > 0 ? int(current.size()) >= perPage : (!current.empty() && used + rh > room + 0.01);
        if (full) flush();
        current.push_back(r);
        used += rh;
    }
    // Without body rows there is still one page, with the header and footer rows.
    if (!current.empty() || pages.empty()) flush();
    return pages;
}

} // namespace vrpt
