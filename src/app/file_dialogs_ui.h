#pragma once
// The file and folder dialogs as windows, owned by the main window. The fileDialogs link of core.
#include "core/file_dialogs.h"

#include <QStringList>

class QFileDialog;

namespace mdlFileDialogUi {

// "label|pattern|label|pattern" to Qt's name filters: each label with its patterns in a
// trailing "(…)" that the dialog reads and hides. An empty filter lists every file.
QStringList ToNameFilters(const QString& filter);

// Sets a dialog up for a request (kept apart from exec so the set-up can be checked).
void SetUpOpenDialog(QFileDialog& dialog, const mdlFile::FileDialogRequest& request);
void SetUpSaveDialog(QFileDialog& dialog, const mdlFile::FileDialogRequest& request);
void SetUpFolderDialog(QFileDialog& dialog, const mdlFile::FolderDialogRequest& request);

class QtFileDialogProvider : public mdlFile::FileDialogProvider {
public:
    QStringList OpenFiles(const mdlFile::FileDialogRequest& request) override;
    QString SaveFile(const mdlFile::FileDialogRequest& request) override;
    QString Folder(const mdlFile::FolderDialogRequest& request) override;
};

} // namespace mdlFileDialogUi
