// FlexGrid: outline rows, merging, selection, scrolling, editing and input events.
#include "platform/grid/flex_delegate.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <utility>

namespace vgrid {

// --- outline ---

int FlexGrid::RowOutlineLevel(int r) const {
    checkRow(r);
    const FlexModel::Row* row = m_model->RowAt(r);
    return row ? row->level : 0;
}

// The level is only stored. Which rows hide is worked out by the next refreshOutline, run from
// SetIsCollapsed or when drawing is switched on.
void FlexGrid::SetRowOutlineLevel(int r, int level) {
    checkRow(r);
    if (FlexModel::Row* row = m_model->RowAt(r)) row->level = level;
}

bool FlexGrid::IsSubtotal(int r) const {
    checkRow(r);
    const FlexModel::Row* row = m_model->RowAt(r);
    return row && row->subtotal;
}

void FlexGrid::SetIsSubtotal(int r, bool node) {
    checkRow(r);
    if (FlexModel::Row* row = m_model->RowAt(r)) row->subtotal = node;
}

int FlexGrid::IsCollapsed(int r) const {
    checkRow(r);
    const FlexModel::Row* row = m_model->RowAt(r);
    return row && row->collapsed ? Collapse::Collapsed : Collapse::Expanded;
}

// Stores the flag on the row, then lets refreshOutline work out which rows of the subtree hide. It
// emits nothing; AfterCollapse comes from handleViewMouse, when the user clicks the outline
// button.
void FlexGrid::SetIsCollapsed(int r, int state) {
    checkRow(r);
    FlexModel::Row* row = m_model->RowAt(r);
    if (!row) return;
    // Any state other than Expanded counts as collapsed.
    row->collapsed = state != Collapse::Expanded;
    // With drawing off, switching it on hides the rows and redraws the cells of the whole grid.
    if (!m_redraw) return;
    // Only the subtree can change. For a row that is no node, NodeEnd gives r + 1, so the walk
    // covers no rows.
    refreshOutline(r, NodeEnd(r));
    m_model->CellChanged(r, 0, r, std::max(0, Cols() - 1));
}

void FlexGrid::SetOutlineCol(int c) {
    m_outlineCol = c;
    viewport()->update();
}

void FlexGrid::SetOutlineBar(int style) {
    m_outlineBar = style;
    viewport()->update();
}

// Plain rows and deeper nodes belong to the subtree. With a level 1 node at row 3, plain rows 4
// and 5, a level 2 node at 6, a plain row 7 and a level 1 node at 8, NodeEnd(3) is 8 and
// NodeEnd(6) is 8 too.
int FlexGrid::NodeEnd(int r) const {
    checkRow(r);
    // The source is tested first, so that in virtual mode the row record is not dereferenced.
    if (m_model->Source() || !m_model->RowAt(r)->subtotal) return r + 1;
    const int level = RowOutlineLevel(r);
    int e = r + 1;
    while (e < Rows()) {
        const FlexModel::Row* row = m_model->RowAt(e);
        if (row->subtotal && row->level <= level) break;
        ++e;
    }
    return e;
}

// Rows from..to-1 hide when a node above them within the range (or `from` itself) is collapsed;
// from -1: every data row, from the top.
void FlexGrid::refreshOutline(int from, int to) {
    if (m_model->Source()) return;
    // One open node on the way down: its level, and whether the rows under it hide.
    struct Frame {
        int level;
        bool hideChildren;
    };
    std::vector<Frame> stack;
    int start = from;
    // The walk starts from the node's own state, including whether it is itself hidden. Expanding
    // an inner node under a collapsed parent therefore leaves the inner node's rows hidden.
    if (from >= FixedRows() && from < to) {
        const FlexModel::Row* node = m_model->RowAt(from);
        stack.push_back({node->subtotal ? node->level : -1,
                         node->outlineHidden || node->hidden || (node->subtotal && node->collapsed)});
        start = from + 1;
    } else {
        // This base frame stands for the top of the grid. It is never popped, so stack.back() is
        // valid even after the outermost node has ended.
        stack.push_back({-1, false});
        start = FixedRows();
    }
    for (int r = start; r < to; ++r) {
        FlexModel::Row* row = m_model->RowAt(r);
        if (row->subtotal) {
            // A node ends the nodes of its own level or deeper. After nodes of levels 1, 2 and 3,
            // another level 2 node pops 3 and 2 and falls under 1. Plain rows end nothing.
            while (stack.size() > 1 && stack.back().level >= row->level)
                stack.pop_back();
        }
        const bool hide = stack.back().hideChildren;
        // The views are told only of rows whose state changes, which spares the untouched rows the
        // cost of a visibility update.
        if (row->outlineHidden != hide) {
            row->outlineHidden = hide;
            applyRowVisibility(r);
        }
        // Hiding is inherited: a node that is hidden, by the outline or by its own hidden flag,
        // hides its rows even when it is expanded itself.
        if (row->subtotal) stack.push_back({row->level, hide || row->hidden || row->collapsed});
    }
}

// The node a row at r (of the given level, a node or not) falls under: the nearest node above it
// of a lower level (any level for a plain row); -1 at the top.
int FlexGrid::enclosingNode(int r, int level, bool node) const {
    // The row index may be Rows() or beyond, as for a row about to be appended; the search then
    // begins at the last existing row.
    for (int p = std::min(r, Rows()) - 1; p >= FixedRows(); --p) {
        const FlexModel::Row* row = m_model->RowAt(p);
        if (row->subtotal && (!node || row->level < level)) return p;
    }
    return -1;
}

FlexNode FlexGrid::GetNode(int r) {
    checkRow(r);
    return FlexNode(this, r);
}

int FlexGrid::GetNodeRow(int r, int relation) {
    const FlexNode n = GetNode(r).GetNode(relation);
    return n.IsNothing() ? -1 : n.Row();
}

// The index `to` is where the first moved row stands after the move, so the whole target block
// must lie within the grid as well; both ends of both blocks are checked before anything moves.
void FlexGrid::MoveRows(int from, int count, int to) {
    checkRow(from);
    checkRow(from + count - 1);
    checkRow(to);
    checkRow(to + count - 1);
    m_model->MoveRows(from, count, to);
    // The MergeRow flags live outside the model and have to follow the rows. Moving 2 rows from 2
    // to 5 rotates flags 2..6 so that old 4, 5, 6 come first and old 2, 3 land at 5 and 6. The
    // size test keeps the iterators inside the vector.
    if (size_t(Rows()) <= m_mergeRows.size()) {
        auto first = m_mergeRows.begin();
        if (to < from)
            std::rotate(first + to, first + from, first + from + count);
        else
            std::rotate(first + from, first + from + count, first + to + count);
    }
    // The rows between the two places shift as well, so hiding and height are applied again to the
    // whole stretch: rows 2 to 6 when 2 rows go from 2 to 5.
    for (int i = std::min(from, to); i < std::max(from, to) + count; ++i) {
        applyRowVisibility(i);
        applyRowHeight(i);
    }
    markMergeDirty();
}

// --- grid-wide settings ---

void FlexGrid::SetMergeCells(int mode) {
    m_mergeCells = mode;
    markMergeDirty();
}

// Switching off stops painting and also puts off the work of outline and merging, which test
// m_redraw. Switching on catches up on all of it, in this order: outline, painting, merges, panes.
void FlexGrid::SetRedraw(bool on) {
    m_redraw = on;
    if (!on) {
        setUpdatesEnabled(false);
        return;
    }
    // Rows are hidden while the views do not draw: each hidden row then only marks its section, where
    // a drawing view would work out the place of every row for each one.
    if (Rows() > 0 && Cols() > 0) m_model->CellChanged(0, 0, Rows() - 1, Cols() - 1);
    refreshOutline(-1, Rows());
    setUpdatesEnabled(true);
    // While drawing was off markMergeDirty set the flag without queuing a timer, so the pending
    // merge has to be done here.
    if (m_mergeDirty) recomputeMerges();
    updatePanes();
    viewport()->update();
}

void FlexGrid::SetEditable(int mode) {
    m_editable = mode;
    // For the triggers any mode but 0 is the same; 0 stops the views from opening an editor by
    // themselves.
    setEditTriggers(mode ? QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                               QAbstractItemView::EditKeyPressed
                         : QAbstractItemView::NoEditTriggers);
}

void FlexGrid::SetWordWrap(bool on) {
    forEachView([&](QTableView* v) { v->setWordWrap(on); });
}

// The behaviour set here is also what extendedRange reads to widen a virtual grid's ranges, so the
// main view must carry it as well as the panes.
void FlexGrid::SetSelectionMode(int mode) {
    m_selectionMode = mode;
    const auto behaviour = mode == SelMode::ByRow || mode == SelMode::ListBox ? SelectRows
                           : mode == SelMode::ByColumn                        ? SelectColumns
                                                                              : SelectItems;
    // Only list-box mode allows separate groups of rows; the other modes keep one contiguous
    // block.
    const auto sel = mode == SelMode::ListBox ? ExtendedSelection : ContiguousSelection;
    forEachView([&](QTableView* v) {
        v->setSelectionBehavior(behaviour);
        v->setSelectionMode(sel);
    });
}

// Used by code and by header clicks alike, so AfterSort follows both. Its order argument is 1 for
// ascending and 2 for descending.
void FlexGrid::Sort(int col, bool ascending) {
    checkCol(col);
    m_model->SortRows(col, ascending);
    emit AfterSort(col, ascending ? 1 : 2);
}

// --- merging ---

void FlexGrid::markMergeDirty() {
    // The flag alone is enough for paintEvent, GetMergedRange and SetRedraw, each of which
    // recomputes when it finds it set. The timer covers the case where none of them comes first.
    m_mergeDirty = true;
    // One timer at most is pending, so a loop that changes a thousand cells leads to one
    // recomputation and not a thousand.
    if (!m_redraw || m_mergeQueued) return;
    m_mergeQueued = true;
    // The grid is the timer's context object, so the call is dropped if the grid is destroyed
    // before it runs.
    QTimer::singleShot(0, this, [this] {
        m_mergeQueued = false;
        // Tested again, since a paint or GetMergedRange may have done the work already, or drawing
        // may have been switched off meanwhile.
        if (m_mergeDirty && m_redraw) recomputeMerges();
    });
}

// Rebuilds all the spans from the cell texts: the old ones are cleared from every view, each
// region is scanned from its top left cell, and the rectangles found are handed to the views at
// the end.
void FlexGrid::recomputeMerges() {
    m_mergeDirty = false;
    forEachView([](QTableView* v) { v->clearSpans(); });
    m_spans.clear();
    if (m_mergeCells == MergeMode::Never || Cols() == 0) return;
    // A row past the end of m_mergeRows does not merge; the flags may be shorter than the grid.
    auto mergeRow = [&](int r) { return size_t(r) < m_mergeRows.size() && m_mergeRows[size_t(r)]; };
    // Greedy rectangles of equal, non-empty text; never across the fixed / scrolling boundaries.
    auto region = [&](int r0, int r1, int c0, int c1) {
        if (r0 >= r1 || c0 >= c1) return;
        const int w = c1 - c0;
        // Marks cells already given to a rectangle, so that no two spans overlap. The elements are
        // char, since cov returns a reference to one, which vector<bool> could not give.
        std::vector<char> covered(size_t(r1 - r0) * size_t(w), 0);
        auto cov = [&](int r, int c) -> char& {
            return covered[size_t(r - r0) * size_t(w) + size_t(c - c0)];
        };
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c) {
                if (cov(r, c)) continue;
                const QString t = m_model->Text(r, c);
                if (t.isEmpty()) continue;
                // The run grows to the right first, and only in a row that has MergeRow set;
                // otherwise it stays one column wide.
                int cw = 1;
                if (mergeRow(r))
                    while (c + cw < c1 && !cov(r, c + cw) && m_model->Text(r, c + cw) == t)
                        ++cw;
                // Growth downward needs MergeCol on every column of the run, not only on the
                // first.
                bool colsMerge = true;
                for (int k = c; k < c + cw; ++k)
                    colsMerge = colsMerge && m_model->ColAt(k).merge;
                int rh = 1;
                // With the same text in rows 1 and 2 of columns 0 and 1, and all four merge flags
                // set, the width is 2 and the height 2: one 2 by 2 span. Without MergeRow on row 2
                // the span stops at row 1, and row 2 is scanned by itself.
                while (colsMerge && r + rh < r1) {
                    bool same = true;
                    for (int k = c; k < c + cw && same; ++k)
                        same = !cov(r + rh, k) && m_model->Text(r + rh, k) == t;
                    // Wider runs go down only where the row below would merge the same way.
                    if (same && cw > 1) same = mergeRow(r + rh);
                    if (!same) break;
                    ++rh;
                }
                for (int i = r; i < r + rh; ++i)
                    for (int k = c; k < c + cw; ++k)
                        cov(i, k) = 1;
                if (cw > 1 || rh > 1) m_spans.push_back({r, c, rh, cw});
            }
    };
    // The scan is split where one view ends and the next begins: fixed and frozen columns on the
    // left, scrolling columns on the right. A span over that line would be cut between two views.
    const int left = leftCount();
    region(0, FixedRows(), 0, left);
    region(0, FixedRows(), left, Cols());
    // Data rows from a source are left out; a virtual grid merges only in its fixed rows.
    if (m_mergeCells != MergeMode::FixedOnly && !m_model->Source()) {
        region(FixedRows(), Rows(), 0, left);
        region(FixedRows(), Rows(), left, Cols());
    }
    for (const Span& s : m_spans)
        forEachView([&](QTableView* v) { v->setSpan(s.r, s.c, s.rows, s.cols); });
}

