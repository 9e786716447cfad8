// The page of an own-SQL result in the report window's grid. Plain rows stay with the worker and are
// shown as they arrive; with subtotals the page's rows are stored, each group closed by its subtotal
// row; the total row covers the whole result and gets its sums from one aggregate the worker reads,
// so neither the rows nor the total ever hold the window.
#include "reports/browser/frm_report.h"

#include "core/error_block.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/grid_source.h"
#include "data/grid_totals.h"
#include "platform/grid/flex_grid.h"

#include <QCheckBox>
#include <climits>

namespace {

// Rows offset .. offset+size-1 of a result read by the worker, and after them, once the count is
// known, the total row when there is one.
class RptPageView final : public vgrid::FlexDataSource {
public:
    RptPageView(std::shared_ptr<mdlGridEx::QueryRows> rows, int offset, int size,
                std::shared_ptr<QHash<int, QString>> total)
        : m_rows(std::move(rows)), m_offset(offset), m_size(size), m_total(std::move(total)) {
        // The rows tell the page that showed them last; a page that is gone hears nothing.
        std::weak_ptr<int> alive = m_alive;
        m_rows->onRowCountChanged = [this, alive] {
            if (!alive.expired() && onRowCountChanged) onRowCountChanged();
        };
        m_rows->onRowsChanged = [this, alive](int first, int last) {
            if (alive.expired()) return;
            const int f = std::max(first, m_offset) - m_offset,
                      l = std::min<qint64>(last, qint64(m_offset) + m_size - 1) - m_offset;
            if (f <= l && onRowsChanged) onRowsChanged(f, l);
        };
    }
    int RowCount() const override { return dataRows() + (hasTotal() ? 1 : 0); }
    QString CellText(int row, int col) const override {
        if (row == dataRows()) return hasTotal() ? m_total->value(col) : QString();
        return m_rows->CellText(row + m_offset, col);
    }
    QVariant CellValue(int row, int col) const override {
        if (row == dataRows()) return CellText(row, col);
        return m_rows->CellValue(row + m_offset, col);
    }
    QVariant RowData(int row) const override { return row == dataRows() && hasTotal() ? QVariant(1) : QVariant(0); }
    // The total row's sums arrived.
    void TotalChanged() {
        if (hasTotal() && onRowsChanged) onRowsChanged(dataRows(), dataRows());
    }

private:
    int dataRows() const { return std::clamp(m_rows->RowCount() - m_offset, 0, m_size); }
    bool hasTotal() const { return m_total && m_rows->CountKnown() && dataRows() > 0; }

