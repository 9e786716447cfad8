#pragma once
// The grid control: fixed header rows and columns, column keys, cell settings, merged headers,
// outline rows, value lists and cell buttons, editing events and a virtual mode for large lists.
// Sizes are in twips; a bad row or column index raises vb::VbError 381.
#include "platform/grid/flex_model.h"
#include "platform/grid/flex_node.h"
#include "platform/grid/flex_types.h"
#include "platform/vb/name_key.h"

#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace vgrid {

class FlexDelegate;
class FlexPane;

// The grid's own headers only reserve room for the fixed panes laid over them.
class FlexHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;
    int extent = 0;
    bool covered = false; // the fixed panes lie over it: what it would paint is never seen
    QSize sizeHint() const override { return {extent, extent}; }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!covered) QHeaderView::paintEvent(e);
    }
};

class FlexGrid : public QTableView {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // Structure (counts include the fixed rows and columns).
    int Rows() const { return m_model->Rows(); }
    void SetRows(int n);
    int Cols() const { return m_model->Cols(); }
    void SetCols(int n);
    int FixedRows() const { return m_model->fixedRows; }
    void SetFixedRows(int n);
    int FixedCols() const { return m_model->fixedCols; }
    void SetFixedCols(int n);
    int FrozenCols() const { return m_frozenCols; }
    void SetFrozenCols(int n);

    // Cells.
    QString TextMatrix(int r, int c) const;
    void SetTextMatrix(int r, int c, const QString& text);
    // Cells of one row written together (column, text): the views hear of them once.
    void SetRowTexts(int r, const std::vector<std::pair<int, QString>>& cells);
    // The same, the texts moved into the cells (a line writer's texts are made for them alone).
    void SetRowTexts(int r, std::vector<std::pair<int, QString>>&& cells);
    double ValueMatrix(int r, int c) const;
    QString Text() const; // the current cell
    void SetText(const QString& text);
    QVariant Cell(int setting, int r1, int c1, int r2 = -1, int c2 = -1) const;
    void SetCell(int setting, int r1, int c1, int r2, int c2, const QVariant& value);
    void SetCell(int setting, int r, int c, const QVariant& value) { SetCell(setting, r, c, r, c, value); }
    QVariant RowData(int r) const;
    void SetRowData(int r, const QVariant& v);

    // Columns.
    QString ColKey(int c) const;
    void SetColKey(int c, const QString& key);
    int ColIndex(const QString& key) const; // without regard to letter case; -1 when absent
    // Changes whenever the columns' number, order or keys change, to a value unique to this layout
    // of this grid: column indexes looked up once are good while it stays.
    quint64 ColLayoutStamp() const;
    int ColWidth(int c) const;
    void SetColWidth(int c, int twips);
    bool ColHidden(int c) const;
    void SetColHidden(int c, bool hidden);
    int ColDataType(int c) const;
    void SetColDataType(int c, int type);
    QString ColFormat(int c) const;
    void SetColFormat(int c, const QString& format);
    int ColAlignment(int c) const;
    void SetColAlignment(int c, int align);
    int FixedAlignment(int c) const;
    void SetFixedAlignment(int c, int align);
    QString ColComboList(int c) const;
    void SetColComboList(int c, const QString& list);
    void SetColPosition(int c, int position);
    bool MergeCol(int c) const;
    void SetMergeCol(int c, bool merge);

    // Rows.
    int RowHeight(int r) const;
    void SetRowHeight(int r, int twips);
    int RowHeightMin() const { return m_rowHeightMin; }
    void SetRowHeightMin(int twips);
    bool RowHidden(int r) const;
    void SetRowHidden(int r, bool hidden);
    void SetRowPosition(int r, int position);
    bool MergeRow(int r) const;
    void SetMergeRow(int r, bool merge);
    void AddItem(const QString& text, int index = -1); // tab-separated cells
    void RemoveItem(int r);
    // Several rows at once (any order, repeats ignored): each run of adjacent rows goes in one step,
    // so the views hear of a contiguous selection once. Checks every row before removing any.
    void RemoveItems(QVector<int> rows);
    // Rows made apart (text, data, outline settings, height), inserted at `at` (Rows() appends) in one
    // step: the views hear of them once, and only the rows that must hide (under a collapsed node) or
    // take a height of their own are laid out one by one. Raises 381 in virtual mode.
    void InsertRows(int at, std::vector<FlexModel::Row> rows);
    void Clear(); // the text and settings of every cell; rows and columns stay
    // First row from `start` (FixedRows when < 0) whose cell in `col` (Col when < 0) equals value; -1 none.
    int FindRow(const QString& value, int start = -1, int col = -1, bool caseSensitive = false,
                bool fullMatch = true) const;

