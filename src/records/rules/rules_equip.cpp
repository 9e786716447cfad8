// The equipment branches of the after-save rules, by topic.
#include "records/rules/equip_rules.h"
#include "records/rules/rel_dispatch.h"

namespace mdlControl {

void installEquipRelBranches() {
    installEquipUpkeepBranches();
    installEquipCustodyBranches();
}

} // namespace mdlControl
