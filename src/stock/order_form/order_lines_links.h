#pragma once
// What the order window's lines ask of the layers above the stock layer: the import of rows into
// the detail grid and the stock-take base of a warehouse. The program fills them at start-up; an
// empty link means the function is not available yet, and the window says so.
#include <QString>
#include <functional>

class QWidget;
namespace vgrid {
class FlexGrid;
}

namespace mdlOrderForm {

struct OrderLineLinks {
    // The import dialog over the detail grid (grid type, line table, the order's ID or 0).
    std::function<void(QWidget* owner, vgrid::FlexGrid* grid, long gridType, const QString& table,
                       long objID)>
        gridImportMtl;
    // The book stock of the warehouse per goods, written into the grid as stock-take lines; false
    // when nothing was filled.
    std::function<bool(vgrid::FlexGrid* grid, const QString& warehouse)> stockTakeFill;
};

OrderLineLinks& LineLinks();

} // namespace mdlOrderForm
