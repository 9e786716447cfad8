#include "stock/order_save.h"

#include "app/main_window_link.h"
#include "app/sys_parms.h"
#include "core/error_block.h"
#include "data/material_line.h"
#include "data/record_ids.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_header.h"
#include "stock/order_kinds.h"
#include "stock/order_save_support.h"
#include "stock/order_state.h"

#include <QMutex>
#include <cmath>

namespace mdlJxc {

namespace {

// Drops blank rows and, where the grid has an "Amount" column, rows of amount 0; every row left
// carries its line.
void tidyLineRows(vgrid::FlexGrid* grid) {
    const bool hasAmount = grid->ColIndex(QStringLiteral("Amount")) > 0;
    for (int r = grid->Rows() - 1; r >= grid->FixedRows(); --r) {
        auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, r));
        if (!line) {
            line = std::make_shared<clsMtl>();
            mdlMtl::UpdateGridRowToMtl(grid, r, *line);
            mdlGridEx::SetRowRecord(grid, r, line);
        }
        if ((line->Code.isEmpty() && line->name.isEmpty()) || (line->Amount == 0 && hasAmount))
            grid->RemoveItem(r);
    }
}

// The goods of the grid's lines as stored, read inside the save after the stock lock, so a receipt
// another user saved meanwhile counts in their moving average.
QHash<QString, StoredGoods> storedGoodsOfOrRaise(vdb::Vollex11Conn& conn, vgrid::FlexGrid* grid) {
    std::vector<QString> codes;
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
        if (const QString& code = MtlOfRowOrRaise(grid, r).Code; !code.isEmpty()) codes.push_back(code);
    return StoredGoodsOrRaise(conn, codes);
}

// Whether a stored line kept as it was: same goods, warehouse, direction, amount, price and reference
// (the save may give it another ID or place).
bool sameStoredLine(const vdb::RowsRead& a, const QVector<QVariant>& rowA, const vdb::RowsRead& b,
                    const QVector<QVariant>& rowB) {
    for (const char* column : {"IOType", "Amount", "Price"}) {
        const int i = a.FieldIndex(QLatin1String(column)), j = b.FieldIndex(QLatin1String(column));
        if (i >= 0 && j >= 0 && std::fabs(rowA[i].toDouble() - rowB[j].toDouble()) > 1e-9) return false;
    }
    for (const char* column : {"CLCode", "CKName", "RelBillCode"}) {
        const int i = a.FieldIndex(QLatin1String(column)), j = b.FieldIndex(QLatin1String(column));
        if (i >= 0 && j >= 0 && rowA[i].toString().trimmed() != rowB[j].toString().trimmed()) return false;
    }
    return true;
}

} // namespace

LineTableShape LineTableShapeOrRaise(vdb::Vollex11Conn& conn, const QString& T) {
    // Read once a table: every account set has the same line tables.
    static QHash<QString, LineTableShape> shapes;
    static QMutex shapesLock;
    QMutexLocker locked(&shapesLock);
    auto found = shapes.constFind(T.toLower());
    if (found == shapes.cend()) {
        const auto columns = conn.ColumnKinds(T);
        if (columns.isEmpty()) vdb::RaiseDbError(conn);
        found = shapes.insert(T.toLower(), {columns.contains(QStringLiteral("clcode")),
                                            columns.contains(QStringLiteral("orderno"))});
    }
    return *found;
}

