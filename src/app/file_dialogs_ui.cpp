/*
 * Turns dialog requests into Qt file and folder dialogs and hands back the chosen paths. Each
 * provider method makes a dialog on the stack, passes it to its set-up function, runs it modally
 * and reads the selection. Open and save share one base set-up and then add their own modes; the
 * folder dialog is set up separately. Nothing is kept between calls, and a cancelled dialog yields
 * an empty result.
 */
#include "app/file_dialogs_ui.h"

#include "app/main_window_link.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace mdlFileDialogUi {
namespace {

// Qt separates paths with forward slashes; on a Unix system a backslash would count as part of a
// name.
QString NativeFolder(QString folder) {
    folder.replace(u'\\', u'/');
    return folder;
}

void SetUpFileDialog(QFileDialog& dialog, const mdlFile::FileDialogRequest& request) {
    dialog.setWindowTitle(request.title);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(ToNameFilters(request.filter));
    dialog.setDefaultSuffix(request.defaultExt);
    // Without a requested folder the dialog keeps its own starting directory.
    if (!request.folder.isEmpty()) dialog.setDirectory(NativeFolder(request.folder));
    dialog.selectFile(request.fileName);
}

} // namespace

QStringList ToNameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(u'|');
    // Steps over label and pattern pairs; a last label without a pattern is dropped. "Text|*.txt;
    // *.csv|All" gives the single entry "Text (*.txt *.csv)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        // A part holding only blanks passes SkipEmptyParts and becomes empty only by the trimming,
        // so it is removed here.
        patterns.removeAll(QString());
        if (patterns.isEmpty()) continue;
        result << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    if (result.isEmpty()) result << QStringLiteral("(*)");
    return result;
}

void SetUpOpenDialog(QFileDialog& dialog, const mdlFile::FileDialogRequest& request) {
    SetUpFileDialog(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a missing file comes back as typed, so one file may be any file.
    dialog.setFileMode(request.flags & mdlFile::OFN_ALLOWMULTISELECT ? QFileDialog::ExistingFiles
                                                                     : QFileDialog::AnyFile);
}

void SetUpSaveDialog(QFileDialog& dialog, const mdlFile::FileDialogRequest& request) {
    SetUpFileDialog(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // mdlFile::ShowSaveFileDialog asks itself, through the program's message box.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
}

void SetUpFolderDialog(QFileDialog& dialog, const mdlFile::FolderDialogRequest& request) {
    dialog.setWindowTitle(request.title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!request.initialFolder.isEmpty()) {
        const QString folder = NativeFolder(request.initialFolder);
        const QFileInfo info(folder);
        // Open in the folder above with the folder itself selected.
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(folder);
    }
}

QStringList QtFileDialogProvider::OpenFiles(const mdlFile::FileDialogRequest& request) {
    QFileDialog dialog(mdlMainWnd::Owner());
    SetUpOpenDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QString QtFileDialogProvider::SaveFile(const mdlFile::FileDialogRequest& request) {
    QFileDialog dialog(mdlMainWnd::Owner());
    SetUpSaveDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

QString QtFileDialogProvider::Folder(const mdlFile::FolderDialogRequest& request) {
    // The request's own owner goes first, so the dialog is modal over the window that asked.
    QFileDialog dialog(request.owner ? request.owner : mdlMainWnd::Owner());
    SetUpFolderDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    // Cleaning drops doubled separators and resolves dots: "/data//books/../new" comes back as
    // "/data/new".
    return files.isEmpty() ? QString() : QDir::cleanPath(files.front());
}

} // namespace mdlFileDialogUi
