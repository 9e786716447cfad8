// Code lines, approval history, reference checks and member totals of orders.
#include "stock/order_refs.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "core/error_block.h"
#include "core/text_convert.h"
#include "data/ref_dicts.h"
#include "data/tree_index.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_header.h"

namespace mdlJxc {

namespace {

// Raises instead of returning null, so the functions below can use the connection without a test
// of their own. They call it inside their ErrorBlock, which receives the error.
vdb::Vollex11Conn& refsConn() {
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
    return *gSession.DbConn;
}

// The cell of the row under the keyed column; empty when the grid has no such column.
QString refsCell(vgrid::FlexGrid* grid, int row, const char* key) {
    const int col = grid->ColIndex(QString::fromLatin1(key));
    return col < 0 ? QString() : grid->TextMatrix(row, col);
}

// Appends a row and writes each (key, text) into its keyed column; keys the grid lacks are passed over.
void refsAppendRow(vgrid::FlexGrid* grid, const QList<std::pair<const char*, QString>>& cells) {
    // The grid grows first, so the new row is the last one and its index is Rows() - 1.
    grid->SetRows(grid->Rows() + 1);
    const int row = grid->Rows() - 1;
    for (const auto& [key, text] : cells) {
        const int col = grid->ColIndex(QString::fromLatin1(key));
        if (col >= 0) grid->SetTextMatrix(row, col, text);
    }
}

// Turns a database value into cell text. Null and invalid values become empty, doubles and
// date-times go through the program's own formatting, and the rest uses QVariant's conversion.
QString refsText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == QMetaType::Double) return mdlConvert::NumberText(v.toDouble());
    if (v.typeId() == QMetaType::QDateTime) return vdb::DateTimeText(v.toDateTime());
    return v.toString();
}

} // namespace

// Replaces the order's stored code lines with the grid's rows in two phases: first every row is
// read and checked, then the old lines are deleted and the new ones inserted. The false given to
// ErrorBlock is the result on failure, and why then carries a text for the user.
bool SaveDetail(vgrid::FlexGrid* grid, const clsOrder& order, QString* why) {
    if (why) why->clear();
    const bool ok = ErrorBlock("mdlJXC", "SaveDetail", QStringLiteral("cOrder"), false, [&] {
        vdb::Vollex11Conn& conn = refsConn();
        if (!grid) vb::Err().Raise(91, QStringLiteral("没有条码表格"));
        // Read and checked before anything is written: a bad quantity leaves the stored lines alone.
        QList<QVariantList> rows;
        // Starts below the heading rows. The message counts from there too: with two fixed rows,
        // grid row 3 is reported as row 2.
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            const QString amountText = refsCell(grid, r, "Amount").trimmed();
            bool number = false;
            // An empty text is not a number either, so a blank Amount, or a grid without that
            // column, stops the save.
            const double amount = amountText.toDouble(&number);
            if (!number) {
                const QString message = QStringLiteral("第%1行的数量（Amount）不是有效的数字：“%2”")
                                            .arg(r - grid->FixedRows() + 1)
                                            .arg(amountText);
                // Set before the raise, which leaves the lambda at once. The general text further
                // down is used only when why is still empty.
                if (why) *why = message;
                vb::Err().Raise(vb::ErrNo::TypeMismatch, message);
            }
            rows << QVariantList{order.Code, refsCell(grid, r, "CLCode"), refsCell(grid, r, "BarCode"),
                                 refsCell(grid, r, "AntiCode"), amount};
        }
        // Delete and inserts belong to one transaction, so a failed insert also brings the deleted
        // lines back. A grid without data rows runs only the delete, which leaves the order with
        // no code lines.
        vdb::RunInTransaction(conn, [&] {
            conn.ExecuteOrRaise(QStringLiteral("Delete From JXC_IOCKCJBAnti Where BillCode=?"), {order.Code});
            for (const QVariantList& values : rows)
                conn.ExecuteOrRaise(QStringLiteral("Insert Into JXC_IOCKCJBAnti (BillCode, CLCode, BarCode, AntiCode, "
                                                   "Amount) Values (?,?,?,?,?)"),
                                    values);
        });
        return true;
    });
    if (!ok && why && why->isEmpty()) *why = QStringLiteral("条码明细保存失败，原有条码明细保持不变。");
    mdlMainWnd::SetProgressOff();
    return ok;
}

