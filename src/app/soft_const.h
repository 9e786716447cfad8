#pragma once
// The product constants of this variant.

namespace mdlSoftParm {

// Sets gSoftID, gSoftName, gEditionName, gHideBOM, gShowRelCG and the application title.
void InitSoftConst();

} // namespace mdlSoftParm
