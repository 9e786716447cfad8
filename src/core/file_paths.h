#pragma once
// Folder paths: joining, creating folder trees, the folder above a path and the split of a
// dialog's starting path. Both "\" and "/" count as separators; a result keeps the style of
// the path it came from ("/" when the path has none or mixes both).
#include <QString>

namespace mdlFile {

// folder + name with one separator between them; an empty folder gives the separator + name.
QString JoinPath(const QString& folder, const QString& name);
// Joins, creates the joined path as a folder tree and returns it. Throws vb::VbError when a
// folder cannot be made.
QString JoinPathCreate(const QString& folder, const QString& name);
// Creates the path and every missing folder above it. Throws vb::VbError when a folder cannot be
// made (no right to write, a file in the way).
void CreateFolderTree(const QString& path);
// The folder above the path, without a trailing separator; an empty path means the program
// folder. "C:\A\B" and "C:\A\B\" give "C:\A", "C:\A" gives "C:", "\\srv\share\dir" gives
// "\\srv\share"; "/a" gives "/" and "/" gives the empty text.
QString GetParentPath(const QString& path);

// A dialog's starting path split into its folder and file name: a path ending in a separator is
// a folder (returned without that separator); otherwise the last component is the name and the
// rest the folder ("C:\" or "/" for a file in a root, empty for a bare name).
struct SplitPath {
    QString folder;
    QString fileName;
};
SplitPath SplitDialogPath(const QString& path);

// Makes the file readable and writable by its owner only (account sets, backups, files that hold
// a password). False when the mode could not be set.
bool KeepPrivate(const QString& file);
// Copies source to a new file target that is its owner's only from its creation, before a byte of
// the source is in it. False (with the reason in *error, and no target left) when target exists or
// the copy fails.
bool CopyPrivate(const QString& source, const QString& target, QString* error = nullptr);

// A file name safe to store in a folder: the last part of the user's text, with characters no file
// name may hold replaced, ".." taken out and no leading dot; never empty.
QString SafeFileName(const QString& name);
// A relative folder built from the user's text: its parts made safe, "." and ".." dropped, joined
// by "/".
QString SafeRelPath(const QString& rel);

} // namespace mdlFile