// Shows the stored code lines of the order. They are read completely before the grid is touched,
// so a failed read leaves the earlier rows in place.
void LoadDetail(vgrid::FlexGrid* grid, const clsOrder& order) {
    ErrorBlock("mdlJXC", "LoadDetail", QStringLiteral("cOrder"), [&] {
        vdb::Vollex11Conn& conn = refsConn();
        vdb::RowsRead rows;
        if (!conn.ReadRows(QStringLiteral("Select CLCode, BarCode, AntiCode, Amount From JXC_IOCKCJBAnti Where "
                                          "BillCode=? Order By ID"),
                           {order.Code}, &rows))
            vdb::RaiseDbError(conn);
        // Shrinking to the fixed rows drops the old data rows and keeps the headings; the new rows
        // are then appended one at a time.
        grid->SetRows(grid->FixedRows());
        for (const auto& row : rows.rows)
            refsAppendRow(grid, {{"BillCode", order.Code},
                                 {"CLCode", refsText(row[0])},
                                 {"BarCode", refsText(row[1])},
                                 {"AntiCode", refsText(row[2])},
                                 {"Amount", refsText(row[3])}});
    });
    mdlMainWnd::SetProgressOff();
}

// Lists the order's approval steps by ID. A step belongs to the order only if the database ID, the
// flow ID and the order's ID all match, so an order ID alone is not enough. As in LoadDetail, the
// grid is cleared only after a successful read.
void LoadOrderAuth(vgrid::FlexGrid* grid, long dbID, const clsOrder& order) {
    ErrorBlock("mdlJXC", "LoadOrderAuth", QStringLiteral("cOrder"), [&] {
        vdb::Vollex11Conn& conn = refsConn();
        vdb::RowsRead rows;
        if (!conn.ReadRows(QStringLiteral("Select AuthMan, AuthTime, AuthCont, AuthResult From OA_AuthStep Where "
                                          "DBID=? And FlowID=? And ObjID=? Order By ID"),
                           {qlonglong(dbID), qlonglong(order.FlowID), qlonglong(order.ID)}, &rows))
            vdb::RaiseDbError(conn);
        grid->SetRows(grid->FixedRows());
        for (const auto& row : rows.rows) {
            QList<std::pair<const char*, QString>> cells{
                {"BillCode", order.Code}, {"AuthMan", refsText(row[0])}, {"AuthTime", refsText(row[1])}};
            // The content and result only into columns past the first.
            if (grid->ColIndex(QStringLiteral("AuthCont")) > 0) cells.append({"AuthCont", refsText(row[2])});
            if (grid->ColIndex(QStringLiteral("AuthResult")) > 0) cells.append({"AuthResult", refsText(row[3])});
            refsAppendRow(grid, cells);
        }
    });
    mdlMainWnd::SetProgressOff();
}

// Tells whether another document refers to this order and puts the first one found into msg as
// "caption:code". Kinds 31 and 41 are looked up among the JXC_SFDetail lines first, and v_cjio is
// asked only if that finds nothing. A failed read before any hit leaves the result false.
bool IsHasYY(const clsOrder& order, QString& msg) {
    msg.clear();
    bool found = false;
    bool early = false;
    ErrorBlock("mdlJXC", "IsHasYY", QStringLiteral("cOrder"), [&] {
        vdb::Vollex11Conn& conn = refsConn();
        vdb::RowsRead rows;
        if (order.OrderType() == 31 || order.OrderType() == 41) {
            if (!conn.ReadRows(QStringLiteral("Select Top 1 S.OrderCaption, S.Code From JXC_SFB As S Inner Join "
                                              "JXC_SFDetail As D On S.Code=D.BillCode Where D.RelBillCode=? Order By "
                                              "S.ID"),
                               {order.Code}, &rows))
                vdb::RaiseDbError(conn);
            if (!rows.rows.isEmpty()) {
                msg = rows.rows[0][0].toString() + QStringLiteral(":") + rows.rows[0][1].toString();
                // A hit here ends the search: msg stays the bare "caption:code" without the
                // closing hint, and early makes the function skip the progress reset at the end.
                found = early = true;
                return;
            }
        }
        // The goods line's own Code is its material: the referencing order is its BillCode.
        if (!conn.ReadRows(QStringLiteral("Select Top 1 OrderCaption, BillCode From v_cjio Where RelBillCode=? Order "
                                          "By ID"),
                           {order.Code}, &rows))
            vdb::RaiseDbError(conn);
        if (!rows.rows.isEmpty()) {
            msg += rows.rows[0][0].toString() + QStringLiteral(":") + rows.rows[0][1].toString();
            found = true;
        }
        if (!msg.isEmpty())
            msg += QStringLiteral("\r请先删除引用该单据的单据号，然后再试着修改或者删除本单据！");
    });
    if (!early) mdlMainWnd::SetProgressOff();
    return found;
}

