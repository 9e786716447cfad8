#pragma once
// Shows the program's input boxes as windows (the inputBox link of core).
#include "core/input_box.h"

namespace mdlInputBoxUi {

std::optional<QString> ShowInputBox(const InputBoxRequest& request);

} // namespace mdlInputBoxUi