    // Outline.
    int RowOutlineLevel(int r) const;
    void SetRowOutlineLevel(int r, int level);
    bool IsSubtotal(int r) const;
    void SetIsSubtotal(int r, bool node);
    int IsCollapsed(int r) const; // Collapse::Expanded or Collapse::Collapsed
    void SetIsCollapsed(int r, int state);
    int OutlineCol() const { return m_outlineCol; }
    void SetOutlineCol(int c);
    int OutlineBar() const { return m_outlineBar; }
    void SetOutlineBar(int style);
    // One past the subtree of the node at r (the next node row of its level or above).
    int NodeEnd(int r) const;
    FlexNode GetNode(int r);
    int GetNodeRow(int r, int relation); // -1 when there is no such node
    // Moves rows from..from+count-1 so that the first lands at `to`.
    void MoveRows(int from, int count, int to);

    // Grid-wide settings.
    int MergeCells() const { return m_mergeCells; }
    void SetMergeCells(int mode);
    bool Redraw() const { return m_redraw; }
    void SetRedraw(bool on);
    int Editable() const { return m_editable; }
    void SetEditable(int mode);
    bool WordWrap() const { return wordWrap(); }
    void SetWordWrap(bool on);
    int ExplorerBar() const { return m_explorerBar; }
    void SetExplorerBar(int mode) { m_explorerBar = mode; }
    int SelectionMode() const { return m_selectionMode; }
    void SetSelectionMode(int mode);
    // Whether the user may select cells, and whole rows or columns by their headers (kept for the
    // callers' select-all; on by default).
    bool AllowSelection() const { return m_allowSelection; }
    void SetAllowSelection(bool on) { m_allowSelection = on; }
    bool AllowBigSelection() const { return m_allowBigSelection; }
    void SetAllowBigSelection(bool on) { m_allowBigSelection = on; }
    // 0 none, 1 columns (dragging a header cell's right edge), 2 rows, 3 both; rows are not
    // resized by the mouse.
    int AllowUserResizing() const { return m_allowUserResizing; }
    void SetAllowUserResizing(int mode) { m_allowUserResizing = mode; }
    QString Tag() const { return m_tag; }
    void SetTag(const QString& tag) { m_tag = tag; }
    void Sort(int col, bool ascending);
    int SortColumn() const { return m_model->sortCol; }
    bool SortAscending() const { return m_model->sortAscending; }

    // Current cell, selection and scrolling.
    int Row() const;
    void SetRow(int r);
    int Col() const;
    void SetCol(int c);
    int RowSel() const;
    void SetRowSel(int r);
    int ColSel() const;
    void SetColSel(int c);
    void Select(int r1, int c1, int r2 = -1, int c2 = -1);
    int SelectedRows() const;
    int SelectedRow(int i) const; // ascending, 0-based i
    bool IsSelected(int r) const;
    void SetIsSelected(int r, bool selected);
    int TopRow() const;
    void SetTopRow(int r);
    int BottomRow() const;
    int LeftCol() const;
    void SetLeftCol(int c);
    void ShowCell(int r, int c);
    int MouseRow() const { return m_mouseRow; }
    int MouseCol() const { return m_mouseCol; }

    // Editing.
    void EditCell();
    QString EditText() const;
    void SetEditText(const QString& text);
    QWidget* EditWindow() const { return m_editor; }
    QString ComboList() const { return m_cellComboList; } // set in BeforeEdit for the cell being edited
    void SetComboList(const QString& list) { m_cellComboList = list; }
    QString ComboData() const { return m_comboData; }
    int ComboIndex() const { return m_comboIndex; }

    // Merged range holding a cell (the cell alone when it is not merged).
    void GetMergedRange(int r, int c, int& r1, int& c1, int& r2, int& c2);