// Finds the first JXC_IOCK order that follows this one, to warn that cost prices will be
// calculated again. Unlike IsHasYY, it reports no reference to the order, only its position.
bool IsHasNextOrder(const clsOrder& order, QString& msg) {
    msg.clear();
    bool found = false;
    ErrorBlock("mdlJXC", "IsHasNextOrder", QStringLiteral("cOrder"), [&] {
        // Orders outside these conditions leave without a database read, with msg empty and the
        // result false. The price setting must be above 0 for the check to matter at all.
        if (order.InOutType != 1 || order.OrderType() == 1 || order.OrderType() == 82 ||
            gParms.GoodsPriceCalcType <= 0)
            return;
        vdb::Vollex11Conn& conn = refsConn();
        vdb::RowsRead rows;
        // "Next" means the smallest larger ID, whatever goods the order holds: for ID 10 with
        // later rows 12 and 15, row 12 is reported.
        if (!conn.ReadRows(QStringLiteral("Select Top 1 OrderCaption, Code From JXC_IOCK Where ID>? Order By ID"),
                           {qlonglong(order.ID)}, &rows))
            vdb::RaiseDbError(conn);
        if (rows.rows.isEmpty()) return;
        msg = rows.rows[0][0].toString() + QStringLiteral(":") + rows.rows[0][1].toString();
        found = true;
        msg += QStringLiteral("\r采用加权平均价计算方法，后面有相关的出入库单号，将会重新计算成本价！");
    });
    mdlMainWnd::SetProgressOff();
    return found;
}

// Recomputes a member's totals from the source tables instead of adjusting the stored ones, so
// calling it again with unchanged data gives the same figures.
void UpdateMemberTotals(const QString& table, long memberID, const QString& memberCode) {
    const QString source = table.toLower();
    // The totals are built from these three tables only, so a change elsewhere cannot alter them
    // and needs no queries.
    if (source != QLatin1String("mem_pay") && source != QLatin1String("jxc_iock") &&
        source != QLatin1String("hotel_sfb")) {
        mdlMainWnd::SetProgressOff();
        return;
    }
    ErrorBlock("mdlJXC", "UpdateMemberTotals", QStringLiteral("cOrder"), [&] {
        vdb::Vollex11Conn& conn = refsConn();
        const QString mem = QStringLiteral("mem_pay"), iock = QStringLiteral("jxc_iock");
        const double pay = GetSumByObjID(&conn, mem, memberID, QStringLiteral("JFValue"), QString());
        // The sign comes from InOutType: a TotalPrice of 100 counts as +100 with InOutType -1 and
        // as -100 with 1.
        const double spent = GetSumByObjID(&conn, iock, memberID, QStringLiteral("-1*TotalPrice*InOutType"), QString());
        // The same sum limited to one payment mode, so this amount is already contained in spent
        // and must not be added to it.
        const double card = GetSumByObjID(&conn, iock, memberID, QStringLiteral("-1*TotalPrice*InOutType"),
                                          QStringLiteral(" And SKMode=?"), {QStringLiteral("储值卡扣除")});
        // These rows are found by the member's code, while the other sums use the member's ID;
        // both arguments must name the same member.
        const double hotel = GetSumByWhere(&conn, QStringLiteral("hotel_sfb"), QStringLiteral("TotalPrice"),
                                           QStringLiteral("CustomerCode=? And SKMode=?"),
                                           {memberCode, QStringLiteral("储值卡扣除")});
        // Adds the points of mem_pay, takes off those of kind 47 and adds those of kind 46: 50, 20
        // and 10 give 50 - 20 + 10 = 40.
        const double points = GetSumByObjID(&conn, mem, memberID, QStringLiteral("JF"), QString()) +
                              GetSumByObjID(&conn, iock, memberID, QStringLiteral("-1*TotalJF"),
                                            QStringLiteral(" And OrderType=47")) +
                              GetSumByObjID(&conn, iock, memberID, QStringLiteral("TotalJF"),
                                            QStringLiteral(" And OrderType=46"));
        // The sums are finished before the transaction starts. The totals and the grade are
        // written together, so the grade cannot be stored for points that were not.
        vdb::RunInTransaction(conn, [&] {
            // TotalJE is what was paid in less the card spending, so 500 paid in and 120 spent by
            // card give 380.
            conn.ExecuteOrRaise(
                QStringLiteral("Update Member Set TotalJE=?, TotalJF=?, TotalXF=?, TotalXFCZK=? Where ID=?"),
                {pay - card, mdlConvert::NumberText(points), hotel + spent, card, qlonglong(memberID)});
            mdlSystem::UpdateMemGrade(int(memberID), points);
        });
    });
    mdlMainWnd::SetProgressOff();
}

// Several kinds share the result 7, and kind 1 maps to 5. A kind that is not listed gets 0, so a
// new kind needs its own case to receive another value.
long GetDefRelOrderType(long orderType) {
    switch (orderType) {
    case 1:
        return 5;
    case 7:
    case 32:
    case 51:
    case 2451:
        return 7;
    default:
        return 0;
    }
}

} // namespace mdlJxc
