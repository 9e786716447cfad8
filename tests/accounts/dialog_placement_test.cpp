// Where the dialogs of the account sets appear: over the window that owns them, the login in the
// middle of the screen; and the backup dialog's Enter key backs up.
#include "accounts/dlg_back_restore.h"
#include "accounts/frm_login_db.h"
#include "accounts_fixture.h"
#include "security/frm_login.h"

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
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

// The backup dialog and the connection settings name the editions as they run here: a single-user
// data file and a database server, by their engines, never engines this program does not use.
TEST(DialogTexts, EditionsAreNamedByTheEnginesInUse) {
    AppFolder folder(1);
    gSettings.DftPathBackup = folder.work;
    const auto texts = [](const QWidget& w) {
        QStringList all{w.windowTitle()};
        for (const QLabel* l : w.findChildren<QLabel*>())
            all << l->text();
        for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
            all << b->text() << b->toolTip();
        for (const QGroupBox* g : w.findChildren<QGroupBox*>())
            all << g->title();
        return all.join(QLatin1Char('\n'));
    };
    const auto expectNoForeignEngine = [](const QString& all) {
        for (const char* foreign : {"SQL Server", "SQLServer", "Access", "安装SQL的"})
            EXPECT_FALSE(all.contains(QLatin1String(foreign))) << foreign << " in:\n" << all.toStdString();
    };
    auto conn = std::make_shared<vdb::Vollex11Conn>();
    conn->DataSource = QDir(folder.work).filePath(QStringLiteral("a.sys"));
    dlgBackRestore backup;
    backup.Init(conn, 0);
    EXPECT_TRUE(backup.optDbType[0]->isChecked());
    EXPECT_EQ(backup.optDbType[0]->text(), QStringLiteral("&1.单机版数据文件(SQLite)"));
    EXPECT_EQ(backup.optDbType[1]->text(), QStringLiteral("&2.网络版数据库服务器(PostgreSQL)"));
    expectNoForeignEngine(texts(backup));

    frmLoginDB settings;
    vdb::Vollex11Conn c;
    c.DBType = 1;
    c.DataSource = QStringLiteral("127.0.0.1");
    settings.Init(c);
    EXPECT_TRUE(settings.lblMsg->text().contains(QStringLiteral("PostgreSQL")));
    expectNoForeignEngine(texts(settings));
}
