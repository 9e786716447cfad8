/*
 * Writes an order's detail rows and the changes that depend on them, raising an error when a write
 * cannot stand. SavePDCJBOrRaise inserts the grid's rows and carries their new prices to the goods
 * table. SavePropAfterLines writes nothing when called: it returns a callback that the order
 * window hands to the whole-order save. When run, that callback makes the writes of the order's
 * kind, including the product line of kind 58, and adds to the shared StockTouch the warehouse and
 * goods pairs whose stock is affected. It relies on the header row being stored already, since it
 * updates that row by Code.
 */
#include "core/error_block.h"
#include "data/material_line.h"
#include "data/record_ids.h"
#include "forms/field_values.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "stock/mtl_stock.h"
#include "stock/order_fee.h"
#include "stock/order_form/order_life.h"
#include "stock/order_header.h"
#include "stock/order_kinds.h"
#include "stock/order_refs.h"
#include "stock/order_save_support.h"

namespace mdlJxc {

// Raises on failure instead of returning a result. A missing grid or an order kind without a
// detail table is no error: nothing is written.
void SavePDCJBOrRaise(clsOrder& header, vgrid::FlexGrid* grid, const QString& warehouse,
                      const vdb::RowsRead* kept) {
    const QString T = GetOrderDetailTblName(header.OrderType());
    if (!grid || T.isEmpty()) return;
    vdb::Vollex11Conn& conn = OrderSaveConn();
    // The condition 1=2 matches no row, so the recordset brings only the table's fields and serves
    // for AddNew.
    RecordsetPtr rs = conn.OpenOrRaise(QStringLiteral("Select * From ") + T + QStringLiteral(" Where 1=2"));
    std::vector<clsMtl*> written;
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, r));
        if (!line) {
            // A row without a goods record gets one built from its cells and attached to the grid,
            // so later readers of row records, such as lifeLinesOf, find it too.
            line = std::make_shared<clsMtl>();
            mdlMtl::UpdateGridRowToMtl(grid, r, *line);
            mdlGridEx::SetRowRecord(grid, r, line);
        }
        // A row with neither code nor name counts as blank. A row with only a name is inserted,
        // but the price update below passes it by.
        if (line->Code.isEmpty() && line->name.isEmpty()) continue;
        line->BillCode = header.Code;
        line->ID = mdlIndex::InsertWithNewID(conn, T, QStringLiteral("ID"), [&](int id) {
            rs->AddNew();
            for (int c = grid->FixedCols(); c < grid->Cols(); ++c) {
                const int f = rs->FieldIndex(grid->ColKey(c));
                if (f < 0) continue; // a column the table lacks
                const QString text = grid->TextMatrix(r, c);
                // The table's field type decides, not the grid's: for a numeric field the cell
                // text is turned into a number before it is stored.
                rs->SetValue(f, vdb::FieldType::IsNumeric(rs->FieldAt(f).Type)
                                    ? QVariant(mdlControl::VbVal(text))
                                    : QVariant(text));
            }
            // Set after the column loop, so these values win over grid columns with the same keys.
            rs->SetValue(QStringLiteral("ID"), id);
            rs->SetValue(QStringLiteral("BillCode"), header.Code);
            rs->SetValue(QStringLiteral("CKName"), warehouse);
            if (rs->Update()) return true;
            // Drops the pending row, so the recordset is ready for another AddNew if this is
            // called with a new ID.
            rs->CancelUpdate();
            return false;
        });
        // Raw pointers are enough here: the grid's row records keep the lines alive until the
        // check at the end.
        written.push_back(line.get());
        // The goods table keys its goods by Code.
        if (!line->Code.isEmpty())
            conn.ExecuteOrRaise(QStringLiteral("Update PUB_CJB Set SalePrice=? Where Code=?"),
                                {line->PriceNew, line->Code});
    }
    rs->Close();
    RefuseLinesOfGoneGoodsOrRaise(T, written, kept);
}

} // namespace mdlJxc

namespace mdlOrderLife {

namespace {

// A missing grid gives an empty list and rows without a goods record are left out, so callers can
// loop over the result without checks.
QVector<std::shared_ptr<clsMtl>> lifeLinesOf(vgrid::FlexGrid* grid) {
    QVector<std::shared_ptr<clsMtl>> out;
    if (!grid) return out;
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
        if (auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, r))) out << line;
    return out;
}

