#pragma once
// The Open dialog answered with a path the test sets (empty: cancelled); the other dialogs cancelled.
#include "core/file_dialogs.h"

#include <QStringList>

namespace vrtest {

class FixedFileDialog : public mdlFile::FileDialogProvider {
public:
    QString path;
    int asked = 0;
    QStringList OpenFiles(const mdlFile::FileDialogRequest&) override {
        ++asked;
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
    QString SaveFile(const mdlFile::FileDialogRequest&) override { return QString(); }
    QString Folder(const mdlFile::FolderDialogRequest&) override { return QString(); }
};

} // namespace vrtest
