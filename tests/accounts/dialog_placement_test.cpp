// Where the dialogs of the account sets appear: over the window that owns them, the login in the
// middle of the screen; and the backup dialog's Enter key backs up.
#include "accounts/dlg_back_restore.h"
#include "accounts/frm_login_db.h"
#include "accounts_fixture.h"
#include "security/frm_login.h"

#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

using apptest::AppFolder;

namespace {

// Within a few pixels: frames differ by their decorations only.
void expectCentredOver(const QWidget& w, const QRect& over, const char* what) {
    const QPoint d = w.frameGeometry().center() - over.center();
    EXPECT_LE(std::abs(d.x()), 4) << what << " x off by " << d.x();
    EXPECT_LE(std::abs(d.y()), 4) << what << " y off by " << d.y();
}

} // namespace

TEST(DialogPlacement, DialogsOpenOverTheirOwnerAndTheLoginMidScreen) {
    AppFolder folder(1);
    gSettings.DftPathBackup = folder.work;
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("owner"));
    owner.setGeometry(20, 30, 560, 420); // away from the screen's middle
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const QRect screen = owner.screen()->availableGeometry();
    ASSERT_GT((owner.frameGeometry().center() - screen.center()).manhattanLength(), 100);

    {
        frmLoginDB dlg(&owner);
        vdb::Vollex11Conn c;
        c.DBType = 1;
        c.DataSource = QStringLiteral("127.0.0.1");
        dlg.Init(c);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        expectCentredOver(dlg, owner.frameGeometry(), "connection settings");
        dlg.reject();
    }
    {
        auto conn = std::make_shared<vdb::Vollex11Conn>();
        for (int operation : {0, 1}) {
            dlgBackRestore dlg(&owner);
            dlg.Init(conn, operation);
            dlg.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            expectCentredOver(dlg, owner.frameGeometry(), "backup and restore");
            // Enter runs the dialog's own operation, not "打开".
            QPushButton* own = operation == 0 ? dlg.cmdBackup : dlg.cmdRestore;
            EXPECT_TRUE(own->isDefault());
            EXPECT_FALSE(dlg.cmdBrowFolder->isDefault());
            EXPECT_FALSE(dlg.cmdBrowFolder->autoDefault());
            dlg.reject();
        }
    }
    {
        frmLogin login(&owner);
        login.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
        expectCentredOver(login, screen, "login");
        login.reject();
    }
}
