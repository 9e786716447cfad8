#include "platform/grid/flex_grid.h"

#include "platform/grid/flex_delegate.h"
#include "platform/vb/plain_number.h"
#include "platform/vb/vb_error.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vgrid {

// A view over the same model showing the fixed rows, the fixed and frozen columns, or their corner.
class FlexPane : public QTableView {
public:
    FlexPane(FlexGrid* grid, QAbstractItemDelegate* delegate) : QTableView(grid), m_grid(grid) {
        horizontalHeader()->hide();
        verticalHeader()->hide();
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
        setModel(grid->model());
        setSelectionModel(grid->selectionModel());
        setItemDelegate(delegate);
        setHorizontalScrollMode(grid->horizontalScrollMode());
        setVerticalScrollMode(grid->verticalScrollMode());
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setAutoScroll(false); // the grid scrolls the panes, a new current cell does not
        verticalHeader()->setMinimumSectionSize(0);
        horizontalHeader()->setMinimumSectionSize(0);
        viewport()->installEventFilter(grid);
        viewport()->setMouseTracking(true);
    }

    ~FlexPane() override { viewport()->removeEventFilter(m_grid); }

protected:
    void wheelEvent(QWheelEvent* e) override { QApplication::sendEvent(m_grid->viewport(), e); }
    bool viewportEvent(QEvent* e) override {
        ++m_grid->m_input;
        const bool done = QTableView::viewportEvent(e);
        --m_grid->m_input;
        return done;
    }

private:
    FlexGrid* m_grid;
};

namespace {

// The rows the fixed-row panes keep sections for. They show the fixed rows only; over the grid's own
// model each pane would build a section per row, which for a million rows holds the window. One
// section more lies below the pane's bottom edge: a view paints down to the row found at that edge,
// and finding none there it would walk every row of the grid at each paint.
class FixedRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : m_rows + 1; }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    bool Update(int n) {
        if (n == m_rows) return false;
        beginResetModel();
        m_rows = n;
        endResetModel();
        return true;
    }

private:
    int m_rows = 0;
};

// The views keep a header section per row in one array that doubles as the rows of a large list
// arrive. Blocks of a megabyte and more stay mapped, so that growing one moves no memory; the C
// library would otherwise serve them from its heap once the first large list closed, and copy the
// whole array at every doubling while the window waits. Freed heap is kept up to 16 MB rather than
// handed back at once: every list window reads its page into fresh rows, and memory returned to the
// system costs a page fault per page when the next window takes it again.
void KeepLargeBlocksMapped() {
#ifdef __GLIBC__
    static const bool done = mallopt(M_MMAP_THRESHOLD, 1 << 20) != 0 && mallopt(M_TRIM_THRESHOLD, 16 << 20) != 0;
    Q_UNUSED(done);
#endif
}

} // namespace

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), m_model(new FlexModel(this)) {
    KeepLargeBlocksMapped();
    m_hHeader = new FlexHeader(Qt::Horizontal, this);
    m_vHeader = new FlexHeader(Qt::Vertical, this);
    setHorizontalHeader(m_hHeader);
    setVerticalHeader(m_vHeader);
    for (FlexHeader* h : {m_hHeader, m_vHeader}) {
        h->setMinimumSectionSize(0);
        h->setSectionResizeMode(QHeaderView::Interactive);
        h->setHighlightSections(false);
    }
    m_hHeader->setDefaultSectionSize(TwipsToPx(960));
    setModel(m_model);
    m_delegate = new FlexDelegate(this);
    setItemDelegate(m_delegate);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    SetSelectionMode(SelMode::Free);
    viewport()->installEventFilter(this);
    viewport()->setMouseTracking(true);

    // Rows and columns coming and going move the selection without telling of it.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                        &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(m_model, signal, this, [this] { selectionTouched(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { selectionTouched(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { selectionTouched(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &FlexGrid::onModelReset);
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int f, int l) { onRowsInserted(f, l); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int f, int l) { onRowsRemoved(f, l); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
        applyAllRows();
        markMergeDirty();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& a, const QModelIndex&) {
                if (m_mergeCells != MergeMode::Never &&
                    (a.row() < FixedRows() || (m_mergeCells != MergeMode::FixedOnly && !windowed())))
                    markMergeDirty();
            });
    connect(m_model, &FlexModel::SourceRowsChanged, this, [this] { onSourceRows(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (m_panes[0]) m_panes[0]->horizontalScrollBar()->setValue(v);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (m_panes[1]) m_panes[1]->verticalScrollBar()->setValue(windowed() ? 0 : v);
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        selectionTouched();
        if (m_syncing) return;
        if (windowed()) {
            if (m_input == 0) return; // the model moved rows under the views, the grid's own state stands
            foldViewSelection();
        }
        emit SelChange();
        emitSelIfMoved();
    });
    SetRowHeightMin(0);
    SetCols(2);
    SetRows(2);
}

