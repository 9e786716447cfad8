#pragma once
// A record's pictures as a list of thumbnails: one item per attachment row (key ID & "K" & the
// list's Tag, caption, thumbnail, the stored path), the thumbnails cached for the session under
// those keys, and the list's commands: add, rename, delete, open, make the record's picture, and
// the one picture of a photo box.
#include <QImage>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb

namespace mdlDraw {

// The item's key, caption and stored path, as the list keeps them.
constexpr int kPicKeyRole = 0x0100;      // Qt::UserRole
constexpr int kPicPathRole = 0x0100 + 1; // the item's tag: FilePath

// A 128 × 128 thumbnail of the picture file, stretched; blank (and one log line) when the file is
// missing or cannot be read.
QImage MakeThumbnail(const QString& path);
// The session's thumbnail cache.
bool ImageListHasKey(const QString& key);
QImage CachedThumbnail(const QString& key);
void ClearThumbnailsForTest();

// The list's Tag (the property "Tag"), part of every key.
QString PicListTag(const QListWidget* list);
// The row ID of a key: its leading number ("12K5" gives 12).
int PicKeyID(const QString& key);

// Fills the list from the rows (ID, FilePath, FileName); thumbnails not cached yet are made.
void LoadListViewPic(QListWidget* list, vdb::Recordset* rows);

// Asks for picture files and adds them (mode 1, the document camera, is not available). True when
// rows were added.
bool ListViewAddPic(QListWidget* list, vdb::Vollex11Conn& conn, const QString& table,
                    const QString& contentColumn, const QString& ownerColumn, qint64 ownerID, long groupID,
                    int mode);
// Adds the files of an Open dialog's answer (one path, or a folder and names split by NUL): their
// copies, rows, groups and the contract mark land together or not at all (copies of a failed batch
// are removed). True when added.
bool ListViewAddPicFiles(QListWidget* list, const QString& chosen, vdb::Vollex11Conn& conn,
                         const QString& table, const QString& contentColumn, const QString& ownerColumn,
                         qint64 ownerID, long groupID);
// The paths of an Open dialog's answer.
QStringList SplitChosenFiles(const QString& chosen);

// Replaces the owner's picture rows by one row for a chosen file, the new row first, in one
// transaction; shows it in the box (whose "Tag" property keeps the chosen path). True when stored.
bool SetObjPic(QLabel* box, vdb::Vollex11Conn& conn, const QString& table, const QString& contentColumn,
               const QString& ownerColumn, qint64 ownerID);
// The same with the file given (the Open dialog answered).
bool SetObjPicFile(QLabel* box, const QString& file, vdb::Vollex11Conn& conn, const QString& table,
                   const QString& contentColumn, const QString& ownerColumn, qint64 ownerID);
// Draws the picture file into the box, scaled to its size; nothing for an unreadable file.
void ShowPicInBox(QLabel* box, const QString& path);
// Draws the picture file stretched over the whole box (cleared first; nothing for an unreadable file).
void DrawPicFile(QLabel* box, const QString& path);

// The commands on the selected item; true when something changed.
bool ListViewDelPic(QListWidget* list, vdb::Vollex11Conn& conn, const QString& table);
bool ListViewRenamePic(QListWidget* list, vdb::Vollex11Conn& conn, const QString& table);
bool ListViewOpenPic(QListWidget* list, vdb::Vollex11Conn& conn, const QString& table);
// Makes the selected picture the owner record's picture (ImgUrl); returns the path made so, or
// an empty text.
QString ListViewSetImgUrl(QListWidget* list, vdb::Vollex11Conn& conn, const QString& picTable, qint64 ownerID,
                          const QString& ownerTable);

} // namespace mdlDraw