void lifeWriteProductLineOrRaise(clsOrder& order, clsMtl& line, mdlJxc::StockTouch& touch) {
    const QString T = mdlJxc::GetOrderDetailTblName(order.OrderType());
    vdb::Vollex11Conn& conn = mdlJxc::OrderSaveConn();
    // The product moves stock in the receiving warehouse, as the goods lines do in theirs.
    if (!line.Code.isEmpty()) mdlJxc::RefuseUnknownWarehousesOrRaise({order.InCK});
    line.BillCode = order.Code;
    line.CKName = order.InCK;
    // ZZCXType 0 brings the product in (1); another value takes it out (-1). InCK is the warehouse
    // in both cases.
    line.IOType = order.ZZCXType == 0 ? 1 : -1;
    RecordsetPtr rs = conn.OpenOrRaise(QStringLiteral("Select * From ") + T + QStringLiteral(" Where 1=2"));
    line.ID = mdlIndex::InsertWithNewID(conn, T, QStringLiteral("ID"), [&](int id) {
        rs->AddNew();
        // The line writes its own fields first; the order's code, warehouse and direction then
        // overwrite whatever it put there.
        line.Serial(false, *rs);
        rs->SetValue(QStringLiteral("ID"), id);
        rs->SetValue(QStringLiteral("BillCode"), order.Code);
        rs->SetValue(QStringLiteral("CKName"), order.InCK);
        rs->SetValue(QStringLiteral("IOType"), line.IOType);
        rs->SetValue(QStringLiteral("IsZZCX"), 1);
        if (rs->Update()) return true;
        rs->CancelUpdate();
        return false;
    });
    rs->Close();
    // The product line is written anew at every save: goods gone from the catalogue are refused.
    mdlJxc::RefuseLinesOfGoneGoodsOrRaise(T, {&line}, nullptr);
    // The warehouse name is trimmed, as the callback below does for the former warehouse. A
    // product without a code adds no stock pair here.
    if (!line.Code.isEmpty()) touch.stock.insert({order.InCK.trimmed(), line.Code});
    mdlJxc::CollectCKByOrderMtl(order, line, touch);
}

} // namespace

std::function<void(clsOrder&, mdlJxc::StockTouch&)> SavePropAfterLines(SavePropOptions opts) {
    // The options are copied into the callback, but the grid in them is only pointed to and must
    // still exist when the save runs it.
    return [opts](clsOrder& order, mdlJxc::StockTouch& touch) {
        vdb::Vollex11Conn& conn = mdlJxc::OrderSaveConn();
        const long K = order.OrderType();
        const QString H = mdlJxc::OrderTblOrRaise(K);
        // The header written again here: the save reads the stored row anew for the window.
        if (K == 7 || K == 36 || K == 44) order.StoredRow.clear();
        if (K == 7) {
            // Allocated when every line carries its allocation.
            int open = 0;
            // One open line is enough: with three lines of which one has an empty CusText5, open
            // is 1 and DDState is cleared. An order with no lines leaves open at 0 and is marked.
            for (const auto& line : lifeLinesOf(opts.lines))
                if (line->CusText5.isEmpty()) ++open;
            order.DDState = open > 0 ? QString() : QStringLiteral("已分");
            conn.ExecuteOrRaise(QStringLiteral("Update ") + H + QStringLiteral(" Set DDState=? Where Code=?"),
                                {order.DDState, order.Code});
        } else if (K == 36 || K == 44) {
            // The amount comes from TotalPrice in the stored row, not from memory, so the header
            // must be written before this.
            conn.ExecuteOrRaise(QStringLiteral("Update ") + H +
                                    QStringLiteral(" Set YSFMoney=TotalPrice Where Code=?"),
                                {order.Code});
        } else if (K == 58 && opts.productLine) {
            lifeWriteProductLineOrRaise(order, *opts.productLine, touch);
        } else if (K == 4702 && !order.RelBillCode.isEmpty()) {
            mdlJxc::UpdateRelOrderExecOrRaise(order.RelBillCode, K, 0, &order);
        } else if (K == 5101) {
            mdlJxc::SaveFeeOrRaise(order.Code, opts.lines, K, mdlJxc::GetOrderDetailTblName(K), false);
        }
        // Applies to kinds 21 to 59, and needs the earlier order to know the former warehouse.
        // Which side counts follows the earlier order's own direction: InCK for InOutType 1,
        // otherwise OutCK.
        if (opts.ckChanged && opts.before && K > 20 && K < 60) {
            // The warehouse the order had before is recounted as well.
            const QString old =
                (opts.before->InOutType == 1 ? opts.before->InCK : opts.before->OutCK).trimmed();
            for (const auto& line : lifeLinesOf(opts.lines))
                if (!line->Code.isEmpty()) touch.stock.insert({old, line->Code});
            conn.ExecuteOrRaise(QStringLiteral("Delete From JXC_CKCJB Where CKName='' or CKName is null "));
        }
        if (opts.codes) {
            QString why;
            // A failure is raised rather than returned, since the callback has no result to report
            // it with. The text from SaveDetail is preferred; the fixed one serves only when that
            // is empty.
            if (!mdlJxc::SaveDetail(opts.codes, order, &why))
                vb::Err().Raise(vb::ErrNo::DbFailure,
                                why.isEmpty() ? QStringLiteral("扫描条码未能保存") : why);
        }
    };
}

bool CheckLineStock(const QString& warehouse, clsMtl& line, int direction,
                    const QVector<std::shared_ptr<clsMtl>>& lines, mdlMtl::StockCheckReads& reads) {
    return mdlMtl::IsValidMtlEx(warehouse, line, direction, lines, reads);
}

} // namespace mdlOrderLife
