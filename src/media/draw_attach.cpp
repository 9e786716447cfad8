/*
 * Opens the file behind an attachment row and deletes rows together with their log entry.
 * OpenAttachFile and OpenAttachFileByRs turn a grid row or a record into an AttachRow;
 * openAttachRow then tries the stored location, for grid rows the local copy, and last a fresh
 * read of the record, which it hands to OpenStoredAttach. Deletion ends in DelFileRowsMulti, which
 * changes the database in one transaction before it touches the grid.
 */
#include "draw_attach.h"

#include "app/session.h"
#include "app/sys_parms.h"
#include "core/error_block.h"
#include "core/file_paths.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "data/grid_write.h"
#include "data/record_ids.h"
#include "draw_store.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "security/sys_log.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>

namespace mdlDraw {

namespace {

// The hourglass while a file is found or restored; the normal pointer again on every way out.
struct AttachWaitCursor {
    // Override cursors form a stack, so each one set needs its own restore, which the destructor
    // also does when an exception passes. Without a QApplication there is no pointer to change,
    // and both sides test for that alike.
    AttachWaitCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~AttachWaitCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::restoreOverrideCursor();
    }
};

// Both readers below fill these five strings by position, so a new order here must be followed in
// both; the compiler would not notice a swap.
struct AttachRow {
    QString id, filePath, fileName, fileExt, relPath;
};

AttachRow attachRowOfGrid(vgrid::FlexGrid* grid) {
    const int r = grid->Row();
    auto cell = [&](const char* key) {
        const int c = grid->ColIndex(QString::fromLatin1(key));
        return c < 0 ? QString() : grid->TextMatrix(r, c);
    };
    return {cell("ID"), cell("FilePath"), cell("FileName"), cell("FileExt"), cell("RelPath")};
}

// A missing column and a null both come out as empty text, and the record set is not moved.
AttachRow attachRowOfRs(vdb::Recordset& rs) {
    auto cell = [&](const char* key) {
        const QString name = QString::fromLatin1(key);
        if (!rs.HasField(name)) return QString();
        const QVariant v = rs.Value(name);
        return v.isNull() ? QString() : v.toString();
    };
    return {cell("ID"), cell("FilePath"), cell("FileName"), cell("FileExt"), cell("RelPath")};
}

// Opens the row's file where it lies, else its local copy, else reads the row again and restores it.
void openAttachRow(const AttachRow& row, const QString& folder, const QString& table, bool tryLocalCopy) {
    const QString path = AttachFileLocation(row.filePath, row.relPath, folder);
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        OpenStoredFile(path);
        return;
    }
    if (gParms.FileSaveToDB != 1) return; // nothing opened, nothing said
    if (tryLocalCopy) {
        const QString local = RestorePath(row.relPath, row.fileName, row.fileExt);
        if (QFileInfo(local).isFile()) {
            OpenStoredFile(local);
            return;
        }
    }
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    // The record is read afresh by its ID because an AttachRow does not carry ContB. A record
    // deleted in the meantime gives an empty set, which OpenStoredAttach reports.
    vdb::RecordsetPtr rs =
        conn.OpenOrRaise(QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID=?"),
                         {int(mdlIndex::ReadIDNumber(row.id))});
    OpenStoredAttach(conn, *rs);
}

} // namespace

// With the share in use, only the last part of FilePath counts: C:\docs\plan.pdf with an empty
// RelPath and the folder orders gives plan.pdf in orders below ServerSharePath. Backslashes are
// turned first so that the name is found after either separator.
QString AttachFileLocation(const QString& filePath, const QString& relPath, const QString& folder) {
    if (int(mdlConvert::LeadingValue(gParms.UseServerShare)) != 1) return filePath;
    QString name = filePath;
    name.replace(u'\\', u'/');
    name = mdlFile::SafeFileName(name.section(u'/', -1));
    const QString rel = mdlFile::SafeRelPath(relPath.isEmpty() ? folder : relPath);
    const QString root = gParms.ServerSharePath;
    const QString dir = rel.isEmpty() ? root : mdlFile::JoinPathCreate(root, rel);
    return mdlFile::JoinPath(dir, name);
}

void OpenAttachFile(vgrid::FlexGrid* grid, const QString& folder, const QString& table) {
    if (!grid || grid->Row() < 1 || grid->Row() >= grid->Rows() || !gSession.DbConn) return;
    ErrorBlock("mdlDraw", "OpenAttachFile", table,
               [&] { openAttachRow(attachRowOfGrid(grid), folder, table, true); });
}

