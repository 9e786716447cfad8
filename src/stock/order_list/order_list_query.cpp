/*
 * Turns the order list's filter into one Select statement with positional placeholders and a
 * matching value list. BuildOrderListQuery binds the kind and the two dates, GetFilterSql appends
 * its conditions and values to the same pair, and the ordering closes the text. Each "?" is
 * matched by position, so a condition and its value must be added together and in the same order.
 */
#include "stock/order_list/order_list_query.h"

#include <QDateTime>
#include <QRegularExpression>

namespace mdlOrderList {

namespace {

// Field names come from the layout rows; one that is not a plain name is left out rather than
// pasted into the statement.
bool plainName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace

bool IsKeyNumberField(const QString& field) {
    // The entries are lower case because the lookup lowers the field first: "FKType" is found as
    // "fktype".
    static const QStringList keys{"fktype",    "sktype",    "tktype",      "sfktimelimit", "agio",
                                  "cess",      "inouttype", "invoicetype", "zzcxtype"};
    return keys.contains(field.toLower());
}

QString CleanOrderCode(const QString& text) {
    QString s = text;
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\r'));
    return s.trimmed();
}

QString GetFilterSql(const OrderListFilter& f, QVariantList& params, QString* error) {
    QString sql;
    if (f.auditIndex == 1) sql += QStringLiteral(" And CheckFlag>0");
    else if (f.auditIndex == 2) sql += QStringLiteral(" And CheckFlag=0");
    if (!f.maker.isEmpty() && f.maker != QStringLiteral("所有")) {
        sql += QStringLiteral(" And BillMan=?");
        params << f.maker;
    }
    const QString code = CleanOrderCode(f.code);
    if (!code.isEmpty()) {
        sql += QStringLiteral(" And Code=?");
        params << code;
    }
    // Applies to the table JXC_IOCK alone; with another table the flag adds nothing. A total of
    // 100 with 60 and 40 taken off leaves 0, so that row is not listed.
    if (f.openOnly && f.table.toUpper() == QLatin1String("JXC_IOCK"))
        sql += QStringLiteral(" And (TotalPrice-YSFMoney-YTMoney)>0");
    // One of the two conditions is added on every call, so void and valid orders never share a
    // list.
    sql += f.voidOnly ? QStringLiteral(" And FlagE=-1") : QStringLiteral(" And FlagE>-1");
    for (const HeaderFilter& h : f.headers) {
        // Leaving here adds neither text nor value, which keeps the placeholders aligned.
        if (!plainName(h.field)) continue;
        const bool key = IsKeyNumberField(h.field);
        if (h.controlType == 0) {
            if (h.text.isEmpty()) continue;
            if (key) {
                bool ok = false;
                const double n = h.text.trimmed().toDouble(&ok);
                if (!ok) {
                    // Only the first bad field is reported. Its condition is dropped while the
                    // others stay, so the statement is still complete but wider than asked; look
                    // at error before using the result.
                    if (error && error->isEmpty())
                        *error = QStringLiteral("过滤条件[") + h.field + QStringLiteral("]须填写数字！");
                    continue;
                }
                sql += QStringLiteral(" And ") + h.field + QStringLiteral("=?");
                params << n;
            } else {
                sql += QStringLiteral(" And ") + h.field + QStringLiteral(" like ?");
                // The percent signs travel inside the bound value, so the text matches anywhere in
                // the column.
                params << QStringLiteral("%") + h.text + QStringLiteral("%");
            }
        } else if (h.controlType == 1) {
            if (h.text.isEmpty()) continue;
            if (key) {
                // Without a selected entry there is no key to compare, even if the box shows text.
                if (!h.itemData.isValid()) continue;
                sql += QStringLiteral(" And ") + h.field + QStringLiteral("=?");
                params << h.itemData.toLongLong();
            } else {
                sql += QStringLiteral(" And ") + h.field + QStringLiteral(" like ?");
                params << QStringLiteral("%") + h.text + QStringLiteral("%");
            }
        }
    }
    return sql;
}

BoundQuery BuildOrderListQuery(const OrderListFilter& f) {
    BoundQuery q;
    // Both ends whole days: an order stamped at the first second of the first day is listed.
    q.sql = QStringLiteral("Select * From ") + f.table +
            QStringLiteral(" Where OrderType=? And BillDate>=? And BillDate<=?");
    q.params << qlonglong(f.orderType) << QDateTime(f.start, QTime(0, 0, 0))
             << QDateTime(f.end, QTime(23, 59, 59));
    // Must follow the three values above, since the filter's placeholders come after theirs in the
    // text.
    q.sql += GetFilterSql(f, q.params, &q.error);
    // Pages are read by position: the order names every row.
    q.sql += f.byPartner ? QStringLiteral(" Order By CustomerCode, Customer, Vender, BillDate, ID")
                         : QStringLiteral(" Order By BillDate, ID");
    return q;
}

} // namespace mdlOrderList
