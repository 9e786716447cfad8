#pragma once
// The logged-in user's rights as the data layer asks for them (its permissions link).
#include "data/data_scope.h"

namespace mdlSecurity {

mdlSystem::PermissionSource* UserPermissions();

} // namespace mdlSecurity