void FlexGrid::GetMergedRange(int r, int c, int& r1, int& c1, int& r2, int& c2) {
    checkCell(r, c);
    // The ranges are brought up to date here even while drawing is off, so that a caller gets the
    // merges of the present texts.
    if (m_mergeDirty) recomputeMerges();
    r1 = r2 = r;
    c1 = c2 = c;
    // Spans do not overlap, so the first one holding the cell is the only one. With no match the
    // outputs keep the cell itself.
    for (const Span& s : m_spans)
        if (r >= s.r && r < s.r + s.rows && c >= s.c && c < s.c + s.cols) {
            r1 = s.r, c1 = s.c, r2 = s.r + s.rows - 1, c2 = s.c + s.cols - 1;
            return;
        }
}

void FlexGrid::paintEvent(QPaintEvent* e) {
    // Done before the base class paints, so the cells are not drawn with outdated spans when the
    // paint comes ahead of the queued timer.
    if (m_mergeDirty && m_redraw) recomputeMerges();
    QTableView::paintEvent(e);
}

// --- current cell and selection ---

int FlexGrid::Row() const {
    // In virtual mode the view's current index counts window rows and may be invalid, so the
    // grid's own row is used instead.
    if (windowed() && m_vRow >= 0) return m_vRow;
    const QModelIndex i = windowed() ? QModelIndex() : currentIndex();
    if (i.isValid()) return i.row();
    // Without a current cell this is the first data row, or the last fixed row when there are no
    // data rows; that is -1 in a grid without fixed rows, so callers guard with std::max(0, ...).
    return Rows() > FixedRows() ? FixedRows() : FixedRows() - 1;
}

