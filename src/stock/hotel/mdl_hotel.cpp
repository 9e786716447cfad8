/*
 * Computes bill totals and moves places and consumption lines from the database into clsHotel
 * objects and grids. CalcHotelOrRaise sums a bill's lines into its Hotel_BKKD row, and CalcHotels
 * adds up those stored rows over a group of joined places, so they must be current or be
 * recomputed in the same call. Database failures are raised inside the routines and stopped at the
 * ErrorBlock of the public one. Once a window has saved, ShowOrderEx carries the bill on to the
 * next window, whose order kind comes from GetOrderTypeByMsgID.
 */
#include "stock/hotel/mdl_hotel.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_block.h"
#include "core/text_convert.h"
#include "data/material_line.h"
#include "data/tree_index.h"
#include "forms/field_values.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "stock/hotel/cls_hotel.h"
#include "stock/hotel/mdl_hotel_support.h"
#include "stock/order_form/dlg_order.h"

#include <QApplication>
#include <QMdiSubWindow>

namespace mdlHotel {

// Call this inside the ErrorBlock body, as the routines below do, so that a closed account set is
// handled there like any other failure. The reference returned is borrowed; the caller doesn't own
// the connection.
vdb::Vollex11Conn& HotelConnOrRaise(vdb::Vollex11Conn* conn) {
    if (conn) return *conn;
    if (!gSession.DbConn || !gSession.DbConn->IsOpen())
        vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
    return *gSession.DbConn;
}

// The result is a base plus a tail. Command 1166 has tail 5: with isHotel 0 and gSoftID 22 it
// gives 2205, with isHotel 1 it gives 2105 whatever gSoftID is.
long GetOrderTypeByMsgID(long msgID, long isHotel) {
    // The kind's last two digits by command; the variant gives the hundreds.
    long tail = 0;
    switch (msgID) {
    case 1162:
        tail = 2;
        break;
    case 1163:
        tail = 1;
        break;
    case 1164:
        tail = 3;
        break;
    case 1165:
        tail = 4;
        break;
    case 1166:
        tail = 5;
        break;
    case 1167:
        tail = 6;
        break;
    case 1168:
        tail = 7;
        break;
    case 1171:
        tail = 10;
        break;
    case 1173:
        tail = 8;
        break;
    case 1180:
        tail = 9;
        break;
    case 1194:
        tail = 13;
        break;
    default:
        return 0;
    }
    long base = 2600;
    if (isHotel != 0 || gSoftID == 21)
        base = 2100;
    else if (gSoftID == 22)
        base = 2200;
    else if (gSoftID == 24)
        base = 2400;
    // Command 1180 has one shared kind for the bases 2100, 2200 and 2400; only base 2600 goes on
    // to the sum and gives 2609.
    if (msgID == 1180 && base != 2600) return 2209;
    return base + tail;
}

// Reads the sums and stores them in one transaction, which nests when CalcHotels already has one
// open. Failures pass through to the caller, so a group recompute is undone as a whole.
void CalcHotelOrRaise(vdb::Vollex11Conn& c, const QString& billCode, clsHotel* bill) {
    double amount = 0, gross = 0;
    vdb::RunInTransaction(c, [&] {
        auto rs =
            c.OpenOrRaise(QStringLiteral("Select Sum(SumP)  as SumPrice,Sum(Amount*OriginPrice) As SumHK "
                                         "From v_HotelXF Where BillCode=?"),
                          {billCode});
        if (rs->EOF_()) return;
        amount = mdlConvert::ValOf(mdlControl::ValueText(rs->Value(QStringLiteral("SumPrice"))));
        gross = mdlConvert::ValOf(mdlControl::ValueText(rs->Value(QStringLiteral("SumHK"))));
        // Lets go of the result set before the update runs on the same connection.
        rs.reset();
        c.ExecuteOrRaise(QStringLiteral("Update Hotel_BKKD Set TotalSumHK=?, TotalPrice=? Where BillCode=?"),
                         {gross, amount, billCode});
    });
    // Reached only if the transaction body and its end succeeded, so after a failure the object in
    // memory keeps its old totals.
    if (bill) {
        bill->TotalPrice = amount;
        bill->TotalSumHK = gross;
    }
}

bool CalcHotel(const QString& billCode, clsHotel* bill, vdb::Vollex11Conn* conn) {
    return ErrorBlock("mdlHotel", "CalcHotel", {},
                      [&] { CalcHotelOrRaise(HotelConnOrRaise(conn), billCode, bill); });
}

// A null bill counts as success, since there is nothing to total. Otherwise the sums gather in
// locals and reach bill after the transaction, so a failure leaves its three totals as they were.
bool CalcHotels(clsHotel* bill, bool recompute, const QString& placeView, vdb::Vollex11Conn* conn) {
    if (!bill) return true;
    return ErrorBlock("mdlHotel", "CalcHotels", {}, [&] {
        vdb::Vollex11Conn& c = HotelConnOrRaise(conn);
        // The places of the bill's own kind, as the joined-places list reads them.
        const QString view = !placeView.isEmpty() ? mdlMtl::PlainNameOrRaise(placeView)
                             : bill->IsHotel == 1 ? QStringLiteral("v_Hotel")
                                                  : QStringLiteral("v_YL_SP");
        const int id = bill->ID, parent = bill->ParentID;
        // A main place brings its joined places; a joined place its main place and its siblings.
        QString sql = QStringLiteral("Select * From ") + view + QStringLiteral(" Where State=1 And ");
        QVariantList params;
        // For a joined place with ID 7 and ParentID 3 the condition takes places under 7 or 3, and
        // 7 and 3 themselves. For a main place with ID 3 it takes the places under 3 and 3 itself.
        // The brackets keep the Or terms together under the State=1 test.
        if (parent != 0) {
            sql += QStringLiteral("(ParentID=? Or ParentID=? Or ID=? Or ID=?)");
            params = {id, parent, id, parent};
        } else {
            sql += QStringLiteral("(ParentID=? Or ID=?)");
            params = {id, id};
        }
        sql += QStringLiteral(" Order By ObjID,OrderNo");
        double deposit = 0, amount = 0, gross = 0;
        vdb::RunInTransaction(c, [&] {
            vdb::RowsRead group;
            // The group is read in full first, because the loop below runs further statements on
            // the same connection.
            if (!c.ReadRows(sql, params, &group)) vdb::RaiseDbError(c);
            const int codeCol = group.FieldIndex(QStringLiteral("BillCode"));
            if (codeCol < 0)
                vb::Err().Raise(vb::ErrNo::ItemNotFound, view + QStringLiteral(" 没有 BillCode 列"));
            for (const auto& row : group.rows) {
                const QString code = mdlControl::ValueText(row[codeCol]);
                // Passes no object, because the bill given to CalcHotels receives the group's sums
                // and not those of a single bill. The row is read back afterwards so that the new
                // totals are the ones added.
                if (recompute) CalcHotelOrRaise(c, code, nullptr);
                auto rs = c.OpenOrRaise(
                    QStringLiteral("Select YJMoney, TotalPrice, TotalSumHK From Hotel_BKKD Where BillCode=?"),
                    {code});
                // A place whose bill code has no row in Hotel_BKKD adds nothing and doesn't stop
                // the total.
                if (rs->EOF_()) continue;
                deposit += mdlJxc::NumberOfValue(rs->Value(0));
                amount += mdlJxc::NumberOfValue(rs->Value(1));
                gross += mdlJxc::NumberOfValue(rs->Value(2));
            }
        });
        bill->TotalPrice = RoundMoney(amount);
        bill->YJMoney = deposit;
        bill->TotalSumHK = gross;
    });
}

void LoadPropMtlRs(vgrid::FlexGrid* grid, const QString& tableOrView, const QString& billCode, bool clear,
                   vdb::Vollex11Conn* conn) {
    if (!grid) return;
    ErrorBlock("mdlHotel", "LoadPropMtlRs", {}, [&] {
        vdb::Vollex11Conn& c = HotelConnOrRaise(conn);
        auto rs = c.OpenOrRaise(QStringLiteral("Select * From ") + mdlMtl::PlainNameOrRaise(tableOrView) +
                                    QStringLiteral(" Where BillCode=? Order By OrderNo"),
                                {billCode});
        // Runs after the query has opened, so a refused name or failed query leaves the rows
        // already shown in place.
        if (clear) grid->SetRows(grid->FixedRows());
        const bool fromView = tableOrView == QLatin1String("v_HotelXF");
        const int remarkCol = rs->FieldIndex(QStringLiteral("XFRemark"));
        const int dateCol = rs->FieldIndex(QStringLiteral("XFDate"));
        for (; !rs->EOF_(); rs->MoveNext()) {
            const int row = grid->Rows();
            grid->SetRows(row + 1);
            auto line = std::make_shared<clsMtl>();
            line->Serial(true, *rs);
            // For v_HotelXF a line with a consumption date takes its remark from XFRemark. This
            // must follow Serial, which fills the line from the record and would otherwise have
            // the last word.
            if (fromView && dateCol >= 0 && remarkCol >= 0 &&
                !mdlControl::ValueText(rs->Value(dateCol)).isEmpty())
                line->Remark = mdlControl::ValueText(rs->Value(remarkCol));
            line->IsSaved = true;
            mdlMtl::UpdateMtlToGrid(grid, line, row, true);
        }
    });
}

void UpdateGridShow(vgrid::FlexGrid* grid, const QString& billCode) {
    if (!grid) return;
    ErrorBlock("mdlHotel", "UpdateGridShow", {}, [&] {
        const int last = grid->Rows() - 1;
        for (int r = grid->FixedRows(); r <= last; ++r) {
            // Rows from the first subtotal on keep their present visibility, so consumption lines
            // have to stand above it.
            if (grid->IsSubtotal(r)) break;
            auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, r));
            if (!line) vb::Err().Raise(91, QStringLiteral("第%1行没有消费明细").arg(r));
            grid->SetRowHidden(r, !billCode.isEmpty() && line->BillCode != billCode);
        }
    });
}

