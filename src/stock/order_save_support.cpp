/*
 * Supplies the low-level pieces that order saving shares: the open connection or a raised error, a
 * filter for voided lines, chunked code lookups, the line behind a grid row and an event pump for
 * long work. StoredGoodsOrRaise runs its query through ForChunksOf and merges the chunks into one
 * hash.
 */
#include "stock/order_save_support.h"

#include "app/session.h"
#include "data/material_line.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QCoreApplication>

namespace mdlJxc {

vdb::Vollex11Conn& OrderSaveConn() {
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
    return *gSession.DbConn;
}

// The Null test is needed because in SQL a Null EditFlag compared with -1 is not true, so such
// lines would drop out of the sums.
QString VoidedLinesFilter() {
    return gSession.DBVer > 10 ? QStringLiteral(" And (EditFlag>-1 Or EditFlag Is Null)") : QString();
}

void ForChunksOf(const std::vector<QString>& values,
                 const std::function<void(const QVariantList& bound, const QString& marks)>& each) {
    // 450 values make three calls, of 200, 200 and 50; an empty list makes none.
    constexpr size_t kChunk = 200;
    for (size_t from = 0; from < values.size(); from += kChunk) {
        QVariantList bound;
        QStringList marks;
        for (size_t i = from; i < std::min(values.size(), from + kChunk); ++i) {
            bound << values[i];
            marks << QStringLiteral("?");
        }
        each(bound, marks.join(QLatin1Char(',')));
    }
}

QHash<QString, StoredGoods> StoredGoodsOrRaise(vdb::Vollex11Conn& conn, const std::vector<QString>& codes) {
    QHash<QString, StoredGoods> goods;
    ForChunksOf(codes, [&](const QVariantList& bound, const QString& marks) {
        vdb::RowsRead read;
        if (!conn.ReadRows(
                QStringLiteral("Select Code, Name, MtlType, CostPrice From Pub_CJB Where Code In (") + marks +
                    QStringLiteral(") Order By ID Desc"),
                bound, &read))
            vdb::RaiseDbError(conn);
        // Rows come highest ID first and later ones overwrite, so the lowest ID stays.
        for (const auto& row : read.rows)
            goods[row[0].toString().toCaseFolded()] = {row[1].toString(), row[2].toInt(), row[3].toDouble()};
    });
    return goods;
}

clsMtl& MtlOfRowOrRaise(vgrid::FlexGrid* grid, int row) {
    auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, row));
    if (!line) vb::Err().Raise(91, QStringLiteral("第%1行没有货品明细").arg(row));
    return *line;
}

void ProcessSaveEvents() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace mdlJxc