int FlexGrid::Col() const {
    // Row and column are set together, so the row alone tells whether a current cell exists.
    if (windowed() && m_vRow >= 0) return m_vCol;
    const QModelIndex i = windowed() ? QModelIndex() : currentIndex();
    if (i.isValid()) return i.column();
    return Cols() > FixedCols() ? FixedCols() : FixedCols() - 1;
}

void FlexGrid::SetRow(int r) {
    checkRow(r);
    const int c = std::max(0, Col());
    if (windowed()) {
        // In list-box mode the current cell moves and the selection stays. In the other modes the
        // selection becomes the new cell, widened by cellRange to the whole row or column where
        // the mode asks for it.
        setVirtualState(r, c, m_selectionMode == SelMode::ListBox ? m_vSel : std::vector<Range>{cellRange(r, c)},
                        true);
        return;
    }
    const auto flags = m_selectionMode == SelMode::ListBox ? QItemSelectionModel::NoUpdate
                       : m_selectionMode == SelMode::ByRow
                           ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                           : QItemSelectionModel::ClearAndSelect;
    selectionModel()->setCurrentIndex(m_model->index(r, c), flags);
}

void FlexGrid::SetCol(int c) {
    checkCol(c);
    const int r = std::max(0, Row());
    if (windowed()) {
        setVirtualState(r, c, m_selectionMode == SelMode::ListBox ? m_vSel : std::vector<Range>{cellRange(r, c)},
                        true);
        return;
    }
    const auto flags = m_selectionMode == SelMode::ListBox ? QItemSelectionModel::NoUpdate
                       : m_selectionMode == SelMode::ByRow
                           ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                           : QItemSelectionModel::ClearAndSelect;
    selectionModel()->setCurrentIndex(m_model->index(r, c), flags);
}

// Callers get grid rows in either mode: a virtual grid answers from its own list, because the
// views know only the part of the selection inside the window.
std::vector<FlexGrid::Range> FlexGrid::selectionRanges() const {
    if (windowed()) return m_vSel;
    std::vector<Range> ranges;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        ranges.push_back({r.top(), r.left(), r.bottom(), r.right()});
    return ranges;
}

// The far end of the range that holds the current cell. For rows 3 to 7 with the current cell in
// row 3 it is 7; with the current cell in row 7 it is 3. If no range holds the cell, it is the
// current row itself.
int FlexGrid::RowSel() const {
    const int r = Row(), c = Col();
    for (const Range& range : selectionRanges())
        if (r >= range.top && r <= range.bottom && c >= range.left && c <= range.right)
            return range.top == r ? range.bottom : range.top;
    return r;
}

int FlexGrid::ColSel() const {
    const int r = Row(), c = Col();
    for (const Range& range : selectionRanges())
        if (r >= range.top && r <= range.bottom && c >= range.left && c <= range.right)
            return range.left == c ? range.right : range.left;
    return c;
}

void FlexGrid::SetRowSel(int r) {
    Select(Row(), Col(), r, ColSel());
}
void FlexGrid::SetColSel(int c) {
    Select(Row(), Col(), RowSel(), c);
}

// Makes (r1, c1) the current cell and selects the rectangle to (r2, c2), whose corners may come in
// any order. A negative r2 or c2 means the same row or column as the first corner.
void FlexGrid::Select(int r1, int c1, int r2, int c2) {
    checkCell(r1, c1);
    if (r2 < 0) r2 = r1;
    if (c2 < 0) c2 = c1;
    checkCell(r2, c2);
    if (windowed()) {
        setVirtualState(r1, c1, {Range{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)}},
                        true);
        return;
    }
    // The current cell is set without touching the selection, and the rectangle then replaces it
    // in one step. The current cell stays at the first corner, which is how RowSel and ColSel find
    // the opposite one.
    selectionModel()->setCurrentIndex(m_model->index(r1, c1), QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(m_model->index(std::min(r1, r2), std::min(c1, c2)),
                                            m_model->index(std::max(r1, r2), std::max(c1, c2))),
                             QItemSelectionModel::ClearAndSelect);
}

namespace {
// Reduces ranges to ascending, separate row runs, so that a row selected through several ranges
// counts once. Rows 5..7, 1..2 and 3..3 give 1..3 and 5..7; the + 1 joins runs that merely touch.
template <class Ranges> std::vector<std::pair<int, int>> RowIntervals(const Ranges& sel) {
    std::vector<std::pair<int, int>> iv;
    for (const auto& r : sel)
        iv.emplace_back(r.top, r.bottom);
    std::sort(iv.begin(), iv.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& p : iv) {
        if (!merged.empty() && p.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, p.second);
        else
            merged.push_back(p);
    }
    return merged;
}
} // namespace

// Runs 1..3 and 5..7 are stored with `before` 0 and 3. The list is kept until selectionTouched
// drops it, so code that changes the selection must call that.
const std::vector<FlexGrid::SelRun>& FlexGrid::selectedRuns() const {
    if (!m_selRunsValid) {
        m_selRuns.clear();
        int before = 0;
        for (const auto& p : RowIntervals(selectionRanges())) {
            m_selRuns.push_back({p.first, p.second, before});
            before += p.second - p.first + 1;
        }
        m_selRunsValid = true;
    }
    return m_selRuns;
}

// The last run gives the total: with runs 1..3 and 5..7 it is 3 + 7 - 5 + 1 = 6.
int FlexGrid::SelectedRows() const {
    const auto& runs = selectedRuns();
    return runs.empty() ? 0 : runs.back().before + runs.back().last - runs.back().first + 1;
}

int FlexGrid::SelectedRow(int i) const {
    const auto& runs = selectedRuns();
    if (i >= 0 && !runs.empty()) {
        // The last run that starts at or before the i-th selected row.
        const auto it = std::upper_bound(runs.begin(), runs.end(), i,
                                         [](int n, const SelRun& run) { return n < run.before; });
        // The first run has `before` 0 and i is not negative, so a run precedes the iterator. For
        // runs 1..3 and 5..7, i = 4 finds the second run, and 5 + 4 - 3 gives row 6.
        const SelRun& run = *std::prev(it);
        // An index past the last selected row also lands on the last run; this length test sends
        // it to the error below.
        if (i - run.before <= run.last - run.first) return run.first + i - run.before;
    }
    throw vb::VbError(ErrBadIndex, QStringLiteral("Invalid Row value"));
}