// The three side views are made when the grid is first shown or a cell's view is asked for: the
// windows hold several grids that are never shown (pools, other tabs), each side view as costly to
// make as the grid's own.
void FlexGrid::ensurePanes() const {
    if (m_panes[0]) return;
    auto* self = const_cast<FlexGrid*>(this);
    for (QTableView*& p : self->m_panes)
        p = new FlexPane(self, new FlexDelegate(self));
    m_hHeader->covered = m_vHeader->covered = true;
    self->m_paneRows = new FixedRowsModel(self);
    for (QTableView* p : {m_panes[0], m_panes[2]})
        p->verticalHeader()->setModel(m_paneRows);
    // Fixed rows never scroll down, fixed columns never scroll sideways.
    auto pin = [self](QScrollBar* bar, std::function<int()> target) {
        QObject::connect(bar, &QScrollBar::valueChanged, self, [bar, target](int v) {
            if (v != target()) bar->setValue(target());
        });
    };
    pin(m_panes[0]->verticalScrollBar(), [] { return 0; });
    pin(m_panes[1]->horizontalScrollBar(), [] { return 0; });
    pin(m_panes[2]->verticalScrollBar(), [] { return 0; });
    pin(m_panes[2]->horizontalScrollBar(), [] { return 0; });
    pin(m_panes[0]->horizontalScrollBar(), [self] { return self->horizontalScrollBar()->value(); });
    // A virtual grid's views show its window from their top: the frozen columns do not scroll.
    pin(m_panes[1]->verticalScrollBar(), [self] { return self->windowed() ? 0 : self->verticalScrollBar()->value(); });
    for (QTableView* p : m_panes) {
        p->setWordWrap(wordWrap());
        p->setSelectionBehavior(selectionBehavior());
        p->setSelectionMode(selectionMode());
        p->verticalHeader()->setDefaultSectionSize(defaultRowPx());
    }
    // The panes take the grid's state as it stands.
    self->syncPaneRows();
    self->applyAllCols();
    self->applyAllRows();
    for (const Span& sp : m_spans)
        for (QTableView* p : m_panes)
            p->setSpan(sp.r, sp.c, sp.rows, sp.cols);
    self->updateGeometries();
}

// A grid shown without room for a cell (a total row folded away under its list) makes its side
// views once it gets some.
bool FlexGrid::roomForCells() const {
    return width() > 1 && height() > 1;
}

void FlexGrid::showEvent(QShowEvent* e) {
    if (roomForCells()) ensurePanes();
    QTableView::showEvent(e);
}

void FlexGrid::resizeEvent(QResizeEvent* e) {
    if (!m_panes[0] && isVisible() && roomForCells()) ensurePanes();
    QTableView::resizeEvent(e);
}

FlexGrid::~FlexGrid() {
    // The panes share this view's selection model: they go first, with the links to them.
    horizontalScrollBar()->disconnect(this);
    verticalScrollBar()->disconnect(this);
    m_model->disconnect(this);
    for (QTableView*& p : m_panes) {
        delete p;
        p = nullptr;
    }
}

// --- indexes and units ---

void FlexGrid::checkRow(int r) const {
    if (r < 0 || r >= Rows()) throw vb::VbError(ErrBadIndex, QStringLiteral("Invalid Row value"));
}

void FlexGrid::checkCol(int c) const {
    if (c < 0 || c >= Cols()) throw vb::VbError(ErrBadIndex, QStringLiteral("Invalid Col value"));
}

int FlexGrid::TwipsToPx(int twips) const {
    return qRound(twips * logicalDpiX() / 1440.0);
}
int FlexGrid::PxToTwips(int px) const {
    return qRound(px * 1440.0 / logicalDpiX());
}

int FlexGrid::defaultRowPx() const {
    return std::max(fontMetrics().height() + 4, TwipsToPx(m_rowHeightMin));
}

// --- structure ---

void FlexGrid::SetRows(int n) {
    if (n < 0) throw vb::VbError(ErrBadIndex, QStringLiteral("Invalid Row value"));
    m_model->SetRowCount(n);
    if (FixedRows() > n) m_model->fixedRows = n;
    m_mergeRows.resize(size_t(n), false);
    syncPaneRows();
}

