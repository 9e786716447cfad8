/*
 * Gives a list result one row interface, whether a query reads it in pages or it was copied whole,
 * and presents a slice of it to the grid. ListRows forwards to its query while it has one and
 * otherwise answers from its own copy. PageRows maps grid rows and columns to result rows and
 * fields for the virtual view, and tells the grid of news when Changed is called. StorePageRows
 * and StoreTailRows write rows into the grid as real ones, masking withheld columns in the same
 * way.
 */
#include "records/list/list_pages.h"

#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/grid_source.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <algorithm>
#include <utility>

namespace mdlDoc {

QString CryptText() {
    return QStringLiteral("*********");
}

std::shared_ptr<ListRows> ListRows::Start(const vdb::Vollex11Conn& conn, const QString& sql,
                                          const QVariantList& values) {
    auto q = mdlGridEx::QueryRows::Start(conn, sql, values);
    if (!q) return nullptr;
    std::shared_ptr<ListRows> rows(new ListRows);
    rows->m_query = std::move(q);
    return rows;
}

bool ListRows::StartedFor(const QString& sql, const QVariantList& values) const {
    return m_query && m_query->StartedFor(sql, values);
}

std::shared_ptr<ListRows> ListRows::Query(vdb::Vollex11Conn& conn, const QString& sql,
                                          const QVariantList& values, int firstRows, QString* error,
                                          const std::shared_ptr<ListRows>& started) {
    // The exchange empties started, so its destructor cannot clear the callbacks set below on a
    // query that now belongs to the new list.
    auto q = mdlGridEx::QueryRows::Open(conn, sql, error,
                                        std::clamp(firstRows, 1, mdlGridEx::QueryRows::kPageSize), values,
                                        started ? std::exchange(started->m_query, nullptr) : nullptr);
    if (!q) return nullptr;
    std::shared_ptr<ListRows> rows(new ListRows);
    rows->m_query = q;
    // This list owns the query and the query owns the callbacks; a shared pointer captured here
    // would close a cycle and neither would be freed. The lock also keeps the list alive while its
    // handler runs.
    std::weak_ptr<ListRows> weak = rows;
    q->whenCounted = [weak] {
        if (auto r = weak.lock(); r && r->onCount) r->onCount();
    };
    q->onRowsChanged = [weak](int, int) {
        if (auto r = weak.lock(); r && r->onRows) r->onRows();
    };
    q->whenFirstFailed = [weak] {
        if (auto r = weak.lock(); r && r->onFirstFailed) r->onFirstFailed();
    };
    return rows;
}

std::shared_ptr<ListRows> ListRows::Whole(vdb::Recordset& rs) {
    std::shared_ptr<ListRows> rows(new ListRows);
    for (int f = 0; f < rs.FieldCount(); ++f)
        rows->m_fields << rs.FieldAt(f).Name;
    if (!rs.IsEmpty()) {
        rs.MoveFirst();
        while (!rs.EOF_()) {
            QVector<QVariant> row;
            row.reserve(rs.FieldCount());
            for (int f = 0; f < rs.FieldCount(); ++f)
                row.push_back(rs.Value(f));
            rows->m_all.push_back(std::move(row));
            rs.MoveNext();
        }
        rs.MoveFirst();
    }
    return rows;
}

ListRows::~ListRows() {
    // The query is held by a shared pointer and may outlive this list, so its callbacks are taken
    // off.
    if (m_query) {
        m_query->whenCounted = nullptr;
        m_query->onRowsChanged = nullptr;
        m_query->whenFirstFailed = nullptr;
    }
}

bool ListRows::FirstPending() const {
    return m_query && m_query->FirstPending();
}

int ListRows::RowCount() const {
    return m_query ? m_query->RowCount() : int(m_all.size());
}

bool ListRows::CountKnown() const {
    return m_query ? m_query->CountKnown() : true;
}

bool ListRows::HasRow(int row) const {
    return m_query ? m_query->HasRow(row) : row >= 0 && row < m_all.size();
}

QVariant ListRows::Value(int row, int field) const {
    if (m_query) return m_query->Value(row, field);
    if (row < 0 || row >= m_all.size() || field < 0 || field >= m_all[row].size()) return {};
    return m_all[row][field];
}

const QVector<QVariant>* ListRows::RowValues(int row) const {
    if (m_query) return m_query->RowValues(row);
    return row >= 0 && row < m_all.size() ? &m_all[row] : nullptr;
}

const QVector<QVariant>* ListRows::TailRowValues(int row) const {
    return m_query ? m_query->TailRowValues(row) : nullptr;
}

int ListRows::FieldIndex(const QString& name) const {
    if (m_query) return m_query->FieldIndex(name);
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString ListRows::LastError() const {
    return m_query ? m_query->LastError() : QString();
}

void ListRows::Want(int first, int last) const {
    if (!m_query) return;
    // From the end back, so that the first missing page is read first.
    const int page = mdlGridEx::QueryRows::kPageSize;
    // With a page of 100, first 250 and last 420, r runs 400, 300, 200 and the probes are rows
    // 400, 300 and 250. One probe per page is enough, because reading a missing row asks for its
    // whole page.
    for (int r = last - last % page; r >= first - first % page; r -= page) {
        const int probe = std::max(r, first);
        if (probe < m_query->RowCount() && !m_query->HasRow(probe)) (void)m_query->Value(probe, 0);
    }
}

bool ListRows::ReadTail(vdb::Vollex11Conn& conn, int n) {
    return m_query && m_query->ReadTail(conn, n);
}

bool ListRows::RequestTail(int n, std::function<void()> done) {
    return m_query && m_query->RequestTail(n, std::move(done));
}

int ListRows::TailRowCount() const {
    return m_query ? m_query->TailRowCount() : 0;
}

QVariant ListRows::TailValue(int row, int field) const {
    return m_query ? m_query->TailValue(row, field) : QVariant();
}

PageRows::PageRows(std::shared_ptr<ListRows> rows, vgrid::FlexGrid* grid, int first, int size,
                   QSet<QString> cryptKeys)
    : m_rows(std::move(rows)), m_grid(grid), m_first(first), m_size(size), m_crypt(std::move(cryptKeys)) {
    m_shown = PageRowCount();
}

// With 1030 rows, a page from 600 of size 600 has 430 rows; a page starting past the end has 0.
// While the count is not known the figure follows the rows read so far and can grow.
int PageRows::PageRowCount() const {
    return std::clamp(m_rows->RowCount() - m_first, 0, m_size);
}

bool PageRows::Complete() const {
    // Until the count is known, a page that is not full could still gain rows, so it does not
    // count as complete.
    if (!m_rows->CountKnown() && m_rows->RowCount() < m_first + m_size) return false;
    const int n = PageRowCount();
    for (int r = 0; r < n; ++r)
        if (!m_rows->HasRow(m_first + r)) return false;
    return true;
}

// The number last settled for the grid, not the current one: it is set at construction and then
// moves only in Changed, together with the notice.
int PageRows::RowCount() const {
    return m_shown;
}

int PageRows::fieldOf(int col) const {
    if (!m_grid || col < 1 || col >= m_grid->Cols()) return -1;
    const QString key = m_grid->ColKey(col);
    if (key.isEmpty()) return -1;
    return m_colFields.Of(col, key, [this](const QString& k) { return m_rows->FieldIndex(k); });
}

QString PageRows::CellText(int row, int col) const {
    if (col == 0) return QString::number(row + 1);
    // Checked before the field is looked up, so a withheld value is not read from the rows at all.
    if (m_grid && col < m_grid->Cols() && mdlGridEx::IsColWithheld(m_grid, col))
        return m_crypt.contains(m_grid->ColKey(col).toLower()) ? CryptText() : QString();
    const int f = fieldOf(col);
    return f < 0 ? QString() : mdlGridEx::GridCellText(m_rows->Value(m_first + row, f));
}

QVariant PageRows::CellValue(int row, int col) const {
    if (col == 0) return row + 1;
    // Gives the mask or an empty text in place of the raw value, so both ways of reading a cell
    // agree.
    if (m_grid && col < m_grid->Cols() && mdlGridEx::IsColWithheld(m_grid, col)) return CellText(row, col);
    const int f = fieldOf(col);
    return f < 0 ? QVariant() : m_rows->Value(m_first + row, f);
}

void PageRows::Changed() {
    const int n = PageRowCount();
    if (n != m_shown) {
        // Updated before the callback, because a handler that asks RowCount must get the new
        // number.
        m_shown = n;
        if (onRowCountChanged) onRowCountChanged();
    }
    if (m_shown > 0 && onRowsChanged) onRowsChanged(0, m_shown - 1);
}

namespace {

// rowOf(r): the values of the r-th row stored, null when it is not there (its cells stay empty).
template <class RowOf>
void storeRows(vgrid::FlexGrid* grid, const ListRows& rows, int count, const QSet<QString>& cryptKeys,
               RowOf rowOf) {
    const bool redraw = grid->Redraw();
    grid->SetRedraw(false);
    const int fixed = grid->FixedRows();
    grid->SetRows(fixed); // leaves virtual mode
    grid->SetRows(fixed + count);
    struct Col {
        int col;
        int field;
        bool crypt;
    };
    // Columns are resolved once, before the rows. Those without a key, without a field in the
    // result, or withheld and not confidential are left out, so nothing is written to them.
    QVector<Col> cols;
    for (int c = grid->FixedCols(); c < grid->Cols(); ++c) {
        const QString key = grid->ColKey(c);
        if (key.isEmpty()) continue;
        if (mdlGridEx::IsColWithheld(grid, c)) {
            if (cryptKeys.contains(key.toLower())) cols.push_back({c, -1, true});
            continue;
        }
        const int f = rows.FieldIndex(key);
        if (f >= 0) cols.push_back({c, f, false});
    }
    // A named empty value lets the conditional below bind a reference; a temporary there would
    // copy each cell's QVariant.
    const QVariant none;
    for (int r = 0; r < count; ++r) {
        grid->SetTextMatrix(fixed + r, 0, QString::number(r + 1));
        const QVector<QVariant>* values = rowOf(r); // looked up once per row, not per cell
        for (const Col& c : cols) {
            const QVariant& v = values && c.field >= 0 && c.field < values->size() ? values->at(c.field) : none;
            grid->SetTextMatrix(fixed + r, c.col, c.crypt ? CryptText() : mdlGridEx::GridCellText(v));
        }
    }
    mdlGridEx::GridFitRowNoCol(grid);
    grid->SetRedraw(redraw);
}

} // namespace

void StorePageRows(vgrid::FlexGrid* grid, const ListRows& rows, int first, int count,
                   const QSet<QString>& cryptKeys) {
    storeRows(grid, rows, count, cryptKeys, [&](int r) { return rows.RowValues(first + r); });
}

// Tail rows are indexed from 0 and numbered from 1, with no page offset. A list read whole has no
// tail, so this leaves the grid without data rows.
void StoreTailRows(vgrid::FlexGrid* grid, const ListRows& rows, const QSet<QString>& cryptKeys) {
    storeRows(grid, rows, rows.TailRowCount(), cryptKeys, [&](int r) { return rows.TailRowValues(r); });
}

} // namespace mdlDoc
