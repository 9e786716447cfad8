#pragma once
// The search of the order list as data: the chosen kind, date range and filters in, one statement
// with every typed text bound as a value out. Kept apart from the window so the conditions can be
// checked without one.
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

namespace mdlOrderList {

// One header-field filter as the user left it.
struct HeaderFilter {
    QString field;        // the header column (from the kind's layout)
    int controlType = 0;  // 0 text box, 1 combo box, 2 date picker, other: no condition
    QString text;         // what the control shows
    QVariant itemData;    // a combo box's selected entry's data, invalid when none is selected
};

struct OrderListFilter {
    QString table;         // header table or view
    long orderType = 0;
    QDate start, end;      // the date range, both days whole
    int auditIndex = 0;    // 0 所有, 1 已审核, 2 未审核
    QString maker;         // "" or "所有": any maker
    QString code;          // the order number, matched exactly once line breaks are gone
    bool openOnly = false; // "仅显示未收付" checked and shown
    bool voidOnly = false; // "显示作废"
    QVector<HeaderFilter> headers; // only while the filter panel is shown
    bool byPartner = false;        // the receivables and payables modes order by partner
};

struct BoundQuery {
    QString sql;
    QVariantList params;
    QString error; // for the user, in Chinese: a key-number field given something that is not a number
};

// Whether a header field holds key numbers (compared with "=").
bool IsKeyNumberField(const QString& field);
// The code as the filter uses it: line feeds and carriage returns removed, then trimmed.
QString CleanOrderCode(const QString& text);
// The conditions, each starting with " And ", in the order audit, maker, code, open amount, void
// state, header fields; their values appended to params.
QString GetFilterSql(const OrderListFilter& f, QVariantList& params, QString* error = nullptr);
// The whole list statement.
BoundQuery BuildOrderListQuery(const OrderListFilter& f);

} // namespace mdlOrderList
