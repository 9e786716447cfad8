// Single values, sums and unit factors read for the order and record rules.
#include "app/session.h"
#include "core/error_block.h"
#include "core/period_dates.h"
#include "data/grid_load.h"
#include "data/ref_dicts.h"
#include "data/tree_index.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

namespace {

// Raises instead of handing out a null connection. Under lookupLogged that failure becomes the
// empty value; from GetSumByWhere, which has no guard, it goes straight to the caller.
vdb::Vollex11Conn& lookupAccountConn() {
    if (!gSession.DbConn) vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("帐套未打开"));
    return *gSession.DbConn;
}

// A guarded look-up: outside a transaction the failure is logged (unless quiet) and the empty value
// given; inside one (a save) a failed statement cannot be passed over, so it goes on to the caller.
template <class R, class F> R lookupLogged(const char* procedure, R failValue, F&& body, bool quiet = false) {
    const vdb::Vollex11Conn* conn = gSession.DbConn.get();
    try {
        return body();
    } catch (...) {
        // The bare throw passes on the original exception unchanged. With no open connection there
        // is no transaction to protect, so the fail value is given.
        if (conn && conn->InTransaction()) throw;
        if (quiet) {
            vb::Err().Clear();
            return failValue;
        }
        // Reached only when not quiet; the quiet path above clears the error state instead of
        // handing the exception on.
        errblock_detail::Handle(std::current_exception(), "mdlJXC", procedure, {}, {});
        return failValue;
    }
}

// The number of the first column of the first row: a number as it is, a text by its leading
// number; no row or a Null gives 0 and sets *isNull.
double lookupFirstNumber(vdb::Recordset* rs, bool* isNull) {
    // Set before any test, so every early return reports "no value". It turns false only once a
    // real value is in hand, which lets a caller tell a stored 0 from a Null.
    if (isNull) *isNull = true;
    if (!rs || rs->EOF_() || rs->FieldCount() < 1) return 0;
    const QVariant v = rs->Value(0);
    if (!v.isValid() || v.isNull()) return 0;
    if (isNull) *isNull = false;
    return mdlJxc::NumberOfValue(v);
}

// SQL's Sum over no matching rows still returns one row, holding Null. That case therefore ends as
// 0 with *isNull true, not as an end-of-file.
double lookupSum(const QString& sql, const QVariantList& params, bool* isNull) {
    vdb::RecordsetPtr rs = lookupAccountConn().OpenOrRaise(sql, params);
    return lookupFirstNumber(rs.get(), isNull);
}

// An invalid QVariant means that no row matched. A row that was found gives its field as grid
// text, so callers get text even for a number or date column.
QVariant lookupFieldText(const QString& sql, const QVariantList& params, const QString& field) {
    vdb::RecordsetPtr rs = lookupAccountConn().OpenOrRaise(sql, params);
    if (rs->EOF_()) return QVariant();
    return QVariant(mdlGridEx::GridCellText(rs->Value(field)));
}

// Dictionary keys carry a trailing K, so the unit "箱" is looked up as "箱K". A name without an
// entry counts as its own base with factor 1, which lets base units work without a row of their
// own.
double lookupBaseFactor(const KeyedDict<clsUnit>& dict, const QString& unit, QString& base) {
    if (const clsUnit* u = dict.Find(unit + QLatin1Char('K'))) {
        base = u->BaseUnit;
        return u->dXS;
    }
    base = unit;
    return 1;
}

} // namespace

namespace mdlJxc {

// The listed numeric types convert directly. Every other type, bool included, is first turned into
// grid text and then read by its leading number.
double NumberOfValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toDouble();
    default:
        return mdlSystem::LeadingNumber(mdlGridEx::GridCellText(v));
    }
}

// The caption and the result are independent: 1, 5, 7 and 32 set a caption yet return false. Kind
// 51 returns true and unlisted kinds return false, both leaving the caller's caption as it was.
bool GetRelCmdCaption(long orderType, QString& caption) {
    switch (orderType) {
    case 1:
        caption = QStringLiteral("引用相关订单");
        return false;
    case 2:
    case 48:
        caption = QStringLiteral("引用销售报价单");
        return true;
    case 5:
    case 32:
        caption = QStringLiteral("引用物资需求单");
        return false;
    case 7:
        caption = QStringLiteral("引用以往物资需求单");
        return false;
    case 31:
        caption = QStringLiteral("引用采购订单");
        return true;
    case 33:
    case 71:
    case 101:
        caption = QStringLiteral("引用采购收货单");
        return true;
    case 41:
        caption = QStringLiteral("引用销售订单");
        return true;
    case 42:
    case 81:
        caption = QStringLiteral("引用销售出库单");
        return true;
    case 45:
        caption = QStringLiteral("引用代销单");
        return true;
    case 51:
        return true;
    default:
        return false;
    }
}

