#pragma once
// The one way of asking the user for a file or a folder. Core shows no window: the dialogs go
// through the fileDialogs link (core_links.h); without one every dialog counts as cancelled.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace mdlFile {

// Dialog flags, as the callers have always passed them.
enum DialogFlags : int {
    OFN_OVERWRITEPROMPT = 0x2,
    OFN_HIDEREADONLY = 0x4,
    OFN_ALLOWMULTISELECT = 0x200,
    OFN_PATHMUSTEXIST = 0x800,
    OFN_EXPLORER = 0x80000,
};
constexpr int kFileDialogFlags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;

struct FileDialogRequest {
    QString title;
    // Label and pattern pairs separated by "|"; a pattern may hold several wildcards joined by ";".
    // Empty: every file is listed.
    QString filter;
    QString defaultExt;
    QString folder;   // starting folder, may be empty
    QString fileName; // proposed file name, may be empty
    int flags = kFileDialogFlags;
};

struct FolderDialogRequest {
    QWidget* owner = nullptr; // nullptr: the main window
    QString title;
    QString initialFolder; // selected when the picker opens, may be empty
};

class FileDialogProvider {
public:
    virtual ~FileDialogProvider() = default;
    // The chosen files with their full paths; empty when cancelled.
    virtual QStringList OpenFiles(const FileDialogRequest& request) = 0;
    // The chosen path; empty when cancelled. The provider does not ask about overwriting:
    // ShowSaveFileDialog does, so the question is the same on every provider.
    virtual QString SaveFile(const FileDialogRequest& request) = 0;
    // The chosen folder; empty when cancelled.
    virtual QString Folder(const FolderDialogRequest& request) = 0;
};

// The default folders of the file dialogs ("DftPathWork", "DftPathOutput", "DftPathBackup",
// "DftPathMtl", "DftPathRpt", "DftPathPhoto") come from the user settings, which live above core:
// the defaultFolder link looks them up. Without one they are empty.
using DefaultFolderSource = std::function<QString(const QString& settingName)>;

// The title, filter and default-folder setting of a file kind (compared in lower case).
struct FileKind {
    QString title;      // Open dialog title ("打开" when the kind names none)
    QString filter;     // empty: all files
    QString folderName; // the default-folder setting, empty for none
    bool reportKind = false;
};
FileKind OpenFileKind(const QString& kind);
FileKind SaveFileKind(const QString& kind);

// The Open dialog. path: a starting file or folder (only its folder is used); kind: the file kind;
// reportFolder replaces the starting folder for the report kinds when not empty. Returns the
// chosen full path; with multiSelect and several files, the folder and each name joined by NUL
// characters; empty when cancelled. Never throws.
QString ShowOpenFileDialog(const QString& path, const QString& kind, bool multiSelect = false,
                           const QString& reportFolder = QString());
// The Save As dialog: asks before overwriting an existing file and again before overwriting a
// read-only one. Returns the chosen path, empty when cancelled or refused. Never throws.
QString ShowSaveFileDialog(const QString& path, const QString& kind, const QString& title = QString());
// The folder pickers; empty when cancelled. Never throw.
QString BrowseForFolder(QWidget* owner, const QString& title);
QString BrowseForFolderEx(QWidget* owner, const QString& initialFolder);

} // namespace mdlFile
