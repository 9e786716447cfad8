#pragma once
// The presets of a new record in the record input window: who made it, the user's department, the
// owning equipment's running hours, the group, and values that depend on the record kind. They are
// ordinary control texts the user may change. Each preset stands on its own: one that cannot be
// made is logged and the later ones are still made.
class dlgInputEx;

namespace mdlDoc {

// False only when the new record is refused (a numbered approval flow with no step left: the user
// was told and the window is to close).
bool PreLoadSerialControl(dlgInputEx& w);

// The running hours recorded so far for the equipment (the sum of Period in its running log).
double EquipRunningHours(long equipID);

} // namespace mdlDoc
