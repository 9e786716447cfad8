// Writing a consumption bill: what the window's command stands for (bookings, opened places with
// their bill rows and room-fee lines, joins, the room change, counter and expense bills, the
// check-out), inside the caller's transaction. Every value is bound; table names come from the
// order kind's configuration row. A place is written only while it is still in the state the
// command expects, so two windows never open or book one place twice.
#include "stock/order_form/order_hotel_bill.h"

#include "app/session.h"
#include "core/dates.h"
#include "core/text_convert.h"
#include "data/material_line.h"
#include "data/record_ids.h"
#include "forms/control_items.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/input/order_code.h"
#include "stock/hotel/cls_hotel.h"
#include "stock/hotel/jf_set.h"
#include "stock/hotel/mdl_hotel.h"
#include "stock/order_fee.h"
#include "stock/order_form/dlg_order.h"

#include <QDateTimeEdit>
#include <cmath>
#include <vector>

namespace hotelwrite {

using mdlOrderForm::HotelBillState;

QString nowText() {
    return FmtDateTime(mdlSystem::Now());
}

// A cell of the row by column key; has is false when the grid has no such column.
QString cell(vgrid::FlexGrid* g, int row, const char* key, bool* has = nullptr) {
    // A negative index means the column is absent. Callers that pass no flag get empty text for
    // both a missing column and a blank cell.
    const int c = g->ColIndex(QString::fromLatin1(key));
    if (has) *has = c >= 0;
    return c >= 0 ? g->TextMatrix(row, c) : QString();
}

// A number cell: a missing column keeps the value, a text that is not a number refuses the save.
void readNumber(vgrid::FlexGrid* g, int row, const char* key, const char* caption, double& value) {
    bool has = false;
    const QString text = cell(g, row, key, &has).trimmed();
    if (!has) return;
    // A blank cell fails this conversion too, so it stops the save and does not count as 0. The
    // row number in the message leaves out the fixed rows: row 4 under 2 fixed rows is reported as
    // 3.
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        vb::Err().Raise(13, QStringLiteral("第%1行的【%2】[%3]不是有效的数字")
                                .arg(row - g->FixedRows() + 1)
                                .arg(QString::fromUtf8(caption), text));
    value = v;
}

// A Boolean cell: "True", "False" or a number (true when not 0). A grid without the column counts
// as true, as the test it governs is passed over; any other text stops the save.
bool readBool(vgrid::FlexGrid* g, int row, const char* key) {
    bool has = false;
    const QString text = cell(g, row, key, &has).trimmed();
    if (!has) return true;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    // Numbers follow the VB rule, so 0 is false while 1 and -1 are true. A blank cell is no number
    // and raises.
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        vb::Err().Raise(13, QStringLiteral("第%1行的【%2】[%3]不是是否值")
                                .arg(row - g->FixedRows() + 1)
                                .arg(QString::fromLatin1(key), text));
    return v != 0;
}

// The lock comes before the read, so two windows cannot be given the same ID. A lock that fails
// stops the save.
int newID(vdb::Vollex11Conn& conn, const QString& table) {
    if (!conn.LockForNewID(table)) vdb::RaiseDbError(conn);
    return mdlIndex::GetNewID(conn, table);
}

// The table name is joined into the text because SQL cannot bind it; the number itself is bound.
bool numberTaken(vdb::Vollex11Conn& conn, const QString& table, const QString& code) {
    auto rs = conn.OpenOrRaise(
        QStringLiteral("Select Count(*) From ") + table + QStringLiteral(" Where BillCode=?"), {code});
    return !rs->EOF_() && rs->Value(0).toLongLong() > 0;
}

// Builds a number from the order kind's prefix and format and the window's date, or an empty date
// if there is no date box. An empty result raises, so no bill is stored without a number.
QString drawNumber(dlgOrder& w, const HotelBillState& s, const QString& table) {
    const QString date = w.dtpDate ? FmtDate(w.dtpDate->date()) : QString();
    const QString code =
        mdlSystem::GetOrderCodeV(QStringLiteral("BillCode"), table, QString(), 0, s.preCode, s.format, date);
    if (code.isEmpty()) vb::Err().Raise(5, QStringLiteral("无法生成单号"));
    return code;
}

// The bill number drawn when the window opened, drawn again when another window wrote it since.
void keepNumberFree(dlgOrder& w, vdb::Vollex11Conn& conn, const HotelBillState& s, clsHotel& h,
                    const QStringList& tables) {
    for (const QString& t : tables)
        conn.LockForNewID(t);
    // The number counts as taken if one of the tables holds it, which matters for bills written to
    // two tables under one number.
    auto taken = [&] {
        for (const QString& t : tables)
            if (numberTaken(conn, t, h.BillCode)) return true;
        return false;
    };
    // A free number is kept and the loop body does not run. Otherwise up to 21 new numbers are
    // drawn, for tries 0 to 20, and a number still taken at 21 raises. Numbers are drawn for the
    // first table but tested against the whole list.
    for (int tries = 0; taken(); ++tries) {
        if (tries > 20) vb::Err().Raise(5, QStringLiteral("无法生成单号"));
        h.BillCode = drawNumber(w, s, tables.first());
    }
}

// Update reports failure by its result; turning that into an exception is what makes the caller's
// transaction roll back.
void addRow(vdb::Vollex11Conn& conn, vdb::Recordset& rs) {
    if (!rs.Update()) vdb::RaiseDbError(conn);
}

// The condition matches no row, so the recordset brings the table's columns without loading data
// and serves only for AddNew.
vdb::RecordsetPtr appender(vdb::Vollex11Conn& conn, const QString& table) {
    return conn.OpenOrRaise(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=-1"));
}

// Writes one booking row per grid row and marks the places as booked. A single copy of the bill is
// reused, so fields not set in the loop keep the header's values for the whole grid.
void write1163(dlgOrder& w, vdb::Vollex11Conn& conn, HotelBillState& s) {
    clsHotel& h = *w.Hotel();
    const clsHotel& old = *w.HotelOld();
    vgrid::FlexGrid* g = w.grdPage;
    auto rs = appender(conn, s.tableName);
    clsHotel copy = h.Clone();
    for (int r = g->FixedRows(); r < g->Rows(); ++r) {
        copy.Code = cell(g, r, "Code");
        if (g->ColIndex(QStringLiteral("Name")) > 0) copy.name = cell(g, r, "Name");
        copy.GroupName = cell(g, r, "GroupName");
        copy.BillMan = gSession.UserName;
        // With FlagF 3 the booking keeps its number. Otherwise each row draws its own, after the
        // previous row was written, so the draw can see that one.
        if (copy.FlagF != 3) copy.BillCode = drawNumber(w, s, s.tableName);
        // An earlier row for this place under the window's ID is removed first, so saving a
        // booking again replaces it and adds no second one.
        conn.ExecuteOrRaise(QStringLiteral("Delete From ") + s.tableName +
                                QStringLiteral(" Where Code=? And ID=?"),
                            {copy.Code, old.ID});
        // Only an available place becomes booked (0 to 2). A place in another state keeps its
        // state and bill number.
        conn.ExecuteOrRaise(QStringLiteral("Update ") + s.placeTable +
                                QStringLiteral(" Set BillCode=?, State=2 Where Code=? And State=0"),
                            {copy.BillCode, copy.Code});
        rs->AddNew();
        copy.Serial(false, *rs);
        // Set after Serial, which has just written the copy's own ID into the row; the other order
        // would lose the new ID.
        rs->SetValue(QStringLiteral("ID"), newID(conn, s.tableName));
        addRow(conn, *rs);
    }
}

// A room-fee line of the bill: one of the place at the bill's prices.
clsMtl feeLineOf(vdb::Vollex11Conn& conn, const HotelBillState& s, const clsHotel& bill, const QString& code,
                 const QString& name) {
    clsMtl line;
    line.ID = newID(conn, s.tableProp);
    line.Code = code;
    line.name = name;
    line.BillCode = bill.BillCode;
    line.GroupName = bill.GroupName;
    line.Amount = 1;
    // A discount of 0 is stored as 1, the neutral factor, while 0.8 stays 0.8. roomFeeLine sets
    // the discount again from its bill, so this default holds for the line of a room change.
    line.SetAgio(bill.Agio == 0 ? 1 : bill.Agio);
    line.BillMan = gSession.UserName;
    line.IsRoom = 1;
    line.MtlType = 6;
    line.SetOriginPrice(bill.OriginPrice);
    line.SetCJPrice(bill.Price);
    return line;
}

// The room-fee line of an opened place.
void roomFeeLine(vdb::Vollex11Conn& conn, vdb::Recordset& rs, HotelBillState& s, const clsHotel& copy,
                 const QString& code, bool hourly) {
    // The place's code and bill number tie the line to its bill. The hourly flag chooses only the
    // line's name here.
    clsMtl line = feeLineOf(conn, s, copy, code, hourly ? QStringLiteral("钟点房") : QStringLiteral("主房间费"));
    line.RateType = copy.RateType;
    line.SetAgio(copy.Agio);
    rs.AddNew();
    line.Serial(false, rs);
    addRow(conn, rs);
}

// Each place of the grid gets a bill of its own; the others are joined to the opened place.
void write1162(dlgOrder& w, vdb::Vollex11Conn& conn, HotelBillState& s) {
    // The working bill serves as the template for the places in the grid. The opened place keeps
    // the window's number and deposit, and the others become separate bills whose places point to
    // it as parent.
    clsHotel& h = *w.Hotel();
    const clsHotel& old = *w.HotelOld();
    vgrid::FlexGrid* g = w.grdPage;
    // The window's number is settled before the loop because the opened place's bill, fee line and
    // deposit are stored under it.
    keepNumberFree(w, conn, s, h, {s.tableName});
    auto bills = appender(conn, s.tableName);
    auto lines = appender(conn, s.tableProp);
    // Set before the loop so that the clones carry the opened place's code as their parent code.
    h.ParentCode = h.Code;
    const bool feeLine = gSoftID == 21 || gSoftID == 24 ||
                         ((gSoftID == 26 || gSoftID == 27 || gSoftID == 29) && w.IsHotelKind() != 0);
    // The opened place first: its number is the window's, the others draw theirs after it is written.
    std::vector<int> rows;
    // The opened place is inserted at the front and the rest keep their order: rows A, B, C with B
    // opened are written as B, A, C.
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        rows.insert(cell(g, r, "Code") == old.Code ? rows.begin() : rows.end(), r);
    for (const int r : rows) {
        // A fresh clone for each row keeps one place's discount, prices or number from leaking
        // into the next.
        clsHotel copy = h.Clone();
        const QString code = cell(g, r, "Code");
        const bool opened = code == old.Code;
        copy.Code = code;
        if (g->ColIndex(QStringLiteral("Name")) > 0) copy.name = cell(g, r, "Name");
        // These three keep the header's value if the grid lacks the column, so a short grid still
        // gives complete bills.
        readNumber(g, r, "Agio", "折扣", copy.Agio);
        readNumber(g, r, "OriginPrice", "标准价", copy.OriginPrice);
        readNumber(g, r, "Price", "价格", copy.Price);
        const bool hourly = readBool(g, r, "HourJF");
        copy.HourJF = hourly ? 1 : 0;
        copy.BillMan = gSession.UserName;
        copy.RZState = QStringLiteral("正在消费");
        // One reading of the clock fills both fields, so the bill date and the start of the stay
        // are identical.
        copy.BillDate = copy.BeginDate = nowText();
        copy.OrderCaption = QStringLiteral("消费");
        if (g->ColIndex(QStringLiteral("RateType")) > 0)
            copy.RateType = int(mdlConvert::RoundEven(mdlConvert::ValOf(cell(g, r, "RateType"))));
        if (!opened) copy.BillCode = drawNumber(w, s, s.tableName);
        copy.ID = newID(conn, s.tableName);
        // The booking this place was opened from is consumed here; it is found by place code and
        // the old bill number.
        conn.ExecuteOrRaise(QStringLiteral("Delete From Hotel_Order Where Code=? And BillCode=?"),
                            {code, old.BillCode});
        // The deposit belongs to one bill only: 300 taken for three rooms is stored as 300, 0 and
        // 0, so it is not counted three times.
        copy.YJMoney = opened ? h.YJMoney : 0;
        if (feeLine) roomFeeLine(conn, *lines, s, copy, code, hourly);
        // The clone may carry an end date from the header, and a stay that is just beginning has
        // none.
        copy.EndDate.clear();
        bills->AddNew();
        copy.Serial(false, *bills);
        addRow(conn, *bills);
        // The place is opened only while it is available or booked.
        conn.ExecuteOrRaise(
            QStringLiteral("Update ") + s.placeTable +
                QStringLiteral(" Set ParentID=0, BillCode=?, State=1 Where Code=? And State In (0,2)"),
            {copy.BillCode, code});
        // No changed row means the place is in use or otherwise unavailable. The raise undoes the
        // places already opened by this loop as well, so a group is opened whole or not at all.
        if (conn.RowsAffected() == 0)
            vb::Err().Raise(mdlOrderForm::kHotelChangedMeanwhile, s.placeWord + QStringLiteral("[") + code +
                                                        QStringLiteral("]已经开单或不可用，不能开单！"));
        // The others are linked to the opened place by code and ID. The opened place gets an empty
        // link, since it is the head of the group.
        if (!opened) {
            conn.ExecuteOrRaise(QStringLiteral("Update ") + s.placeTable +
                                    QStringLiteral(" Set ParentCode=?, ParentID=? Where Code=?"),
                                {h.Code, h.ID, code});
        } else {
            conn.ExecuteOrRaise(QStringLiteral("Update ") + s.placeTable +
                                    QStringLiteral(" Set ParentCode='', ParentID=0 Where Code=?"),
                                {code});
            // The deposit is recorded once, under the opened place's number, and only when it is
            // above 0.
            if (h.YJMoney > 0 && !mdlHotel::HotelAddYJ(h, copy.BillCode, &conn))
                vb::Err().Raise(5, QStringLiteral("押金未能记录"));
        }
        // A failed total is logged by the total itself; the next one repairs it.
        mdlHotel::CalcHotel(copy.BillCode, nullptr, &conn);
    }
}

// Turns a false result into an exception, so the bill row and its lines are stored together or
// rolled back together.
void saveLines(dlgOrder& w, vdb::Vollex11Conn& conn) {
    if (!mdlHotel::SaveXFMX(w.grdPage, w.Hotel(), &conn))
        vb::Err().Raise(5, QStringLiteral("消费明细未能保存"));
}

void write1180(dlgOrder& w, vdb::Vollex11Conn& conn, HotelBillState& s) {
    clsHotel& h = *w.Hotel();
    const clsHotel& old = *w.HotelOld();
    // One number is used in both tables, so it must be free in both before the first row is
    // written.
    keepNumberFree(w, conn, s, h, {QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_SFB")});
    h.BillMan = gSession.UserName;
    h.BillDate = nowText();
    auto bill = appender(conn, QStringLiteral("Hotel_BKKD"));
    h.ID = newID(conn, QStringLiteral("Hotel_BKKD"));
    bill->AddNew();
    h.Serial(false, *bill);
    addRow(conn, *bill);
    // The lines are saved after the number is final and the bill row exists.
    saveLines(w, conn);
    auto settle = appender(conn, QStringLiteral("Hotel_SFB"));
    // The two tables number their rows separately, so the ID is drawn again. The working bill ends
    // up with the settlement's ID.
    h.ID = newID(conn, QStringLiteral("Hotel_SFB"));
    // The bill row is already written, so clearing the deposit and setting the state affect the
    // settlement row only.
    if (h.mbTYJ != 0) h.YJMoney = 0;
    if (h.JSState.isEmpty() || old.JSState == QStringLiteral("挂账")) h.JSState = QStringLiteral("已结账");
    conn.ExecuteOrRaise(QStringLiteral("Delete From Hotel_SFB Where BillCode=?"), {h.BillCode});
    settle->AddNew();
    h.Serial(false, *settle);
    addRow(conn, *settle);
}

// With merge, the grid's bills are placed under the working bill; without it, their links are
// removed. For main bill 101 and rows 101, 102 and 103, the last two get parent 101 while 101 is
// cleared, so it is not its own parent.
void writeJoins(dlgOrder& w, vdb::Vollex11Conn& conn, HotelBillState& s, bool merge) {
    const clsHotel& h = *w.Hotel();
    vgrid::FlexGrid* g = w.grdPage;
    for (int r = g->FixedRows(); r < g->Rows(); ++r) {
        const QString code = cell(g, r, "Code");
        if (merge && h.Code != code)
            conn.ExecuteOrRaise(QStringLiteral("Update ") + s.tableName +
                                    QStringLiteral(" Set ParentID=?, ParentCode=? Where Code=?"),
                                {h.ID, h.Code, code});
        else
            conn.ExecuteOrRaise(QStringLiteral("Update ") + s.tableName +
                                    QStringLiteral(" Set ParentID=0, ParentCode='' Where Code=?"),
                                {code});
    }
}

// Completes what moveBill began: the place records have changed by now, and this adjusts the bill
// and its lines. The bill keeps its number throughout, so old.BillCode is the key in these
// statements.
void write1171(dlgOrder& w, vdb::Vollex11Conn& conn, HotelBillState& s, bool deleteOld) {
    clsHotel& h = *w.Hotel();
    const clsHotel& old = *w.HotelOld();
    // Within one type the price terms stay, so the code is changed on the bill and on the lines of
    // the old place, and the start date is kept. Other lines of the bill are not touched.
    if (h.GroupName == old.GroupName) {
        conn.ExecuteOrRaise(QStringLiteral("Update ") + s.tableName +
                                QStringLiteral(" Set Code=? Where BillCode=?"),
                            {h.Code, old.BillCode});
        conn.ExecuteOrRaise(QStringLiteral("Update ") + s.tableProp +
                                QStringLiteral(" Set CLCode=? Where BillCode=? And CLCode=?"),
                            {h.Code, old.BillCode, old.Code});
        return;
    }
    // Runs on the user's Yes from checkRoomChange. After a No the old place's lines stay on the
    // bill, already marked StopJS=1 by moveBill.
    if (deleteOld)
        conn.ExecuteOrRaise(QStringLiteral("Delete From ") + s.tableProp +
                                QStringLiteral(" Where BillCode=? And CLCode=?"),
                            {old.BillCode, old.Code});
    // A place of another type restarts the stay's start time at the moment of the change.
    conn.ExecuteOrRaise(QStringLiteral("Update ") + s.tableName +
                            QStringLiteral(" Set Code=?, BeginDate=? Where BillCode=?"),
                        {h.Code, nowText(), old.BillCode});
    // h was loaded as a free place, so it needs the moved bill's number before feeLineOf copies it
    // into the new line.
    h.BillCode = old.BillCode;
    clsMtl line = feeLineOf(conn, s, h, h.Code, QStringLiteral("房间费"));
    auto rs = appender(conn, s.tableProp);
    rs->AddNew();
    line.Serial(false, *rs);
    addRow(conn, *rs);
}

// Writes the settlement row, then frees the places, closes their bills and stores the remaining
// lines. The changes made to h on the way are undone by SaveOrderEx if a later step fails.
void write1166(dlgOrder& w, vdb::Vollex11Conn& conn, HotelBillState& s) {
    clsHotel& h = *w.Hotel();
    const clsHotel& old = *w.HotelOld();
    const bool review = w.OperType() == 3;
    // A reviewed bill, or one with FlagF 3, keeps its number because it replaces its own stored
    // row. Testing for a free number would find that row and draw another.
    if (h.FlagF != 3 && !review) keepNumberFree(w, conn, s, h, {s.tableName});
    // The settlement is replaced by deleting and inserting, so a repeated save leaves one row for
    // the number.
    conn.ExecuteOrRaise(QStringLiteral("Delete From ") + s.tableName + QStringLiteral(" Where BillCode=?"),
                        {h.BillCode});
    auto rs = appender(conn, s.tableName);
    h.ID = newID(conn, s.tableName);
    if (h.mbTYJ != 0 && h.GZMoney != 0 && h.YJMoney > 0) {
        // The refund is recorded as a negative deposit: 300 held becomes an entry of -300 against
        // the old bill.
        h.YJMoney = -h.YJMoney;
        if (!mdlHotel::HotelAddYJ(h, old.BillCode, &conn)) vb::Err().Raise(5, QStringLiteral("押金未能退还"));
    }
    if (h.JSState.isEmpty()) h.JSState = QStringLiteral("已结账");
    // The old state decides this, since the header may already have changed the working one.
    // Settling an on-account bill makes it settled whatever was chosen.
    const bool onAccount = old.JSState == QStringLiteral("挂账");
    if (onAccount) {
        h.JSState = QStringLiteral("已结账");
        if (!w.CtrlItems() || !w.CtrlItems()->GetItem(QStringLiteral("SKMode"))) h.SKMode.clear();
        // Without a deposit the old on-account row is dropped. With one it stays, and the update
        // after the loop marks it as settled.
        if (old.YJMoney == 0)
            conn.ExecuteOrRaise(QStringLiteral("Delete From ") + s.tableName +
                                    QStringLiteral(" Where BillCode=?"),
                                {old.BillCode});
    }
    rs->AddNew();
    h.BillMan = gSession.UserName;
    // A review keeps the original settlement date, so the bill does not move to the day it was
    // reviewed.
    h.BillDate = review ? old.BillDate : nowText();
    h.Serial(false, *rs);
    addRow(conn, *rs);
    // A setting above 0 releases places into state 3, otherwise into 0; a text of 30 gives 3.
    // Places in YL_SP go to 0 regardless, and the table name is compared without case.
    const double clean = mdlConvert::ValOf(gJFSet[8]);
    const int freed = s.placeTable.toUpper() == QLatin1String("YL_SP") ? 0 : (clean > 0 ? 3 : 0);
    // The left grid holds the places settled together, and each row's own code and bill number are
    // used to free the place and close its bill.
    vgrid::FlexGrid* left = w.grdLeft;
    for (int r = left->FixedRows(); r < left->Rows(); ++r) {
        const QString code = cell(left, r, "Code");
        const QString billCode = cell(left, r, "BillCode");
        if (!review) {
            // A first check-out frees only a place still in use: another window may have settled it.
            const bool first = old.JSState.isEmpty();
            conn.ExecuteOrRaise(
                QStringLiteral("Update ") + s.placeTable +
                    QStringLiteral(" Set ParentID=0, ParentCode='', BillCode='', State=? Where Code=?") +
                    (first ? QStringLiteral(" And State=1") : QString()),
                {freed, code});
            // The test applies to a first check-out alone. When an on-account bill is settled, the
            // place may have been freed long ago, so no matching row is required.
            if (first && conn.RowsAffected() == 0)
                vb::Err().Raise(mdlOrderForm::kHotelChangedMeanwhile, s.placeWord + QStringLiteral("[") + code +
                                                            QStringLiteral("]已经结账，不能重复结账！"));
        }
        // RelBillCode links the stay's bill to the settlement just written. This runs for a review
        // as well, although the places are left alone then.
        conn.ExecuteOrRaise(
            QStringLiteral("Update Hotel_BKKD Set RZState='已经离店', CustomerCode=?, Customer=?, "
                           "RelBillCode=?, EndDate=? Where BillCode=?"),
            {h.CustomerCode, h.Customer, h.BillCode, nowText(), billCode});
        if (h.JSState == QStringLiteral("退单"))
            conn.ExecuteOrRaise(QStringLiteral("Delete From Hotel_XFMX Where BillCode=?"), {old.BillCode});
    }
    // Reaches the old row if it was kept for its deposit; if it was deleted above, the statement
    // changes nothing.
    if (onAccount)
        conn.ExecuteOrRaise(QStringLiteral("Update ") + s.tableName +
                                QStringLiteral(" Set JSState='已结账', SKMode=? Where BillCode=?"),
                            {h.SKMode, old.BillCode});
    // Lines added or changed in this window are stored with their final values: an update for a
    // stored line, a new row for one the database does not hold yet.
    vgrid::FlexGrid* g = w.grdPage;
    // Opened at the first line that needs inserting, so a check-out without new lines does not
    // query for it.
    vdb::RecordsetPtr newLines;
    for (int r = g->FixedRows(); r < g->Rows(); ++r) {
        auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(g, r));
        // Rows without a line record and lines already saved are passed over.
        if (!line || line->IsSaved) continue;
        // Set on the object too, because a line that turns out to be new is inserted from the
        // object and not by the update below.
        line->StopJS = 1;
        conn.ExecuteOrRaise(
            QStringLiteral("Update ") + s.tableProp +
                QStringLiteral(" Set StopJS=1, Amount=?, Agio=?, OriginPrice=?, CJPrice=?, Price=?, SumP=? "
                               "Where ID=? And CLCode=? And BillCode=?"),
            {line->Amount, line->Agio(), line->OriginPrice(), line->CJPrice(), line->Price(), line->SumP(),
             line->ID, line->Code, line->BillCode});
        // A changed row proves the line was stored, so it is finished. Otherwise it is inserted
        // below.
        if (conn.RowsAffected() > 0) continue;
        // A line without a bill number joins the old bill, the stay it was consumed on, and not
        // the settlement.
        if (line->BillCode.isEmpty()) line->BillCode = old.BillCode;
        if (!newLines) newLines = appender(conn, s.tableProp);
        // The ID the line held matched no stored row of its bill, so a new one is drawn under the
        // table's lock.
        line->ID = newID(conn, s.tableProp);
        if (line->BillMan.isEmpty()) line->BillMan = gSession.UserName;
        newLines->AddNew();
        line->Serial(false, *newLines);
        addRow(conn, *newLines);
    }
    // The member's totals are recomputed from their sources each time; a failure is logged there.
    if (old.JSState.isEmpty() && !h.CustomerCode.isEmpty())
        mdlHotel::SavePropEx(QStringLiteral("jxc_iock"), h.CustomerCode, &conn);
}

} // namespace hotelwrite

// Gives SaveOrderEx the same number check for expense bills, applied to the window's own state and
// working bill. The number may change, so it must be called before the number is used.
void mdlOrderForm::KeepBillNumberFree(dlgOrder& w, vdb::Vollex11Conn& conn, const QStringList& tables) {
    hotelwrite::keepNumberFree(w, conn, HotelStateOf(w), *w.Hotel(), tables);
}

// Must run inside the caller's transaction, after the writes SaveOrderEx does itself. The writers
// report failure by raising, which is what rolls back those earlier writes too.
void mdlOrderForm::SavePropHotel(dlgOrder& w, vdb::Vollex11Conn& conn, bool deleteOldLines) {
    using namespace hotelwrite;
    HotelBillState& s = HotelStateOf(w);
    switch (w.GetMsgID()) {
    case 1163:
        write1163(w, conn, s);
        break;
    case 1162:
        write1162(w, conn, s);
        break;
    case 1164:
        saveLines(w, conn);
        break;
    case 1180:
        write1180(w, conn, s);
        break;
    case 1167:
        writeJoins(w, conn, s, true);
        break;
    case 1168:
        // Separating bills uses the same loop as merging, with the links cleared on the grid's
        // rows.
        writeJoins(w, conn, s, false);
        break;
    case 1171:
        write1171(w, conn, s, deleteOldLines);
        break;
    case 1166:
        write1166(w, conn, s);
        break;
    case 1194: {
        clsHotel& h = *w.Hotel();
        // The expense lines go under the number SaveOrderEx has already settled and written to the
        // header row.
        mdlJxc::SaveFeeOrRaise(h.BillCode, w.grdPage, w.OrderType(), s.tableProp, true);
        break;
    }
    default:
        break;
    }
}
