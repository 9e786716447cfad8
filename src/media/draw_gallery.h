#pragma once
// The gallery page of the attachment list: the record's attachment rows in the file table and as a
// small page of thumbnails and links to the addresses under which the files are published
// (ServerHTTP). Names and addresses are escaped and the page is UTF-8.
#include <QString>

class QTextBrowser;

namespace vdb {
class Recordset;
}
namespace vgrid {
class FlexGrid;
}

namespace mdlDraw {

// The published address of a row's file: base/FilePath/FileName.FileExt, base being ServerHTTP
// with "http://" in front unless it begins with "http", without its trailing "/"; each path part
// percent-encoded.
QString AttachHttpUrl(const QString& serverHttp, const QString& filePath, const QString& fileName,
                      const QString& fileExt);
// The page of the rows from the current one to the end (the record set is left at its end).
QString GalleryPage(vdb::Recordset& rows, const QString& serverHttp);
// Where the page is written: index.html in the program folder, else in the user's cache folder.
QString GalleryPagePath();

// Loads the rows into the grid and the page into the browser; nothing without rows.
void LoadHttpPic(QTextBrowser* browser, vgrid::FlexGrid* grid, vdb::Recordset* rows);

} // namespace mdlDraw