// One selected cell is enough for the row to count as selected, whatever the columns.
bool FlexGrid::IsSelected(int r) const {
    checkRow(r);
    for (const Range& range : selectionRanges())
        if (r >= range.top && r <= range.bottom) return true;
    return false;
}

namespace {
// The ranges without rows r1..r2.
template <class R> std::vector<R> WithoutRows(const std::vector<R>& ranges, int r1, int r2) {
    // A range reaching past both ends of the cut is split: rows 2..8 without 4..5 become 2..3 and
    // 6..8, with their columns unchanged.
    std::vector<R> out;
    for (const R& g : ranges) {
        if (g.bottom < r1 || g.top > r2) {
            out.push_back(g);
            continue;
        }
        if (g.top < r1) out.push_back({g.top, g.left, r1 - 1, g.right});
        if (g.bottom > r2) out.push_back({r2 + 1, g.left, g.bottom, g.right});
    }
    return out;
}
} // namespace

void FlexGrid::SetIsSelected(int r, bool selected) {
    checkRow(r);
    if (Cols() == 0) return;
    if (windowed()) {
        // The row is taken out before it is added, so selecting it twice does not leave two ranges
        // for it. The current cell and the anchor of a Shift move stay where they are.
        std::vector<Range> sel = WithoutRows(m_vSel, r, r);
        if (selected) sel.push_back({r, 0, r, Cols() - 1});
        setVirtualState(m_vRow, m_vCol, std::move(sel), false);
        return;
    }
    selectionModel()->select(QItemSelection(m_model->index(r, 0), m_model->index(r, Cols() - 1)),
                             selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

// --- scrolling ---

int FlexGrid::TopRow() const {
    // WindowTop counts data rows from 0, hence the added FixedRows().
    if (windowed()) return FixedRows() + (m_model->SourceRows() > 0 ? m_model->WindowTop() : 0);
    const int r = rowAt(0);
    return r >= 0 ? r : FixedRows();
}

void FlexGrid::SetTopRow(int r) {
    checkRow(r);
    if (windowed()) {
        verticalScrollBar()->setValue(std::max(0, r - FixedRows()));
        return;
    }
    // Rows above r that are shown count as scroll steps.
    int steps = 0;
    // The bar's value is a number of shown rows, not a grid row: with rows 0 and 3 hidden, row 5
    // is at step 3, after rows 1, 2 and 4.
    for (int i = 0; i < r; ++i)
        if (!isRowHidden(i)) ++steps;
    verticalScrollBar()->setValue(steps);
}

int FlexGrid::BottomRow() const {
    const int r = rowAt(viewport()->height() - 1);
    // The view's row is turned into a grid row, as the two differ in a virtual grid once its
    // window has moved.
    if (r >= 0) return m_model->GridRow(r);
    if (windowed()) return std::max(Rows(), FixedRows()) - 1;
    // The rows end above the bottom edge, so the last row not hidden is the answer, or the last
    // fixed row if there is none.
    for (int i = Rows() - 1; i >= FixedRows(); --i)
        if (!isRowHidden(i)) return i;
    return FixedRows() - 1;
}

int FlexGrid::LeftCol() const {
    const int c = columnAt(0);
    return c >= 0 ? c : leftCount();
}

void FlexGrid::SetLeftCol(int c) {
    checkCol(c);
    // The horizontal bar gets the column's pixel position, unlike the vertical one, which counts
    // rows.
    horizontalScrollBar()->setValue(m_hHeader->sectionPosition(c));
}

void FlexGrid::ShowCell(int r, int c) {
    checkCell(r, c);
    const bool virtualRow = m_model->IsVirtualRow(r);
    // The window has to hold the row before CellIndex below can give a valid index for it.
    if (virtualRow) ensureRowShown(r);
    if (r >= FixedRows() && (virtualRow || !isRowHidden(r))) {
        // A cell in a fixed or frozen column is drawn by a side pane, so the vertical scroll goes
        // through the first shown scrolling column instead. If every such column is hidden, only
        // an upward move is made.
        int visibleCol = c >= leftCount() && !isColumnHidden(c) ? c : -1;
        for (int k = leftCount(); visibleCol < 0 && k < Cols(); ++k)
            if (!isColumnHidden(k)) visibleCol = k;
        if (visibleCol >= 0)
            scrollTo(CellIndex(r, visibleCol));
        else if (r < TopRow())
            SetTopRow(r);
    }
    // Cells of the fixed rows never need a vertical scroll; only their column is brought into
    // sight.
    if (c >= leftCount() && !isColumnHidden(c) && r < FixedRows()) {
        const int x = columnViewportPosition(c);
        if (x < 0 || x + columnWidth(c) > viewport()->width()) SetLeftCol(c);
    }
}

void FlexGrid::scrollContentsBy(int dx, int dy) {
    if (windowed()) {
        // The views stay at their top; the scroll bar says which row the window starts at.
        if (dx) QTableView::scrollContentsBy(dx, 0);
        // With m_vHold set the change comes from scrollTo, which puts the bar back itself, so the
        // window must not follow it.
        if (dy && !m_vHold) moveWindow(verticalScrollBar()->value());
    } else {
        QTableView::scrollContentsBy(dx, dy);
    }
    emitScrollIfMoved();
}

void FlexGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!windowed() || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    // The grid row is taken before the window moves. Afterwards the same index would stand for a
    // different row, so the cell is looked up afresh below.
    const int r = GridRow(index), c = index.column();
    if (m_model->IsVirtualRow(r)) ensureRowShown(r, hint);
    const QModelIndex now = CellIndex(r, c);
    if (!now.isValid()) return;
    // Sideways as the table view does; the rows are the grid's.
    QScrollBar* bar = verticalScrollBar();
    const int v = bar->value();
    m_vHold = true;
    QTableView::scrollTo(now, EnsureVisible);
    // The base class may have moved the vertical bar. It is put back while the hold is still on,
    // since setValue leads into scrollContentsBy and would otherwise move the window.
    bar->setValue(v);
    m_vHold = false;
}

void FlexGrid::emitScrollIfMoved() {
    // Putting the bars back after a cancel scrolls again and comes through here; without this test
    // BeforeScroll would be raised for the way back.
    if (m_restoringScroll) return;
    const int top = TopRow(), left = LeftCol();
    if (top == m_lastTop && left == m_lastLeft) return;
    // Before the first reported scroll there is no old position, so the first data row and the
    // first scrolling column stand in for it.
    const int ot = m_lastTop < 0 ? FixedRows() : m_lastTop, ol = m_lastLeft < 0 ? leftCount() : m_lastLeft;
    bool cancel = false;
    emit BeforeScroll(ot, ol, top, left, cancel);
    // By this time the view has already moved. Cancelling means setting the bars back to the
    // values they had at the last accepted position.
    if (cancel) {
        m_restoringScroll = true;
        verticalScrollBar()->setValue(m_lastVValue);
        horizontalScrollBar()->setValue(m_lastHValue);
        m_restoringScroll = false;
        return;
    }
    m_lastVValue = verticalScrollBar()->value();
    m_lastHValue = horizontalScrollBar()->value();
    m_lastTop = top;
    m_lastLeft = left;
    emit AfterScroll(ot, ol, top, left);
}

void FlexGrid::emitSelIfMoved() {
    const int rs = RowSel(), cs = ColSel();
    if (rs == m_lastRowSel && cs == m_lastColSel) return;
    const int orow = m_lastRowSel, ocol = m_lastColSel;
    // The new values are stored before the signal, so a handler that changes the selection is
    // compared with the present state and not with the old one.
    m_lastRowSel = rs;
    m_lastColSel = cs;
    emit AfterSelChange(orow, ocol, rs, cs);
}

void FlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The grid is writing its own state into the views here; taking it for a move would overwrite
    // that state and raise the events a second time.
    if (m_syncing) return;
    if (windowed()) {
        // In virtual mode a view's current cell counts only while user input is being handled.
        // Changes caused by a moving window or a resetting model are ignored.
        if (m_input == 0 || !current.isValid()) return;
        const int pr = m_vRow, pc = m_vCol;
        m_vRow = GridRow(current);
        m_vCol = current.column();
        // During a drag the anchor stays at the cell where it began, so a later Shift selection
        // still starts there.
        if (!m_dragging) m_vAnchorRow = m_vRow, m_vAnchorCol = m_vCol;
        if (pr == m_vRow && pc == m_vCol) return;
        emit RowColChange();
        emit EnterCell();
        emit AfterRowColChange(pr, pc, m_vRow, m_vCol);
        return;
    }
    emit RowColChange();
    emit EnterCell();
    if (current.row() != previous.row() || current.column() != previous.column())
        emit AfterRowColChange(previous.isValid() ? previous.row() : -1,
                               previous.isValid() ? previous.column() : -1, current.row(), current.column());
}

