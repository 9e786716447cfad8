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
#include "stock/order_state.h"
#include "stock/stock_sums.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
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

namespace {

// What the live floor noted of one stock row: its stored amount before the work first recounted it,
// and its amount after the latest recount.
struct FloorRow {
    QString ck, code;
    double before = 0, after = 0;
};

struct FloorNotes {
    QVector<FloorRow> rows; // in the order first recounted
    QHash<QString, int> index;
    QSet<QString> warehouses; // found in the warehouse list by this work (case-folded)
};

FloorNotes* gFloor = nullptr;

// A recount leaves this much of a unit behind from adding decimals; less is no stock at all.
constexpr double kStockSlack = 1e-9;

} // namespace

void RefuseUnknownWarehousesOrRaise(const QStringList& names) {
    QStringList asked;
    for (const QString& ck : names)
        if (!ck.isEmpty() && !asked.contains(ck, Qt::CaseInsensitive) &&
            !(gFloor && gFloor->warehouses.contains(ck.toCaseFolded())))
            asked << ck;
    if (asked.isEmpty()) return;
    vdb::Vollex11Conn& conn = OrderSaveConn();
    QVariantList bound(asked.cbegin(), asked.cend());
    RecordsetPtr rs =
        conn.OpenOrRaise(QStringLiteral("Select Name From JXC_CK Where Name In (?") +
                             QStringLiteral(",?").repeated(int(asked.size()) - 1) + QLatin1Char(')'),
                         bound);
    QStringList held;
    for (; !rs->EOF_(); rs->MoveNext())
        held << rs->Value(0).toString();
    rs->Close();
    for (const QString& ck : asked) {
        if (!held.contains(ck, Qt::CaseInsensitive))
            RefuseOrderOrRaise(OrderRefusal::Rule, QStringLiteral("仓库[") + ck +
                                                       QStringLiteral("]不存在，请从仓库列表中选择。"));
        // The rest of the work writes to it again without asking the list: one read a work.
        if (gFloor) gFloor->warehouses.insert(ck.toCaseFolded());
    }
}

StockFloor::StockFloor() : m_owns(!gFloor) {
    // A floor inside another's work leaves the check to the outer one, which sees every recount.
    if (m_owns) gFloor = new FloorNotes;
}

StockFloor::~StockFloor() {
    if (!m_owns) return;
    delete gFloor;
    gFloor = nullptr;
}

void StockFloor::CheckOrRaise() {
    if (!m_owns) return;
    std::vector<const FloorRow*> lowered;
    for (const FloorRow& row : gFloor->rows)
        if (row.after < -kStockSlack && row.after < row.before - kStockSlack) lowered.push_back(&row);
    if (lowered.empty()) return;
    vdb::Vollex11Conn& conn = OrderSaveConn();
    if (mdlMtl::NegativeStockAllowedOrRaise(conn)) return;
    std::vector<QString> codes;
    for (const FloorRow* row : lowered)
        codes.push_back(row->code);
    const QHash<QString, StoredGoods> goods = StoredGoodsOrRaise(conn, codes);
    for (const FloorRow* row : lowered) {
        const StoredGoods g = goods.value(row->code.toCaseFolded());
        if (mdlMtl::NegativeStockSkipsType(g.type)) continue;
        RefuseOrderOrRaise(OrderRefusal::Rule,
                           mdlMtl::NegativeStockText(row->code, g.name, row->ck, row->before, row->after));
    }
}