void FlexGrid::SetCols(int n) {
    if (n < 0) throw vb::VbError(ErrBadIndex, QStringLiteral("Invalid Col value"));
    const int old = Cols();
    m_model->SetColCount(n);
    if (FixedCols() > n) m_model->fixedCols = n;
    for (int c = old; c < n; ++c) {
        applyColWidth(c);
        applyColVisibility(c);
    }
    updatePanes();
}

void FlexGrid::SetFixedRows(int n) {
    if (n < 0) throw vb::VbError(ErrBadIndex, QStringLiteral("Invalid Row value"));
    if (n > Rows()) SetRows(n);
    const int old = FixedRows();
    m_model->fixedRows = n;
    if (m_model->Source()) m_model->SetSource(m_model->SourcePtr()); // stores the new fixed rows
    syncPaneRows();
    for (int r = 0; r < std::max(old, n) && r < Rows(); ++r)
        applyRowVisibility(r);
    const int last = std::min(Rows(), std::max(old, n)) - 1;
    if (last >= 0 && Cols() > 0) m_model->CellChanged(0, 0, last, Cols() - 1); // fixed cells draw differently
    updatePanes();
    markMergeDirty();
}

void FlexGrid::SetFixedCols(int n) {
    if (n < 0 || n > Cols()) throw vb::VbError(ErrBadIndex, QStringLiteral("Invalid Col value"));
    m_model->fixedCols = n;
    applyAllCols();
    updatePanes();
}

void FlexGrid::SetFrozenCols(int n) {
    m_frozenCols = std::max(0, n);
    applyAllCols();
    updatePanes();
}

void FlexGrid::applyColVisibility(int c) {
    const bool hidden = m_model->ColAt(c).hidden;
    const bool left = c < leftCount();
    setColumnHidden(c, hidden || left);
    if (!m_panes[0]) return;
    m_panes[0]->setColumnHidden(c, hidden || left);
    m_panes[1]->setColumnHidden(c, hidden || !left);
    m_panes[2]->setColumnHidden(c, hidden || !left);
}

// Rows of a data source are all shown at the default height: a virtual grid's views hold a window
// of them, so a view's row shows one grid row now and another after a scroll.
void FlexGrid::applyRowVisibility(int r) {
    if (m_model->IsVirtualRow(r)) return;
    const FlexModel::Row* row = m_model->RowAt(r);
    const bool hidden = row && (row->hidden || row->outlineHidden);
    const bool fixed = r < FixedRows();
    setRowHidden(r, hidden || fixed);
    if (!m_panes[0]) return;
    m_panes[1]->setRowHidden(r, hidden || fixed);
    if (fixed || m_panes[0]->isRowHidden(r)) {
        m_panes[0]->setRowHidden(r, hidden);
        m_panes[2]->setRowHidden(r, hidden);
    }
}

void FlexGrid::applyColWidth(int c) {
    const int tw = m_model->ColAt(c).width;
    const int px = tw < 0 ? m_hHeader->defaultSectionSize() : TwipsToPx(tw);
    forEachView([&](QTableView* v) { v->setColumnWidth(c, px); });
}

void FlexGrid::applyRowHeight(int r) {
    if (m_model->IsVirtualRow(r)) return;
    const FlexModel::Row* row = m_model->RowAt(r);
    const int px = row && row->height >= 0 ? TwipsToPx(row->height) : defaultRowPx();
    forEachView([&](QTableView* v) { v->setRowHeight(r, px); });
}

void FlexGrid::applyAllRows() {
    const int stored = m_model->Source() ? FixedRows() : Rows();
    for (int r = 0; r < stored; ++r) {
        const FlexModel::Row* row = m_model->RowAt(r);
        if (r < FixedRows() || row->hidden || row->outlineHidden || isRowHidden(r)) applyRowVisibility(r);
        if (row->height >= 0 || rowHeight(r) != defaultRowPx()) applyRowHeight(r);
    }
    updatePanes();
}

void FlexGrid::applyAllCols() {
    for (int c = 0; c < Cols(); ++c) {
        applyColVisibility(c);
        applyColWidth(c);
    }
}

