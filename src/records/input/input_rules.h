#pragma once
// Small rules of the record input window that other windows and tests read on their own.
#include <QString>
#include <QStringList>

namespace mdlDoc {

// Whether the comma list of audited kinds ("16,5101,") holds the kind followed by its comma; the
// search runs through the whole text, so "16," is also found inside "116,".
bool CheckListHasKind(const QString& checkList, long kind);
// The names of a "|"-separated field list; the text after the last "|" does not count.
QStringList FieldListNames(const QString& list);
// The right position an operation is checked against: 18 (add like) counts as 2, 3 (edit) as 1; 5 and
// the others are their own number.
long OperRightPosition(long operation);

} // namespace mdlDoc
