/*
 * Fills a list widget with the thumbnails of a record's attachment rows, carries out the commands
 * on the selected item, and keeps the single picture of a photo box. Every item carries its key
 * and stored path as item data, and the commands take the row ID from the number at the front of
 * that key. Adding copies the files and writes the rows in one database transaction; the list, the
 * thumbnail cache and the issued keys follow only once it has succeeded. Cache and issued keys are
 * process-wide statics without a lock, so the functions belong on the GUI thread.
 */
#include "draw_pics.h"

#include "core/app_info.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/file_dialogs.h"
#include "core/input_box.h"
#include "core/msg_box.h"
#include "data/record_ids.h"
#include "draw_store.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QSet>

namespace mdlDraw {

namespace {

// Side in pixels of both the scaled pictures and the white blank, so all cached images have one
// size.
constexpr int kThumbSide = 128;

// Built on first use and kept until the program ends; single entries are replaced but not dropped.
// Since the list's Tag is part of the key, row 12 shown in lists tagged 5 and 6 has two entries,
// "12K5" and "12K6".
QHash<QString, QImage>& thumbCache() {
    static QHash<QString, QImage> cache;
    return cache;
}

// Keys AddPic gave out this session: a new row never reuses one, even when its ID came free.
QSet<QString>& issuedPicKeys() {
    static QSet<QString> keys;
    return keys;
}

// NULL becomes an empty text, so callers need only one isEmpty test for a missing value.
QString picCellText(vdb::Recordset& rs, const char* column) {
    const QVariant v = rs.Value(QString::fromLatin1(column));
    return v.isNull() ? QString() : v.toString();
}

// The file name without folder and extension, for old backslash paths too.
QString picBaseName(const QString& path) {
    // "C:\pics\a.b.jpg" turns into "C:/pics/a.b.jpg", its last section is "a.b.jpg", and
    // completeBaseName drops only the last extension: "a.b".
    QString name = path;
    name.replace(u'\\', u'/');
    return QFileInfo(name.section(u'/', -1)).completeBaseName();
}

// The thumbnail must be in the cache before this call, else the item gets an empty icon. Passing
// the list to the constructor appends the item and makes the list its owner.
QListWidgetItem* addPicItem(QListWidget* list, const QString& key, const QString& caption,
                            const QString& path) {
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(CachedThumbnail(key))), caption, list);
    item->setData(kPicKeyRole, key);
    item->setData(kPicPathRole, path);
    return item;
}

QListWidgetItem* selectedPic(QListWidget* list) {
    if (!list) return nullptr;
    // With several items selected only the first one returned counts, so a command works on one
    // row at a time.
    const QList<QListWidgetItem*> chosen = list->selectedItems();
    if (!chosen.isEmpty()) return chosen.first();
    QListWidgetItem* cur = list->currentItem();
    // The current item can be unselected; acting on it then would hit a picture the user has not
    // marked.
    return cur && cur->isSelected() ? cur : nullptr;
}

// The item's tag, else FilePath of its row.
QString picItemPath(QListWidgetItem* item, vdb::Vollex11Conn& conn, const QString& table) {
    // The tag is empty when the row had no FilePath while the list was filled; the table is then
    // asked again, since the row may have one by now.
    QString path = item->data(kPicPathRole).toString();
    if (path.isEmpty())
        path = conn.Scalar(QStringLiteral("Select FilePath From ") + table + QStringLiteral(" Where ID=?"),
                           {PicKeyID(item->data(kPicKeyRole).toString())})
                   .toString();
    return path;
}

// An existing entry of the key is overwritten. An unreadable file stores the white blank, which
// counts as cached, so LoadListViewPic does not try that file again under this key.
void keepThumbnail(const QString& key, const QString& file) {
    thumbCache().insert(key, MakeThumbnail(file));
}

// Handlers run in here may change or clear the list, so callers do this last and afterwards return
// only local values, touching no item.
void letEventsRun() {
    QCoreApplication::processEvents();
}

} // namespace