void FlexGrid::updatePanes() {
    int top = 0, left = 0;
    if (m_panes[0]) {
        for (int r = 0; r < FixedRows(); ++r)
            if (!m_panes[0]->isRowHidden(r)) top += m_panes[0]->rowHeight(r);
        for (int c = 0; c < leftCount(); ++c)
            if (!m_panes[1]->isColumnHidden(c)) left += m_panes[1]->columnWidth(c);
    } else { // what the panes will hold, from the model
        for (int r = 0; r < std::min(FixedRows(), Rows()); ++r) {
            const FlexModel::Row* row = m_model->RowAt(r);
            if (row && (row->hidden || row->outlineHidden)) continue;
            top += row && row->height >= 0 ? TwipsToPx(row->height) : defaultRowPx();
        }
        for (int c = 0; c < leftCount(); ++c) {
            const int tw = m_model->ColAt(c).width;
            if (!m_model->ColAt(c).hidden) left += tw < 0 ? m_hHeader->defaultSectionSize() : TwipsToPx(tw);
        }
    }
    if (m_hHeader->extent != top || m_vHeader->extent != left) {
        m_hHeader->extent = top;
        m_vHeader->extent = left;
        updateGeometries();
    }
}

// A key typed into a cell of a frozen column edits it in the side view that shows the column, as
// EditCell does: the main view holds that column hidden, and an editor of its own there would be
// hidden at the next layout, the focus passing on to the next cell with the text typed so far.
bool FlexGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool typed = trigger == AnyKeyPressed || trigger == EditKeyPressed;
    if (!typed || !index.isValid() || !(editTriggers() & trigger) || state() == EditingState)
        return QTableView::edit(index, trigger, event);
    QTableView* v = ViewFor(GridRow(index), index.column());
    if (v == this) return QTableView::edit(index, trigger, event);
    const QPointer<QWidget> before = m_editor;
    static_cast<QAbstractItemView*>(v)->edit(index);
    if (!m_editor || m_editor == before) return false;
    if (trigger == AnyKeyPressed && event) {
        QWidget* target = m_editor;
        while (target->focusProxy())
            target = target->focusProxy();
        QCoreApplication::sendEvent(target, event);
    }
    return true;
}

void FlexGrid::updateGeometries() {
    if (windowed() && !m_vHold) {
        // The table view sets the scroll bar from the rows it holds and lays out from its value: it
        // lays out from the top (editors too), and the grid sets the bar back over all the rows.
        m_vHold = true;
        verticalScrollBar()->setValue(0);
        QTableView::updateGeometries();
        fitWindow();
        m_vHold = false;
    } else {
        QTableView::updateGeometries();
    }
    if (!m_panes[0]) return;
    const QRect h = m_hHeader->geometry(), v = m_vHeader->geometry();
    m_panes[0]->setGeometry(h);
    m_panes[1]->setGeometry(v);
    m_panes[2]->setGeometry(QRect(v.left(), h.top(), v.width(), h.height()));
    for (QTableView* p : m_panes)
        p->setVisible(p->width() > 0 && p->height() > 0), p->raise();
    m_panes[0]->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    m_panes[1]->verticalScrollBar()->setValue(windowed() ? 0 : verticalScrollBar()->value());
}

void FlexGrid::syncPaneRows() {
    if (!m_paneRows) return;
    const int n = std::min(FixedRows(), Rows());
    if (!static_cast<FixedRowsModel*>(m_paneRows)->Update(n)) return;
    // A reset of the pane rows forgets their heights and hidden marks.
    for (QTableView* p : {m_panes[0], m_panes[2]})
        p->verticalHeader()->setDefaultSectionSize(defaultRowPx());
    for (int r = 0; r < n; ++r) {
        applyRowVisibility(r);
        applyRowHeight(r);
    }
}

void FlexGrid::onModelReset() {
    m_vRow = m_vCol = m_vAnchorRow = m_vAnchorCol = -1;
    m_vSel.clear();
    selectionTouched();
    // A drag past the edge would scroll the window under the rows it selects.
    setAutoScroll(!windowed());
    syncPaneRows();
    // Views forget their sections on a reset: give them back.
    forEachView([&](QTableView* v) { v->verticalHeader()->setDefaultSectionSize(defaultRowPx()); });
    applyAllCols();
    applyAllRows();
    markMergeDirty();
    if (windowed()) updateGeometries(); // the scroll bar runs over the source's rows from the start
}

void FlexGrid::onRowsInserted(int first, int last) {
    syncPaneRows();
    if (m_model->IsVirtualRow(first)) return; // the window of a virtual grid grew
    m_mergeRows.insert(m_mergeRows.begin() + std::min<size_t>(size_t(first), m_mergeRows.size()),
                       size_t(last - first + 1), false);
    // The views show a new row: only fixed and hidden rows need telling.
    for (int r = first; r <= last; ++r) {
        const FlexModel::Row* row = m_model->RowAt(r);
        if (r < FixedRows() || row->hidden || row->outlineHidden) applyRowVisibility(r);
    }
    markMergeDirty();
}

