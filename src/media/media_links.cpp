/*
 * Connects the record windows to the picture and attachment functions by filling in the shared
 * RecordsLinks table. InstallMediaLinks has to run before a window calls through those links.
 * Picture commands arrive as action names in runPictureCommand, which passes them on with the
 * session's connection. The photo box carries its current path in the Tag property: the commands
 * that set a photo here write it, and the preview reads it back.
 */
#include "media_links.h"

#include "app/session.h"
#include "app/sys_parms.h"
#include "core/error_block.h"
#include "core/file_dialogs.h"
#include "core/msg_box.h"
#include "draw_attach.h"
#include "draw_gallery.h"
#include "draw_pics.h"
#include "draw_store.h"
#include "platform/db/vollex11_conn.h"
#include "records/records_links.h"

#include <QLabel>
#include <QWidget>

namespace mdlDraw {

namespace {

const QString kContB = QStringLiteral("ContB");
const QString kObjID = QStringLiteral("ObjID");

// Found by object name among all descendants of the owner. The result is null without an owner or
// such a label, so callers test it.
QLabel* photoBoxOf(QWidget* owner) {
    return owner ? owner->findChild<QLabel*>(QStringLiteral("picPhoto")) : nullptr;
}

// The photo box of a record kind whose table keeps no picture rows: the chosen file is stored in
// the picture root and becomes the record's picture (ImgUrl). The record's own rows are never
// deleted in its name.
bool setRecordPhoto(QLabel* box, vdb::Vollex11Conn& conn, const QString& table, qint64 recordID) {
    if (recordID <= 0) return false;
    const QString file = mdlFile::ShowOpenFileDialog(QString(), QStringLiteral("pic"), false);
    if (file.isEmpty()) return false;
    return ErrorBlock(
        "mdlDraw", "SetObjPic", file, false,
        [&] {
            // The order matters: the copy yields the path that the row stores, and the box and its
            // Tag change only after the update has gone through. If the update raises, they still
            // show the old photo.
            const QString stored = CopyToPicRoot(file, true);
            // A placeholder can stand only for a value, so the table name is joined into the text
            // and must be a valid name.
            conn.ExecuteOrRaise(QStringLiteral("Update ") + table +
                                    QStringLiteral(" Set ImgUrl=? Where ID=?"),
                                {stored, recordID});
            ShowPicInBox(box, stored);
            if (box) box->setProperty("Tag", stored);
            return true;
        },
        ErrOptions{0, [](int, const QString& why) {
                       MsgBox(QStringLiteral("保存图片失败：") + why, vbExclamation);
                   }});
}

bool runPictureCommand(const QString& action, QWidget* owner, QListWidget* list, vgrid::FlexGrid* files,
                       const QString& table, qint64 ownerID, const QString& mainTable, long groupID,
                       int addMode, const QString& tabCaption, const QString& folder) {
    // Without a connection each action ends here with false, the preview included.
    if (!gSession.DbConn) return false;
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    if (action == QLatin1String("add")) {
        // A non-zero mode works on the files grid with a caption and folder; mode 0 works on the
        // picture list with the group and add mode.
        if (gParms.ImgSaveMode != 0)
            return FtpAddFile(files, conn, table, tabCaption, kObjID, ownerID, folder);
        return ListViewAddPic(list, conn, table, kContB, kObjID, ownerID, groupID, addMode);
    }
    if (action == QLatin1String("rename")) return ListViewRenamePic(list, conn, table);
    if (action == QLatin1String("delete")) return ListViewDelPic(list, conn, table);
    if (action == QLatin1String("editFile")) {
        FtpEditFile(files, conn, table, tabCaption, kObjID, ownerID, folder);
        return false;
    }
    if (action == QLatin1String("deleteFiles")) return DelFileRows(files, conn, table);
    if (action == QLatin1String("open")) {
        ListViewOpenPic(list, conn, table);
        return false;
    }
    if (action == QLatin1String("setImgUrl")) {
        const QString path = ListViewSetImgUrl(list, conn, table, ownerID, mainTable);
        if (path.isEmpty()) return false;
        // The box is optional: once a path came back the command reports true, whether or not
        // there is a box to show it in.
        if (QLabel* box = photoBoxOf(owner)) {
            ShowPicInBox(box, path);
            box->setProperty("Tag", path);
        }
        return true;
    }
    if (action == QLatin1String("setPhoto")) {
        QLabel* box = photoBoxOf(owner);
        // The filepath column tells a table with picture rows from a plain record table, where
        // only ImgUrl of the record is updated.
        if (conn.ColumnKinds(table).contains(QStringLiteral("filepath")))
            return SetObjPic(box, conn, table, kContB, kObjID, ownerID);
        return setRecordPhoto(box, conn, table, ownerID);
    }
    if (action == QLatin1String("preview")) {
        const QLabel* box = photoBoxOf(owner);
        // A record without a photo has no path to open: nothing happens.
        const QString path = box ? box->property("Tag").toString() : QString();
        OpenStoredFile(path);
        return false;
    }
    return false;
}

} // namespace

void InstallMediaLinks() {
    RecordsLinks& records = mdlLinks::Records();
    records.loadPictureList = LoadListViewPic;
    records.pictureCommand = runPictureCommand;
    records.attachPath = GetAttachPath;
    records.openAttachment = OpenAttachFile;
    records.loadHttpPic = LoadHttpPic;
    records.openAttachFileByRs = OpenAttachFileByRs;
}

} // namespace mdlDraw
