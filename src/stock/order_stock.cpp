#include "stock/order_save.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "core/error_block.h"
#include "data/material_line.h"
#include "data/record_ids.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "stock/mtl_stock.h"
#include "stock/order_header.h"
#include "stock/order_save_support.h"

#include <QCoreApplication>
#include <QHash>
#include <cmath>

namespace mdlJxc {

double StockOfMaterial(vdb::Vollex11Conn& conn, const QString& warehouse, const QString& code) {
    RecordsetPtr rs = conn.OpenOrRaise(
        QStringLiteral("Select Sum(Amount*IOType) As SumAmount From v_cjkc Where CKName=? And CLCode=?"),
        {warehouse.trimmed(), code});
    const double sum = rs->EOF_() ? 0 : rs->Value(0).toDouble();
    rs->Close();
    return sum;
}

void CollectCKByOrderMtl(const clsOrder& order, const clsMtl& line, StockTouch& touch) {
    auto stock = [&](const QString& ck) { touch.stock.insert({ck.trimmed(), line.Code}); };
    auto cost = [&] { touch.cost.insert(line.Code); };
    if (line.Code.isEmpty()) return;
    switch (order.OrderType()) {
    case 31:
    case 36:
        stock(order.InCK);
        cost();
        break;
    case 33:
        stock(order.OutCK);
        cost();
        break;
    case 35:
    case 42:
    case 52:
    case 56:
        stock(order.InCK);
        break;
    case 41:
    case 43:
    case 44:
    case 46:
    case 51:
        stock(order.OutCK);
        break;
    case 53:
        cost();
        stock(order.InCK);
        break;
    case 57:
        stock(order.InCK);
        stock(order.OutCK);
        break;
    case 58:
        stock(order.ZZCXType != 0 ? order.OutCK : order.InCK);
        break;
    default:
        if (!order.InCK.isEmpty()) stock(order.InCK);
        if (!order.OutCK.isEmpty()) stock(order.OutCK);
        break;
    }
}

void CalcMtlCostPricesOrRaise(const std::set<QString>& materials) {
    if (gParms.GoodsPriceCalcType == 0 || materials.empty()) return;
    vdb::Vollex11Conn& conn = OrderSaveConn();
    const std::vector<QString> all(materials.begin(), materials.end());
    QHash<QString, std::pair<double, double>> sums; // lower-case code: quantity, value
    ForChunksOf(all, [&](const QVariantList& codes, const QString& marks) {
        RecordsetPtr rs = conn.OpenOrRaise(
            QStringLiteral("Select CLCode, Sum(Amount*IOType) As SumAmount, Sum(SumP*IOType) As SumPrice "
                           "From v_cjio Where OrderType In (31,33,35,36,53) And CLCode In (") +
                marks + QStringLiteral(")") + VoidedLinesFilter() + QStringLiteral(" Group By CLCode"),
            codes);
        for (; !rs->EOF_(); rs->MoveNext())
            sums.insert(rs->Value(0).toString().toLower(),
                        {rs->Value(1).toDouble(), rs->Value(2).toDouble()});
        rs->Close();
    });
    for (const QString& code : all) {
        const auto [q, v] = sums.value(code.toLower(), {0.0, 0.0});
        const double cost = q > 0 ? v / q : 0;
        conn.ExecuteOrRaise(QStringLiteral("Update Pub_CJB Set CostPrice =? Where Code=?"), {cost, code});
        conn.ExecuteOrRaise(QStringLiteral("Update JXC_IOCKCJB Set CostPrice =? Where CLCode=?"),
                            {cost, code});
    }
}

void ApplyStockTouchOrRaise(const StockTouch& touch) {
    if (touch.empty()) return;
    vdb::Vollex11Conn& conn = OrderSaveConn();
    LockStockOrRaise(conn);
    RecountStockOrRaise(conn, touch.stock);
    CalcMtlCostPricesOrRaise(touch.cost);
}

void RecountStockOrRaise(vdb::Vollex11Conn& conn, const std::set<std::pair<QString, QString>>& pairs) {
    Q_UNUSED(conn);
    QVector<mdlMtl::StockPair> all;
    all.reserve(int(pairs.size()));
    for (const auto& [ck, code] : pairs)
        all.push_back({ck, code});
    mdlMtl::UpdateCKAmountByMtl(all, 0); // 0: recounted whatever the kind
}

void LockStockOrRaise(vdb::Vollex11Conn& conn) {
    // Every writer of stock rows waits here until the others' transactions end, so a recount reads
    // the movements of every save that landed before it.
    if (!conn.LockForNewID(QStringLiteral("JXC_CKCJB"))) vdb::RaiseDbError(conn);
}

void UpdateCKByOrderMtl(const clsOrder& order, const clsMtl& line) {
    StockTouch touch;
    CollectCKByOrderMtl(order, line, touch);
    vdb::RunInTransaction(OrderSaveConn(), [&] { ApplyStockTouchOrRaise(touch); });
}

void CalcMtlCostPrice(const clsOrder& order, const clsMtl& line) {
    ErrorBlock("mdlJXC", "CalcMtlCostPrice", QStringLiteral("cOrder"), [&] {
        Q_UNUSED(order);
        vdb::RunInTransaction(OrderSaveConn(), [&] { CalcMtlCostPricesOrRaise({line.Code}); });
    });
}

void UpdateRelOrderInfoDel(const clsOrder& order, vgrid::FlexGrid* grid) {
    mdlMainWnd::SetProgressOn(QStringLiteral("开始删除数据"));
    ErrorBlock("mdlJXC", "UpdateRelOrderInfoDel", QStringLiteral("cMtl"), [&] {
        StockTouch touch;
        const int rows = grid ? grid->Rows() : 0;
        for (int r = grid ? grid->FixedRows() : 0; r < rows; ++r) {
            CollectCKByOrderMtl(order, MtlOfRowOrRaise(grid, r), touch);
            mdlMainWnd::SetProgressValue(int(std::nearbyint(r * 100.0 / rows)));
        }
        vdb::RunInTransaction(OrderSaveConn(), [&] { ApplyStockTouchOrRaise(touch); });
    });
    mdlMainWnd::SetProgressOff(QString());
}

} // namespace mdlJxc
