// The data layer's password and permission questions reach the security layer once it is installed.
#include "app/session.h"
#include "core/msg_box.h"
#include "data/data_scope.h"
#include "platform/db/schema_def.h"
#include "security/lower_layer_links.h"
#include "support/db_test_support.h"

namespace {
class LowerLayerLinksTest : public vrtest::DbTest {};

TEST_P(LowerLayerLinksTest, PasswordsOfTheShippedAdministratorAreVerifiedThroughSecurity) {
    QString err;
    ASSERT_TRUE(
        vdb::MakeDatabase(conn(), QStringLiteral(VR_SOURCE_DIR "/schema"), QStringLiteral("tmpvr"), &err))
        << err.toStdString();
    gSession.DbConn = db->conn;
    MsgBoxCapture boxes;
    bool hasRight = false;
    // Before the security layer is installed, no password is ever accepted.
    mdlSystem::SetPasswordVerifier({});
    EXPECT_FALSE(mdlSystem::CheckUserPwd(QStringLiteral("Admin"), QString(), 0, 0, hasRight));
    mdlSecurity::InstallIntoLowerLayers();
    ASSERT_NE(mdlSystem::GetPermissionSource(), nullptr);
    EXPECT_TRUE(mdlSystem::CheckUserPwd(QStringLiteral("Admin"), QString(), 0, 0, hasRight));
    EXPECT_FALSE(mdlSystem::CheckUserPwd(QStringLiteral("Admin"), QStringLiteral("guess"), 0, 0, hasRight));
    mdlSystem::SetPermissionSource(nullptr);
    mdlSystem::SetPasswordVerifier({});
    gSession.DbConn.reset();
}

VR_INSTANTIATE_DB_TEST(LowerLayerLinksTest);
} // namespace