QTableView* FlexGrid::ViewFor(int r, int c) const {
    const bool top = r < FixedRows(), left = c < leftCount();
    // The panes are made ready before m_panes is read, as the pointers may be null until then.
    if (top || left) ensurePanes();
    if (top && left) return m_panes[2];
    if (top) return m_panes[0];
    if (left) return m_panes[1];
    return const_cast<FlexGrid*>(this);
}

QRect FlexGrid::CellRect(int r, int c) const {
    checkCell(r, c);
    QTableView* v = ViewFor(r, c);
    const QModelIndex i = CellIndex(r, c);
    QRect rect;
    if (i.isValid()) {
        rect = v->visualRect(i);
    } else { // outside a virtual grid's window: where it lies at the default height
        // With the top row 100, row 103 and a height of 20, the rectangle starts at y = 60 even
        // though no view holds the row.
        const int h = v->verticalHeader()->defaultSectionSize();
        rect = QRect(v->columnViewportPosition(c), (r - TopRow()) * h, v->columnWidth(c), h);
    }
    // The cell may belong to a pane with a viewport of its own, so its position is mapped into the
    // grid, which makes results from different views comparable.
    return QRect(v->viewport()->mapTo(const_cast<FlexGrid*>(this), rect.topLeft()), rect.size());
}

int FlexGrid::CellLeft() const {
    return PxToTwips(CellRect(Row(), Col()).left() + x());
}
int FlexGrid::CellTop() const {
    return PxToTwips(CellRect(Row(), Col()).top() + y());
}
int FlexGrid::CellWidth() const {
    return PxToTwips(CellRect(Row(), Col()).width());
}
int FlexGrid::CellHeight() const {
    return PxToTwips(CellRect(Row(), Col()).height());
}
int FlexGrid::ColPos(int c) const {
    return PxToTwips(CellRect(std::max(0, TopRow()), c).left());
}
int FlexGrid::RowPos(int r) const {
    return PxToTwips(CellRect(r, std::max(0, LeftCol())).top());
}

// --- editing ---

bool FlexGrid::beginEdit(int r, int c) {
    // Cleared before BeforeEdit, whose handler sets the combo list for this cell; clearing later
    // would lose it, and not clearing would carry over the list of the last cell.
    m_cellComboList.clear();
    m_comboIndex = -1;
    m_comboData.clear();
    bool cancel = false;
    emit BeforeEdit(r, c, cancel);
    if (cancel) return false;
    emit StartEdit(r, c, cancel);
    return !cancel;
}

// While m_validating is set, EditText and SetEditText work on m_editText and not on the editor. A
// ValidateEdit handler can thus read the new text and replace it, and the replaced text is what is
// stored.
bool FlexGrid::commitEdit(int r, int c, const QString& text) {
    m_editText = text;
    bool cancel = false;
    m_validating = true;
    emit ValidateEdit(r, c, cancel);
    m_validating = false;
    if (cancel) return false;
    m_model->SetText(r, c, m_editText);
    emit AfterEdit(r, c);
    return true;
}

void FlexGrid::toggleCheck(int r, int c) {
    // A read-only grid stops before any edit event. Otherwise the new value goes through the same
    // events as typed text, so a handler can refuse or change it.
    if (!m_editable || !beginEdit(r, c)) return;
    commitEdit(r, c,
               FlexModel::IsTrue(m_model->Text(r, c)) ? QStringLiteral("False") : QStringLiteral("True"));
}

void FlexGrid::EditCell() {
    const int r = Row(), c = Col();
    checkCell(r, c);
    // Boolean cells have no text editor; toggleCheck changes them on a click or the space bar.
    if (m_model->IsBooleanCell(r, c)) return;
    // Scrolling comes first: in a virtual grid the cell has a valid index only once the window
    // holds its row.
    ShowCell(r, c);
    QTableView* v = ViewFor(r, c);
    if (v == this)
        edit(CellIndex(r, c), AllEditTriggers, nullptr);
    else
        static_cast<QAbstractItemView*>(v)->edit(CellIndex(r, c));
}

QString FlexGrid::EditText() const {
    if (m_validating || !m_editor) return m_editText;
    if (auto* e = qobject_cast<QLineEdit*>(m_editor)) return e->text();
    if (auto* combo = qobject_cast<QComboBox*>(m_editor)) return combo->currentText();
    // The editor may also be a composite widget, whose text sits in a line edit inside it.
    if (auto* e = m_editor->findChild<QLineEdit*>()) return e->text();
    return m_editText;
}

void FlexGrid::SetEditText(const QString& text) {
    m_editText = text;
    if (m_validating || !m_editor) return;
    if (auto* e = qobject_cast<QLineEdit*>(m_editor))
        e->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(m_editor))
        combo->setEditText(text);
    else if (auto* e = m_editor->findChild<QLineEdit*>())
        e->setText(text);
}

// --- input ---

int FlexGrid::shiftState(Qt::KeyboardModifiers m) const {
    // The bits add up: Shift is 1, Ctrl 2 and Alt 4, so Shift with Alt is 5.
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}

