#include "stock/hotel/mdl_hotel.h"

#include "stock/hotel/cls_hotel.h"

namespace mdlHotel {

int gStaffBusyMark = 0;

long GetOrderTypeByMsgID(long, long) { return 0; }
bool CalcHotel(const QString&, clsHotel*, vdb::Vollex11Conn*) { return true; }
bool CalcHotels(clsHotel*, bool, const QString&, vdb::Vollex11Conn*) { return true; }
void LoadPropMtlRs(vgrid::FlexGrid*, const QString&, const QString&, bool, vdb::Vollex11Conn*) {}
void UpdateGridShow(vgrid::FlexGrid*, const QString&) {}
std::shared_ptr<clsHotel> GetHotelByCode(const QString&, const QString&, const QString&, vdb::Vollex11Conn*) {
    return nullptr;
}
void LoadHotelInfo(vgrid::FlexGrid*, vdb::Vollex11Conn&, const QString&, const QVariantList&) {}
void ShowOrderEx(long, const std::shared_ptr<clsHotel>&) {}
bool SaveXFMX(vgrid::FlexGrid*, clsHotel*, vdb::Vollex11Conn*) { return true; }
void ProcStaffTurn(const QString&, const QString&, int, const QString&, vdb::Vollex11Conn*) {}
void SetStaffFree(const QString&, vdb::Vollex11Conn*) {}
void SaveMinConsumeLine(const clsHotel&, vdb::Vollex11Conn*) {}
void DelMinConsumeLine(const clsHotel&, vdb::Vollex11Conn*) {}
void ProcEditStopJS(vgrid::FlexGrid*, clsHotel*, long) {}
bool HotelAddYJ(clsHotel&, const QString&, vdb::Vollex11Conn*) { return true; }
bool SavePropEx(const QString&, const QString&, vdb::Vollex11Conn*) { return true; }

} // namespace mdlHotel
