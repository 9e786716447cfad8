/*
 * Copies the settings out of gParmCache; later cache changes need another LoadJFSet call.
 */
#include "stock/hotel/jf_set.h"

#include "app/sys_parms.h"

std::array<QString, 11> gJFSet;

namespace mdlHotel {

void LoadJFSet() {
    for (int i = 0; i < int(gJFSet.size()); ++i)
        gJFSet[i] = gParmCache.value(QStringLiteral("JFSet%1").arg(i));
}

} // namespace mdlHotel
