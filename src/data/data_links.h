#pragma once
// Every call the data layer makes into the layers above it, in one place. The program fills these
// links at start-up (src/main.cpp); tests fill them through the same struct (mdlLinks::KeepLinks).
#include "data/data_scope.h"

struct DataLinks {
    // The logged-in user's rights (security layer); null: no table has group rights, nothing is denied.
    mdlSystem::PermissionSource* permissions = nullptr;
    // Whether a typed password matches a stored one; empty: every check fails, so no stored text is
    // ever compared raw.
    mdlSystem::PasswordVerifier verifyPassword;
};

namespace mdlLinks {

DataLinks& Data();

} // namespace mdlLinks
