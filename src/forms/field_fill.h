#pragma once
// What a pick fills in: the lookup family of a field name, the neighbouring fields filled from a
// picked project or business record, and the checks and code fill after a seal or a department was
// chosen by name. Fields the form lacks are passed over.
#include "data/field_families.h"

#include <QString>

class ControlItems;

namespace mdlControl {

// Fills "xmname" (text and Tag) and the project's custom fields from the HT_XMB row of the ID, or,
// with ID 0 or less, of the name (bound). id becomes the project's ID; nothing changes without a row.
void SetProjCtrlText(ControlItems& ctrls, const QString& name, int& id);
// Fills "htcode", "projname" and "Custom1".."Custom3" (for HT_SB also the three prices) from the
// table's row of the ID or, with ID 0 or less, of the name; a record input window is told the ID.
void SetObjCtrlText(const QString& table, ControlItems& ctrls, const QString& name, int& id);
// After a pick by name: a seal must be in the state "正常" and not lent (else a warning and false),
// then its code goes to "yzcode"; a department's code goes to "deptcode". Other fields: true.
bool UpdateCtrlCodeByName(ControlItems& ctrls, const QString& fieldName, int id);

} // namespace mdlControl
