// The program's one installation of the links: every link a window or service stands behind is
// filled, and the data layer's password and permission questions reach the security layer.
#include "accounts/accounts_links.h"
#include "app/app_links.h"
#include "app/session.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "data/data_links.h"
#include "platform/db/schema_def.h"
#include "program_links.h"
#include "records/list/frm_document.h"
#include "security/security_links.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
class ProgramLinksTest : public vrtest::DbTest {};

TEST(ProgramLinks, EveryWindowAndServiceLinkIsFilled) {
    mdlLinks::KeepLinks<CoreLinks> core(mdlLinks::Core());
    mdlLinks::KeepLinks<AppLinks> app(mdlLinks::App());
    mdlLinks::KeepLinks<DataLinks> data(mdlLinks::Data());
    mdlLinks::KeepLinks<AccountsLinks> accounts(mdlLinks::Accounts());
    mdlLinks::KeepLinks<SecurityLinks> security(mdlLinks::Security());
    InstallProgramLinks();
    const CoreLinks& c = mdlLinks::Core();
    EXPECT_TRUE(c.msgBox && c.inputBox && c.fileDialogs && c.defaultFolder);
    EXPECT_FALSE(c.now || c.workPeriod); // the system clock and the default period
    const AppLinks& a = mdlLinks::App();
    EXPECT_TRUE(a.createMainWindow && a.showWzdFile && a.initGridDispFromDB);
    EXPECT_EQ(a.mainWindow, nullptr); // linked by the main window itself once it is made
    EXPECT_FALSE(a.endProgram);
    EXPECT_TRUE(mdlLinks::Data().permissions && mdlLinks::Data().verifyPassword);
    const AccountsLinks& s = mdlLinks::Accounts();
    EXPECT_TRUE(s.showWzdFileWindow && s.offerBackup && s.closeDocuments);
    EXPECT_FALSE(s.runModal); // exec()
    EXPECT_TRUE(mdlLinks::Security().showUserRecords);
}

// Before the account set is restored or compacted, the lists opened beside the main window close
// with the documents inside it: they read the account set through readers of their own.
TEST(ProgramLinks, ClosingTheDocumentsClosesTheListsBesideTheMainWindow) {
    mdlLinks::KeepLinks<CoreLinks> core(mdlLinks::Core());
    mdlLinks::KeepLinks<AppLinks> app(mdlLinks::App());
    mdlLinks::KeepLinks<DataLinks> data(mdlLinks::Data());
    mdlLinks::KeepLinks<AccountsLinks> accounts(mdlLinks::Accounts());
    mdlLinks::KeepLinks<SecurityLinks> security(mdlLinks::Security());
    InstallProgramLinks();
    MsgBoxCapture box;
    QPointer<frmDocument> list = new frmDocument(QStringLiteral("dlgCustomer"));
    list->setWindowFlag(Qt::Window, true);
    list->setAttribute(Qt::WA_DeleteOnClose, true);
    list->show();
    ASSERT_TRUE(mdlLinks::Accounts().closeDocuments);
    EXPECT_TRUE(mdlLinks::Accounts().closeDocuments());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(list);
    delete list.data();
}

TEST_P(ProgramLinksTest, PasswordsOfTheShippedAdministratorAreVerifiedThroughSecurity) {
    QString err;
    ASSERT_TRUE(vrtest::MakeShipped(conn(), QStringLiteral("tmpvr"), &err)) << err.toStdString();
    mdlLinks::KeepLinks<CoreLinks> core(mdlLinks::Core());
    mdlLinks::KeepLinks<AppLinks> app(mdlLinks::App());
    mdlLinks::KeepLinks<DataLinks> data(mdlLinks::Data());
    mdlLinks::KeepLinks<AccountsLinks> accounts(mdlLinks::Accounts());
    gSession.DbConn = db->conn;
    bool hasRight = false;
    // Before the links are installed, no password is ever accepted.
    mdlLinks::Data() = {};
    {
        MsgBoxCapture boxes;
        EXPECT_FALSE(mdlSystem::CheckUserPwd(QStringLiteral("Admin"), QString(), 0, 0, hasRight));
    }
    InstallProgramLinks();
    MsgBoxCapture boxes; // after the installation, which links the window message box
    EXPECT_TRUE(mdlSystem::CheckUserPwd(QStringLiteral("Admin"), QString(), 0, 0, hasRight));
    EXPECT_FALSE(mdlSystem::CheckUserPwd(QStringLiteral("Admin"), QStringLiteral("guess"), 0, 0, hasRight));
    gSession.DbConn.reset();
}

VR_INSTANTIATE_DB_TEST(ProgramLinksTest);
} // namespace
