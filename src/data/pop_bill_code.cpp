/*
 * Fills a pop-up with one grid and turns a double click, Enter and Escape into the base window's
 * confirm and cancel. The caller fills the grid, runs the window and then reads the grid's current
 * row.
 */
#include "data/pop_bill_code.h"
#include "platform/grid/flex_grid.h"

#include <QVBoxLayout>

popBillCode::popBillCode(QWidget* parent) : PopWindow(parent) {
    setObjectName(QStringLiteral("popBillCode"));
    grdPage = new vgrid::FlexGrid(this);
    grdPage->setObjectName(QStringLiteral("grdPage"));
    grdPage->SetSelectionMode(vgrid::SelMode::ByRow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grdPage);
    // The window is as large as its grid was drawn.
    resize(grdPage->TwipsToPx(9600), grdPage->TwipsToPx(3600));
    connect(grdPage, &vgrid::FlexGrid::DblClick, this, [this] {
        // With no row under the pointer MouseRow is negative, and the double click is ignored.
        if (grdPage->MouseRow() >= 0) confirm();
    });
    connect(grdPage, &vgrid::FlexGrid::KeyDown, this, [this](int& key, int) {
        if (key == 13) {
            key = 0;
            confirm();
        } else if (key == 27) {
            key = 0;
            cancel();
        }
    });
}

void popBillCode::Init(int) {}

void popBillCode::showEvent(QShowEvent* e) {
    PopWindow::showEvent(e);
    // Enter and Escape are handled by the grid, so it needs the focus as soon as the window shows.
    grdPage->setFocus();
}
