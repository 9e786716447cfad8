#pragma once
// The shared click logic of field controls: after the host window has handled its own fields, a
// click on a combo box, check box or button reaches one dispatcher that keeps neighbouring fields in
// step: dependent lists refilled, related fields filled from the chosen row, dependent fields
// switched on or off. A failing case ends the click with one error-log line; typed texts are bound
// or quoted by the database layer.
class ControlItem;
class ControlItems;

namespace mdlControl {

// The case of the clicked item's click key: for a check box its field name, for a combo box, button
// and tree drop-down its lookup family (lower case). Every target is looked up in items.
void CtrlItems_Click(ControlItems& items, ControlItem& item);

} // namespace mdlControl