// The field name is joined into the statement and so must pass the plain-name check, while the
// value is bound. No match and a failure both give null, so the caller can't tell them apart by
// the result.
std::shared_ptr<clsHotel> GetHotelByCode(const QString& value, const QString& tableOrSelect,
                                         const QString& field, vdb::Vollex11Conn* conn) {
    return ErrorBlock("mdlHotel", "GetHotelByCode", {}, HotelPtr(), [&]() -> HotelPtr {
        vdb::Vollex11Conn& c = HotelConnOrRaise(conn);
        auto bill = std::make_shared<clsHotel>();
        bill->Code = value;
        const QString name = mdlMtl::PlainNameOrRaise(field);
        QString sql;
        // A text containing "select" in any case is used as a statement. It must already end
        // inside a Where clause, because the condition is appended with And.
        if (tableOrSelect.contains(QLatin1String("select"), Qt::CaseInsensitive))
            sql = tableOrSelect + QStringLiteral(" And ") + name + QStringLiteral(" =?");
        else
            sql = QStringLiteral("Select * From ") + mdlMtl::PlainNameOrRaise(tableOrSelect) +
                  QStringLiteral(" Where ") + name + QStringLiteral(" =?");
        auto rs = c.OpenOrRaise(sql, {value});
        if (rs->EOF_()) return nullptr;
        bill->Serial(true, *rs);
        return bill;
    });
}

