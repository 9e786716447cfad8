#pragma once
// Dialogs are owned by the main window, whichever window opened them. Under a window manager that
// raises an owner with its dialog, the list that asked for a dialog ended up under the main window
// once the dialog closed. The keeper shows each dialog over the window that was active when it
// opened and brings that window back to the front when the dialog closes.
class QObject;

namespace mdlUiSetup {

// Installs the keeper on the application (once; later calls do nothing).
void KeepDialogOpenersInFront();

} // namespace mdlUiSetup
