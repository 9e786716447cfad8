#pragma once
// Shows the program's input boxes as windows. Called once at start-up.

namespace mdlInputBoxUi {

void InstallInputBoxUi();

} // namespace mdlInputBoxUi