QImage MakeThumbnail(const QString& path) {
    // Prepared first so that every way of failing ends in the same white square.
    QImage blank(kThumbSide, kThumbSide, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QImageReader reader(path);
    if (reader.canRead()) {
        reader.setScaledSize(QSize(kThumbSide, kThumbSide)); // stretched, as the list shows them
        const QImage read = reader.read();
        // canRead looks only at the start of the data; a damaged file can pass it and still fail
        // to decode, hence this second test.
        if (!read.isNull()) return read.convertToFormat(QImage::Format_RGB32);
    }
    return blank; // nothing drawn
}

bool ImageListHasKey(const QString& key) {
    return thumbCache().contains(key);
}

QImage CachedThumbnail(const QString& key) {
    // An unknown key gives a null image and adds no entry.
    return thumbCache().value(key);
}

void ClearThumbnailsForTest() {
    thumbCache().clear();
    issuedPicKeys().clear();
}

QString PicListTag(const QListWidget* list) {
    // A missing list or an unset property gives an empty tag, and keys then end in the K, as
    // "12K".
    return list ? list->property("Tag").toString() : QString();
}

int PicKeyID(const QString& key) {
    return int(mdlIndex::ReadIDNumber(key));
}

void LoadListViewPic(QListWidget* list, vdb::Recordset* rows) {
    if (!list) return;
    // Cleared before the rows are checked: a call without rows leaves an empty list, not the
    // pictures of the record shown before.
    list->clear();
    // Painting is held back while items are added and switched on again after the block, so the
    // list does not redraw for each row.
    list->setUpdatesEnabled(false);
    ErrorBlock("mdlDraw", "LoadListViewPic", {}, [&] {
        if (!rows) vb::Err().Raise(91, QStringLiteral("rs记录为空!"));
        const QString tag = PicListTag(list);
        // Starts at the current row, not the first, and leaves the record set at its end.
        for (; !rows->EOF_(); rows->MoveNext()) {
            const QString path = picCellText(*rows, "FilePath");
            QString caption = picCellText(*rows, "FileName");
            if (caption.isEmpty()) caption = picBaseName(path);
            // The K keeps ID and tag apart: without it ID 12 with tag 5 and ID 1 with tag 25 would
            // both give "125".
            const QString key = QString::number(rows->Value(QStringLiteral("ID")).toLongLong()) + u'K' + tag;
            // A key already cached skips reading the file, so showing the same rows again decodes
            // no pictures.
            if (!ImageListHasKey(key)) keepThumbnail(key, path);
            addPicItem(list, key, caption, path);
        }
    });
    list->setUpdatesEnabled(true);
}

QStringList SplitChosenFiles(const QString& chosen) {
    // A folder "D:/p" followed by "a.jpg" and "b.jpg" gives "D:/p/a.jpg" and "D:/p/b.jpg". A
    // single part is already a full path and is returned unchanged; skipping empty parts drops
    // closing NULs.
    const QStringList parts = chosen.split(QChar(u'\0'), Qt::SkipEmptyParts);
    if (parts.size() <= 1) return parts;
    QStringList paths;
    for (int i = 1; i < parts.size(); ++i)
        paths << QDir(parts.first()).filePath(parts[i]);
    return paths;
}

bool ListViewAddPic(QListWidget* list, vdb::Vollex11Conn& conn, const QString& table,
                    const QString& contentColumn, const QString& ownerColumn, qint64 ownerID, long groupID,
                    int mode) {
    // Tested before the dialog opens, so the user does not choose files that cannot be stored.
    // ListViewAddPicFiles tests again because it can be called directly.
    if (ownerID <= 0) {
        MsgBox(QStringLiteral("无主项目或者主属性，无法增加图片"), vbOKOnly);
        return false;
    }
    if (mode == 1) return false; // no dialog, nothing added
    const QString chosen = mdlFile::ShowOpenFileDialog(QString(), QStringLiteral("picex"), true);
    if (chosen.isEmpty()) return false;
    const bool added =
        ListViewAddPicFiles(list, chosen, conn, table, contentColumn, ownerColumn, ownerID, groupID);
    letEventsRun();
    return added;
}

bool ListViewAddPicFiles(QListWidget* list, const QString& chosen, vdb::Vollex11Conn& conn,
                         const QString& table, const QString& contentColumn, const QString& ownerColumn,
                         qint64 ownerID, long groupID) {
    if (ownerID <= 0) {
        MsgBox(QStringLiteral("无主项目或者主属性，无法增加图片"), vbOKOnly);
        return false;
    }
    const QStringList paths = SplitChosenFiles(chosen);
    if (paths.isEmpty()) return false;
    // What the steps after the transaction need for each file. copied is false when the chosen
    // file already lay in the picture root under its own name: it is then the user's original and
    // must survive a failed batch.
    struct Added {
        QString key, source, stored;
        bool copied;
    };
    std::vector<Added> added;
    const QString tag = PicListTag(list);
    const bool ok =
        ErrorBlock("mdlDraw", "ListViewAddPicFiles", chosen, [&] {
            try {
                vdb::RunInTransaction(conn, [&] {
                    // Comes before the first new ID is asked for and inside the transaction; a
                    // refusal is raised and so ends the whole batch.
                    if (!conn.LockForNewID(table)) vdb::RaiseDbError(conn);
                    for (const QString& path : paths) {
                        const QString stored = CopyToPicRoot(path, true);
                        // Noted straight after the copy, before any SQL can fail, so the handler
                        // below knows of the file. The key is still empty and matches no
                        // candidate, as each of those contains a K.
                        added.push_back(
                            {QString(), path, stored, QDir::cleanPath(stored) != QDir::cleanPath(path)});
                        int id = mdlIndex::GetNewID(conn, table);
                        QString key = QString::number(id) + u'K' + tag;
                        // IDs of rows written in this batch are not committed yet, nor are their keys issued.
                        auto taken = [&](const QString& k) {
                            if (issuedPicKeys().contains(k)) return true;
                            for (const Added& a : added)
                                if (a.key == k) return true;
                            return false;
                        };
                        // ID and key advance together, so the row is written under the number its
                        // key carries: with "12K5" taken, the row gets ID 13 and the key "13K5".
                        while (taken(key))
                            key = QString::number(++id) + u'K' + tag;
                        added.back().key = key;
                        AddPicRow(conn, table, id, stored, path, picBaseName(path), contentColumn,
                                  ownerColumn, ownerID);
                        // Zero or a negative group leaves the row's GroupID as the insert left it.
                        if (groupID > 0)
                            conn.ExecuteOrRaise(QStringLiteral("Update ") + table +
                                                    QStringLiteral(" Set GroupID=? Where ID=?"),
                                                {qint64(groupID), id});
                    }
                    // Pictures added to a contract's tables archive the contract.
                    const QString upper = table.toUpper();
                    // Compared in upper case, so the table name may arrive in any case. ownerID is
                    // the ID in HTB here.
                    if (upper == QLatin1String("HT_IMG") || upper == QLatin1String("HT_IMG2")) {
                        conn.ExecuteOrRaise(QStringLiteral("Update HTB Set GDFlag=1 Where ID=?"), {ownerID});
                        conn.ExecuteOrRaise(QStringLiteral("Update HTB Set GDState='已归档' Where ID=?"),
                                            {ownerID});
                    }
                });
            } catch (...) {
                // The rows are gone with the transaction: their copies go too.
                for (const Added& a : added)
                    if (a.copied) QFile::remove(a.stored);
                // Passed on so that the block reports the error and ok becomes false.
                throw;
            }
        });
    if (!ok) return false;
    // Reached only after the transaction has succeeded, so no item or issued key stands for a row
    // that was rolled back. Items follow the order of the chosen files.
    for (const Added& a : added) {
        issuedPicKeys().insert(a.key);
        // A row of that ID shown earlier this session has its thumbnail replaced.
        keepThumbnail(a.key, a.source);
        // Without a list the rows are still stored and only the items are left out.
        if (list) addPicItem(list, a.key, picBaseName(a.source), a.stored);
    }
    letEventsRun();
    return true;
}

void ShowPicInBox(QLabel* box, const QString& path) {
    if (!box) return;
    QImageReader reader(path);
    // Must be set before read: it turns the picture as its orientation data says, so photos taken
    // upright appear upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        box->clear();
        return;
    }
    // A box not laid out yet may have no usable size; the picture then keeps its own.
    const QSize size = box->size().isValid() && !box->size().isEmpty() ? box->size() : image.size();
    // A picture of 1600 × 800 in a box of 400 × 400 is drawn as 400 × 200.
    box->setPixmap(QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void DrawPicFile(QLabel* box, const QString& path) {
    if (!box) return;
    box->clear();
    const QImage image = QImage(path);
    if (image.isNull() || box->width() <= 0 || box->height() <= 0) return;
    // Stretched over the whole box: the picture's proportions are not kept.
    box->setPixmap(
        QPixmap::fromImage(image.scaled(box->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

bool SetObjPic(QLabel* box, vdb::Vollex11Conn& conn, const QString& table, const QString& contentColumn,
               const QString& ownerColumn, qint64 ownerID) {
    const QString file = mdlFile::ShowOpenFileDialog(QString(), QStringLiteral("pic"), false);
    if (file.isEmpty()) return false;
    return SetObjPicFile(box, file, conn, table, contentColumn, ownerColumn, ownerID);
}

bool SetObjPicFile(QLabel* box, const QString& file, vdb::Vollex11Conn& conn, const QString& table,
                   const QString& contentColumn, const QString& ownerColumn, qint64 ownerID) {
    QString stored;
    const bool ok = ErrorBlock(
        "mdlDraw", "SetObjPic", file,
        [&] {
            // Always a new copy here, even for a file already in the root, so the handler may
            // remove it without a test. It stands outside the try: if the copy itself raises,
            // there is nothing to remove.
            stored = CopyToPicRoot(file, false);
            try {
                // The new picture is written before the old rows go, all in one transaction: the owner is
                // never left without a picture.
                vdb::RunInTransaction(conn, [&] {
                    // The number given to the new row comes back as id and spares that row from
                    // the delete that follows.
                    const int id = mdlIndex::InsertWithNewID(conn, table, QString(), [&](int newID) {
                        AddPicRow(conn, table, newID, stored, file, picBaseName(stored), contentColumn,
                                  ownerColumn, ownerID);
                        return true;
                    });
                    conn.ExecuteOrRaise(QStringLiteral("Delete From ") + table +
                                            QStringLiteral(" Where ObjID=? And ID<>?"),
                                        {ownerID, id});
                });
            } catch (...) {
                QFile::remove(stored);
                throw;
            }
        },
        ErrOptions{0, [](int, const QString& why) {
                       MsgBox(QStringLiteral("保存图片失败：") + why, vbExclamation);
                   }});
    if (!ok) return false;
    // Comes after the commit, so a failed save leaves the box with the picture it had.
    DrawPicFile(box, file);
    if (box) box->setProperty("Tag", file);
    return true;
}

bool ListViewDelPic(QListWidget* list, vdb::Vollex11Conn& conn, const QString& table) {
    QListWidgetItem* item = selectedPic(list);
    if (!item) return false;
    bool done = false;
    ErrorBlock("mdlDraw", "ListViewDelPic", {}, [&] {
        // Leaves only the lambda: done stays false and the function still runs to its end.
        if (MsgBox(QStringLiteral("确实要删除选定的图片信息？"), vbYesNo | vbQuestion) != vbYes) return;
        const QString key = item->data(kPicKeyRole).toString();
        // Removes the row alone; the stored file and the cached thumbnail stay. The table name is
        // joined in because SQL cannot bind it, while the ID is bound.
        conn.ExecuteOrRaise(QStringLiteral("Delete From ") + table + QStringLiteral(" Where ID=?"),
                            {PicKeyID(key)});
        // The row goes first: if the database refuses, the raise skips this line and the item
        // stays. Deleting an item also takes it out of its list.
        delete item;
        done = true;
    });
    letEventsRun();
    return done;
}

bool ListViewRenamePic(QListWidget* list, vdb::Vollex11Conn& conn, const QString& table) {
    QListWidgetItem* item = selectedPic(list);
    if (!item) return false;
    bool done = false;
    ErrorBlock("mdlDraw", "ListViewRenamePic", {}, [&] {
        const QString answer = InputBox(QStringLiteral("请输入图片名称"), mdlApp::AppTitle(), item->text());
        // An empty answer changes nothing, so a name cannot be cleared this way.
        if (answer.isEmpty()) return;
        conn.ExecuteOrRaise(QStringLiteral("Update ") + table + QStringLiteral(" Set FileName=? Where ID=?"),
                            {answer, PicKeyID(item->data(kPicKeyRole).toString())});
        // Only caption and FileName change; the file on disk keeps its name.
        item->setText(answer);
        done = true;
    });
    letEventsRun();
    return done;
}

QString ListViewSetImgUrl(QListWidget* list, vdb::Vollex11Conn& conn, const QString& picTable, qint64 ownerID,
                          const QString& ownerTable) {
    QListWidgetItem* item = selectedPic(list);
    if (!item) return {};
    QString made;
    ErrorBlock("mdlDraw", "ListViewSetImgUrl", {}, [&] {
        const QString path = picItemPath(item, conn, picTable);
        if (path.isEmpty()) return;
        conn.ExecuteOrRaise(QStringLiteral("Update ") + ownerTable +
                                QStringLiteral(" Set ImgUrl=? Where ID=?"),
                            {path, ownerID});
        // Set after the update, so the caller receives a path only when the owner row holds it.
        made = path;
    });
    letEventsRun();
    return made;
}

bool ListViewOpenPic(QListWidget* list, vdb::Vollex11Conn& conn, const QString& table) {
    QListWidgetItem* item = selectedPic(list);
    if (!item) return false;
    QString path;
    bool opened = false;
    // The path is handed over as a lambda because it is still empty here and changes inside the
    // block.
    ErrorBlock(
        "mdlDraw", "ListViewOpenPic", [&] { return path; },
        [&] {
            path = picItemPath(item, conn, table);
            // Only this edition keeps file contents in the rows, so only there can a missing file
            // be brought back.
            if (conn.DBType == 1 && !QFileInfo::exists(path)) {
                const int id = PicKeyID(item->data(kPicKeyRole).toString());
                vdb::RecordsetPtr rs = conn.OpenOrRaise(
                    QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID=?"), {id});
                if (rs->EOF_()) return;
                // Read afresh from the row, since the item's path may be older. A path outside the
                // root, say "D:/old/a.jpg", is replaced by "a.jpg" directly in the picture root.
                path = picCellText(*rs, "FilePath");
                path.replace(u'\\', u'/');
                // A copy comes back only inside the picture root.
                if (!IsInsideFolder(PicRoot(), path))
                    path = RestorePath(QString(), picBaseName(path), QFileInfo(path).suffix());
                QDir().mkpath(QFileInfo(path).absolutePath());
                // Tested again because the path may have changed above: a copy restored by an
                // earlier opening is used as it is, and SaveFieldToFile would raise on it.
                if (!QFileInfo::exists(path)) SaveFieldToFile(*rs, QStringLiteral("ContB"), path);
            }
            opened = OpenStoredFile(path);
        });
    letEventsRun();
    return opened;
}

} // namespace mdlDraw