void RefuseLinesOfGoneGoodsOrRaise(const QString& T, const std::vector<clsMtl*>& lines, const vdb::RowsRead* kept) {
    vdb::Vollex11Conn& conn = OrderSaveConn();
    // Line tables that name no goods (requests, vouchers) have nothing to hold against the catalogue.
    if (!LineTableShapeOrRaise(conn, T).goods) return;
    std::vector<QString> codes;
    for (const clsMtl* line : lines)
        if (!line->Code.isEmpty()) codes.push_back(line->Code);
    const QHash<QString, StoredGoods> held = StoredGoodsOrRaise(conn, codes);
    QVariantList ids;
    QStringList marks;
    for (const clsMtl* line : lines)
        if (!line->Code.isEmpty() && !held.contains(line->Code.toCaseFolded())) {
            ids << qlonglong(line->ID);
            marks << QStringLiteral("?");
        }
    if (ids.isEmpty()) return;
    // The lines of gone goods as written, to hold against those stored before.
    vdb::RowsRead written;
    if (!conn.ReadRows(QStringLiteral("Select * From ") + T + QStringLiteral(" Where ID In (") +
                           marks.join(QLatin1Char(',')) + QStringLiteral(") Order By ID"),
                       ids, &written))
        vdb::RaiseDbError(conn);
    const int codeAt = written.FieldIndex(QStringLiteral("CLCode"));
    std::vector<bool> matched(kept ? size_t(kept->rows.size()) : 0, false);
    for (const QVector<QVariant>& row : written.rows) {
        bool same = false;
        for (size_t k = 0; k < matched.size() && !same; ++k)
            if (!matched[k] && sameStoredLine(written, row, *kept, kept->rows[qsizetype(k)]))
                same = matched[k] = true;
        if (!same)
            RefuseOrderOrRaise(OrderRefusal::Rule, QStringLiteral("商品[") + row[codeAt].toString() +
                                                       QStringLiteral("]已经被其他用户删除，您的修改未保存。"));
    }
}

