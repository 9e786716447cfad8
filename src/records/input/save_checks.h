#pragma once
// What the input window's save checks ask of the account set: duplicates of a value, sums of
// amounts, and how amounts read and show. Values are bound; table and column names come from
// configuration and are checked to be plain names before they go into a statement.
#include <QString>
#include <QVariantList>
#include <optional>

namespace vdb {
class Vollex11Conn;
}

namespace mdlDoc {

// The right a save asks for: the operation's own position, add-like counted as add.
long SaveRightPosition(long operation);

// The stored value of field in the first row of table holding value, leaving out the rows whose
// Code is exceptCode (when given: an edited record and its namesakes); nothing when no other row
// holds it. Raises a failure.
std::optional<QString> FindDuplicate(vdb::Vollex11Conn& conn, const QString& table, const QString& field,
                                     const QString& value, const std::optional<QString>& exceptCode);

// The sum of column over the rows of table that meet the condition (values bound to its '?'); 0
// when none. Raises a failure.
double SumWhere(vdb::Vollex11Conn& conn, const QString& table, const QString& column, const QString& where,
                const QVariantList& values);

// An amount as the save's messages show it: plain decimal, no grouping, no trailing zeros.
QString AmountText(double value);

} // namespace mdlDoc
