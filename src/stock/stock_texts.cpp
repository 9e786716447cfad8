// The stock texts of a material per warehouse and per batch, and the session's warehouse list.
#include "stock/stock_sums.h"

#include "core/error_block.h"
#include "core/text_convert.h"
#include "platform/db/vollex11_conn.h"

#include <QSet>

namespace mdlMtl {

namespace {

// Holds the session's warehouse list and builds the stock texts of a material from the stored
// rows. One static list backs CKList, InitCKInfo and GetCKAmountInfo, which loads it when it finds
// it empty. Texts are cached in the clsMtl line and rebuilt only on refresh or when blank;
// GetCKAmountTip then picks the batch or the warehouse text.
QVector<clsCalcParm>& warehouseList() {
    static QVector<clsCalcParm> list;
    return list;
}

// GetCKAmountTip compares against this text to spot a batch text without stock lines, so both uses
// must stay the same.
QString stockHeading(const clsMtl& line) {
    return line.Code + QStringLiteral("|") + line.name + QStringLiteral("\r\n");
}

} // namespace

const QVector<clsCalcParm>& CKList() {
    return warehouseList();
}

void InitCKInfo() {
    QVector<clsCalcParm>& list = warehouseList();
    // Emptied before the connection is asked for, so a failed load does not leave the previous
    // warehouses behind.
    list.clear();
    ErrorBlock("mdlMtl", "InitCKInfo", QString(), [&] {
        vdb::Vollex11Conn& conn = stocksql::StockConnOrRaise();
        vdb::RowsRead rows;
        if (!conn.ReadRows(QStringLiteral("Select Code, Name From JXC_CK Order By OrderNo"), {}, &rows))
            vdb::RaiseDbError(conn);
        QSet<QString> keys;
        for (const auto& row : rows.rows) {
            clsCalcParm w;
            w.Code = row[0].toString();
            w.name = row[1].toString();
            w.key = w.name + QStringLiteral("K");
            // A second warehouse of one name ends the load, as a keyed list refuses it.
            if (keys.contains(w.key)) vb::Err().Raise(457, QStringLiteral("仓库名称重复：") + w.name);
            keys.insert(w.key);
            list << w;
        }
    });
}

QString GetCKAmountInfo(clsMtl& line, bool refresh, int batchMode) {
    const bool batch = batchMode == 1;
    // A reference into the line: assigning kept below fills the cache field. Any batchMode other
    // than 1 means the warehouse text.
    QString& kept = batch ? line.CKPHAmountInfo : line.CKAmountInfo;
    if (!refresh && !kept.isEmpty()) return kept;
    return ErrorBlock("mdlMtl", "GetCKAmountInfo", line.Code, QString(), [&] {
        if (warehouseList().isEmpty()) InitCKInfo();
        const QVector<clsCalcParm>& list = warehouseList();
        // Without warehouses the condition would be an empty pair of brackets. Nothing is cached,
        // so the next call tries the load again.
        if (list.isEmpty()) return QString();
        QVariantList params;
        QStringList names;
        for (const clsCalcParm& w : list) {
            names << QStringLiteral("CKName=?");
            params << w.name;
        }
        params << line.Code;
        const QString sql = QStringLiteral("Select CKName, Amount") + (batch ? QStringLiteral(", PiHao") : QString()) +
                            QStringLiteral(" From ") +
                            (batch ? QStringLiteral("JXC_CKCJBPH") : QStringLiteral("JXC_CKCJB")) +
                            QStringLiteral(" Where (") + names.join(QStringLiteral(" Or ")) +
                            QStringLiteral(") And CLCode=? Order By ID");
        vdb::Vollex11Conn& conn = stocksql::StockConnOrRaise();
        vdb::RowsRead rows;
        if (!conn.ReadRows(sql, params, &rows)) vdb::RaiseDbError(conn);
        QString text = stockHeading(line);
        for (const auto& row : rows.rows) {
            const double amount = row[1].toDouble();
            // If every row is 0, only the heading remains; it is not empty and is cached like any
            // other text.
            if (amount == 0) continue;
            text += QStringLiteral("仓库:") + row[0].toString();
            if (batch) text += QStringLiteral("|批号:") + row[2].toString();
            text += QStringLiteral("|当前库存：") + mdlConvert::NumberText(amount) + QStringLiteral("\r\n");
        }
        kept = text;
        return text;
    });
}

QString GetCKAmountTip(clsMtl& line, bool refresh) {
    line.CKAmountInfo = GetCKAmountInfo(line, refresh);
    const QString batch = line.CKPHAmountInfo.trimmed();
    // Both sides are trimmed because the heading ends in a line break. The batch text is used as
    // last built, since refresh renews only the warehouse text.
    if (!batch.isEmpty() && batch != stockHeading(line).trimmed()) return line.CKPHAmountInfo;
    return line.CKAmountInfo;
}

} // namespace mdlMtl
