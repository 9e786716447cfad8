// The gallery page of the attachment list: addresses by scheme, thumbnails by kind of file, a page
// without rows, and names and addresses escaped.
#include "media_fixture.h"

#include "app/sys_parms.h"
#include "core/app_info.h"
#include "media/draw_gallery.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// Adds attachment rows and page building to the media fixture, which supplies the database
// connection and a temporary folder for each test.
class GalleryPageTest : public mediatest::MediaTest {
protected:
    // A failed ASSERT only leaves this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well. Values are bound as parameters, so quotes and markup in a name reach the table
    // unchanged.
    void addRow(int id, const QString& path, const QString& name, const QString& ext) {
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral(
                "Insert Into Equip_Img (ID, ObjID, FilePath, FileName, FileExt) Values (?,1,?,?,?)"),
            {id, path, name, ext}))
            << conn().LastError().toStdString();
    }
    QString page(const QString& server) {
        // Ordering by ID fixes the sequence of the cells, which the tests compare as one string.
        vdb::RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From Equip_Img Order By ID"));
        EXPECT_TRUE(rs);
        return rs ? mdlDraw::GalleryPage(*rs, server) : QString();
    }
    static QString tableOf(const QString& page) {
        // Cuts the page down to its table, so the surrounding markup can change without breaking
        // the comparison. The 8 is the length of the closing tag, which is kept.
        const int from = page.indexOf(QStringLiteral("<table>"));
        return page.mid(from, page.indexOf(QStringLiteral("</table>")) + 8 - from);
    }
};

TEST(GalleryAddress, ByScheme) {
    struct Case {
        const char* server;
        const char* base;
    } cases[] = {{"files.example/att/", "http://files.example/att"},
                 {"https://secure.example", "https://secure.example"},
                 {"HTTP://upper.example/", "http://HTTP://upper.example"},
                 {"", "http://"}};
    for (const Case& c : cases)
        EXPECT_EQ(mdlDraw::AttachHttpUrl(QString::fromLatin1(c.server), QStringLiteral("2015/07"),
                                         QStringLiteral("pump"), QStringLiteral("JPG")),
                  QString::fromLatin1(c.base) + QStringLiteral("/2015/07/pump.JPG"))
            << c.server;
}

TEST_P(GalleryPageTest, ThumbnailsByKindOfFile) {
    // The extension decides the thumbnail, and upper case counts too: JPG shows the picture
    // itself, mp4 and MPEG share the video image, and docx gets the document image, as does a file
    // with no extension.
    const char* rows[][2] = {
        {"pump", "JPG"}, {"film", "mp4"}, {"manual", "docx"}, {"bare", ""}, {"clip", "MPEG"}};
    for (int i = 0; i < 5; ++i)
        ASSERT_NO_FATAL_FAILURE(addRow(i + 1, QStringLiteral("2015/07"), QString::fromLatin1(rows[i][0]),
                                       QString::fromLatin1(rows[i][1])));
    const QString html = page(QStringLiteral("files.example/att/"));
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    const QString base = QStringLiteral("http://files.example/att");
    // The arg call with several strings fills all places in one pass, so a percent sequence inside
    // an address is not taken for a place marker. The alt text is Chinese and therefore read as
    // UTF-8.
    auto cell = [&](const QString& href, const QString& src, const char* alt) {
        return QStringLiteral(
                   "<td><a href=\"%1\" target=\"_blank\"><img width=\"100\" height=\"100\" src=\"%2\" "
                   "border=\"0\" alt=\"%3\"></a></td>")
            .arg(href, src, QString::fromUtf8(alt));
    };
    // The table has two rows, thumbnails first and names below, in the same column order. The dot
    // is added even when the extension is empty, giving "bare.", and each name cell ends in a
    // space.
    const QString expected =
        QStringLiteral("<table><tr>") +
        cell(base + QStringLiteral("/2015/07/pump.JPG"), base + QStringLiteral("/2015/07/pump.JPG"),
             "点击查看大图") +
        cell(base + QStringLiteral("/2015/07/film.mp4"), base + QStringLiteral("/video.jpg"),
             "点击查看视频") +
        cell(base + QStringLiteral("/2015/07/manual.docx"), base + QStringLiteral("/word.jpg"),
             "点击查看相应文档") +
        cell(base + QStringLiteral("/2015/07/bare."), base + QStringLiteral("/word.jpg"),
             "点击查看相应文档") +
        cell(base + QStringLiteral("/2015/07/clip.MPEG"), base + QStringLiteral("/video.jpg"),
             "点击查看视频") +
        QStringLiteral("</tr><tr><td>pump.JPG </td><td>film.mp4 </td><td>manual.docx </td><td>bare. </td>"
                       "<td>clip.MPEG </td></tr></table>");
    EXPECT_EQ(tableOf(html), expected);
}