void FlexGrid::onRowsRemoved(int first, int last) {
    syncPaneRows();
    if (windowed() && first >= FixedRows()) return;
    if (size_t(first) < m_mergeRows.size())
        m_mergeRows.erase(m_mergeRows.begin() + first,
                          m_mergeRows.begin() + std::min<size_t>(size_t(last + 1), m_mergeRows.size()));
    markMergeDirty();
}

// --- cells ---

QString FlexGrid::TextMatrix(int r, int c) const {
    checkCell(r, c);
    return m_model->Text(r, c);
}

void FlexGrid::SetTextMatrix(int r, int c, const QString& text) {
    checkCell(r, c);
    // With drawing off the views hear of the changes once, when it is switched back on.
    m_model->SetText(r, c, text, m_redraw);
    if (!m_redraw) m_mergeDirty = true;
}

void FlexGrid::SetRowTexts(int r, const std::vector<std::pair<int, QString>>& cells) {
    SetRowTexts(r, std::vector<std::pair<int, QString>>(cells));
}

void FlexGrid::SetRowTexts(int r, std::vector<std::pair<int, QString>>&& cells) {
    if (cells.empty()) return;
    checkRow(r);
    int first = cells.front().first, last = first;
    for (auto& [c, text] : cells) {
        checkCol(c);
        m_model->SetText(r, c, std::move(text), false);
        first = std::min(first, c);
        last = std::max(last, c);
    }
    if (m_redraw)
        m_model->CellChanged(r, first, r, last);
    else
        m_mergeDirty = true;
}

double FlexGrid::ValueMatrix(int r, int c) const {
    if (m_model->IsVirtualRow(r) && r < Rows() && c >= 0 && c < Cols()) {
        const QVariant v = m_model->Value(r, c);
        if (v.typeId() == QMetaType::Bool) return v.toBool() ? -1 : 0;
        if (v.typeId() != QMetaType::QString) return v.toDouble(); // typed, as it came
    }
    const QString t = TextMatrix(r, c).trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return -1;
    QString digits = t;
    digits.remove(',');
    return vb::ToDouble(digits);
}

QString FlexGrid::Text() const {
    return TextMatrix(Row(), Col());
}
void FlexGrid::SetText(const QString& text) {
    SetTextMatrix(Row(), Col(), text);
}

QVariant FlexGrid::Cell(int setting, int r1, int c1, int r2, int c2) const {
    checkCell(r1, c1);
    if (r2 < 0) r2 = r1;
    if (c2 < 0) c2 = c1;
    checkCell(r2, c2);
    if (setting == CellSetting::Text && (r2 != r1 || c2 != c1)) {
        QStringList parts;
        for (int r = std::min(r1, r2); r <= std::max(r1, r2); ++r)
            for (int c = std::min(c1, c2); c <= std::max(c1, c2); ++c)
                parts << m_model->Text(r, c);
        return parts.join('\t');
    }
    const FlexModel::Cell* cell = m_model->CellAt(r1, c1);
    const FlexModel::CellExtra* x = cell ? cell->x.get() : nullptr;
    switch (setting) {
    case CellSetting::Text:
        return m_model->Text(r1, c1);
    case CellSetting::TextDisplay:
        return m_model->DisplayText(r1, c1);
    case CellSetting::Value:
        return ValueMatrix(r1, c1);
    case CellSetting::Checked:
        return FlexModel::IsTrue(m_model->Text(r1, c1)) ? 1 : 2;
    case CellSetting::Alignment:
        return x && x->alignment >= 0 ? x->alignment : m_model->ColAt(c1).alignment;
    case CellSetting::Picture:
        return x ? x->picture : QVariant();
    case CellSetting::PictureAlignment:
        return x ? x->pictureAlign : Align::LeftCenter;
    case CellSetting::BackColor:
        return x && x->back ? QVariant(qint64(*x->back)) : QVariant(qint64(0));
    case CellSetting::ForeColor:
        return x && x->fore ? QVariant(qint64(*x->fore)) : QVariant(qint64(0));
    case CellSetting::FontSize:
        return x && x->fontSize ? *x->fontSize : font().pointSizeF();
    case CellSetting::FontBold:
        return x && x->bold ? *x->bold : false;
    case CellSetting::FontItalic:
        return x && x->italic ? *x->italic : false;
    case CellSetting::FontUnderline:
        return x && x->underline ? *x->underline : false;
    case CellSetting::Data:
        return x ? x->data : QVariant();
    default:
        return {};
    }
}

