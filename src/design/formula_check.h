#pragma once
// The format of a kind's formula text: formulas each ended by ";", target "=" expression, an
// optional condition "where [field]='value'"; letter case, line breaks and spaces in the expression
// do not matter. The check names each formula that does not fit, so the administrator finds it
// before the record input window meets it.
#include <QString>
#include <QStringList>

namespace mdlDesign {

// One line per formula that does not fit the format (empty when all fit).
QStringList CheckFuncList(const QString& text);

} // namespace mdlDesign