void FlexGrid::keyPressEvent(QKeyEvent* e) {
    ++m_input;
    // Undoes the input mark on every way out of the function, including the early returns below; a
    // count left too high would make later changes look like the user's.
    struct Done {
        FlexGrid* g;
        ~Done() { --g->m_input, g->m_keepOutside = false; }
    } done{this};
    int code = VirtualKey(e);
    emit KeyDown(code, shiftState(e->modifiers()));
    // A KeyDown handler swallows the key by setting the code to 0. Any other change to the code is
    // not passed on: the key event itself continues as it came.
    if (code == 0) {
        e->accept();
        return;
    }
    // KeyPress is raised only for printable characters, so Enter, Tab and the arrow keys give
    // KeyDown alone.
    if (!e->text().isEmpty() && e->text()[0].isPrint()) {
        int ascii = e->text()[0].unicode();
        emit KeyPress(ascii);
        if (ascii == 0) {
            e->accept();
            return;
        }
    }
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && m_model->IsBooleanCell(GridRow(cur), cur.column()) && e->key() == Qt::Key_Space) {
        toggleCheck(GridRow(cur), cur.column());
        e->accept();
        return;
    }
    if (windowed()) {
        // Movement keys are handled in grid rows, because the table view would stop at the edge of
        // its window.
        if (windowKey(e)) {
            e->accept();
            return;
        }
        // Other keys act on the current cell: the window shows it first.
        if (m_vRow >= FixedRows() && m_vRow < Rows()) ensureRowShown(m_vRow);
        m_keepOutside = m_selectionMode == SelMode::ListBox && (e->modifiers() & Qt::ControlModifier);
    }
    QTableView::keyPressEvent(e);
}

void FlexGrid::keyReleaseEvent(QKeyEvent* e) {
    int code = VirtualKey(e);
    emit KeyUp(code, shiftState(e->modifiers()));
    QTableView::keyReleaseEvent(e);
}

bool FlexGrid::outlineHit(int r, int c, const QPoint& pos, const QTableView* view) const {
    if (m_outlineBar == 0 || c != m_outlineCol || r < FixedRows() || !IsSubtotal(r)) return false;
    const QRect rect = view->visualRect(CellIndex(r, c));
    // The button is the last kIndent pixels of the node's indent, so deeper nodes have it further
    // right. With the cell at 10, an indent of 48 and a kIndent of 16, it covers x from 42 to 57.
    const int right = rect.left() + m_delegate->OutlineIndent(r);
    return pos.x() >= right - FlexDelegate::kIndent && pos.x() < right;
}

// Returning true keeps the press from the view, so the view neither moves the current cell nor
// starts a selection. The order of the tests matters: outline button, header sort, check box, then
// a Shift selection in a virtual grid.
bool FlexGrid::handleViewMouse(QTableView* view, QMouseEvent* e, bool dbl) {
    const QModelIndex idx = view->indexAt(e->position().toPoint());
    // Stored before any signal, so that handlers can read MouseRow and MouseCol; both are -1
    // outside the cells.
    m_mouseRow = GridRow(idx);
    m_mouseCol = idx.isValid() ? idx.column() : -1;
    // The right button leaves the current cell and the selection where they are: what it opens
    // acts on them. A quick second right press is one more press.
    const bool right = e->button() == Qt::RightButton;
    // The event goes on to the view, whose double-click trigger may then open the editor.
    if (dbl && !right) {
        emit DblClick();
        return false;
    }
    const QPoint g = view->viewport()->mapTo(this, e->position().toPoint());
    const int button = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : 4;
    const int shift = shiftState(e->modifiers());
    bool cancel = false;
    emit BeforeMouseDown(button, shift, PxToTwips(g.x()), PxToTwips(g.y()), cancel);
    if (cancel) return true;
    emit MouseDown(button, shift, PxToTwips(g.x()), PxToTwips(g.y()));
    if (right) return true;
    if (!idx.isValid() || button != 1) return false;
    const int r = GridRow(idx), c = idx.column();
    if (outlineHit(r, c, e->position().toPoint(), view)) {
        const int state = IsCollapsed(r) == Collapse::Collapsed ? Collapse::Expanded : Collapse::Collapsed;
        SetIsCollapsed(r, state);
        emit AfterCollapse(r, state);
        return true;
    }
    if (r < FixedRows() && c >= FixedCols() && m_explorerBar != 0) {
        // A second click on the sorted column turns the order round; another column starts
        // ascending.
        Sort(c, m_model->sortCol == c ? !m_model->sortAscending : true);
        return true;
    }
    if (m_model->IsBooleanCell(r, c)) {
        // The press will not reach the view, so the clicked cell is made current here before its
        // value changes.
        if (windowed())
            setVirtualState(r, c, {cellRange(r, c)}, true);
        else
            view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
        toggleCheck(r, c);
        return true;
    }
    if (windowed()) {
        m_keepOutside = m_selectionMode == SelMode::ListBox && (e->modifiers() & Qt::ControlModifier);
        if ((e->modifiers() & Qt::ShiftModifier) && r >= FixedRows() && m_allowSelection) {
            // From the anchor, which the window may no longer hold.
            const int ar = m_vAnchorRow >= 0 ? m_vAnchorRow : Row(), ac = m_vAnchorRow >= 0 ? m_vAnchorCol : Col();
            setVirtualState(r, c, {extendedRange(ar, ac, r, c)}, false);
            // The range from the anchor is already set. Moves with the button still down are
            // swallowed until release, or the view would start a drag selection of its own and
            // replace it.
            m_eatDrag = true;
            setFocus();
            return true;
        }
    }
    return false;
}

int FlexGrid::resizeColumnAt(const QTableView* view, int x) const {
    if (!(m_allowUserResizing & 1)) return -1;
    // The grip reaches 3 pixels to each side of an edge and belongs to the column on its left. If
    // a column's last pixel is 99, x from 97 to 102 finds it. Past the last column `after` is -1,
    // so its right edge works too.
    const int before = view->columnAt(x - 3), after = view->columnAt(x + 3);
    return before >= 0 && before != after ? before : -1;
}

// Dragging the right edge of a header cell sizes its column.
bool FlexGrid::handleHeaderResize(QTableView* view, QEvent* e) {
    // The cast relies on the caller: eventFilter passes only press, move and release events.
    auto* me = static_cast<QMouseEvent*>(e);
    const int x = me->position().toPoint().x();
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        const int c = me->button() == Qt::LeftButton ? resizeColumnAt(view, x) : -1;
        if (c < 0) return false;
        bool cancel = false;
        emit BeforeUserResize(-1, c, cancel);
        // The press is used up, and m_resizeCol stays -1, so the moves that follow size nothing.
        if (cancel) return true;
        m_resizeCol = c;
        m_resizeStartX = me->globalPosition().toPoint().x();
        // From the model: a frozen column is drawn by a side view, the main view holds it at 0.
        const int tw = m_model->ColAt(c).width;
        // A negative width in the model means the column has the default width.
        m_resizeStartWidth = tw < 0 ? m_hHeader->defaultSectionSize() : TwipsToPx(tw);
        return true;
    }
    case QEvent::MouseMove:
        if (m_resizeCol >= 0) {
            // The width is measured from where the drag began and not from the last move, so
            // rounding to twips does not add up. From 80, a move of 100 to the left gives 0.
            const int px =
                std::max(0, m_resizeStartWidth + me->globalPosition().toPoint().x() - m_resizeStartX);
            m_model->ColAt(m_resizeCol).width = PxToTwips(px);
            forEachView([&](QTableView* v) { v->setColumnWidth(m_resizeCol, px); });
            if (m_resizeCol < leftCount()) updatePanes();
            return true;
        }
        if (resizeColumnAt(view, x) >= 0)
            view->viewport()->setCursor(Qt::SplitHCursor);
        else
            view->viewport()->unsetCursor();
        return false;
    case QEvent::MouseButtonRelease:
        if (m_resizeCol < 0) return false;
        // The column is reset before the signal goes out, so a handler already finds the drag
        // ended.
        emit AfterUserResize(-1, std::exchange(m_resizeCol, -1));
        return true;
    default:
        return false;
    }
}