void CalcMtlCostPricesOrRaise(const std::set<QString>& materials) {
    if (gParms.GoodsPriceCalcType == 0 || materials.empty()) return;
    vdb::Vollex11Conn& conn = OrderSaveConn();
    const std::vector<QString> all(materials.begin(), materials.end());
    // The moving average of a good's lines, as the server sums them where they lie: no round trip for
    // the sums, whose reading grows with the goods' history. The goods take it by one statement per
    // chunk of goods and their lines copy it from the goods row, one look-up each. A line that already
    // holds its cost is left alone: a good's history is written again only when its cost moves, not on
    // every save of one of its orders.
    const QString voided = gSession.DBVer > 10 ? QStringLiteral(" And (V.EditFlag>-1 Or V.EditFlag Is Null)")
                                               : QString();
    auto average = [&](const QString& code) {
        return QStringLiteral("Coalesce((Select Case When Sum(V.Amount*V.IOType)>0 Then Sum(V.SumP*V.IOType)/"
                              "Sum(V.Amount*V.IOType) Else 0 End From v_cjio As V Where V.OrderType In "
                              "(31,33,35,36,53) And V.CLCode=") +
               code + voided + QStringLiteral("), 0)");
    };
    // The cost compared as the line's money column would store it (the server keeps four places).
    auto linesTake = [&](const QString& cost, const QVariantList& codes, const QString& marks) {
        const QString stored = QStringLiteral("CCur(") + cost + QStringLiteral(")");
        conn.ExecuteOrRaise(QStringLiteral("Update JXC_IOCKCJB Set CostPrice=") + cost +
                                QStringLiteral(" Where CLCode In (") + marks +
                                QStringLiteral(") And (CostPrice Is Null Or CostPrice<>") + stored +
                                QStringLiteral(")"),
                            codes);
    };
    ForChunksOf(all, [&](const QVariantList& codes, const QString& marks) {
        // The goods the catalogue holds are the rows the update wrote.
        vdb::RowsRead read;
        if (!conn.ReadRows(QStringLiteral("Update Pub_CJB Set CostPrice=") + average(QStringLiteral("Pub_CJB.Code")) +
                               QStringLiteral(" Where Code In (") + marks + QStringLiteral(") Returning Code"),
                           codes, &read))
            vdb::RaiseDbError(conn);
        QSet<QString> held;
        for (const auto& row : read.rows)
            held.insert(row[0].toString().toCaseFolded());
        std::vector<QString> stocked, orphans;
        for (const QVariant& code : codes)
            (held.contains(code.toString().toCaseFolded()) ? stocked : orphans).push_back(code.toString());
        // Only lines of goods the catalogue no longer holds sum their good's lines themselves: the sum
        // in every line's statement would make the server plan (and compile) it as if each line did.
        ForChunksOf(stocked, [&](const QVariantList& c, const QString& m) {
            linesTake(QStringLiteral("(Select Max(G.CostPrice) From Pub_CJB As G Where G.Code=JXC_IOCKCJB.CLCode)"),
                      c, m);
        });
        ForChunksOf(orphans, [&](const QVariantList& c, const QString& m) {
            linesTake(average(QStringLiteral("JXC_IOCKCJB.CLCode")), c, m);
        });
    });
}

void ApplyStockTouchOrRaise(const StockTouch& touch) {
    if (touch.empty()) return;
    vdb::Vollex11Conn& conn = OrderSaveConn();
    LockStockOrRaise(conn);
    RecountStockOrRaise(conn, touch.stock);
    CalcMtlCostPricesOrRaise(touch.cost);
}

void RecountStockOrRaise(vdb::Vollex11Conn& conn, const std::set<std::pair<QString, QString>>& pairs) {
    QVector<mdlMtl::StockPair> all;
    all.reserve(int(pairs.size()));
    for (const auto& [ck, code] : pairs)
        all.push_back({ck.trimmed(), code});
    Q_UNUSED(conn);
    QVector<double> sums;
    QHash<QString, double> stored; // the amounts before, read with the rows the recount merges
    // Inside the work's transaction, under its stock lock: a failure rolls the whole work back.
    mdlMtl::RecountStockRowsOrRaise(all, &sums, gFloor ? &stored : nullptr);
    if (!gFloor) return;
    for (int i = 0; i < all.size(); ++i) {
        // Goods without a warehouse are in no one's store and have no floor. A pair noted before keeps
        // the amount it had before the work first recounted it (0 without a row; of several rows, the
        // oldest, which the recount keeps).
        if (all[i].CLCode.isEmpty() || all[i].CKName.isEmpty()) continue;
        const QString key = mdlMtl::stocksql::PairKey(all[i].CKName, all[i].CLCode);
        auto it = gFloor->index.constFind(key);
        if (it == gFloor->index.constEnd()) {
            it = gFloor->index.insert(key, int(gFloor->rows.size()));
            gFloor->rows.push_back({all[i].CKName, all[i].CLCode, stored.value(key, 0.0)});
        }
        gFloor->rows[*it].after = sums.value(i);
    }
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
