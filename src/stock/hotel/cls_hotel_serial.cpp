#include "stock/hotel/cls_hotel.h"

#include "platform/grid/flex_grid.h"

bool clsHotel::SerialControls(bool, ControlItems*) { return true; }

void clsHotel::SerialGridRow(bool, vgrid::FlexGrid*, int) {}

HotelPtr HotelOfRow(const vgrid::FlexGrid* grid, int row) {
    if (!grid || row < 0 || row >= grid->Rows()) return nullptr;
    return grid->RowData(row).value<HotelPtr>();
}