void SaveMtlsOrRaise(clsOrder& header, vgrid::FlexGrid* grid, long direction, const QString& warehouse,
                     long& newIDFlag, StockTouch& touch, const vdb::RowsRead* kept) {
    const long K = header.OrderType();
    const QString T = GetOrderDetailTblName(K);
    if (!grid || T.isEmpty()) return;
    vdb::Vollex11Conn& conn = OrderSaveConn();
    tidyLineRows(grid);
    RecordsetPtr rs = conn.OpenForAddingOrRaise(T);
    const int n = std::max(1, grid->Rows() - 1);
    struct Reference {
        QString code;
        long kind;
    };
    std::vector<Reference> references; // in the order of their first line
    // Goods leaving stock, and a transfer's incoming copy, go at the moving average they leave at.
    const bool averageCost =
        gParms.GoodsPriceCalcType != 0 && K > 20 && K < 60 && K != 54 && (direction == -1 || K == 57);
    const QHash<QString, StoredGoods> goods =
        averageCost ? storedGoodsOfOrRaise(conn, grid) : QHash<QString, StoredGoods>();
    // The lines filled in first, then written: kept IDs one by one, new IDs all at once.
    std::vector<clsMtl*> lines;
    lines.reserve(size_t(std::max(0, grid->Rows() - grid->FixedRows())));
    for (int i = grid->FixedRows(); i < grid->Rows(); ++i) {
        clsMtl& line = MtlOfRowOrRaise(grid, i);
        line.OrderNo = i - grid->FixedRows() + 1;
        line.PreID = line.ID;
        if (line.Code.isEmpty() && line.name.isEmpty()) continue;
        if (const auto stored = goods.constFind(line.Code.toCaseFolded()); stored != goods.constEnd())
            line.CostPrice = stored->cost;
        else if (direction == 1 && K != 42)
            line.CostPrice = line.Price();
        if (K > 10) {
            line.IOType = int(direction);
            line.CKName = warehouse;
        }
        line.AmountExec = 0;
        line.BillCode = header.Code;
        // Each line carries its bill's date and audit state: the movement views and the stock
        // analyses read them from the lines.
        line.BillDate = header.BillDate;
        line.CheckFlag = int(header.CheckFlag);
        lines.push_back(&line);
    }
    // Stock moves in the lines' warehouse: one the list no longer holds is refused before a line goes in.
    if (K > 10 && !lines.empty()) RefuseUnknownWarehousesOrRaise({warehouse});
    // Written together, several lines a statement; nothing is read back, the set only writes.
    rs->SetNoReadBack(true);
    rs->SetGatherAdded(true);
    auto store = [&](clsMtl& line, int id) {
        rs->AddNew();
        line.Serial(false, *rs);
        rs->SetValue(QStringLiteral("ID"), id);
        rs->SetValue(QStringLiteral("BillCode"), header.Code);
        if (!line.RelBillCode.isEmpty() && rs->HasField(QStringLiteral("RelBillCode")))
            rs->SetValue(QStringLiteral("RelBillCode"), line.RelBillCode);
        if (rs->Update()) return true;
        rs->CancelUpdate();
        return false;
    };
    // A stored line keeps its ID until one line needed a new one; from there on every line takes a
    // new one (an ID of 0 is never kept, so no two lines share it).
    size_t firstNew = 0;
    if (newIDFlag != 1)
        while (firstNew < lines.size() && lines[firstNew]->ID > 0) ++firstNew;
    for (size_t k = 0; k < firstNew; ++k)
        if (!store(*lines[k], int(lines[k]->ID))) vb::Err().Raise(vb::ErrNo::DbFailure, rs->LastError());
    if (!rs->FlushAdded()) vb::Err().Raise(vb::ErrNo::DbFailure, rs->LastError());
    if (firstNew < lines.size()) {
        const int count = int(lines.size() - firstNew);
        const int first = mdlIndex::InsertWithNewIDs(conn, T, QStringLiteral("ID"), count, [&](int id) {
            for (int k = 0; k < count; ++k)
                if (!store(*lines[firstNew + size_t(k)], id + k)) return false;
            return rs->FlushAdded();
        });
        for (int k = 0; k < count; ++k) lines[firstNew + size_t(k)]->ID = first + k;
        newIDFlag = 1;
    }
    RefuseLinesOfGoneGoodsOrRaise(T, lines, kept);
    for (size_t k = 0; k < lines.size(); ++k) {
        const clsMtl& line = *lines[k];
        if (!line.RelBillCode.isEmpty() &&
            std::none_of(references.begin(), references.end(),
                         [&](const Reference& ref) { return ref.code == line.RelBillCode; }))
            references.push_back({line.RelBillCode, line.RelOrderType});
        if (K > 10) {
            // The warehouse the line moves, beside those the kind names.
            if (!line.Code.isEmpty()) touch.stock.insert({line.CKName.trimmed(), line.Code});
            CollectCKByOrderMtl(header, line, touch);
        }
        mdlMainWnd::SetProgressValue(int(std::nearbyint(double(line.OrderNo) * 100.0 / n)));
        ProcessSaveEvents();
    }
    rs->Close();
    for (const Reference& ref : references) {
        UpdateRelOrderExecOrRaise(ref.code, K, ref.kind, &header);
        UpdateRelOrderFlagOrRaise(ref.code, ref.kind);
    }
}

bool SaveMtls(clsOrder& header, vgrid::FlexGrid* grid, long& direction, QString& warehouse, long& newIDFlag) {
    mdlMainWnd::SetProgressOn(QStringLiteral("开始保存属性表数据"));
    const long flagBefore = newIDFlag;
    const bool ok = ErrorBlock("mdlJXC", "SaveMtls", QStringLiteral("cOrder"), false, [&] {
        vdb::Vollex11Conn& conn = OrderSaveConn();
        vdb::RunInTransaction(conn, [&] {
            LockStockOrRaise(conn);
            StockFloor floor;
            StockTouch touch;
            SaveMtlsOrRaise(header, grid, direction, warehouse, newIDFlag, touch);
            ApplyStockTouchOrRaise(touch);
            floor.CheckOrRaise();
        });
        return true;
    });
    if (!ok) newIDFlag = flagBefore;
    mdlMainWnd::SetProgressOff(QString());
    return ok;
}

} // namespace mdlJxc