void FlexGrid::SetCell(int setting, int r1, int c1, int r2, int c2, const QVariant& value) {
    checkCell(r1, c1);
    if (r2 < 0) r2 = r1;
    if (c2 < 0) c2 = c1;
    checkCell(r2, c2);
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) {
            if (setting == CellSetting::Text || setting == CellSetting::Value) {
                m_model->SetText(r, c, value.toString(), m_redraw);
                continue;
            }
            if (setting == CellSetting::Checked) {
                m_model->SetText(r, c, value.toInt() == 1 ? QStringLiteral("True") : QStringLiteral("False"),
                                 m_redraw);
                continue;
            }
            FlexModel::Cell* cell = m_model->MutableCell(r, c);
            if (!cell) continue; // settings of virtual rows are not kept
            FlexModel::CellExtra& x = cell->extra();
            switch (setting) {
            case CellSetting::Alignment:
                x.alignment = value.toInt();
                break;
            case CellSetting::Picture:
                x.picture = value;
                break;
            case CellSetting::PictureAlignment:
                x.pictureAlign = value.toInt();
                break;
            case CellSetting::BackColor:
                if (value.isNull() || !value.isValid())
                    x.back.reset();
                else
                    x.back = quint32(value.toLongLong());
                break;
            case CellSetting::ForeColor:
                if (value.isNull() || !value.isValid())
                    x.fore.reset();
                else
                    x.fore = quint32(value.toLongLong());
                break;
            case CellSetting::FontSize:
                x.fontSize = value.toDouble();
                break;
            case CellSetting::FontBold:
                x.bold = value.toBool();
                break;
            case CellSetting::FontItalic:
                x.italic = value.toBool();
                break;
            case CellSetting::FontUnderline:
                x.underline = value.toBool();
                break;
            case CellSetting::Data:
                x.data = value;
                break;
            default:
                break;
            }
        }
    // With drawing off the views hear of the changes once, when it is switched back on.
    if (m_redraw)
        m_model->CellChanged(r1, c1, r2, c2);
    else if (setting == CellSetting::Text || setting == CellSetting::Value || setting == CellSetting::Checked)
        m_mergeDirty = true;
}

QVariant FlexGrid::RowData(int r) const {
    checkRow(r);
    return m_model->RowData(r);
}

void FlexGrid::SetRowData(int r, const QVariant& v) {
    checkRow(r);
    if (FlexModel::Row* row = m_model->RowAt(r)) row->data = v;
}

// --- columns ---

QString FlexGrid::ColKey(int c) const {
    checkCol(c);
    return m_model->ColAt(c).key;
}

void FlexGrid::SetColKey(int c, const QString& key) {
    checkCol(c);
    m_model->ColAt(c).key = key;
    m_model->colGeneration = FlexModel::NextColGeneration();
}

quint64 FlexGrid::ColLayoutStamp() const {
    return m_model->colGeneration;
}

int FlexGrid::ColIndex(const QString& key) const {
    // Line writers ask the same keys for every row: each is looked for once per column layout.
    if (m_colOfKeyGeneration != m_model->colGeneration) {
        m_colOfKey.clear();
        m_colOfKeyGeneration = m_model->colGeneration;
    }
    const auto known = m_colOfKey.constFind(key);
    if (known != m_colOfKey.constEnd()) return *known;
    int found = -1;
    for (int c = 0; c < Cols(); ++c)
        if (m_model->ColAt(c).key.compare(key, Qt::CaseInsensitive) == 0) {
            found = c;
            break;
        }
    m_colOfKey.insert(key, found);
    return found;
}

int FlexGrid::ColWidth(int c) const {
    checkCol(c);
    const int tw = m_model->ColAt(c).width;
    return tw >= 0 ? tw : PxToTwips(m_hHeader->defaultSectionSize());
}

void FlexGrid::SetColWidth(int c, int twips) {
    checkCol(c);
    m_model->ColAt(c).width = twips;
    applyColWidth(c);
    if (c < leftCount()) updatePanes();
}

bool FlexGrid::ColHidden(int c) const {
    checkCol(c);
    return m_model->ColAt(c).hidden;
}

