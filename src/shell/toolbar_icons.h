#pragma once
// The icon size of the main window's standard toolbar: 0 small (16), 1 medium (24), 2 large (32).
class CommandBar;
class CommandBars;

namespace mdlSystem {

// Sets the session's icon size class and the bar's icon size (any other value leaves the size as
// it was).
void ApplyIconSize(CommandBar& bar, int size);
// Stores the class as the user setting "ShowIconSize".
void SaveIconSize(int size);
// The view commands' change: the standard toolbar (bar 2) takes the size, the choice is stored and
// the bars are laid out again.
void SetToolbarIconSize(CommandBars& bars, int size);

} // namespace mdlSystem
