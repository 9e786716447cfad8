// Backup and restore chosen from the main window's file menu, on both engines.
#include "shell_fixture.h"

#include "accounts/dlg_back_restore.h"
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using apptest::AppFolder;
using apptest::ProgramEnded;

namespace {

// Backs up a one-row account set through the menu, changes the row, restores, and checks that the
// first value is back. SetUp writes the row and points the backup folder into the test's work
// directory, so the test can build the file's path from the name the dialog proposes. The steps
// depend on their order: the restore reads the file the backup wrote, and rowName then reads the
// result over a separate connection.
class FrmMainBackupTest : public shelltest::AccountSetTest {
protected:
    void SetUp() override {
        AccountSetTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked here before conn() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(
            conn().ExecuteP(QStringLiteral("Insert Into Sys_Info (ID, Code, Name) Values (1, 'C1', ?)"),
                            {QStringLiteral("原值")}));
        gSettings.DftPathBackup = QDir(folder->work).filePath(QStringLiteral("Backup"));
    }
    QString rowName() {
        auto c = db->OpenAnother();
        // The error text takes the place of the name, so the caller's comparison fails and prints
        // the reason.
        if (!c->IsOpen()) return QStringLiteral("<cannot open: %1>").arg(c->LastError());
        return c->Scalar(QStringLiteral("Select Name From Sys_Info Where ID=1")).toString();
    }
    // The menu entry as the user chooses it.
    static void choose(frmMain& w, int id) {
        CommandBarControl* c = w.CmdBars->ActiveMenuBar()->FindControl(id, true);
        // A failure here leaves only this helper; the test itself stops at its check of
        // shownDialog().
        ASSERT_TRUE(c && c->Action());
        c->Action()->trigger();
    }
    static dlgBackRestore* shownDialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<dlgBackRestore*>(w); d && d->isVisible()) return d;
        return nullptr;
    }
};

TEST_P(FrmMainBackupTest, BackupAndRestoreFromTheFileMenu) {
    frmMain w;
    choose(w, 1186);
    dlgBackRestore* dlg = shownDialog();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->cmdBackup->isVisible());
    EXPECT_FALSE(dlg->cmdRestore->isVisible());
    const QString file = QDir(gSettings.DftPathBackup).filePath(dlg->txtFileName->text());
    QTest::mouseClick(dlg->cmdBackup, Qt::LeftButton);
    EXPECT_TRUE(dlg->mblnSuccess) << folder->boxes.LastPrompt().toStdString();
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    dlg->close();

    {
        auto c = db->OpenAnother();
        ASSERT_TRUE(
            c->ExecuteP(QStringLiteral("Update Sys_Info Set Name=? Where ID=1"), {QStringLiteral("改过")}));
    }
    // Queued ahead, since the restore asks its question while the click is still being handled.
    folder->boxes.Queue({vbYes});
    choose(w, 1187);
    dlg = shownDialog();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->cmdRestore->isVisible());
    dlg->txtFileName->setText(file);
    bool ended = false;
    try {
        QTest::mouseClick(dlg->cmdRestore, Qt::LeftButton);
    } catch (const ProgramEnded&) {
        ended = true; // a restore ends the program, which starts again on the restored account set
    }
    EXPECT_TRUE(ended) << folder->boxes.LastPrompt().toStdString();
    EXPECT_EQ(rowName(), QStringLiteral("原值"));
}

VR_INSTANTIATE_DB_TEST(FrmMainBackupTest);

} // namespace