    // Virtual mode: the data rows come from the source; Rows = FixedRows + its row count. Cell
    // settings of those rows are not kept; AddItem and RemoveItem raise 381; setting Rows leaves
    // virtual mode with the fixed rows kept.
    void SetDataSource(std::shared_ptr<FlexDataSource> source);
    FlexDataSource* DataSource() const { return m_model->Source(); }
    std::shared_ptr<FlexDataSource> DataSourcePtr() const { return m_model->SourcePtr(); }

    FlexModel* Model() const { return m_model; }
    int TwipsToPx(int twips) const;
    int PxToTwips(int px) const;
    // View showing a cell (the main view, or the pane of the fixed rows / frozen columns).
    QTableView* ViewFor(int r, int c) const;
    // A cell's index in the views (invalid while a virtual grid's window does not hold its row), and
    // the grid row of a view's index (-1 for an invalid one).
    QModelIndex CellIndex(int r, int c) const { return m_model->CellIndex(r, c); }
    int GridRow(const QModelIndex& i) const { return i.isValid() ? m_model->GridRow(i.row()) : -1; }
    QRect CellRect(int r, int c) const; // in grid widget coordinates
    // The current cell's rectangle in twips, in the coordinates of the grid's parent.
    int CellLeft() const;
    int CellTop() const;
    int CellWidth() const;
    int CellHeight() const;
    // Left of a column / top of a row in twips, in the grid's client area.
    int ColPos(int c) const;
    int RowPos(int r) const;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    void BeforeEdit(int row, int col, bool& cancel);
    void StartEdit(int row, int col, bool& cancel);
    void ValidateEdit(int row, int col, bool& cancel);
    void AfterEdit(int row, int col);
    void CellButtonClick(int row, int col);
    void ComboCloseUp(int row, int col, bool& finishEdit);
    void EnterCell();
    void RowColChange();
    void AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void SelChange();
    void AfterSelChange(int oldRowSel, int oldColSel, int newRowSel, int newColSel);
    void BeforeScroll(int oldTopRow, int oldLeftCol, int newTopRow, int newLeftCol, bool& cancel);
    void AfterScroll(int oldTopRow, int oldLeftCol, int newTopRow, int newLeftCol);
    void BeforeUserResize(int row, int col, bool& cancel);
    void AfterUserResize(int row, int col);
    void AfterCollapse(int row, int state);
    void AfterSort(int col, int order);
    void BeforeMouseDown(int button, int shift, int x, int y, bool& cancel);
    void MouseDown(int button, int shift, int x, int y);
    void Click();
    void DblClick();
    void KeyDown(int& keyCode, int shift);
    void KeyPress(int& keyAscii);
    void KeyUp(int& keyCode, int shift);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    using QTableView::edit;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    friend class FlexDelegate;
    friend class FlexPane;
    FlexModel* m_model;
    FlexDelegate* m_delegate;
    FlexHeader* m_hHeader;
    FlexHeader* m_vHeader;
    std::array<QTableView*, 3> m_panes{}; // fixed rows, fixed + frozen columns, corner
    QAbstractItemModel* m_paneRows = nullptr; // the rows of the fixed-row panes and the corner
    int m_frozenCols = 0;
    int m_rowHeightMin = 0;
    int m_outlineCol = 0;
    int m_outlineBar = 0;
    int m_mergeCells = 0;
    int m_editable = 0;
    int m_explorerBar = 0;
    int m_selectionMode = SelMode::Free;
    bool m_allowSelection = true;
    bool m_allowBigSelection = true;
    bool m_redraw = true;
    bool m_mergeDirty = false;
    bool m_mergeQueued = false;
    QString m_tag;
    // Column of each key asked (as asked), -1 for none; valid for the model's column generation.
    mutable QHash<NameKey, int> m_colOfKey;
    mutable quint64 m_colOfKeyGeneration = ~quint64(0);
    std::vector<bool> m_mergeRows; // MergeRow per row, kept beside the rows
    QString m_cellComboList;
    QString m_comboData;
    int m_comboIndex = -1;
    QPointer<QWidget> m_editor; // clears itself when the editor closes
    QString m_editText;
    bool m_validating = false;
    int m_mouseRow = -1, m_mouseCol = -1;
    int m_lastTop = -1, m_lastLeft = -1;
    int m_lastVValue = 0, m_lastHValue = 0;
    bool m_restoringScroll = false;
    int m_allowUserResizing = 1;
    int m_resizeCol = -1, m_resizeStartX = 0, m_resizeStartWidth = 0;
    int m_lastRowSel = -1, m_lastColSel = -1;
    struct Span {
        int r, c, rows, cols;
    };
    std::vector<Span> m_spans;

