// One account set from its creation to a restore, as its user goes through it: created through the
// manager's command, opened in the manager window with a login, a row added, backed up, changed,
// restored, and a damaged backup refused.
#include "account_set_test_support.h"
#include "accounts/backup_restore.h"
#include "accounts/dlg_back_restore.h"
#include "accounts/dlg_wzd_file.h"
#include "data/grid_disp.h"
#include "platform/grid/flex_grid.h"
#include "security/perm_cache.h"

#include <QAction>
#include <QProgressBar>
#include <QToolBar>

using acctest::ManagerWindowTest;
using apptest::ProgramEnded;
using mdlAccountSet::DbListRow;

namespace {

const QString kRestoreFailed = QStringLiteral("导入数据库失败 失败原因!\r\n");

class AccountSetScenarioTest : public ManagerWindowTest {
protected:
    QString backupFolder;

    void SetUp() override {
        ManagerWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        backupFolder = QDir(folder->work).filePath(QStringLiteral("Backup"));
        gSettings.DftPathBackup = backupFolder;
    }

    // The manager window: the row of code chosen, OK pressed, Admin logged in with no password.
    void openAndLogIn(const QString& code) {
        gSession.DbConn.reset();
        gSession.UserName.clear();
        dlgWzdFile w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        FlexGrid* g = w.grdPage;
        const int col = g->ColIndex(QStringLiteral("DBName"));
        const int r = g->FindRow(code, -1, col);
        ASSERT_GE(r, g->FixedRows()) << code.toStdString();
        QTest::mouseClick(g->ViewFor(r, col)->viewport(), Qt::LeftButton, {},
                          g->ViewFor(r, col)->visualRect(g->Model()->index(r, col)).center());
        answerLogin(QStringLiteral("Admin"), QString());
        QTest::mouseClick(w.tbrTop->widgetForAction(w.Button(QStringLiteral("OK"))), Qt::LeftButton);
        ASSERT_EQ(w.ModalResult, 2) << folder->boxes.LastPrompt().toStdString();
        EXPECT_FALSE(w.isVisible());
        ASSERT_TRUE(gSession.DbConn && gSession.DbConn->IsOpen());
        EXPECT_EQ(gSession.UserName, QStringLiteral("Admin"));
        EXPECT_EQ(gSession.DBName, code);
    }

    QString rowName(int id) {
        return gSession.DbConn->Scalar(QStringLiteral("Select Name From Sys_Info Where ID=?"), {id})
            .toString();
    }
    void setRowName(int id, const QString& name) {
        ASSERT_TRUE(
            gSession.DbConn->ExecuteP(QStringLiteral("Update Sys_Info Set Name=? Where ID=?"), {name, id}))
            << gSession.DbConn->LastError().toStdString();
    }

    // The backup dialog's Backup button with the proposed name; returns the file written.
    QString backUpThroughDialog() {
        QString file;
        folder->boxes.Clear();
        folder->script.steps.push_back([&](QDialog& d) {
            auto& dlg = static_cast<dlgBackRestore&>(d);
            file = QDir(dlg.cmbFilePath->currentText()).filePath(dlg.txtFileName->text());
            QTest::mouseClick(dlg.cmdBackup, Qt::LeftButton);
            EXPECT_TRUE(dlg.mblnSuccess) << folder->boxes.LastPrompt().toStdString();
            // The buttons are back.
            EXPECT_TRUE(dlg.cmdClose->isEnabled());
            QTest::mouseClick(dlg.cmdClose, Qt::LeftButton);
        });
        mdlSystem::ShowBackRestore(0, 1);
        EXPECT_EQ(folder->boxes.Count(), 1);
        EXPECT_TRUE(folder->boxes.LastPrompt().endsWith(QStringLiteral("备份成功！")))
            << folder->boxes.LastPrompt().toStdString();
        return file;
    }

    // The restore dialog answered Yes, the file typed in, Restore pressed; true when the program ended
    // (what a successful restore does).
    bool restoreThroughDialog(const QString& file) {
        folder->boxes.Clear();
        return RestoreFileThroughDialog(*folder, file);
    }

    static QString writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
        return path;
    }
};

} // namespace

