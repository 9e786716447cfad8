/*
 * Lets the data layer ask for the user's rights through the PermissionSource interface. One object
 * without state of its own passes each call to the mdlSystem function of the same name; only
 * InitUserGroupPerm does more, dropping the kept scopes before they are loaded.
 */
#include "security/user_permissions.h"

#include "security/perm_cache.h"
#include "security/perm_check.h"

namespace mdlSecurity {
namespace {
class Permissions final : public mdlSystem::PermissionSource {
public:
    int GetGroupPermBase(const QString& table) override { return int(mdlSystem::GetGroupPermBase(table)); }
    QString GetGroupPermList(int base, int moduleId) override {
        return mdlSystem::GetGroupPermList(base, moduleId);
    }
    bool IsOperDenied(int commandId, int position) override {
        return mdlSystem::IsOperDenied(commandId, position);
    }
    bool HasUserOperPerm(int userId, int commandCode, int position) override {
        return mdlSystem::HasUserOperPerm(userId, commandCode, position);
    }
    // Called once a group scope was saved: what was kept of the scopes is read again.
    void InitUserGroupPerm(int base, int userId) override {
        mdlSystem::ForgetGroupScopes();
        mdlSystem::InitUserGroupPerm(base, userId);
    }
};
} // namespace

mdlSystem::PermissionSource* UserPermissions() {
    // Built at the first call and shared by all callers, who must not delete it.
    static Permissions permissions;
    return &permissions;
}

} // namespace mdlSecurity
