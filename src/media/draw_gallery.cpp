/*
 * Builds an HTML page of thumbnails from attachment records, writes it to index.html and shows it
 * in a text browser. LoadHttpPic runs the steps: it fills the grid, returns the record set to its
 * start, lets GalleryPage walk it to the end and saves the result at GalleryPagePath. The steps
 * share one record set, so its position matters between them.
 */
#include "draw_gallery.h"

#include "app/sys_parms.h"
#include "core/app_info.h"
#include "core/error_block.h"
#include "data/grid_load.h"
#include "platform/db/recordset.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>

namespace mdlDraw {

namespace {

enum class GalleryKind { Picture, Video, Document };

// The extension is expected without its dot and in either case: JPG is a picture, while .jpg, an
// empty or an unlisted extension counts as a document.
GalleryKind galleryKindOf(const QString& ext) {
    static const QStringList pictures{QStringLiteral("jpg"), QStringLiteral("gif"), QStringLiteral("bmp"),
                                      QStringLiteral("ico"), QStringLiteral("png"), QStringLiteral("jpeg")};
    static const QStringList videos{QStringLiteral("avi"),  QStringLiteral("dat"), QStringLiteral("mkv"),
                                    QStringLiteral("vob"),  QStringLiteral("flv"), QStringLiteral("mp4"),
                                    QStringLiteral("m4v"),  QStringLiteral("swf"), QStringLiteral("wmv"),
                                    QStringLiteral("asf"),  QStringLiteral("asx"), QStringLiteral("mpg"),
                                    QStringLiteral("mpeg"), QStringLiteral("mpe")};
    const QString lower = ext.toLower();
    if (pictures.contains(lower)) return GalleryKind::Picture;
    if (videos.contains(lower)) return GalleryKind::Video;
    return GalleryKind::Document;
}

QString galleryBase(const QString& serverHttp) {
    // The trailing "/" goes first: an empty address gives "http://" and the path's own "/".
    QString base = serverHttp;
    if (base.endsWith(u'/')) base.chop(1);
    if (!base.startsWith(QLatin1String("http"))) base.prepend(QStringLiteral("http://"));
    return base;
}

// Each part of a relative path percent-encoded; the separators stay.
QString encodedPathParts(const QString& path) {
    // The path is split first because encoding it whole would turn each / into %2F. For example, a
    // b\c#1 becomes a%20b/c%231.
    QStringList parts = QString(path).replace(u'\\', u'/').split(u'/');
    for (QString& p : parts)
        p = QString::fromLatin1(QUrl::toPercentEncoding(p));
    return parts.join(u'/');
}

QString galleryCell(vdb::Recordset& rs, const char* column) {
    const QString name = QString::fromLatin1(column);
    if (!rs.HasField(name)) return {};
    const QVariant v = rs.Value(name);
    return v.isNull() ? QString() : v.toString();
}

} // namespace

QString AttachHttpUrl(const QString& serverHttp, const QString& filePath, const QString& fileName,
                      const QString& fileExt) {
    return galleryBase(serverHttp) + u'/' + encodedPathParts(filePath) + u'/' +
           encodedPathParts(fileName + u'.' + fileExt);
}

// Starts at the current record, so the caller must rewind the set, and leaves it past the last
// one. Each record adds one cell to thumbs and one to captions, which keeps the two table rows in
// line.
QString GalleryPage(vdb::Recordset& rows, const QString& serverHttp) {
    const QString base = galleryBase(serverHttp);
    QString thumbs, captions;
    for (; !rows.EOF_(); rows.MoveNext()) {
        const QString name = galleryCell(rows, "FileName"), ext = galleryCell(rows, "FileExt");
        const QString url = AttachHttpUrl(serverHttp, galleryCell(rows, "FilePath"), name, ext);
        // The link leads to the file itself for each kind; for videos and documents just the
        // thumbnail is replaced, by a stock picture below the base address.
        QString src = url, alt = QStringLiteral("点击查看大图");
        switch (galleryKindOf(ext)) {
        case GalleryKind::Video:
            src = base + QStringLiteral("/video.jpg");
            alt = QStringLiteral("点击查看视频");
            break;
        case GalleryKind::Document:
            src = base + QStringLiteral("/word.jpg");
            alt = QStringLiteral("点击查看相应文档");
            break;
        case GalleryKind::Picture:
            break;
        }
        // The address is escaped although its path is percent-encoded, because the server part
        // goes in as it was given and could hold a quote or an ampersand.
        thumbs += QStringLiteral("<td><a href=\"") + url.toHtmlEscaped() +
                  QStringLiteral("\" target=\"_blank\"><img width=\"100\" height=\"100\" src=\"") +
                  src.toHtmlEscaped() + QStringLiteral("\" border=\"0\" alt=\"") + alt +
                  QStringLiteral("\"></a></td>");
        captions += QStringLiteral("<td>") + (name + u'.' + ext).toHtmlEscaped() + QStringLiteral(" </td>");
        // Lets the window repaint during a long list. Other handlers can run here too, and one
        // that moved the same record set would upset this loop.
        QCoreApplication::processEvents();
    }
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>") +
           QStringLiteral("<table><tr>") + thumbs + QStringLiteral("</tr><tr>") + captions +
           QStringLiteral("</tr></table></body></html>");
}

// The program folder is taken when it is writable, else the cache folder, made if missing. The
// name is fixed, so each new page replaces the last one.
QString GalleryPagePath() {
    const QString app = mdlApp::AppPath();
    const QFileInfo folder(app);
    if (!app.isEmpty() && folder.isDir() && folder.isWritable())
        return QDir(app).filePath(QStringLiteral("index.html"));
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(cache);
    return QDir(cache).filePath(QStringLiteral("index.html"));
}

void LoadHttpPic(QTextBrowser* browser, vgrid::FlexGrid* grid, vdb::Recordset* rows) {
    if (!rows) return;
    const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui) QApplication::setOverrideCursor(Qt::WaitCursor);
    ErrorBlock("mdlDraw", "LoadHttpPic", {}, [&] {
        if (grid) mdlGridEx::LoadGridByRs(grid, rows, true);
        // GalleryPage begins where the set stands, so it is rewound after the grid has been loaded
        // from it; an empty set has no first record to go to.
        if (!rows->IsEmpty()) rows->MoveFirst();
        const QString page = GalleryPage(*rows, gParms.ServerHTTP);
        const QString path = GalleryPagePath();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(page.toUtf8()) < 0 || !file.commit())
            vb::Err().Raise(75, QStringLiteral("无法写入页面[") + path + QStringLiteral("]：") +
                                    file.errorString());
        if (browser) {
            // The file's address can be the same as last time, and setSource alone would then keep
            // the old page; reload reads the file again.
            browser->setSource(QUrl::fromLocalFile(path));
            browser->reload();
        }
    });
    if (gui) QApplication::restoreOverrideCursor();
}

} // namespace mdlDraw
