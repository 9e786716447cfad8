/*
 * Sums the rows that move or change one equipment record and stores the totals on that record. The
 * in/out source gives five sums in one query, the change, disposal and acceptance sources one
 * each, and all go through the same query helper and null-tolerant conversion. The totals reach
 * the caller's struct as they are computed, and the record is updated last, from the complete set,
 * so a failing query leaves it untouched.
 */
#include "records/equip/equip_amounts.h"

#include "app/session.h"
#include "core/error_block.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QVariantList>

namespace mdlDoc {

namespace {

// A Sum over no matching rows is null in SQL and becomes 0 here, as does text that is no number.
double number(const QVariant& v) {
    return v.isNull() ? 0 : v.toString().trimmed().toDouble();
}

// The sums of one source for the equipment; `columns` are the selected sum expressions.
QVariantList sums(vdb::Vollex11Conn& conn, const QString& source, const QString& columns, QVariantList params,
                  long id, bool exclude, long excludeID) {
    // Binding follows the order of the question marks: those inside the columns first, then id,
    // then the excluded row. The given parameters must therefore match the sum expressions one for
    // one.
    QString sql = QStringLiteral("Select ") + columns + QStringLiteral(" From ") + source +
                  QStringLiteral(" Where ObjID=?");
    params << qlonglong(id);
    if (exclude) {
        sql += QStringLiteral(" And ID<>?");
        params << qlonglong(excludeID);
    }
    vdb::RecordsetPtr rs = conn.OpenOrRaise(sql, params);
    QVariantList out;
    for (int i = 0; i < rs->FieldCount(); ++i)
        out << (rs->EOF_() ? QVariant() : rs->Value(i));
    return out;
}

} // namespace

bool CalcEquipSBAmount(long id, long kind, long excludeID, EquipAmounts* amounts) {
    EquipAmounts local;
    EquipAmounts& q = amounts ? *amounts : local;
    q = EquipAmounts{};
    return ErrorBlock("mdlDoc", "CalcEquipSBAmount", id, false, [&] {
        if (!gSession.DbConn) vb::Err().Raise(vb::ErrNo::OperationClosed, QStringLiteral("no account set is open"));
        vdb::Vollex11Conn& conn = *gSession.DbConn;
        const bool inOutKind = kind == 5102 || kind == 5103 || kind == 5302 || kind == 5303;
        // Only the source that kind names loses a row. A negative excludeID removes none but still
        // ends before the write, which gives full totals without changing the record.
        const auto excluded = [&](bool forKind) { return forKind && excludeID > 0; };

        // In, out and direct use; then the entries and issues with a storage location.
        const QString located = QStringLiteral("ZCIOType=? And CWCode<>''");
        const QVariantList io = sums(
            conn, QStringLiteral("v_Equip_ZCIO"),
            QStringLiteral("Sum(Case When ZCIOType=? Then AmountEx Else 0 End), "
                           "Sum(Case When ZCIOType=? Then AmountEx Else 0 End), "
                           "Sum(Case When ZCIOType=? Then AmountEx Else 0 End), "
                           "Sum(Case When %1 Then AmountEx Else 0 End), "
                           "Sum(Case When %1 Then AmountEx Else 0 End)")
                .arg(located),
            {QStringLiteral("入库"), QStringLiteral("出库"), QStringLiteral("直接领用"), QStringLiteral("入库"),
             QStringLiteral("出库")},
            id, excluded(inOutKind), excludeID);
        // Direct use counts on both sides: with entries 10, issues 3 and direct use 2, in is 12
        // and out is 5. With located entries of 8, kc is 8 - 5 = 3.
        const double direct = number(io.value(2));
        q.in = number(io.value(0)) + direct;
        q.out = number(io.value(1)) + direct;
        q.inReal = number(io.value(3));
        q.outReal = number(io.value(4));
        q.kc = q.inReal - q.out;

        const QString sum = QStringLiteral("Sum(AmountEx)");
        q.bg = number(sums(conn, QStringLiteral("v_Equip_ZCBG"), sum, {}, id, excluded(kind == 5107), excludeID)
                          .value(0));
        q.cz = number(sums(conn, QStringLiteral("v_Equip_ZCCZ"), sum, {}, id, excluded(kind == 5105), excludeID)
                          .value(0));
        q.hb = number(
            sums(conn, QStringLiteral("Equip_FS"), sum, {}, id, excluded(kind == 5106), excludeID).value(0));
        // In the update below SumP repeats the difference, because in standard SQL a Set
        // expression reads the row's old Amount. With AmountDJ 10, hb 1, cz 2, bg 0 and Price 50,
        // Amount becomes 7 and SumP 350.
        if (excludeID != 0) return true;

        // One statement: the columns never show half a recalculation. Amount and SumP start from
        // the stored registered quantity and price.
        conn.ExecuteOrRaise(
            QStringLiteral("Update EquipMent Set AmountIn=?, AmountOut=?, AmountInReal=?, AmountOutReal=?, "
                           "AmountKC=?, AmountBG=?, AmountCZ=?, AmountHB=?, Amount=AmountDJ-?-?-?, "
                           "SumP=(AmountDJ-?-?-?)*Price Where ID=?"),
            {q.in, q.out, q.inReal, q.outReal, q.kc, q.bg, q.cz, q.hb, q.hb, q.cz, q.bg, q.hb, q.cz, q.bg,
             qlonglong(id)});
        return true;
    });
}

} // namespace mdlDoc
