#pragma once
// Shows the program's message boxes as windows. Called once at start-up.

namespace mdlMsgBoxUi {

void InstallMsgBoxUi();

} // namespace mdlMsgBoxUi
