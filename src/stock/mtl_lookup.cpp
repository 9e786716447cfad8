// Goods look-ups of line entry.
#include "stock/mtl_lookup.h"

#include "platform/db/db_error.h"
#include "platform/db/vollex11_conn.h"
#include "stock/stock_sums.h"


namespace mdlMtl {

namespace {

// The look-ups pass over a failure without a message or a log line: it reads as not found.
template <class R, class F> R quietly(R notFound, F&& body) {
    // The result is assigned only when body returns; a raise anywhere in it, a missing connection
    // included, gives notFound.
    R out = notFound;
    if (!vdb::SkipFailure([&] { out = body(); })) return notFound;
    return out;
}

// The first row of the statement loaded into a new line in the session currency; an empty line when
// there is none or the query failed.
MtlPtr lineOfFirstRow(const std::function<QString()>& sql, const QVariantList& params) {
    // The statement text is built inside the guarded block, so a table or field name that
    // PlainNameOrRaise rejects also reads as not found.
    auto found = quietly(MtlPtr(), [&] {
        vdb::Vollex11Conn& conn = stocksql::StockConnOrRaise();
        auto line = std::make_shared<clsMtl>();
        RecordsetPtr rs = conn.OpenRecordsetP(sql(), params);
        if (!rs) vdb::RaiseDbError(conn);
        if (rs->EOF_()) return line;
        line->Serial(true, *rs);
        // Set after the load, so that the session currency stands over whatever the row brought.
        line->MoneyType = gMoneyType;
        return line;
    });
    // A failure leaves null, which becomes an empty line here: callers get an object in every
    // case.
    return found ? found : std::make_shared<clsMtl>();
}

// Sum(Amount*IOType) of the table's lines that meet the condition; 0 for none and on failure.
double barcodeSumOrZero(const QString& table, const QString& condition, const QVariantList& params) {
    return quietly(0.0, [&] {
        vdb::Vollex11Conn& conn = stocksql::StockConnOrRaise();
        vdb::RowsRead rows;
        // A table name cannot be bound as a parameter, so it is checked before it is joined into
        // the text.
        const QString sql = QStringLiteral("Select Sum(Amount*IOType) From ") + PlainNameOrRaise(table) +
                            QStringLiteral(" Where ") + condition;
        if (!conn.ReadRows(sql, params, &rows)) vdb::RaiseDbError(conn);
        return rows.rows.isEmpty() ? 0.0 : rows.rows[0][0].toDouble();
    });
}

} // namespace

int GetAgioFlagByCode(const QString& code) {
    return quietly(0, [&] {
        vdb::Vollex11Conn& conn = stocksql::StockConnOrRaise();
        vdb::RowsRead rows;
        if (!conn.ReadRows(QStringLiteral("Select AgioFlag From Pub_CJB Where Code=?"), {code}, &rows))
            vdb::RaiseDbError(conn);
        // Read through text and rounded, so "1.0" gives 1; a null or a text that is no number
        // gives 0.
        return rows.rows.isEmpty() ? 0 : qRound(rows.rows[0][0].toString().toDouble());
    });
}

// Reads the codes in chunks of 400, so 950 codes take statements of 400, 400 and 150. A failure
// ends the loop but keeps the chunks already read: if the second fails, the first 400 codes have
// entries and the other 550 are missing.
QHash<QString, int> GetAgioFlagsByCodes(const QStringList& codes) {
    constexpr int kChunk = 400;
    QHash<QString, int> out;
    QStringList wanted = codes;
    wanted.removeAll(QString());
    // Duplicates are removed with regard to case, so "A1" and "a1" both stay and each gets its own
    // entry in the result.
    wanted.removeDuplicates();
    vdb::SkipFailure([&] {
        vdb::Vollex11Conn& conn = stocksql::StockConnOrRaise();
        for (qsizetype at = 0; at < wanted.size(); at += kChunk) {
            const qsizetype n = qMin<qsizetype>(kChunk, wanted.size() - at);
            QVariantList params;
            for (qsizetype i = 0; i < n; ++i)
                params << wanted[at + i];
            QString sql = QStringLiteral("Select Code, AgioFlag From Pub_CJB Where Code In (") +
                          QStringLiteral("?,").repeated(n);
            // Drops the last comma: three codes give "?,?,?," and then "?,?,?".
            sql.chop(1);
            sql += QStringLiteral(") Order By ID");
            vdb::RowsRead rows;
            if (!conn.ReadRows(sql, params, &rows)) vdb::RaiseDbError(conn);
            // Codes compare without regard to letter case, as the single look-up's.
            QHash<QString, int> byFolded;
            for (const auto& row : rows.rows) {
                const QString key = row[0].toString().toLower();
                // Rows come by ID, and the first one kept for a code wins, so the lowest ID
                // decides among duplicates.
                if (!byFolded.contains(key)) byFolded.insert(key, qRound(row[1].toString().toDouble()));
            }
            // Codes without a row are entered with 0, which keeps "no such code" apart from "not
            // read".
            for (qsizetype i = 0; i < n; ++i)
                out.insert(wanted[at + i], byFolded.value(wanted[at + i].toLower(), 0));
        }
    });
    return out;
}

MtlPtr GetMtlByBarCode(const QString& barcode, const QString& table) {
    return GetMtlByField(barcode, table, QStringLiteral("BarCode"));
}

MtlPtr GetMtlByField(const QString& value, const QString& table, const QString& field) {
    return lineOfFirstRow(
        [&] {
            return QStringLiteral("Select * From ") + PlainNameOrRaise(table) + QStringLiteral(" Where ") +
                   PlainNameOrRaise(field) + QStringLiteral("=?");
        },
        {value});
}

// The join ties the code to its stock line by bill and goods code, IOType=1 keeps to inbound
// lines, and the lowest A.ID wins when several match. The out parameters are touched only after a
// row was found.
QString GetMtlByAntiCode(const QString& antiCode, QString& barcode, MtlPtr& line) {
    return quietly(QString(), [&] {
        vdb::Vollex11Conn& conn = stocksql::StockConnOrRaise();
        RecordsetPtr rs = conn.OpenRecordsetP(
            QStringLiteral(
                "Select C.CusText1, C.CusText2, C.CusText3, C.CusText4, C.CusText5, C.ObjID, C.CLName, "
                "A.* From JXC_IOCKCJBAnti As A Inner Join JXC_IOCKCJB As C On (A.BillCode=C.BillCode "
                "And A.CLCode=C.CLCode) Where C.IOType=1 And A.AntiCode=? Order By A.ID"),
            {antiCode});
        if (!rs) vdb::RaiseDbError(conn);
        if (rs->EOF_()) return QString();
        const QString code = rs->Value(QStringLiteral("CLCode")).toString();
        const QString found = rs->Value(QStringLiteral("BarCode")).toString();
        if (!line) line = std::make_shared<clsMtl>();
        line->Serial(true, *rs);
        // Assigned after the load, so a raise in Serial leaves the caller's barcode as it was.
        barcode = found;
        return code;
    });
}

// The sum carries the sign of the direction: amounts 3 and 2 with ioType -1 give -5, not 5.
double SumBarCodeAmountByIO(const QString& barcode, const QString& table, int ioType) {
    return barcodeSumOrZero(table, QStringLiteral("BarCode=? And IOType=?"), {barcode, ioType});
}

// Both directions net out: 10 in and 4 out give 6.
double SumBarCodeAmount(const QString& barcode, const QString& table) {
    return barcodeSumOrZero(table, QStringLiteral("BarCode=?"), {barcode});
}

} // namespace mdlMtl
