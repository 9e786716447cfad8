#pragma once
// The order window's entry points to its header field controls.

class ControlItems;
class clsOrder;

namespace mdlJxc {

// Shows the header in the controls; nothing when either is missing.
void LoadOrderToCtrls(ControlItems* ctrlItems, clsOrder* cOrder);
// Reads the controls back into the header with its checks and rules by kind; false when either is
// missing or a check refused the save (the user was told).
bool SerialOrderControlsSave(ControlItems* ctrlItems, clsOrder* cOrder);

} // namespace mdlJxc
