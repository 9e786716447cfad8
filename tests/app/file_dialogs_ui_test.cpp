/*
 * Checks how a file dialog request becomes a configured QFileDialog and what the caller gets back
 * once the dialog is answered. The filter and set-up tests show nothing: they read back the
 * returned list or the dialog's properties. The last test puts the Qt provider into the shared
 * links and runs real modal dialogs, so each answer has to be queued before the call that blocks.
 */
#include "app/file_dialogs_ui.h"
#include "core/core_links.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

using namespace mdlFileDialogUi;

// Labels and patterns alternate between the bars. The label is kept whole, even with a pattern in
// its own brackets, and the semicolons of the pattern become spaces: "*.xls;*.xlsx;" ends as
// "(*.xls *.xlsx)", the trailing semicolon adding no empty pattern. An empty filter still gives
// one entry that matches everything.
TEST(FileDialogsUi, NameFiltersFromLabelAndPatternPairs) {
    struct Case {
        QString filter;
        QStringList expected;
    } cases[] = {
        {"", {"(*)"}},
        {"备份文件(*.bak)|*.bak|所有文件(*.*)|*.*", {"备份文件(*.bak) (*.bak)", "所有文件(*.*) (*.*)"}},
        {"电子表格文件Excel(*.xls;*.xlsx)|*.xls;*.xlsx;", {"电子表格文件Excel(*.xls;*.xlsx) (*.xls *.xlsx)"}},
        {"所有图片文件|*.jpg;*.bmp;*.png;*.ico;*.jpeg;*.gif;|所有文件(*.*)|*.*",
         {"所有图片文件 (*.jpg *.bmp *.png *.ico *.jpeg *.gif)", "所有文件(*.*) (*.*)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        EXPECT_EQ(ToNameFilters(c.filter), c.expected);
    }
}

TEST(FileDialogsUi, DialogsAreSetUpFromTheRequest) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    mdlFile::FileDialogRequest request;
    request.title = "选用备份文件";
    request.filter = "备份文件(*.bak)|*.bak|所有文件(*.*)|*.*";
    request.defaultExt = "bak";
    request.folder = dir.path();
    request.fileName = "set.bak";

    QFileDialog open;
    SetUpOpenDialog(open, request);
    EXPECT_EQ(open.windowTitle(), request.title);
    EXPECT_EQ(open.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open.fileMode(), QFileDialog::AnyFile); // typed names of missing files pass
    EXPECT_EQ(open.nameFilters().size(), 2);
    // Starts with the first entry, shown with its label only.
    EXPECT_EQ(open.selectedNameFilter(), "备份文件(*.bak)");
    EXPECT_EQ(open.defaultSuffix(), "bak");
    EXPECT_EQ(open.directory().absolutePath(), QDir(dir.path()).absolutePath());

    // The same request with one flag more, so the change from AnyFile to ExistingFiles comes from
    // that flag alone.
    request.flags |= mdlFile::OFN_ALLOWMULTISELECT;
    QFileDialog multi;
    SetUpOpenDialog(multi, request);
    EXPECT_EQ(multi.fileMode(), QFileDialog::ExistingFiles);

    QFileDialog save;
    SetUpSaveDialog(save, request);
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(save.testOption(QFileDialog::DontConfirmOverwrite)); // asked through MsgBox instead

    const QString chinese = dir.path() + "/备份 文件夹";
    ASSERT_TRUE(QDir().mkpath(chinese));
    QFileDialog folder;
    SetUpFolderDialog(folder, {nullptr, QString(), chinese});
    EXPECT_EQ(folder.fileMode(), QFileDialog::Directory);
    // The requested folder is the child, yet the dialog has to stand in its parent.
    EXPECT_EQ(folder.directory().absolutePath(), QDir(dir.path()).absolutePath());
}

namespace {

// Answers the next modal file dialog: selects the name and accepts, or rejects when name is empty.
void AnswerNextDialog(const QString& name) {
    // The timer fires in the event loop the modal dialog starts, so this is called before the
    // dialog is shown. The name is captured by copy because this function has returned by then.
    QTimer::singleShot(0, [name] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(name);
        // QFileDialog's accept is protected; the call through QDialog is public and, being
        // virtual, still reaches it.
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as the Open button does
    });
}

} // namespace

TEST(FileDialogsUi, RealDialogsReturnTheChoiceOrNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    mdlLinks::KeepLinks keep(mdlLinks::Core());
    mdlLinks::Core().fileDialogs = std::make_shared<QtFileDialogProvider>();

    // No such file is made: the open dialog has to return the typed path all the same.
    const QString typed = dir.path() + "/typed-but-missing.xls";
    AnswerNextDialog(typed);
    EXPECT_EQ(mdlFile::ShowOpenFileDialog(dir.path() + "/", "xls"), typed);

    AnswerNextDialog(QString());
    EXPECT_EQ(mdlFile::ShowSaveFileDialog(dir.path() + "/", "bak"), QString());

    const QString target = dir.path() + "/新备份.bak";
    AnswerNextDialog(target);
    EXPECT_EQ(mdlFile::ShowSaveFileDialog(dir.path() + "/", "bak"), target);
}
