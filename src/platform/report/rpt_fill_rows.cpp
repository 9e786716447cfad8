/*
 * Stands in for a filled sheet by working out each row when asked for it. A filled row number is
 * turned back into a template row and a copy number, and fields and formulas are resolved from
 * those two. Make does the one-time work: it maps the formulas, finds the page-dependent ones and
 * computes the others once to detect circles. Afterwards cell() builds rows and keeps them until
 * beginPage. The bound tables are held by pointer, so they must outlive the object.
 */
#include "platform/report/rpt_fill_rows.h"

#include "platform/report/rpt_formula.h"

namespace vrpt {

std::unique_ptr<RptFilledRows> RptFilledRows::Make(const RptSheet& tmpl, const RptTable* main, const RptTable* detail,
                                                   const RptLists& lists, const RptLog& log) {
    if (!tmpl.isTemplate || !tmpl.charts.empty()) return nullptr;
    std::unique_ptr<RptFilledRows> f(new RptFilledRows);
    // A copy, because binding and mapping change it and the caller still needs the untouched
    // template when Make returns null.
    f->m_tmpl = tmpl;
    BindTypedFields(f->m_tmpl);
    const std::vector<RptBand> bands = ListBands(f->m_tmpl);
    if (bands.size() != 1) return nullptr;
    const RptBand& band = bands.front();
    f->m_main = main;
    f->m_detail = detail;
    f->m_lists = lists;
    f->m_listName = band.list;
    f->m_list = band.list == QLatin1String("detail") ? detail : (lists.count(band.list) ? lists.at(band.list) : nullptr);
    f->m_records = f->m_list ? int(f->m_list->rows.size()) : 0;
    f->m_b1 = band.first;
    f->m_b2 = band.last;
    f->m_h = band.last - band.first + 1;
    // Rows beyond those of the template: 3 records in a band of 2 rows add 4. No records add none,
    // as one blank copy remains.
    f->m_extra = (std::max(f->m_records, 1) - 1) * f->m_h;
    // A merge reaching into the band from outside would stretch over every copy.
    for (const QRect& m : f->m_tmpl.merges())
        if (m.bottom() >= f->m_b1 && m.top() <= f->m_b2 && (m.top() < f->m_b1 || m.bottom() > f->m_b2)) return nullptr;
    MapBandFormulas(f->m_tmpl, f->m_b1, f->m_b2, f->m_extra);
    const RptSheet& t = f->m_tmpl;
    // One flag per template cell serves all copies, since shifting references does not change
    // which functions a formula uses.
    f->m_pageDependent.assign(size_t(t.rowCount()) * t.colCount(), 0);
    for (int r = 1; r <= t.rowCount(); ++r)
        for (int c = 1; c <= t.colCount(); ++c)
            if (!t.at(r, c).formula.isEmpty() && FormulaUsesPage(t.at(r, c).formula))
                f->m_pageDependent[size_t(r - 1) * t.colCount() + (c - 1)] = 1;
    // Every formula once, in sheet order, as the filled sheet computes them: the failures are logged
    // and a circle of formulas (whose results hang on the order) sends the caller to the filled sheet.
    f->m_bandSeen.assign(size_t(f->m_h + f->m_extra) * t.colCount(), false);
    f->m_firstPass = true;
    for (int r = 1; r <= f->rowCount() && !f->m_circle; ++r) {
        const int tr = f->templateRow(r);
        for (int c = 1; c <= t.colCount(); ++c)
            if (!t.at(tr, c).formula.isEmpty()) f->text(r, c);
    }
    f->m_firstPass = false;
    f->m_bandSeen = std::vector<bool>();
    // Leaves before anything is logged, because the caller's own fill logs the same failures.
    if (f->m_circle) return nullptr;
    if (log)
        for (const QString& line : f->m_failures) log(QStringLiteral("Recalculate"), line);
    f->m_failures.clear();
    return f;
}

// With band 5..6 and three records the band fills rows 5..10: row 9 comes from row 5, and row 11
// from row 7.
int RptFilledRows::templateRow(int row) const {
    if (row < m_b1) return row;
    if (row < m_b1 + m_h + m_extra) return m_b1 + (row - m_b1) % m_h;
    return row - m_extra;
}

int RptFilledRows::copyOf(int row) const {
    return row >= m_b1 && row < m_b1 + m_h + m_extra ? (row - m_b1) / m_h : -1;
}

int RptFilledRows::record(int row) const {
    const int k = copyOf(row);
    return m_listName == QLatin1String("detail") && k >= 0 && k < m_records ? k : -1;
}

bool RptFilledRows::pageDependent(int row, int col) const {
    return valid(row, col) && m_pageDependent[size_t(templateRow(row) - 1) * m_tmpl.colCount() + (col - 1)];
}

// A merge inside the band is repeated with each copy, and one below it moves by m_extra. Make has
// refused merges crossing the band's edge, so these cases are complete. In the rectangles x is the
// column and y the row.
QRect RptFilledRows::mergeAt(int row, int col) const {
    const int t = templateRow(row), k = copyOf(row);
    for (const QRect& m : m_tmpl.merges()) {
        const bool inBand = m.top() >= m_b1 && m.bottom() <= m_b2;
        if (!m.contains(col, t)) continue;
        if (k >= 0 && inBand) return m.translated(0, k * m_h);
        if (k < 0 && m.bottom() < m_b1) return m;
        if (k < 0 && m.top() > m_b2) return m.translated(0, m_extra);
    }
    return QRect();
}

QString RptFilledRows::fieldText(int row, const QString& field) const {
    const QString list = FieldListName(field), name = FieldName(field);
    // Only the band's own list follows the copy; another list's field in the band shows the same
    // first record in each copy.
    if (const int k = copyOf(row); k >= 0 && list == m_listName)
        return k < m_records ? m_list->text(k, m_list->fieldIndex(name)) : QString();
    // Fields outside the band (main fields among them) show their list's first record.
    const RptTable* l = list == QLatin1String("main") ? m_main : list == QLatin1String("detail") ? m_detail : nullptr;
    if (!l && m_lists.count(list)) l = m_lists.at(list);
    return l && !l->rows.empty() ? l->text(0, l->fieldIndex(name)) : QString();
}

QString RptFilledRows::formulaAt(int row, int col) const {
    const QString& f = m_tmpl.at(templateRow(row), col).formula;
    const int k = copyOf(row);
    return k > 0 && !f.isEmpty() ? MapCopyFormula(f, m_b1, m_b2, k * m_h) : f;
}

RptCell RptFilledRows::make(int row, int col) const {
    RptCell x = m_tmpl.at(templateRow(row), col);
    x.formula = formulaAt(row, col);
    if (!x.dataField.isEmpty()) {
        x.text = fieldText(row, x.dataField);
        x.dataField.clear();
    }
    return x;
}

QString RptFilledRows::text(int row, int col, const RptCell* made) const {
    if (!valid(row, col)) return QString();
    const RptCell& tc = m_tmpl.at(templateRow(row), col);
    if (tc.formula.isEmpty()) return tc.dataField.isEmpty() ? tc.text : made ? made->text : fieldText(row, tc.dataField);
    if (pageDependent(row, col)) return QString();
    const bool inBand = copyOf(row) >= 0;
    const std::pair<int, int> key(row, col);
    // Only formulas outside the band are remembered. There are no more of them than template
    // cells, while remembering the band's would grow with the list.
    if (!inBand)
        if (auto it = m_computed.find(key); it != m_computed.end()) return it->second;
    // The cell is already being computed further up the chain. Make sees m_circle and gives up.
    if (std::find(m_busy.begin(), m_busy.end(), key) != m_busy.end()) {
        m_circle = true;
        return kFormulaError;
    }
    m_busy.push_back(key);
    const QString value = compute(row, col, made ? made->formula : formulaAt(row, col));
    m_busy.pop_back();
    if (!inBand) m_computed[key] = value;
    return value;
}

QString RptFilledRows::compute(int row, int col, const QString& formula) const {
    FormulaContext ctx;
    ctx.row = row;
    ctx.col = col;
    ctx.cellText = [this](int r, int c) { return text(r, c); };
    ctx.lastFilledAbove = [this](int c, int r) {
        for (int x = std::min(r, rowCount()); x >= 1; --x)
            if (!text(x, c).trimmed().isEmpty()) return x;
        return 0;
    };
    const FormulaResult res = EvaluateFormula(formula, ctx);
    if (m_firstPass && !res.ok) {
        // Logged once per cell, when the cell is first computed.
        bool first = true;
        if (const int k = copyOf(row); k >= 0) {
            // A band formula is computed again whenever another cell reads it, so a flag per
            // filled band cell, counted from the band's first row, keeps it to one log line.
            const size_t at = size_t(row - m_b1) * m_tmpl.colCount() + (col - 1);
            first = !m_bandSeen[at];
            m_bandSeen[at] = true;
        }
        if (first)
            m_failures.push_back(QStringLiteral("%1%2 =%3: %4").arg(ColumnLetters(col)).arg(row).arg(formula, res.error));
    }
    return res.text();
}

// Builds the whole row on first use. The returned reference holds until beginPage, since adding
// rows to the map does not move the existing ones. The column has to be in range, as it is not
// checked here.
const RptCell& RptFilledRows::cell(int row, int col) const {
    auto it = m_rows.find(row);
    if (it == m_rows.end()) {
        std::vector<RptCell> cells;
        cells.reserve(size_t(m_tmpl.colCount()));
        for (int c = 1; c <= m_tmpl.colCount(); ++c) {
            cells.push_back(make(row, c));
            if (!cells.back().formula.isEmpty() && !pageDependent(row, c)) cells.back().text = text(row, c, &cells.back());
        }
        it = m_rows.emplace(row, std::move(cells)).first;
    }
    return it->second[size_t(col - 1)];
}

} // namespace vrpt