TEST_P(GalleryPageTest, NoRowsAndEscapedNamesAndAddresses) {
    // Without records both table rows are still written, only empty.
    EXPECT_EQ(tableOf(page(QStringLiteral("h"))), QStringLiteral("<table><tr></tr><tr></tr></table>"));
    ASSERT_NO_FATAL_FAILURE(addRow(1, QStringLiteral("a b/\"><script>x</script>"),
                                   QStringLiteral("<img src=x onerror=alert(1)>"), QStringLiteral("png")));
    // The same values need two kinds of escaping: HTML entities where the name is shown as text,
    // and percent encoding in the link. Slashes in the path stay as separators, even the one
    // inside the script tag, while a space becomes %20 and = in the name becomes %3D.
    const QString html = page(QStringLiteral("h"));
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<img src=x")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt;.png </td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"http://h/a%20b/%22%3E%3Cscript%3Ex%3C/script%3E/"
                                             "%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E.png\"")))
        << html.toStdString();
}

TEST_P(GalleryPageTest, TheRowsGoIntoTheFileTableAndThePageIntoTheBrowser) {
    // Saves the global server address on construction and puts it back on destruction, so it is
    // restored even when an ASSERT leaves the test early. It must be declared before the address
    // is changed.
    struct Keep {
        QString http = gParms.ServerHTTP;
        ~Keep() { gParms.ServerHTTP = http; }
    } keep;
    gParms.ServerHTTP = QStringLiteral("h");
    ASSERT_NO_FATAL_FAILURE(addRow(1, QStringLiteral("d"), QStringLiteral("泵"), QStringLiteral("jpg")));
    vgrid::FlexGrid grid;
    grid.SetCols(2);
    // The column key names the record field that fills the column.
    grid.SetColKey(1, QStringLiteral("FileName"));
    QTextBrowser browser;
    vdb::RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From Equip_Img"));
    ASSERT_TRUE(rs);
    mdlDraw::LoadHttpPic(&browser, &grid, rs.get());
    // One heading row plus one record. The grid shows the bare file name, while the page adds the
    // extension.
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("泵"));
    EXPECT_TRUE(browser.toPlainText().contains(QStringLiteral("泵.jpg")));
    EXPECT_EQ(browser.source(), QUrl::fromLocalFile(dir.filePath(QStringLiteral("bin/index.html"))));
    // No record set: nothing is written.
    QFile::remove(dir.filePath(QStringLiteral("bin/index.html")));
    // The page from the first call was deleted just before, so a file found now could only come
    // from this call.
    mdlDraw::LoadHttpPic(&browser, &grid, nullptr);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("bin/index.html"))));
}

TEST(GalleryPlace, TheUsersCacheFolderWhenTheProgramFolderCannotBeWritten) {
    QTemporaryDir dir; // the user's cache folder is one of the test run's (see test_main.cpp)
    mdlApp::SetAppPath(dir.path());
    EXPECT_EQ(mdlDraw::GalleryPagePath(), dir.filePath(QStringLiteral("index.html")));
    // A program folder that is no folder one can write into.
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    // The temporary QFile creates an empty file and closes it at the end of the statement. No page
    // can be created beneath a plain file, whatever rights the test runs with.
    QFile(notAFolder).open(QIODevice::WriteOnly);
    mdlApp::SetAppPath(notAFolder);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    EXPECT_EQ(mdlDraw::GalleryPagePath(), QDir(cache).filePath(QStringLiteral("index.html")));
    // The folder has to exist once its path is handed out, since QStandardPaths may name a
    // location that has not been created yet.
    EXPECT_TRUE(QFileInfo(cache).isDir());
    // The program path outlives this test, and the temporary folder it points into is removed when
    // dir goes out of scope.
    mdlApp::SetAppPath(QString());
}

// TEST_P bodies run only once the suite is instantiated with parameters; the two plain TEST cases
// above do not depend on this.
VR_INSTANTIATE_DB_TEST(GalleryPageTest);

} // namespace
