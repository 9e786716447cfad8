#pragma once
// Attachment rows shown in a grid or read from a record set: opening a row's file (from the shared
// store, else from the local copy, else restored from ContB on the network edition), deleting the
// selected rows with an operation-log entry, and the add and edit entry points of the attachment
// list, which add and edit nothing.
#include <QString>

namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb
namespace vgrid {
class FlexGrid;
}

namespace mdlDraw {

// Opens the file of the grid's current row; folder stands in for an empty RelPath in the shared store.
void OpenAttachFile(vgrid::FlexGrid* grid, const QString& folder, const QString& table);
// The same for the current row of a record set (left where it is).
void OpenAttachFileByRs(vdb::Recordset* rs, const QString& table);
// Opens the file of the row, restoring it from ContB below the picture root first where it is missing.
void OpenStoredAttach(vdb::Vollex11Conn& conn, vdb::Recordset& rs);

// Where the file of a row is looked for first: the shared store by RelPath (or folder) with
// UseServerShare 1, else FilePath. The shared-store folder is made when missing.
QString AttachFileLocation(const QString& filePath, const QString& relPath, const QString& folder);

// The attachment list adds and edits no file here: add does nothing and gives false; edit asks for
// a current row and otherwise does nothing, giving 0.
bool FtpAddFile(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table,
                const QString& tabCaption, const QString& ownerColumn, qint64 ownerID, const QString& folder);
short FtpEditFile(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table,
                  const QString& tabCaption, const QString& ownerColumn, qint64 ownerID,
                  const QString& folder);

// Deletes the selected rows (one or several) after the user confirms: the rows and their
// operation-log entry in one transaction, then the grid rows. True when deleted.
bool DelFileRows(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table);
bool DelFileRowsMulti(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table);

void ProcNoOp();

} // namespace mdlDraw