bool FlexGrid::eventFilter(QObject* watched, QEvent* e) {
    QTableView* view = nullptr;
    if (watched == viewport()) view = this;
    for (QTableView* p : m_panes)
        if (p && watched == p->viewport()) view = p;
    if (!view) return QTableView::eventFilter(watched, e);
    const bool mouse = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove ||
                       e->type() == QEvent::MouseButtonRelease;
    // Only the fixed-row pane and the corner show header cells. An edge drag is tried before the
    // press is treated as a click, or sizing a column could also sort it.
    if (mouse && (view == m_panes[0] || view == m_panes[2]) && handleHeaderResize(view, e)) return true;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        m_eatDrag = m_dragging = m_keepOutside = false;
        // A press in a pane gives the focus to the grid itself, whose key handling serves all the
        // views.
        if (view != this) setFocus();
        return handleViewMouse(view, static_cast<QMouseEvent*>(e), false);
    case QEvent::MouseButtonDblClick:
        return handleViewMouse(view, static_cast<QMouseEvent*>(e), true);
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        // The right button's press was kept from the view, so its release is too; Click is for the
        // left button only.
        if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) return true;
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) emit Click();
        return std::exchange(m_eatDrag, false);
    case QEvent::MouseMove: {
        const auto* me = static_cast<QMouseEvent*>(e);
        const QModelIndex idx = view->indexAt(me->position().toPoint());
        m_mouseRow = GridRow(idx);
        m_mouseCol = idx.isValid() ? idx.column() : -1;
        if (me->buttons() & Qt::LeftButton) m_dragging = true;
        return m_eatDrag && (me->buttons() & Qt::LeftButton);
    }
    default:
        return QTableView::eventFilter(watched, e);
    }
}

// --- virtual mode ---

bool FlexGrid::viewportEvent(QEvent* e) {
    // A count and not a flag, because input handling nests: a key press can close an editor, and
    // closeEditor counts as input as well.
    ++m_input;
    const bool done = QTableView::viewportEvent(e);
    --m_input;
    return done;
}

void FlexGrid::focusInEvent(QFocusEvent* e) {
    ++m_input;
    QTableView::focusInEvent(e);
    --m_input;
}

void FlexGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    ++m_input; // Tab in an editor moves on to the next cell
    QTableView::closeEditor(editor, hint);
    --m_input;
}

int FlexGrid::shownRows() const {
    // Never below 1, so a page step still moves in a very low grid; the inner guard avoids
    // dividing by zero. A height of 205 with rows of 20 shows 10.
    return std::max(1, viewport()->height() / std::max(1, m_vHeader->defaultSectionSize()));
}

// The scroll bar runs over every data row (the last page ends with the last row); the window holds
// the rows in sight from the top row and one more, all at the default height.
void FlexGrid::fitWindow() {
    const int shown = shownRows();
    // With 1000 data rows and 10 in sight the last top is 990, so the last page is full.
    const int maxTop = std::max(0, m_model->SourceRows() - shown);
    const int top = std::clamp(m_model->WindowTop(), 0, maxTop);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, maxTop);
    bar->setPageStep(shown);
    bar->setSingleStep(1);
    bar->setValue(top);
    const int capacity = viewport()->height() / std::max(1, m_vHeader->defaultSectionSize()) + 2;
    // Compared afresh, because setting the bar may have gone through scrollContentsBy and moved
    // the window already.
    if (top != m_model->WindowTop() || capacity != m_model->WindowRows()) {
        // A change of capacity alone leaves every view row on its grid row, so an open editor may
        // stay.
        if (top != m_model->WindowTop()) closeWindowEditor();
        m_syncing = true;
        m_model->SetWindow(top, capacity);
        m_syncing = false;
    }
    m_vHeader->setOffset(0);
    mirrorWindow();
}

void FlexGrid::moveWindow(int top) {
    if (top == m_model->WindowTop()) return;
    // The editor must commit while its view row still stands for the grid row being edited, hence
    // before SetWindow.
    closeWindowEditor();
    m_syncing = true;
    m_model->SetWindow(top, viewport()->height() / std::max(1, m_vHeader->defaultSectionSize()) + 2);
    m_syncing = false;
    m_vHeader->setOffset(0);
    mirrorWindow();
}

// With the default hint the window moves no further than needed. If rows 100 to 109 are in sight,
// row 112 gives top 103 and row 95 gives top 95.
void FlexGrid::ensureRowShown(int r, ScrollHint hint) {
    const int top = TopRow(), shown = shownRows();
    int want = top;
    if (hint == PositionAtTop)
        want = r;
    else if (hint == PositionAtBottom)
        want = r - shown + 1;
    else if (hint == PositionAtCenter)
        want = r - shown / 2;
    else if (r < top)
        want = r;
    else if (r >= top + shown)
        want = r - shown + 1;
    if (want != top) SetTopRow(std::clamp(want, FixedRows(), std::max(FixedRows(), Rows() - 1)));
}

// An open editor belongs to a view's row, which shows another grid row once the window moves: the
// edit is finished first, as leaving the cell would.
void FlexGrid::closeWindowEditor() {
    if (!m_editor) return;
    QWidget* editor = m_editor;
    forEachView([&](QTableView* v) {
        // The editor is a child of the viewport of the view that opened it, and that view's
        // delegate has to finish the edit. The text is committed before the editor closes;
        // clearing the pointer keeps later views from using it.
        if (editor && editor->parentWidget() == v->viewport()) {
            emit v->itemDelegate()->commitData(editor);
            emit v->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
            editor = nullptr;
        }
    });
}