double GetSumByObjID(vdb::Vollex11Conn*, const QString& table, qint64 objID, const QString& field,
                     const QString& condition, const QVariantList& params, bool* isNull) {
    if (isNull) *isNull = true;
    // The condition may come with or without its leading "and": "Qty>0" becomes " and Qty>0",
    // while "And Qty>0" is joined as it stands. An empty one leaves only the ObjID test.
    QString cond = condition.trimmed();
    if (!cond.isEmpty() && cond.left(3).toLower() != QLatin1String("and"))
        cond = QStringLiteral(" and ") + cond;
    const QString sql = QStringLiteral("Select Sum(") + field + QStringLiteral(") From ") + table +
                        QStringLiteral(" Where ObjID=") + QString::number(objID) + QLatin1Char(' ') + cond;
    return lookupLogged("GetSumByObjID", 0.0, [&] { return lookupSum(sql, params, isNull); });
}

// Not guarded like GetSumByObjID: a failed statement reaches the caller even outside a
// transaction. The where text must not be empty, since it directly follows the Where keyword.
double GetSumByWhere(vdb::Vollex11Conn*, const QString& table, const QString& field, const QString& where,
                     const QVariantList& params, bool* isNull) {
    if (isNull) *isNull = true;
    return lookupSum(QStringLiteral("Select Sum(") + field + QStringLiteral(") From ") + table +
                         QStringLiteral(" Where ") + where,
                     params, isNull);
}

double GetValueBySql(vdb::Vollex11Conn* db, const QString& sql, const QVariantList& params, bool* isNull) {
    if (isNull) *isNull = true;
    // Jet's #date# literals are read on both engines by the connection's translation.
    return lookupLogged(
        "GetValueBySql", 0.0,
        [&] {
            // The caller's connection takes precedence; the session's is the fallback, and its
            // absence raises inside the guard.
            vdb::Vollex11Conn& conn = db ? *db : lookupAccountConn();
            vdb::RecordsetPtr rs = conn.OpenOrRaise(sql, params);
            return lookupFirstNumber(rs.get(), isNull);
        },
        true);
}

// Only the name travels as a parameter; the table is joined into the statement, and the field is
// picked from the fetched row. When several rows share the name, the first one returned counts.
QVariant GetValueByNameEx(const QString& name, const QString& table, const QString& field) {
    return lookupLogged("GetValueByNameEx", QVariant(), [&] {
        return lookupFieldText(QStringLiteral("Select * From ") + table + QStringLiteral("  Where Name=?"),
                               {name}, field);
    });
}

QVariant GetValueByName(qint64 id, const QString& table, const QString& field) {
    return lookupLogged("GetValueByName", QVariant(), [&] {
        return lookupFieldText(QStringLiteral("Select * From ") + table + QStringLiteral("  Where ID=?"),
                               {id}, field);
    });
}

// Both units are reduced to their base. If a box holds 12 of base "个", box to "个" gives 12/1 = 12
// and the reverse gives 1/12. A result of 0 means no conversion: the bases differ, or the second
// factor is 0 and cannot divide.
double GetUnitTranXS(const QString& unit1, const QString& unit2) {
    QString base1, base2;
    const double xs1 = lookupBaseFactor(gDicUnit, unit1, base1);
    const double xs2 = lookupBaseFactor(gDicUnit, unit2, base2);
    if (base1 != base2 || xs2 == 0) return 0;
    return xs1 / xs2;
}

double GetBaseUnitXS(const QString& unit, QString& baseUnit) {
    return lookupBaseFactor(gDicUnit, unit, baseUnit);
}

// Same rule as for units, over the currency dictionary: an unlisted currency returns 1 and names
// itself as base.
double GetBaseMoneyXS(const QString& currency, QString& baseCurrency) {
    return lookupBaseFactor(gDicMoney, currency, baseCurrency);
}

} // namespace mdlJxc
