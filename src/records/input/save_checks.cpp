/*
 * Builds the statements behind the save checks and turns their results into plain values. Names
 * pass through one check before a statement is opened, while compared values travel separately as
 * bound parameters. Failures are raised to the caller, not turned into "no duplicate" or a zero
 * sum.
 */
#include "save_checks.h"

#include "data/type_lists.h"
#include "forms/field_values.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

namespace mdlDoc {

namespace {

// Hands back its own argument, so the check can sit inside the concatenation; a bad name raises
// before the statement runs.
const QString& plain(const QString& name) {
    if (!mdlSystem::IsPlainName(name))
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无效的表名或字段名：") + name);
    return name;
}

} // namespace

long SaveRightPosition(long operation) {
    return operation == 18 ? 2 : operation;
}

std::optional<QString> FindDuplicate(vdb::Vollex11Conn& conn, const QString& table, const QString& field,
                                     const QString& value, const std::optional<QString>& exceptCode) {
    QString sql = QStringLiteral("Select ") + plain(field) + QStringLiteral(" From ") + plain(table) +
                  QStringLiteral(" Where ") + field + QStringLiteral("=?");
    QVariantList values{value};
    // The code is appended after the value because parameters bind in the order of the '?' marks.
    // SQL's <> is not true for NULL, so rows without a Code drop out here as well.
    if (exceptCode) {
        sql += QStringLiteral(" And Code<>?");
        values << *exceptCode;
    }
    vdb::RecordsetPtr rs = conn.OpenOrRaise(sql, values);
    if (rs->EOF_()) return std::nullopt;
    return mdlControl::ValueText(rs->Value(0));
}

double SumWhere(vdb::Vollex11Conn& conn, const QString& table, const QString& column, const QString& where,
                const QVariantList& values) {
    const QVariant v = [&] {
        vdb::RecordsetPtr rs =
            conn.OpenOrRaise(QStringLiteral("Select Sum(") + plain(column) + QStringLiteral(") From ") +
                                 plain(table) + QStringLiteral(" Where ") + where,
                             values);
        return rs->EOF_() ? QVariant() : rs->Value(0);
    }();
    // Sum over no rows yields NULL, which becomes empty text and then 0.
    return mdlControl::VbVal(mdlControl::ValueText(v));
}

QString AmountText(double value) {
    QString text = QString::number(value, 'f', 6);
    // The decimal point stops the loop, so 100 goes from "100.000000" to "100." and then "100". A
    // tiny negative such as -0.0000001 ends as "-0" and is shown as "0".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

} // namespace mdlDoc
