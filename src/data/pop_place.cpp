/*
 * Measures a grid cell or an entry field on screen and moves the given window next to it.
 * PopTopForCell and PopTopForField are plain pixel arithmetic; SetPopPos and SetPopPosByTextBox
 * gather their inputs and do the moving. The window's height is read as it stands, so size it
 * before placing it.
 */
#include "data/pop_place.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace mdlGridEx {

namespace {

// Twips as pixels of the widget's screen.
int twipsPx(const QWidget* w, int twips) {
    // At 96 dpi, 70 twips give 4.67, rounded to 5 pixels.
    return qRound(twips * w->logicalDpiY() / 1440.0);
}

int screenBottom(const QWidget* w, const QPoint& at) {
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = w->screen();
    // Without a screen, a limit this far down keeps the window below.
    if (!screen) return 1 << 20;
    const QRect g = screen->geometry();
    return g.y() + g.height();
}

} // namespace

// With gridTop 100, a row from 300 to 320, popHeight 250 and a screen ending at 600, 670 is too
// low, so y becomes 50 and the result 150 + gap.
int PopTopForCell(int gridTop, int rowTop, int rowBottom, int popHeight, int screenBottom, int gap) {
    int y = rowBottom;
    if (screenBottom < gridTop + rowBottom + popHeight) {
        y = rowTop - popHeight;
        if (y < 0) y = rowBottom;
    }
    return gridTop + y + gap;
}

int PopTopForField(int fieldTop, int fieldHeight, int popHeight, int screenBottom, int below, int overlap) {
    // Otherwise, with fieldTop 500, heights 20 and 200, below 25 and overlap 8, the top is 313 and
    // the window ends at 513, over the field.
    if (screenBottom >= fieldTop + popHeight) return fieldTop + below;
    return fieldTop - (fieldHeight + popHeight - overlap) + below;
}

void SetPopPos(vgrid::FlexGrid* grid, QWidget* pop) {
    if (!grid || !pop) return;
    try {
        if (grid->Row() < 0 && grid->Rows() > grid->FixedRows()) grid->SetRow(grid->FixedRows());
        const int row = grid->Row(), col = std::max(grid->Col(), grid->FixedCols());
        // No data row, or only fixed columns: the window goes under the whole grid.
        if (row < 0 || col >= grid->Cols()) {
            pop->move(grid->mapToGlobal(QPoint(0, grid->height())));
            return;
        }
        grid->ShowCell(row, col);
        const QRect cell = grid->CellRect(row, col);
        const QPoint origin = grid->mapToGlobal(QPoint(0, 0));
        const int top = PopTopForCell(origin.y(), cell.top(), cell.top() + cell.height(), pop->height(),
                                      screenBottom(grid, origin), twipsPx(grid, 70));
        pop->move(origin.x() + cell.left(), top);
    } catch (const vb::VbError&) {
        // placement is a courtesy: a grid that cannot tell its cell leaves the window where it is
    }
}

void SetPopPosByTextBox(QWidget* field, QWidget* pop) {
    if (!field || !pop) return;
    const QPoint p = field->mapToGlobal(QPoint(0, 0));
    const int top = PopTopForField(p.y(), field->height(), pop->height(), screenBottom(field, p),
                                   twipsPx(field, 300), twipsPx(field, 100));
    pop->move(p.x(), top);
}

} // namespace mdlGridEx
