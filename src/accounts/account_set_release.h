#pragma once
// Letting go of the account-set file before it is replaced or rewritten in place.

namespace mdlSystem {

// Closes the main window's document windows and waits for the readers of their lists, which keep
// connections of their own to the account set, to end. False when a window kept its unsaved work
// open: the caller then leaves the account set as it is.
bool CloseAccountSetWindows();

} // namespace mdlSystem