void FlexGrid::SetColHidden(int c, bool hidden) {
    checkCol(c);
    m_model->ColAt(c).hidden = hidden;
    applyColVisibility(c);
    if (c < leftCount()) updatePanes();
}

int FlexGrid::ColDataType(int c) const {
    checkCol(c);
    return m_model->ColAt(c).dataType;
}

void FlexGrid::SetColDataType(int c, int type) {
    checkCol(c);
    m_model->ColAt(c).dataType = type;
    if (Rows() > 0) m_model->CellChanged(0, c, Rows() - 1, c);
}

QString FlexGrid::ColFormat(int c) const {
    checkCol(c);
    return m_model->ColAt(c).format;
}

void FlexGrid::SetColFormat(int c, const QString& format) {
    checkCol(c);
    m_model->ColAt(c).format = format;
    if (Rows() > 0) m_model->CellChanged(0, c, Rows() - 1, c);
}

int FlexGrid::ColAlignment(int c) const {
    checkCol(c);
    return m_model->ColAt(c).alignment;
}

void FlexGrid::SetColAlignment(int c, int align) {
    checkCol(c);
    m_model->ColAt(c).alignment = align;
    if (Rows() > 0) m_model->CellChanged(0, c, Rows() - 1, c);
}

int FlexGrid::FixedAlignment(int c) const {
    checkCol(c);
    const int a = m_model->ColAt(c).fixedAlignment;
    return a >= 0 ? a : m_model->ColAt(c).alignment;
}

void FlexGrid::SetFixedAlignment(int c, int align) {
    checkCol(c);
    m_model->ColAt(c).fixedAlignment = align;
    if (FixedRows() > 0) m_model->CellChanged(0, c, FixedRows() - 1, c);
}

QString FlexGrid::ColComboList(int c) const {
    checkCol(c);
    return m_model->ColAt(c).comboList;
}

void FlexGrid::SetColComboList(int c, const QString& list) {
    checkCol(c);
    m_model->ColAt(c).comboList = list;
    m_model->ColAt(c).parsedList = ComboList::Parse(list);
    if (Rows() > 0) m_model->CellChanged(0, c, Rows() - 1, c);
}

void FlexGrid::SetColPosition(int c, int position) {
    checkCol(c);
    checkCol(position);
    m_model->MoveCol(c, position);
    applyAllCols();
    updatePanes();
    markMergeDirty();
}

bool FlexGrid::MergeCol(int c) const {
    checkCol(c);
    return m_model->ColAt(c).merge;
}

void FlexGrid::SetMergeCol(int c, bool merge) {
    checkCol(c);
    m_model->ColAt(c).merge = merge;
    markMergeDirty();
}

// --- rows ---

int FlexGrid::RowHeight(int r) const {
    checkRow(r);
    const FlexModel::Row* row = m_model->RowAt(r);
    return row && row->height >= 0 ? row->height : PxToTwips(defaultRowPx());
}

void FlexGrid::SetRowHeight(int r, int twips) {
    checkRow(r);
    if (FlexModel::Row* row = m_model->RowAt(r)) row->height = twips;
    applyRowHeight(r);
    if (r < FixedRows()) updatePanes();
}

void FlexGrid::SetRowHeightMin(int twips) {
    m_rowHeightMin = twips;
    forEachView([&](QTableView* v) { v->verticalHeader()->setDefaultSectionSize(defaultRowPx()); });
    applyAllRows();
}

bool FlexGrid::RowHidden(int r) const {
    checkRow(r);
    const FlexModel::Row* row = m_model->RowAt(r);
    return row && row->hidden;
}

void FlexGrid::SetRowHidden(int r, bool hidden) {
    checkRow(r);
    if (FlexModel::Row* row = m_model->RowAt(r)) row->hidden = hidden;
    applyRowVisibility(r);
    if (r < FixedRows()) updatePanes();
}

void FlexGrid::SetRowPosition(int r, int position) {
    checkRow(r);
    checkRow(position);
    m_model->MoveRow(r, position);
    if (size_t(std::max(r, position)) < m_mergeRows.size()) {
        const bool m = m_mergeRows[size_t(r)];
        m_mergeRows.erase(m_mergeRows.begin() + r);
        m_mergeRows.insert(m_mergeRows.begin() + position, m);
    }
    for (int i = std::min(r, position); i <= std::max(r, position); ++i) {
        applyRowVisibility(i);
        applyRowHeight(i);
    }
    markMergeDirty();
}

bool FlexGrid::MergeRow(int r) const {
    checkRow(r);
    return size_t(r) < m_mergeRows.size() && m_mergeRows[size_t(r)];
}

