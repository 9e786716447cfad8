#pragma once
// The entry-form formulas of a record kind: "target=expression;" rules, optionally limited by
// "where [field]='value'", evaluated in text order over the numeric fields of the form while the
// user types. They read and write only the field controls; no statement is run.
#include <QString>

class ControlItems;
namespace vdb {
class Recordset;
}

namespace mdlControl {

// Evaluates every formula of funcList, in order, against the current texts of the field controls
// and writes each result into its target control. The variables are the items whose field is a
// floating-point, currency or decimal column of rs (their text read by its leading number) and the
// results computed so far. Each formula is read in lower case, so a condition value with capitals
// never matches; the text after the last ";" is not a formula. A formula that cannot be read (no
// "=", a condition without "=" or naming no field control) ends the evaluation there, silently;
// the targets written before it keep their texts. fieldName is not read. Always returns 0.
double CalcCtrlFormula(ControlItems& items, vdb::Recordset* rs, const QString& fieldName,
                       const QString& funcList);

} // namespace mdlControl
