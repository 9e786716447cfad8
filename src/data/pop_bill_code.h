#pragma once
// The code list: a borderless pop-up whose grid takes its whole area. Enter or a double click
// confirms the current row, Escape, closing or a click outside cancels.
#include "data/pop_window.h"

namespace vgrid {
class FlexGrid;
}

class popBillCode : public PopWindow {
public:
    explicit popBillCode(QWidget* parent = nullptr);

    // Accepted for the callers' sake; the grid gets its layout from them.
    void Init(int gridType);

    vgrid::FlexGrid* grdPage;

protected:
    void showEvent(QShowEvent* e) override;
};
