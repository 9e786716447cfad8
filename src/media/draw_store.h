#pragma once
// The store of records' pictures and files: copies in the picture root, one attachment row per
// file (ID, owner column, FilePath, FileName, FileExt, FileLength, RelPath, GroupID, ContB), the
// file's bytes in ContB on the network edition, and their way back to a file. Every file written
// here stays inside its folder under a safe name and never replaces another file.
#include <QByteArray>
#include <QString>
#include <QVariant>

namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb

namespace mdlDraw {

// The picture root (the user setting DftPathPhoto, else the work folder's Image), without a
// trailing separator.
QString PicRoot();

// The first free name in folder for a file called name: the name made safe, else base_1.ext,
// base_2.ext … (never a name that exists).
QString FreeStoreName(const QString& folder, const QString& name);

// Copies the source into the picture root under its own safe name, or the first free numbered
// one; with keepInPlace a source that already is that first candidate is used as it is. Returns
// the stored path. Raises when the source cannot be read or the copy cannot be written.
QString CopyToPicRoot(const QString& source, bool keepInPlace);

// Puts the file's bytes into the binary column of the row whose keyColumn is key, appended in
// pieces of 4,096 bytes: the file is never read into memory whole. An empty file leaves the column
// as it is. Raises when the file cannot be read or the database refuses.
void SaveFileToField(vdb::Vollex11Conn& conn, const QString& table, const QString& column,
                     const QString& keyColumn, const QVariant& key, const QString& path);

// Writes one attachment row (values bound; the content column filled on the network edition
// only, and left as it is for an empty file). Raises the database's failure.
void AddPicRow(vdb::Vollex11Conn& conn, const QString& table, int newID, const QString& stored,
               const QString& source, const QString& fileName, const QString& contentColumn,
               const QString& ownerColumn, qint64 ownerID);

// Writes the binary column of the record set's current row to a new file: never over an existing
// one, without an execute bit. Raises on failure.
void SaveFieldToFile(vdb::Recordset& rs, const QString& column, const QString& path);

// Where a restored copy of a row goes below the picture root: RelPath and FileName.FileExt made
// safe, so that no part of a stored name leads out of the root.
QString RestorePath(const QString& relPath, const QString& fileName, const QString& fileExt);

// Whether path lies inside folder (both resolved as far as they exist).
bool IsInsideFolder(const QString& folder, const QString& path);

// The folder name of a record's attachments by path mode (0 tab, 1 name/tab, 2 name_suffix,
// other: empty).
QString GetAttachPath(const QString& recordName, const QString& suffix, const QString& tabCaption, int mode);

// Whether handing the file to the desktop would run it: an executable file, a script, a desktop
// entry or a Windows program.
bool IsRunnableFile(const QString& path);
// Opens the file with the desktop's handler, unless it is missing or would run as a program: that
// is told in a message. False when nothing was opened.
bool OpenStoredFile(const QString& path);

} // namespace mdlDraw
