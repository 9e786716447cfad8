// The layout operations that touch a widget: building a grid's columns and header rows from a
// layout, re-applying a layout, listing it into list widgets, and reading it back from a grid.
#include "data/grid_apply.h"
#include "data/grid_disp.h"

#include "core/error_block.h"
#include "platform/grid/flex_grid.h"

#include <QListWidget>
#include <QTreeWidget>

namespace {

constexpr int kHeaderCentred = 4;

// Every header row of a freshly captioned grid carries each caption; merging is left to the grid.
void applyHeaderRows(vgrid::FlexGrid* grid, const clsGridDisp& disp) {
    for (int r = 0; r < disp.GetFixRows(); ++r) {
        grid->SetMergeRow(r, true);
        grid->SetRowHeight(r, disp.HeaderRowHeight());
    }
}

// One layout column onto grid column g: key, header captions (rows 0..fixRows-1 when `captions`),
// width, type, format, visibility (a withheld column stays hidden), alignment.
void applyColumn(vgrid::FlexGrid* grid, const clsGridCol& c, int g, int fixRows, bool captions) {
    grid->SetColKey(g, c.key);
    if (captions)
        for (int r = 0; r < fixRows && r < grid->Rows(); ++r)
            grid->SetTextMatrix(r, g, c.Caption);
    grid->SetColWidth(g, c.Width);
    grid->SetColDataType(g, c.DataType);
    grid->SetColFormat(g, c.Format);
    grid->SetColHidden(g, c.Hidden || mdlGridEx::IsColWithheld(grid, g));
    grid->SetColAlignment(g, c.Alignment);
    grid->SetColComboList(g, QString());
    grid->SetFixedAlignment(g, kHeaderCentred);
    grid->SetMergeCol(g, true);
}

void applyRowSettings(vgrid::FlexGrid* grid, const clsGridDisp& disp) {
    grid->SetWordWrap(disp.GetWordWrap() != 0);
    grid->SetRowHeightMin(disp.StoredRowHeightMin());
}

// Drawing comes back on however the body ends.
struct RedrawOff {
    vgrid::FlexGrid* grid;
    explicit RedrawOff(vgrid::FlexGrid* g) : grid(g) { grid->SetRedraw(false); }
    ~RedrawOff() { grid->SetRedraw(true); }
};

} // namespace

void clsGridDisp::LoadToGrid(vgrid::FlexGrid* grid, bool bCaption) {
    RedrawOff redraw(grid);
    const int n = Count();
    const int h = GetFixRows();
    grid->SetFixedCols(1);
    grid->SetCols(n + 1);
    if (bCaption) {
        grid->SetRows(0);
        grid->SetRows(h);
        grid->SetFixedRows(h);
    }
    grid->SetFrozenCols(GetFrozeCols());
    grid->SetColWidth(0, GridFixColWidth());
    grid->SetMergeCells(vgrid::MergeMode::Never);
    applyRowSettings(grid, *this);
    for (int i = 1; i <= n; ++i)
        applyColumn(grid, Item(i), i, h, bCaption);
    if (bCaption) applyHeaderRows(grid, *this);
    grid->SetMergeCells(vgrid::MergeMode::FixedOnly);
}

void clsGridDisp::UpdateGridDisp(vgrid::FlexGrid* grid) {
    RedrawOff redraw(grid);
    grid->SetMergeCells(vgrid::MergeMode::Never);
    applyRowSettings(grid, *this);
    for (int i = 1; i <= Count(); ++i)
        applyColumn(grid, Item(i), i, GetFixRows(), true);
    applyHeaderRows(grid, *this);
    grid->SetMergeCells(vgrid::MergeMode::FixedOnly);
}

void clsGridDisp::UpdateGridDispEx(vgrid::FlexGrid* grid) {
    if (!grid) return;
    ErrorBlock(mdlFile::LogSource::Object(QStringLiteral("clsGridDisp")), "UpdateGridDispEx", {}, [&] {
        RedrawOff redraw(grid);
        grid->SetMergeCells(vgrid::MergeMode::Never);
        SetFixRows(grid->FixedRows());
        SetFrozeCols(grid->FrozenCols());
        applyRowSettings(grid, *this);
        for (int i = 1; i <= Count(); ++i) {
            const clsGridCol& c = Item(i);
            const int g = grid->ColIndex(c.key);
            if (g == -1) return; // the rest of the grid stays as it was
            applyColumn(grid, c, g, GetFixRows(), true);
            grid->SetColPosition(g, i);
        }
        applyHeaderRows(grid, *this);
        grid->SetMergeCells(vgrid::MergeMode::FixedOnly);
    });
}

void clsGridDisp::LoadToListBox(QListWidget* list) {
    for (const auto& c : *this) {
        auto* item = new QListWidgetItem(c->key + u'|' + c->Caption, list);
        item->setData(Qt::UserRole, c->key);
    }
}

void clsGridDisp::LoadToListView(QTreeWidget* view) {
    view->clear();
    view->setColumnCount(Count());
    auto* header = new QTreeWidgetItem;
    int i = 0;
    for (const auto& c : *this) {
        header->setText(i, c->Caption);
        header->setData(i, Qt::UserRole, c->key);
        ++i;
    }
    view->setHeaderItem(header);
    view->setHeaderHidden(false);
    // Widths are twips; 15 twips make a pixel at 96 dots per inch.
    const double twipsPerPx = 1440.0 / qMax(1, view->logicalDpiX());
    i = 0;
    for (const auto& c : *this)
        view->setColumnWidth(i++, int(c->Width / twipsPerPx + 0.5));
}

void clsGridDisp::LoadFromGrid(const vgrid::FlexGrid* grid) {
    Clear();
    for (int i = 1; i < grid->Cols(); ++i) {
        auto col = std::make_shared<clsGridCol>();
        col->key = grid->ColKey(i);
        col->Caption = grid->Rows() > 0 ? grid->TextMatrix(0, i) : QString();
        col->Width = grid->ColWidth(i);
        col->DataType = grid->ColDataType(i);
        col->Format = grid->ColFormat(i);
        col->Hidden = grid->ColHidden(i);
        col->Alignment = grid->ColAlignment(i);
        addCol(std::move(col));
    }
}