    std::shared_ptr<mdlGridEx::QueryRows> m_rows;
    int m_offset, m_size;
    std::shared_ptr<QHash<int, QString>> m_total;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace

// The page's rows as they are stored into the grid: what is still to come and where it goes.
struct frmReport::SubtotalLoad {
    std::shared_ptr<mdlGridEx::QueryRows> rows;
    std::unique_ptr<mdlGridEx::SubtotalAppender> out;
    QVector<mdlGridEx::FieldColumn> cols;
    int groupField = -1;
    int next = 0, end = INT_MAX; // result rows still to store: next .. end-1
    bool finished = false;
};

void frmReport::showResultPage() {
    const bool subtotal = chkShowXJ->isVisible() && chkShowXJ->isChecked();
    const bool total = chkShowZJ->isVisible() && chkShowZJ->isChecked();
    const int offset = m_paging == 1 ? (std::max(1, m_currentPage) - 1) * m_pageSize : 0;
    const int size = m_paging == 1 ? m_pageSize : INT_MAX;
    m_subtotalLoad.reset();
    m_totalRow = -1;
    if (total && !m_totalsAsked) requestTotals(); // ticked after the run
    if (!subtotal) {
        if (m_paging != 1 && !total) {
            m_pageView.reset();
            mdlGridEx::ShowQueryRows(grdPage, m_rows);
            return;
        }
        m_pageView = std::make_shared<RptPageView>(m_rows, offset, size, total ? m_totalTexts : nullptr);
        grdPage->SetRows(grdPage->FixedRows());
        m_rows->SetGrid(grdPage);
        grdPage->SetDataSource(m_pageView);
        return;
    }
    // Subtotals sit between the rows: the page's rows are stored as they arrive.
    m_pageView.reset();
    grdPage->SetRows(grdPage->FixedRows());
    grdPage->SetMergeCells(m_merge == 1 ? vgrid::MergeMode::RestrictColumns : vgrid::MergeMode::FixedOnly);
    m_rows->SetGrid(grdPage);
    auto load = std::make_shared<SubtotalLoad>();
    load->rows = m_rows;
    load->next = offset;
    load->end = size == INT_MAX ? INT_MAX : offset + size;
    QVector<int> sumCols;
    for (int c = grdPage->FixedCols(); c < grdPage->Cols(); ++c) {
        const QString key = grdPage->ColKey(c);
        if (key.isEmpty() || mdlGridEx::IsColWithheld(grdPage, c)) continue;
        const int f = m_rows->FieldIndex(key);
        if (f < 0) continue;
        load->cols.push_back({c, f});
        if (mdlGridEx::IsSumCol(grdPage, c)) sumCols << c;
    }
    // A grouping field the result lacks puts every row in one group.
    load->groupField = grdPage->Cols() > 1 ? m_rows->FieldIndex(grdPage->ColKey(1)) : -1;
    load->out = std::make_unique<mdlGridEx::SubtotalAppender>(grdPage, true, sumCols);
    m_subtotalLoad = load;
    QPointer<frmReport> self(this);
    std::weak_ptr<SubtotalLoad> weak = load;
    const auto more = [self, weak] {
        if (self && !weak.expired() && self->m_subtotalLoad == weak.lock()) self->pumpSubtotalRows();
    };
    m_rows->onRowCountChanged = more;
    m_rows->onRowsChanged = [more](int, int) { more(); };
    pumpSubtotalRows();
}

void frmReport::pumpSubtotalRows() {
    const std::shared_ptr<SubtotalLoad> load = m_subtotalLoad;
    if (!load || load->finished) return;
    mdlGridEx::QueryRows& rows = *load->rows;
    const int stop = std::min(load->end, rows.RowCount());
    ErrorBlock("frmReport", "pumpSubtotalRows", {}, [&] {
        const bool redraw = grdPage->Redraw();
        grdPage->SetRedraw(false);
        while (load->next < stop && rows.HasRow(load->next)) {
            const int r = load->next++;
            const QString key =
                load->groupField >= 0 ? mdlGridEx::GridCellText(rows.Value(r, load->groupField)) : QString();
            load->out->Append(key, [&](int gridRow) {
                for (const mdlGridEx::FieldColumn& fc : load->cols)
                    grdPage->SetTextMatrix(gridRow, fc.col, mdlGridEx::GridCellText(rows.Value(r, fc.field)));
            });
        }
        grdPage->SetRedraw(redraw);
    });
    if (load->next < stop) {
        rows.Value(load->next, 0); // asks the worker for the page it is in
        return;
    }
    if (!rows.CountKnown() && load->end > rows.RowCount()) return; // more rows may come
    load->finished = true;
    if (load->out->DataRows() == 0) return;
    load->out->Finish();
    if (chkShowZJ->isVisible() && chkShowZJ->isChecked()) {
        m_totalRow = grdPage->Rows();
        grdPage->SetRows(m_totalRow + 1);
        showTotals();
    }
    mdlGridEx::GridFitRowNoCol(grdPage);
}

void frmReport::requestTotals() {
    // The page views share the texts: they are filled in place.
    if (!m_totalTexts) m_totalTexts = std::make_shared<QHash<int, QString>>();
    *m_totalTexts = mdlGridEx::TotalRowTexts(grdPage, {});
    m_totalsArrived = m_totalsAsked = false;
    if (!m_rows || !(chkShowZJ->isVisible() && chkShowZJ->isChecked())) return;
    m_totalsAsked = true;
    // What the total adds up: the summed columns the result has a field for.
    QStringList fields;
    QVector<int> cols;
    for (int c = grdPage->FixedCols(); c < grdPage->Cols(); ++c) {
        const QString key = grdPage->ColKey(c);
        if (key.isEmpty() || !mdlGridEx::IsSumCol(grdPage, c) || mdlGridEx::IsColWithheld(grdPage, c)) continue;
        const int f = m_rows->FieldIndex(key);
        if (f < 0) continue;
        fields << m_rows->FieldName(f);
        cols << c;
    }
    QPointer<frmReport> self(this);
    std::weak_ptr<mdlGridEx::QueryRows> weak = m_rows;
    m_rows->RequestSums(fields, [self, weak, cols](const QVector<double>& sums) {
        const auto rows = weak.lock();
        if (!self || !rows || self->m_rows != rows) return;
        QHash<int, double> byCol;
        for (int i = 0; i < cols.size() && i < sums.size(); ++i)
            byCol[cols[i]] += sums[i];
        *self->m_totalTexts = mdlGridEx::TotalRowTexts(self->grdPage, byCol);
        self->m_totalsArrived = true;
        self->showTotals();
    });
}

void frmReport::showTotals() {
    if (!m_totalTexts) return;
    if (auto* view = dynamic_cast<RptPageView*>(m_pageView.get())) {
        view->TotalChanged();
        return;
    }
    if (m_totalRow < grdPage->FixedRows() || m_totalRow >= grdPage->Rows()) return;
    for (auto it = m_totalTexts->cbegin(); it != m_totalTexts->cend(); ++it)
        if (it.key() < grdPage->Cols()) grdPage->SetTextMatrix(m_totalRow, it.key(), it.value());
}