    // A virtual grid's views hold a window of its rows: the grid maps its vertical scroll bar over
    // every row (value = top data row) and keeps the current cell, the anchor of a Shift move and
    // the selection in grid rows, showing the views the part that lies in the window.
    struct Range {
        int top, left, bottom, right;
        bool operator==(const Range&) const = default;
    };
    int m_vRow = -1, m_vCol = -1;
    int m_vAnchorRow = -1, m_vAnchorCol = -1;
    std::vector<Range> m_vSel;
    bool m_syncing = false;     // the views are being shown the grid's state: not the user's doing
    bool m_vHold = false;       // the scroll bar's value is the grid's, whatever the views make of it
    int m_input = 0;            // inside the views' handling of the user's input
    bool m_keepOutside = false; // the input adds to the selection (Ctrl in list-box mode)
    bool m_dragging = false;
    bool m_eatDrag = false;
    bool windowed() const { return m_model->Source() != nullptr; }
    int shownRows() const; // data rows wholly in sight
    void fitWindow();
    void moveWindow(int top);
    void ensureRowShown(int r, ScrollHint hint = EnsureVisible);
    void closeWindowEditor();
    void mirrorWindow();
    void foldViewSelection();
    std::vector<Range> selectionRanges() const;
    // The selected rows as ascending runs, each with the count of selected rows before it: made once
    // per selection (any change of it or of the rows drops it), so reading every selected row is linear.
    struct SelRun {
        int first, last, before;
    };
    mutable std::vector<SelRun> m_selRuns;
    mutable bool m_selRunsValid = false;
    const std::vector<SelRun>& selectedRuns() const;
    void selectionTouched() { m_selRunsValid = false; }
    Range cellRange(int r, int c) const;
    Range extendedRange(int r1, int c1, int r2, int c2) const;
    void setVirtualState(int r, int c, std::vector<Range> sel, bool anchor);
    bool windowKey(QKeyEvent* e);
    void onSourceRows();

    void checkRow(int r) const;
    void checkCol(int c) const;
    void checkCell(int r, int c) const { checkRow(r), checkCol(c); }
    template <class F> void forEachView(F f) {
        f(static_cast<QTableView*>(this));
        for (QTableView* p : m_panes)
            if (p) f(p);
    }
    int leftCount() const { return std::min(Cols(), FixedCols() + m_frozenCols); }
    void applyColVisibility(int c);
    void applyRowVisibility(int r);
    void applyColWidth(int c);
    void applyRowHeight(int r);
    void applyAllRows();
    void applyAllCols();
    void updatePanes();
    bool roomForCells() const;
    void ensurePanes() const;
    int defaultRowPx() const;
    void markMergeDirty();
    void recomputeMerges();
    void refreshOutline(int from, int to);
    int enclosingNode(int r, int level, bool node) const;
    void onModelReset();
    void syncPaneRows();
    void onRowsInserted(int first, int last);
    void onRowsRemoved(int first, int last);
    // Runs the edit events around a new value for a cell; false when refused.
    bool commitEdit(int r, int c, const QString& text);
    bool beginEdit(int r, int c);
    void toggleCheck(int r, int c);
    bool handleViewMouse(QTableView* view, QMouseEvent* e, bool dbl);
    bool handleHeaderResize(QTableView* view, QEvent* e);
    int resizeColumnAt(const QTableView* view, int x) const;
    bool outlineHit(int r, int c, const QPoint& viewportPos, const QTableView* view) const;
    void emitScrollIfMoved();
    void emitSelIfMoved();
    int shiftState(Qt::KeyboardModifiers m) const;
};

} // namespace vgrid

using vgrid::FlexGrid;