void OpenAttachFileByRs(vdb::Recordset* rs, const QString& table) {
    if (!rs || rs->EOF_() || rs->BOF() || !gSession.DbConn) return;
    ErrorBlock("mdlDraw", "OpenAttachFileByRs", table,
               [&] { openAttachRow(attachRowOfRs(*rs), QString(), table, false); });
}

void OpenStoredAttach(vdb::Vollex11Conn& conn, vdb::Recordset& rs) {
    ErrorBlock("mdlDraw", "OpenStoredAttach", {}, [&] {
        QString path;
        {
            // This scope ends before OpenStoredFile is called, so the normal pointer is back by
            // the time the file opens.
            AttachWaitCursor wait;
            if (rs.EOF_() || rs.BOF()) vb::Err().Raise(3021, QStringLiteral("附件记录已不存在"));
            const AttachRow row = attachRowOfRs(rs);
            path = row.filePath;
            // FilePath is kept while its file exists, and for other values of DBType in any case.
            // A copy already at RestorePath is opened as it stands; ContB is written out only when
            // there is none.
            if (conn.DBType == 1 && !QFileInfo(path).isFile()) {
                path = RestorePath(row.relPath, row.fileName, row.fileExt);
                mdlFile::CreateFolderTree(QFileInfo(path).absolutePath());
                if (!QFileInfo::exists(path)) SaveFieldToFile(rs, QStringLiteral("ContB"), path);
            }
        }
        OpenStoredFile(path);
        QCoreApplication::processEvents();
    });
}

// The attachment-list mode adds and edits no files here: its rows are written elsewhere.
bool FtpAddFile(vgrid::FlexGrid*, vdb::Vollex11Conn&, const QString&, const QString&, const QString&, qint64,
                const QString&) {
    return false;
}

short FtpEditFile(vgrid::FlexGrid* grid, vdb::Vollex11Conn&, const QString&, const QString&, const QString&,
                  qint64, const QString&) {
    if (!grid || grid->Row() < 1) MsgBox(QStringLiteral("请选定要修改的行！"), vbExclamation);
    return 0;
}

bool DelFileRows(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table) {
    if (!grid) return false;
    if (grid->Row() < grid->FixedRows() || grid->Row() >= grid->Rows()) {
        MsgBox(QStringLiteral("请选定要删除的行！"), vbExclamation);
        return false;
    }
    // One selected row is deleted as several are.
    return DelFileRowsMulti(grid, conn, table);
}

bool DelFileRowsMulti(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table) {
    QString prompt;
    QVector<int> rows;
    if (!grid || !mdlGridEx::ShowDelMsg(grid, prompt, 0, rows)) return false;
    const int idCol = grid->ColIndex(QStringLiteral("ID"));
    if (idCol < 0) return false;
    return ErrorBlock(
        "mdlDraw", "DelFileRowsMulti", table, false, [&] {
            AttachWaitCursor wait;
            // Sorted rows walked backwards let RemoveItem below take the lowest row on the grid
            // first. With rows 2 and 5, removing 2 first would turn 5 into 4 and the wrong row
            // would go.
            std::sort(rows.begin(), rows.end());
            QString ids;
            vdb::RunInTransaction(conn, [&] {
                const QString sql = QStringLiteral("Delete From ") + table + QStringLiteral(" Where ID =?");
                for (auto r = rows.crbegin(); r != rows.crend(); ++r) {
                    const int id = int(mdlIndex::ReadIDNumber(grid->TextMatrix(*r, idCol)));
                    conn.ExecuteOrRaise(sql, {id});
                    ids += u',' + QString::number(id);
                }
                // ids grows from the bottom row up, each ID after a comma: 12 and then 7 give
                // ",12,7". The logged statement names the last one, 7, while the note carries the
                // list, cut to 100 characters.
                mdlJxc::AppendSysLog(QStringLiteral("Delete From ") + table + QStringLiteral(" Where ID =") +
                                         ids.section(u',', -1),
                                     QStringLiteral("删除"), QStringLiteral("删除") + ids.left(100));
            });
            // The grid follows only once the transaction has gone through; a failed delete raises
            // past this loop, and the rows stay visible.
            for (auto r = rows.crbegin(); r != rows.crend(); ++r)
                grid->RemoveItem(*r);
            return true;
        });
}

void ProcNoOp() {}

} // namespace mdlDraw
