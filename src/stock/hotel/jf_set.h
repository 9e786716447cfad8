#pragma once
// The room-billing time settings: eleven texts kept with the account set's parameters (codes
// JFSet0 to JFSet10 of Pub_ParmSet). Index 1 is the time of day after which half a day is charged,
// 3 the grace minutes on those times, 8 the minutes a checked-out room counts as being cleaned.
// A setting the account set does not hold is empty text; every reader takes empty text.
#include <QString>
#include <array>

extern std::array<QString, 11> gJFSet;

namespace mdlHotel {

// Reads the settings from the account set's loaded parameters (gParmCache), without adding rows.
void LoadJFSet();

} // namespace mdlHotel
