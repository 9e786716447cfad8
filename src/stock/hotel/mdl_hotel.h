#pragma once
// The room billing services shared by the order window's consumption mode: places by code, places
// into a grid, bill and group totals, consumption lines into the detail grid, the mode's order
// kinds, the follow-up window; consumption lines, the minimum-charge top-up line, technician
// rotation and line timing; deposits and member totals.
//
// Connections and transactions. Every routine that reads or writes takes an optional connection;
// null means the open account set (gSession.DbConn). A routine that writes runs all its statements
// in one transaction on that connection: its own when none is open, else a nested level inside the
// caller's transaction (vdb::RunInTransaction). So a caller that saves a whole bill begins one
// transaction, calls these routines on the same connection, and commits or rolls back the whole.
// A write routine that returns bool gives false after a failure: the failure was logged and its own
// work undone (its nested level rolled back); the caller then rolls back its transaction. Routines
// marked "raises" log nothing and let the failure (vb::VbError / vdb::DbError) reach the caller.
// Codes, names, bill codes and card numbers always go into statements as bound values.
#include <QString>
#include <QVariant>
#include <memory>

class clsHotel;
namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Vollex11Conn;
}

namespace mdlHotel {

// ---- bill services ----

// The order kind of a consumption-mode command (1162 open, 1163 book, 1164 add consumption,
// 1165 deposit, 1166 check out, ...): the column by gSoftID, a hotel room (isHotel not 0) always
// the first one. 0 for any other command.
long GetOrderTypeByMsgID(long msgID, long isHotel);

// Recomputes one bill's TotalSumHK and TotalPrice from its consumption lines (v_HotelXF) into
// Hotel_BKKD and, when given, into bill. False after a failure (logged).
bool CalcHotel(const QString& billCode, clsHotel* bill = nullptr, vdb::Vollex11Conn* conn = nullptr);

// Totals of bill's place with the places joined to it (or to its main place), open ones only, into
// bill's TotalPrice (rounded to 2 places), YJMoney and TotalSumHK. recompute: each bill of the
// group is first recomputed with CalcHotel. placeView: the bill's own place table or its view
// (Hotel, YL_Hotel, VR_Table, YL_SP or their views); empty: as clsHotel::GetChildCodeList reads,
// v_Hotel for a hotel room (IsHotel 1), else v_YL_SP. False after a failure (logged).
bool CalcHotels(clsHotel* bill, bool recompute, const QString& placeView = QString(),
                vdb::Vollex11Conn* conn = nullptr);

// Appends the bill's lines of a table or view (ordered by OrderNo) to a detail grid, each row
// holding its clsMtl, marked saved. clear: the grid's data rows are removed first.
void LoadPropMtlRs(vgrid::FlexGrid* grid, const QString& tableOrView, const QString& billCode, bool clear,
                   vdb::Vollex11Conn* conn = nullptr);

// Shows only the lines of one bill (every line for an empty code), down to the first subtotal row.
// A row without a line ends the pass there (logged).
void UpdateGridShow(vgrid::FlexGrid* grid, const QString& billCode);

// The place whose field equals value, read from a table or appended (" And field = value") to a
// select text; null when none. The value is bound.
std::shared_ptr<clsHotel> GetHotelByCode(const QString& value, const QString& tableOrSelect,
                                         const QString& field, vdb::Vollex11Conn* conn = nullptr);

// One new grid row per row of the query, each loaded into a clsHotel, priced (UpdatePrice) and shown
// with clsHotel::SerialGridRow. params are bound to the query's '?' placeholders.
void LoadHotelInfo(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& selectSql,
                   const QVariantList& params = {});

// After a successful save of the consumption window opened with 1162 or 1164: closes the open order
// window and opens the next one of the mode (1164 after 1162, 1166 after 1164) on the same bill.
void ShowOrderEx(long msgID, const std::shared_ptr<clsHotel>& bill);

// ---- consumption lines and timing ----

// The busy-marking switch of technicians: a new technician line marks him "忙" when 1. Stays 0.
extern int gStaffBusyMark;

// Rewrites all of the bill's lines in Hotel_XFMX from the detail grid's rows (rows without a line
// get one made from their cells), rotates newly taken technicians, opens the rooms of room lines,
// and recomputes the bill's totals: one transaction. False after a failure (logged; nothing of it
// stays). Lines read from the database are written with PrintFlag 1, new ones with 0. When the
// save ran in its own transaction the lines are then marked saved (IsSaved); inside a caller's
// transaction they are left as they were, for the caller to mark after its commit.
bool SaveXFMX(vgrid::FlexGrid* grid, clsHotel* bill, vdb::Vollex11Conn* conn = nullptr);

// A technician taken for a line: marked "忙" under the busy switch; with mode "轮单" he goes to the
// end of the queue and those behind him move up one. The mark and the move each land whole or not at
// all; failures ignored.
void ProcStaffTurn(const QString& code, const QString& name, int queueNo, const QString& mode,
                   vdb::Vollex11Conn* conn = nullptr);

// A technician marked "忙" becomes "闲"; failure ignored.
void SetStaffFree(const QString& code, vdb::Vollex11Conn* conn = nullptr);

// Writes (or rewrites) the bill's top-up line "最低消费补差价" priced MinConsume - TotalPrice. Raises.
void SaveMinConsumeLine(const clsHotel& bill, vdb::Vollex11Conn* conn = nullptr);

// Removes the bill's top-up line. Raises.
void DelMinConsumeLine(const clsHotel& bill, vdb::Vollex11Conn* conn = nullptr);

// The detail grid's popup items 停止计时 (flag 1) and 重新计时 (flag 0) on the current saved line of a
// technician or room: asks, updates StopJS, frees the technician, tells the user.
void ProcEditStopJS(vgrid::FlexGrid* grid, clsHotel* bill, long flag);

// ---- deposits and member totals ----

// Records the deposit movement of the working bill rec (its YJMoney, SKMode, XZDays) for the room
// bill billCode: replaces rec's earlier row, lengthens the stay by rec.XZDays and rewrites the bill's
// deposit total, which rec.YJMoney then holds. One transaction; false after a failure (logged).
bool HotelAddYJ(clsHotel& rec, const QString& billCode, vdb::Vollex11Conn* conn = nullptr);

// Recomputes a member's stored-value balance, points, consumption and card consumption from
// mem_pay, jxc_iock and hotel_sfb, then the grade. table: "mem_pay", "jxc_iock" or "hotel_sfb" (any
// case) recompute; another name does nothing. One transaction; false after a failure (logged).
bool SavePropEx(const QString& table, const QString& memberCode, vdb::Vollex11Conn* conn = nullptr);

} // namespace mdlHotel