void FlexGrid::mirrorWindow() {
    if (!windowed() || Cols() == 0) return;
    const int fixed = FixedRows(), first = fixed + m_model->WindowTop();
    const int last = first + m_model->WindowRows() - 1;
    QItemSelection sel;
    auto add = [&](int r1, int r2, const Range& g) {
        const int left = std::max(0, g.left), right = std::min(Cols() - 1, g.right);
        if (r1 > r2 || left > right) return;
        sel.select(CellIndex(r1, left), CellIndex(r2, right));
    };
    // Each range is cut to what the views hold: the fixed rows and the window. With 1 fixed row,
    // WindowTop 100 and 12 window rows, the window is rows 101 to 112, and a range of 50..105
    // shows as 101..105.
    for (const Range& g : m_vSel) {
        add(g.top, std::min(g.bottom, fixed - 1), g);
        add(std::max(g.top, first), std::min(g.bottom, last), g);
    }
    m_syncing = true;
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    // The index is invalid when the current row lies outside the window; the views then have no
    // current cell, while m_vRow still remembers it.
    const QModelIndex cur = m_vRow >= 0 && m_vCol < Cols() ? CellIndex(m_vRow, m_vCol) : QModelIndex();
    if (cur != currentIndex()) selectionModel()->setCurrentIndex(cur, QItemSelectionModel::NoUpdate);
    m_syncing = false;
}

// The user changed the views' selection: it replaces the grid's, or adds to the part outside the window.
void FlexGrid::foldViewSelection() {
    std::vector<Range> sel;
    if (m_keepOutside) {
        // What the views can show is removed from the old selection and read back from them below;
        // only rows out of the window are carried over.
        sel = WithoutRows(m_vSel, 0, FixedRows() - 1);
        sel = WithoutRows(sel, FixedRows() + m_model->WindowTop(),
                          FixedRows() + m_model->WindowTop() + m_model->WindowRows() - 1);
    }
    const int fixed = FixedRows();
    for (const QItemSelectionRange& v : selectionModel()->selection()) {
        // A range across the fixed boundary is split, since fixed rows keep their number while the
        // others shift by WindowTop. With 1 fixed row and WindowTop 100, view rows 0..3 become
        // 0..0 and 101..103.
        if (v.top() < fixed) sel.push_back({v.top(), v.left(), std::min(v.bottom(), fixed - 1), v.right()});
        if (v.bottom() >= fixed)
            sel.push_back({m_model->GridRow(std::max(v.top(), fixed)), v.left(), m_model->GridRow(v.bottom()), v.right()});
    }
    m_vSel = std::move(sel);
    selectionTouched();
}

FlexGrid::Range FlexGrid::cellRange(int r, int c) const {
    return extendedRange(r, c, r, c);
}

// The rectangle between two cells, widened to whole rows or columns as the selection mode selects.
FlexGrid::Range FlexGrid::extendedRange(int r1, int c1, int r2, int c2) const {
    Range g{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    if (selectionBehavior() == SelectRows) g.left = 0, g.right = Cols() - 1;
    if (selectionBehavior() == SelectColumns) g.top = 0, g.bottom = Rows() - 1;
    return g;
}

// Every change of a virtual grid's current cell or selection by code, and its moves by key, come
// through here. State is stored first, then the views are updated, and the signals go out last, so
// handlers see a consistent grid.
void FlexGrid::setVirtualState(int r, int c, std::vector<Range> sel, bool anchor) {
    const int pr = m_vRow, pc = m_vCol;
    const bool selMoved = sel != m_vSel;
    m_vRow = r;
    m_vCol = c;
    m_vSel = std::move(sel);
    selectionTouched();
    // A Shift selection passes false, so that the next one still starts from the same cell.
    if (anchor) m_vAnchorRow = r, m_vAnchorCol = c;
    // A new current cell comes into sight, as the table view scrolls to it.
    if ((pr != r || pc != c) && isVisible() && m_model->IsVirtualRow(r) && c >= 0 && c < Cols()) ShowCell(r, c);
    mirrorWindow();
    if (selMoved) {
        emit SelChange();
        emitSelIfMoved();
    }
    if (pr != r || pc != c) {
        emit RowColChange();
        emit EnterCell();
        emit AfterRowColChange(pr, pc, r, c);
    }
}

// Moves of the current cell in a virtual grid, in grid rows: the window may hold neither the cell
// nor the anchor. Ctrl moves the current cell only, Shift selects from the anchor.
bool FlexGrid::windowKey(QKeyEvent* e) {
    const int first = FixedRows(), last = Rows() - 1;
    if (last < first || Cols() == 0) return false;
    const bool shift = e->modifiers() & Qt::ShiftModifier, ctrl = e->modifiers() & Qt::ControlModifier;
    // The nearest shown scrolling column from a start in the given direction, or -1 if there is
    // none.
    auto shownCol = [&](int from, int step) {
        for (int c = from; c >= leftCount() && c < Cols(); c += step)
            if (!isColumnHidden(c)) return c;
        return -1;
    };
    const int r = m_vRow >= 0 ? m_vRow : first, c = m_vRow >= 0 ? m_vCol : shownCol(leftCount(), 1);
    int tr = r, tc = c;
    switch (e->key()) {
    case Qt::Key_Up:
        tr = r - 1;
        break;
    case Qt::Key_Down:
        tr = r + 1;
        break;
    case Qt::Key_PageUp:
        tr = r - shownRows();
        break;
    case Qt::Key_PageDown:
        tr = r + shownRows();
        break;
    case Qt::Key_Home:
        tc = shownCol(leftCount(), 1);
        if (ctrl) tr = first;
        break;
    case Qt::Key_End:
        tc = shownCol(Cols() - 1, -1);
        if (ctrl) tr = last;
        break;
    case Qt::Key_Left:
        tc = shownCol(c - 1, -1);
        break;
    case Qt::Key_Right:
        tc = shownCol(c + 1, 1);
        break;
    default:
        return false;
    }
    // A page move past either end stops at the first or last data row.
    tr = std::clamp(tr, first, last);
    // With no shown column on that side the cell keeps its column. If there is no column at all
    // the key is still used up, so the view does not act on it.
    if (tc < 0) tc = c;
    if (tc < 0) return true;
    ShowCell(tr, tc);
    // Tested before Shift, so with both held the current cell and the anchor move and the
    // selection stays.
    if (ctrl)
        setVirtualState(tr, tc, m_vSel, true);
    else if (shift && m_allowSelection)
        setVirtualState(tr, tc,
                        {extendedRange(m_vAnchorRow >= 0 ? m_vAnchorRow : r, m_vAnchorRow >= 0 ? m_vAnchorCol : c,
                                       tr, tc)},
                        false);
    else
        setVirtualState(tr, tc, {cellRange(tr, tc)}, true);
    return true;
}

// The source's count changed: the grid's state keeps to its rows, the scroll bar runs over them.
void FlexGrid::onSourceRows() {
    const int rows = Rows();
    // A current cell beyond the new end moves to the last data row, or is dropped if no data rows
    // are left.
    if (m_vRow >= rows) m_vRow = rows > FixedRows() ? rows - 1 : -1;
    if (m_vRow < 0) m_vCol = -1;
    if (m_vAnchorRow >= rows) m_vAnchorRow = m_vAnchorCol = -1;
    // Cuts off everything from the new end on; a range that crosses it keeps its upper part.
    m_vSel = WithoutRows(m_vSel, rows, INT_MAX);
    selectionTouched();
    updateGeometries();
}

void FlexGrid::SetDataSource(std::shared_ptr<FlexDataSource> source) {
    m_model->SetSource(std::move(source));
    // Only fixed rows keep MergeRow flags, since recomputeMerges does not merge the rows of a
    // source.
    m_mergeRows.resize(size_t(FixedRows()));
}

} // namespace vgrid
