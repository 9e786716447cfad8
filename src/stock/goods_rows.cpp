// Goods rows written from lines, and goods queries loaded into grids.
#include "stock/goods_rows.h"

#include "app/main_window_link.h"
#include "core/error_block.h"
#include "data/record_ids.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "stock/stock_sums.h"

#include <cmath>

namespace mdlMtl {

namespace {

// Finds the table's first row with the line's code and has write() fill it, or adds a row with a new
// ID (which the line takes) and has write() fill that; all in one transaction.
void writeGoodsRowOrRaise(clsMtl& line, const QString& table,
                          const std::function<void(vdb::Recordset&)>& write) {
    vdb::Vollex11Conn& conn = stocksql::StockConnOrRaise();
    // A plain return from this lambda means success, so a refused write has to leave it by raising
    // instead.
    vdb::RunInTransaction(conn, [&] {
        // A table name cannot be bound as a parameter, so it is joined into the text after passing
        // PlainNameOrRaise, while the code is bound. When several rows share a code, the order
        // makes the lowest ID the one updated.
        RecordsetPtr rs = conn.OpenOrRaise(QStringLiteral("Select * From ") + PlainNameOrRaise(table) +
                                               QStringLiteral(" Where Code=? Order By ID"),
                                           {line.Code});
        if (!rs->EOF_()) {
            write(*rs);
            if (!rs->Update()) vdb::RaiseDbError(conn);
            return;
        }
        // The callback gets a proposed ID and answers whether the row was stored. CancelUpdate
        // drops the pending row before it answers false, so the record set is not left in the
        // middle of an addition.
        const int id = mdlIndex::InsertWithNewID(conn, table, QStringLiteral("ID"), [&](int newID) {
            rs->AddNew();
            rs->Fields(QStringLiteral("ID")).SetValue(newID);
            // The line carries the proposed ID only while write() runs, because a writer may store
            // line.ID into the row. With an ID of 0 and a proposed 57, the row gets 57 and the
            // line goes back to 0 until the insert is known to have worked.
            const int kept = line.ID;
            line.ID = newID;
            write(*rs);
            line.ID = kept;
            if (rs->Update()) return true;
            rs->CancelUpdate();
            return false;
        });
        line.ID = id;
    });
}

} // namespace

bool AddEditMtl(clsMtl& line) {
    return ErrorBlock("mdlMtl", "AddEditMtl", QString(), false, [&] {
        writeGoodsRowOrRaise(line, QStringLiteral("Pub_CJB"), [&](vdb::Recordset& rs) {
            // An updated row keeps its key whatever ID the line carries.
            const int kept = line.ID;
            // Serial writes the line's ID along with its other fields, so the row's own ID is lent
            // to the line first. A line with ID 0 that matches row 12 writes 12 and then gets its
            // 0 back. On an added row the ID column already holds the new ID.
            if (!rs.EOF_() && rs.Value(QStringLiteral("ID")).isValid() &&
                !rs.Value(QStringLiteral("ID")).isNull())
                line.ID = rs.Value(QStringLiteral("ID")).toInt();
            line.Serial(false, rs);
            line.ID = kept;
        });
        return true;
    });
}

bool AddEditRsMtl(clsMtl& line, int mode, const QString& table) {
    Q_UNUSED(mode);
    return ErrorBlock("mdlMtl", "AddEditRsMtl", QString(), false, [&] {
        writeGoodsRowOrRaise(line, table, [&](vdb::Recordset& rs) {
            // ID is left out on purpose: an updated row keeps its own, and an added one had it set
            // before this writer was called.
            const QList<std::pair<const char*, QVariant>> values{{"CustomerID", line.CustomerID},
                                                                 {"Code", line.Code},
                                                                 {"Name", line.name},
                                                                 {"ProductArea", line.ProductArea},
                                                                 {"XHType", line.XHType},
                                                                 {"GroupID", line.GroupID},
                                                                 {"Unit", line.Unit},
                                                                 {"BuyPrice", line.BuyPrice},
                                                                 {"SalePrice", line.SalePrice},
                                                                 {"CostPrice", line.CostPrice},
                                                                 {"JF", line.JF},
                                                                 {"UpAmount", line.UpAmount},
                                                                 {"DefaultCK", line.DefaultCK},
                                                                 {"Remark", line.Remark},
                                                                 {"AgioFlag", line.AgioFlag}};
            // Goods-like tables differ in their columns, so one that is absent is passed over
            // instead of failing the write.
            for (const auto& [column, value] : values)
                if (rs.HasField(QString::fromLatin1(column)))
                    rs.Fields(QString::fromLatin1(column)).SetValue(value);
        });
        return true;
    });
}

bool LoadMtlRsToGrid(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& statement) {
    mdlMainWnd::SetProgressOn(QStringLiteral("正在加载分部分项数据到网格"));
    bool loaded = false;
    ErrorBlock("mdlMtl", "LoadMtlRsToGrid", QString(), [&] {
        // The old rows go before the query is opened, so a failed or empty query leaves just the
        // fixed rows.
        grid->SetRows(grid->FixedRows());
        // Redraw and the progress bar are restored after the error block, so the early return and
        // a failure pass through there too.
        grid->SetRedraw(false);
        RecordsetPtr rs = conn.OpenRecordset(statement);
        if (!rs || rs->EOF_()) return;
        const int n = rs->RecordCount();
        for (; !rs->EOF_(); rs->MoveNext()) {
            grid->SetRows(grid->Rows() + 1);
            const int r = grid->Rows() - 1;
            auto line = std::make_shared<clsMtl>();
            line->Serial(true, *rs);
            // Set after Serial, so that the loaded row counts as saved whatever the load did to
            // the line.
            line->IsSaved = true;
            UpdateMtlToGrid(grid, line, r, false);
            // With one fixed row and 8 records, the first record has r = 1 and 12.5 is shown as
            // 12. A count of zero or less skips the division.
            if (n > 0)
                mdlMainWnd::SetProgressValue(int(std::nearbyint(double(r) * 100 / n))); // a tie to even
        }
        if (grid->FixedRows() < grid->Rows()) {
            grid->SetRow(grid->FixedRows());
            grid->ShowCell(grid->Row(), std::max(grid->Col(), 0));
        }
        // Reached only after the last row, so a failure halfway returns false.
        loaded = true;
    });
    grid->SetRedraw(true);
    mdlMainWnd::SetProgressOff();
    return loaded;
}

} // namespace mdlMtl
