#pragma once
// Placing a pop-up window right under a grid's current cell or under an entry field, or above it
// where the screen ends below. The window is moved, not shown.
class QWidget;
namespace vgrid {
class FlexGrid;
}

namespace mdlGridEx {

// The screen y of a pop-up's top under a grid row (all in pixels): below the row when the pop-up
// fits above the screen's bottom, else ending where the row begins, but below after all when it
// would then start above the grid's top. gap is added in both cases.
int PopTopForCell(int gridTop, int rowTop, int rowBottom, int popHeight, int screenBottom, int gap);
// The screen y of a pop-up's top under an entry field whose top is fieldTop on screen: fieldTop +
// below when it fits above the screen's bottom, else high enough to end over the field.
int PopTopForField(int fieldTop, int fieldHeight, int popHeight, int screenBottom, int below, int overlap);

// Under the current cell (the first data row is made current when there is none), which is
// scrolled into view first; the left edges line up.
void SetPopPos(vgrid::FlexGrid* grid, QWidget* pop);
// Under the entry field, left edges lined up.
void SetPopPosByTextBox(QWidget* field, QWidget* pop);

} // namespace mdlGridEx
