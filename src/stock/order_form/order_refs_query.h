#pragma once
// The statements of the related-orders picker: the orders an order of a kind may reference, the
// lines of one listed order, and the search condition of its date range and condition rows. Every
// text typed or picked by the user is a bound value; table and column names come from the
// configuration and must be plain names.
#include <QString>
#include <QVariantList>
#include <QVector>

namespace mdlRelOrder {

// What the caller knows when it lists orders.
struct RelQueryInput {
    long orderType = 0;   // the calling kind; -1 a record input window
    long hint = 0;        // the caller's hint (a referenced kind, or 0)
    QString vender;       // the calling order's vendor
    QString customer;     // its customer, or the workshop of the production kinds
    QString tableRel;     // the record input window's table (orderType -1)
    QString cond;         // the search condition ("" none), without a leading "And"
    QVariantList condValues;
    bool yyCheck = false; // only audited orders may be referenced
    int dbVer = 0;        // the account set's data version
    QString billMan;      // the bill maker chosen in the panel ("" none)
};

// The statement of the listed orders and what the listing settles.
struct RelQuery {
    bool ok = false; // false: the calling kind references nothing
    QString sql;
    QVariantList values;
    QString table;       // the table the orders are listed from
    QString tableSub;    // the lines of a listed order ("" keep the earlier one)
    long subGridType = -1; // the lines grid type; -1 keep the earlier one
    long relKind = 0;    // the referenced kind settled by the listing (0 none)
};

RelQuery BuildRelOrderQuery(const RelQueryInput& in);

// The lines of one listed order in the lines table: request lines (grid type 37) as they are,
// other lines with their open quantity UnAmountExec.
QString RelLinesSql(const QString& tableSub, long subGridType);

// One condition row of the panel: the column key (configuration), the text shown, the item data of
// its selected entry (invalid when the text was typed), the column's data type.
struct ConditionRow {
    QString key;
    QString text;
    QVariant itemData;
    int dataType = 0;
};

// What a condition row may need to know of the session.
struct ConditionContext {
    bool admin = false;        // the user holds rights 1073 and 1249
    QString curDept;           // the user's department setting
    bool barcodeRange = false; // AutoCalcCMtlAmount is 1
    bool sqlLike = false;      // "模糊查询" is ticked
};

// The rows' condition ("" when no row limits), each part beginning with " And ". deptRefused is
// set when a department row asked for another department than the user's and was replaced by it.
QString FieldCondition(const QVector<ConditionRow>& rows, const ConditionContext& ctx, QVariantList& values,
                       bool* deptRefused = nullptr);

} // namespace mdlRelOrder
