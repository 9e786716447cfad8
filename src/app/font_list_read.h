#pragma once
// The system's list of fonts is read once per process, by the first font asked for, and the first
// window waits for it. Start-up has it read on its worker while it makes the splash.

namespace mdlUiSetup {

// Reads the list; on any thread once the application object exists. The font database guards
// itself: a window asking for a font meanwhile waits for the list.
void ReadFontList();

} // namespace mdlUiSetup