void FlexGrid::SetMergeRow(int r, bool merge) {
    checkRow(r);
    if (m_mergeRows.size() < size_t(Rows())) m_mergeRows.resize(size_t(Rows()), false);
    m_mergeRows[size_t(r)] = merge;
    markMergeDirty();
}

void FlexGrid::AddItem(const QString& text, int index) {
    if (m_model->Source()) throw vb::VbError(ErrBadIndex, QStringLiteral("Invalid Row value"));
    if (index < 0) index = Rows();
    if (index > Rows()) checkRow(index);
    m_model->InsertRow(index);
    const QStringList parts = text.split('\t');
    for (int c = 0; c < parts.size() && c < Cols(); ++c)
        if (!parts[c].isEmpty()) m_model->SetText(index, c, parts[c]);
    // A new row takes the height of the row it is inserted after.
    if (index > FixedRows()) {
        const FlexModel::Row* prev = m_model->RowAt(index - 1);
        if (prev && prev->height >= 0) SetRowHeight(index, prev->height);
    }
}

void FlexGrid::InsertRows(int at, std::vector<FlexModel::Row> rows) {
    if (m_model->Source()) throw vb::VbError(ErrBadIndex, QStringLiteral("Invalid Row value"));
    if (at != Rows()) checkRow(at);
    if (rows.empty()) return;
    const int n = int(rows.size());
    const int enclosing = enclosingNode(at, rows.front().level, rows.front().subtotal);
    for (FlexModel::Row& row : rows)
        row.outlineHidden = false; // worked out below, as the rows lie in the grid
    m_model->InsertRows(at, std::move(rows));
    // The row headers do not draw meanwhile: a drawing header works out the place of every row at
    // each row hidden or sized.
    std::vector<QHeaderView*> held;
    forEachView([&](QTableView* v) {
        if (v->verticalHeader()->updatesEnabled()) held.push_back(v->verticalHeader());
    });
    for (QHeaderView* h : held)
        h->setUpdatesEnabled(false);
    // Hidden first: a hidden section takes a new height without the views laying out again.
    // The subtree the rows went into, or the whole grid when they reach past it.
    if (enclosing >= 0 && NodeEnd(enclosing) >= at + n)
        refreshOutline(enclosing, NodeEnd(enclosing));
    else
        refreshOutline(-1, Rows());
    int lastTwips = -1, lastPx = 0;
    for (int r = at; r < at + n; ++r) {
        const int tw = m_model->RowAt(r)->height;
        if (tw < 0) continue;
        if (tw != lastTwips) lastTwips = tw, lastPx = TwipsToPx(tw);
        forEachView([&](QTableView* v) { v->setRowHeight(r, lastPx); });
    }
    for (QHeaderView* h : held)
        h->setUpdatesEnabled(true);
    if (at < FixedRows()) updatePanes();
    markMergeDirty();
}

void FlexGrid::RemoveItem(int r) {
    checkRow(r);
    if (m_model->IsVirtualRow(r)) throw vb::VbError(ErrBadIndex, QStringLiteral("Invalid Row value"));
    m_model->RemoveRow(r);
}

void FlexGrid::RemoveItems(QVector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : std::as_const(rows)) {
        checkRow(r);
        if (m_model->IsVirtualRow(r)) throw vb::VbError(ErrBadIndex, QStringLiteral("Invalid Row value"));
    }
    // From the end, so that the rows before a run keep their numbers.
    int end = int(rows.size());
    while (end > 0) {
        int begin = end - 1;
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
            --begin;
        m_model->RemoveRows(rows[begin], end - begin);
        end = begin;
    }
}

void FlexGrid::Clear() {
    const int stored = m_model->Source() ? FixedRows() : Rows();
    for (int r = 0; r < stored; ++r)
        for (int c = 0; c < Cols(); ++c)
            *m_model->MutableCell(r, c) = FlexModel::Cell();
    if (Rows() > 0 && Cols() > 0) m_model->CellChanged(0, 0, Rows() - 1, Cols() - 1);
}

int FlexGrid::FindRow(const QString& value, int start, int col, bool caseSensitive, bool fullMatch) const {
    if (start < 0) start = FixedRows();
    if (col < 0) col = Col();
    checkCol(col);
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int r = start; r < Rows(); ++r) {
        const QString t = m_model->Text(r, col);
        if (fullMatch ? t.compare(value, cs) == 0 : t.startsWith(value, cs)) return r;
    }
    return -1;
}

} // namespace vgrid