// Adds rows below those already in the grid; a caller that wants a fresh list clears it first.
void LoadHotelInfo(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& selectSql,
                   const QVariantList& params) {
    if (!grid) return;
    ErrorBlock("mdlHotel", "LoadHotelInfo", {}, [&] {
        auto rs = conn.OpenOrRaise(selectSql, params);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const int row = grid->Rows();
            grid->SetRows(row + 1);
            auto bill = std::make_shared<clsHotel>();
            bill->Serial(true, *rs);
            // Prices have to be worked out between loading the record and writing the row, or the
            // grid would show the bill without them.
            bill->UpdatePrice();
            bill->SerialGridRow(true, grid, row);
        }
    });
}

namespace {

// The open consumption windows. The window that saved has closed or hidden itself already; an
// ordinary order window the user has open elsewhere is not the mode's and stays.
QList<dlgOrder*> openConsumptionWindows() {
    QList<dlgOrder*> out;
    for (QWidget* w : QApplication::allWidgets()) {
        auto* order = qobject_cast<dlgOrder*>(w);
        if (order && order->isVisible() && order->IsKDMode()) out << order;
    }
    return out;
}

} // namespace

// Closing comes first and doesn't depend on the arguments: a null bill or another command still
// closes the open consumption windows, but opens nothing.
void ShowOrderEx(long msgID, const std::shared_ptr<clsHotel>& bill) {
    for (dlgOrder* w : openConsumptionWindows()) {
        // A window inside an MDI area is closed through the sub-window that frames it, a
        // free-standing one directly.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            sub->close();
        else
            w->close();
    }
    if (!bill) return;
    long next = 0;
    if (msgID == 1162)
        next = 1164;
    else if (msgID == 1164)
        next = 1166;
    else
        return;
    // The kind belongs to the window being opened, not to the one that saved: after 1162 on a
    // hotel room, next is 1164 and the kind 2103.
    const long kind = GetOrderTypeByMsgID(next, bill->IsHotel);
    auto* w = new dlgOrder(mdlMainWnd::Owner());
    // Qt deletes the window when it closes, so no pointer to it should be kept past that point.
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    w->InitEx(bill, kind, 1, 0, QString());
    w->SetMsgID(next);
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace mdlHotel
