#pragma once
// Hands the permission checks and the password verifier to the layers below security, which
// cannot include it. Called once at start-up.

namespace mdlSecurity {

void InstallIntoLowerLayers();

} // namespace mdlSecurity
