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
};

FloorNotes* gFloor = nullptr;

// A recount leaves this much of a unit behind from adding decimals; less is no stock at all.
constexpr double kStockSlack = 1e-9;

// Before a recount: the stored amount of each pair the work has not recounted yet (0 without a row;
// of several rows, the oldest, which the recount keeps). Goods without a warehouse are in no one's
// store and have no floor.
void noteStockBeforeOrRaise(vdb::Vollex11Conn& conn, const QVector<mdlMtl::StockPair>& pairs) {
    using namespace mdlMtl::stocksql;
    QVector<mdlMtl::StockPair> fresh;
    for (const mdlMtl::StockPair& p : pairs) {
        const QString key = PairKey(p.CKName, p.CLCode);
        if (p.CLCode.isEmpty() || p.CKName.isEmpty() || gFloor->index.contains(key)) continue;
        gFloor->index.insert(key, int(gFloor->rows.size()));
        gFloor->rows.push_back({p.CKName, p.CLCode});
        fresh.push_back(p);
    }
    for (int from = 0; from < fresh.size(); from += kPairsPerStatement) {
        const int to = std::min<int>(fresh.size(), from + kPairsPerStatement);
        QVariantList params;
        QSet<QString> wanted;
        const QString sql = QStringLiteral("Select CKName, CLCode, Amount From JXC_CKCJB Where ") +
                            PairCondition(fresh, from, to, params, wanted) +
                            QStringLiteral(" Order By ID Desc");
        vdb::RowsRead read;
        if (!conn.ReadRows(sql, params, &read)) vdb::RaiseDbError(conn);
        // Newest first: the oldest row of a pair is written last. A pair noted before keeps its note.
        for (const auto& row : read.rows) {
            const QString key = PairKey(row[0].toString(), row[1].toString());
            if (wanted.contains(key)) gFloor->rows[gFloor->index.value(key)].before = row[2].toDouble();
        }
    }
}

} // namespace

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
    // The goods and their lines take their costs by two statements per chunk of goods, however many
    // goods the order holds: a Case maps each code to its cost. The lines copy it from their goods
    // row, which costs one look-up each; only lines without a goods row walk the Case. A line that
    // already holds its cost is left alone: a good's history is written again only when its cost
    // moves, not on every save of one of its orders.
    ForChunksOf(all, [&](const QVariantList& codes, const QString& marks) {
        QString cases;
        QVariantList costs;
        for (const QVariant& code : codes) {
            const auto [q, v] = sums.value(code.toString().toLower(), {0.0, 0.0});
            cases += QStringLiteral(" When ? Then CDbl(?)");
            costs << code << (q > 0 ? v / q : 0.0);
        }
        conn.ExecuteOrRaise(QStringLiteral("Update Pub_CJB Set CostPrice=Case Code") + cases +
                                QStringLiteral(" End Where Code In (") + marks + QStringLiteral(")"),
                            costs + codes);
        const QString lineCost = QStringLiteral("Coalesce((Select Max(G.CostPrice) From Pub_CJB As G Where "
                                                "G.Code=JXC_IOCKCJB.CLCode), Case CLCode") +
                                 cases + QStringLiteral(" End)");
        // The cost compared as the line's money column would store it (the server keeps four places).
        conn.ExecuteOrRaise(QStringLiteral("Update JXC_IOCKCJB Set CostPrice=") + lineCost +
                                QStringLiteral(" Where CLCode In (") + marks +
                                QStringLiteral(") And (CostPrice Is Null Or CostPrice<>CCur(") + lineCost +
                                QStringLiteral("))"),
                            costs + codes + costs);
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
    if (gFloor) noteStockBeforeOrRaise(conn, all);
    QVector<double> sums;
    mdlMtl::UpdateCKAmountByMtl(all, 0, &sums); // 0: recounted whatever the kind
    if (!gFloor) return;
    for (int i = 0; i < all.size(); ++i) {
        const auto it = gFloor->index.constFind(mdlMtl::stocksql::PairKey(all[i].CKName, all[i].CLCode));
        if (it != gFloor->index.constEnd()) gFloor->rows[*it].after = sums.value(i);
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
