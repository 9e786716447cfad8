// The equipment branches of the after-save rules: upkeep, cost and custody records.
#include "records/rules/rel_dispatch.h"

namespace mdlControl {

void installEquipRelBranches() {}

} // namespace mdlControl
