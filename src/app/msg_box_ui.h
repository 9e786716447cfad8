#pragma once
// Shows the program's message boxes as windows (the msgBox link of core).
struct MsgBoxRequest;

namespace mdlMsgBoxUi {

int ShowMsgBox(const MsgBoxRequest& request);

} // namespace mdlMsgBoxUi