TEST_P(AccountSetScenarioTest, CreateOpenBackUpChangeRestoreAndRefuseDamagedBackups) {
    // Created through the manager's command.
    const QString code = uniqueCode(QStringLiteral("scen"));
    answerNameDialog(code, QStringLiteral("一号车间"));
    const std::optional<DbListRow> created = mdlAccountSet::CreateAccountSet(QStringLiteral("帐套"));
    ASSERT_TRUE(created.has_value()) << folder->boxes.LastPrompt().toStdString();
    ASSERT_EQ(created->DBName, code);

    // Opened in the manager window, a row added by the logged-in user.
    folder->boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(openAndLogIn(code));
    const int id = gSession.DbConn->Scalar(QStringLiteral("Select Max(ID) From Sys_Info")).toInt() + 1;
    ASSERT_TRUE(
        gSession.DbConn->ExecuteP(QStringLiteral("Insert Into Sys_Info (ID, Code, Name) Values (?, 'S1', ?)"),
                                  {id, QStringLiteral("原值")}))
        << gSession.DbConn->LastError().toStdString();

    // Backed up; the user goes on working in the same account set and changes the row.
    const QString backup = backUpThroughDialog();
    ASSERT_TRUE(QFileInfo(backup).isFile()) << backup.toStdString();
    EXPECT_EQ(QFileInfo(backup).absolutePath(), QFileInfo(backupFolder).absoluteFilePath());
    ASSERT_TRUE(gSession.DbConn->IsOpen()) << "the backup left the session's account set closed";
    ASSERT_NO_FATAL_FAILURE(setRowName(id, QStringLiteral("改过")));
    ASSERT_EQ(rowName(id), QStringLiteral("改过"));

    // Restored: the program ends, and at the next start the row is back as it was.
    EXPECT_TRUE(restoreThroughDialog(backup)) << folder->boxes.LastPrompt().toStdString();
    ASSERT_EQ(folder->boxes.Count(), 2);
    EXPECT_EQ(folder->boxes.Messages()[0].prompt, QStringLiteral("恢复必须关掉当前窗口,是否继续恢复？"));
    EXPECT_TRUE(
        folder->boxes.LastPrompt().endsWith(QStringLiteral("恢复成功！请重新启动系统 使恢复的数据生效！")))
        << folder->boxes.LastPrompt().toStdString();
    folder->boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(openAndLogIn(code));
    EXPECT_EQ(rowName(id), QStringLiteral("原值"));
    EXPECT_EQ(listCount(code), 1);

    // Damaged backups: the changed row stays and the user is told why.
    ASSERT_NO_FATAL_FAILURE(setRowName(id, QStringLiteral("改过")));
    QByteArray head;
    {
        QFile in(backup);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        head = in.read(in.size() / 8);
    }
    const QString truncated = writeFile(QDir(folder->work).filePath(QStringLiteral("truncated.bak")), head);
    const QString garbage =
        writeFile(QDir(folder->work).filePath(QStringLiteral("garbage.bak")), QByteArray(20000, '\x5a'));
    for (const QString& file : {truncated, garbage}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(restoreThroughDialog(file));
        ASSERT_EQ(folder->boxes.Count(), 2);
        const MsgBoxRequest& m = folder->boxes.Messages()[1];
        EXPECT_TRUE(m.prompt.startsWith(kRestoreFailed)) << m.prompt.toStdString();
        EXPECT_GT(m.prompt.trimmed().size(), kRestoreFailed.trimmed().size()); // the reason follows
        EXPECT_EQ(m.Icon(), vbExclamation);
        ASSERT_NO_FATAL_FAILURE(openAndLogIn(code));
        EXPECT_EQ(rowName(id), QStringLiteral("改过"));
    }
    // Nothing of the failed attempts is left beside the account set.
    if (!isPg()) {
        const QStringList files = QDir(folder->work).entryList({code + QStringLiteral("*")}, QDir::Files);
        for (const QString& f : files)
            EXPECT_TRUE(f == code + QStringLiteral(".sys") || f.startsWith(code + QStringLiteral(".sys-")))
                << f.toStdString();
    } else {
        EXPECT_EQ(gSession.DbMngConn
                      ->Scalar(QStringLiteral("Select Count(*) From pg_database Where datname Like ?"),
                               {code + QStringLiteral("_%")})
                      .toInt(),
                  0);
    }
}

VR_INSTANTIATE_DB_TEST(AccountSetScenarioTest);
