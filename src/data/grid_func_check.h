#pragma once
// The check of a grid type's column formulas (GridList.FuncList) that the column settings dialog
// offers. The formulas are read and evaluated by the program's own evaluator; nothing of them
// reaches a statement and no record is touched.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace mdlControl {

// The faults of a formula list, one text per faulty formula, empty when every formula is right.
// Formulas end with ";": target "=" expression of numbers, names, + - * / and parentheses,
// optionally followed by where [field]='value'; letter case, spaces and line breaks do not count.
// With fields given, the target, the names of the expression and the condition's field must be
// among them (any letter case); without, names are not checked.
QStringList GridFuncErrors(const QString& funcList, const QStringList& fields);

// Test-runs the formula list against the fields of the table on the account set (no table or no
// account set: names are not checked). Every fault goes to the error log; the user is told
// "公式完全正确" or "公式有错误：请仔细检查" followed by the faults. The record IDs are accepted
// for the callers' sake: no record is read or changed. Returns the faults.
QStringList CheckGridFunc(const QString& table, int recordID, int gridType, const QString& funcList,
                          int recordID2);

// The formulas applied to one saved row. A grid layout's formula list is kept and checked but
// not applied: a saved row keeps what the window and the after-save rules wrote.
void ApplyGridFunc(const QString& table, qint64 id, long gridType, const QString& groupTable,
                   qint64 objID);

} // namespace mdlControl
