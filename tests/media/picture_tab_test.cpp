// The 图片附件 tab of the equipment ledger as a user meets it, with the links the program installs:
// two pictures added and shown as thumbnails, one renamed, one made the record's picture, one
// opened by a double click and one deleted; the thumbnails come back after a restart, an attached
// script is refused, and the attachment list shows its gallery page.
#include "media_fixture.h"
#include "support/http_stub.h"

#include "app/session.h"
#include "app/sys_parms.h"
#include "app/web_view.h"
#include "core/input_box.h"
#include "core/msg_box.h"
#include "media/draw_gallery.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "records/list/frm_document.h"
#include "records/list/list_fixture.h"
#include "support/wait.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

class PictureTabTest : public mediatest::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        links = std::make_unique<listtest::ProgramLinksForTest>();
        // The program's links are in; the test answers the dialogs.
        answers = std::make_unique<MsgBoxCapture>();
        mdlLinks::Core().fileDialogs = picker;
        mdlLinks::Core().inputBox = [this](const InputBoxRequest& r) -> std::optional<QString> {
            asked << r.prompt;
            return typed;
        };
        gParms.ImgSaveMode = 0;
        gSettings.ImgBrowMode = 0;
        ASSERT_NO_FATAL_FAILURE(equipment(2));
    }
    void TearDown() override {
        answers.reset();
        links.reset();
        gParms.ImgSaveMode = 0;
        gSettings.ImgBrowMode = 0;
        MediaTest::TearDown();
    }
    std::unique_ptr<frmDocument> openPictures(qint64 record) {
        auto w = listtest::LedgerWindow(6, QSize(1100, 800), QStringLiteral("frmDocument"));
        w->show();
        listtest::SettleList(*w);
        const int row = w->FindRecordRow(record);
        EXPECT_GE(row, w->grdPage->FixedRows());
        w->grdPage->SetRow(row);
        for (int i = 0; i < w->TabPropEx->count(); ++i)
            if (w->TabPropEx->tabText(i) == QStringLiteral("图片附件")) w->TabPropEx->setCurrentIndex(i);
        return w;
    }
    static void press(frmDocument& w, const char* key) {
        QAction* a = frmDocument::Button(w.tbrPropEx, QString::fromLatin1(key));
        ASSERT_TRUE(a) << key;
        a->trigger();
    }
    static void clickItem(QListWidget* list, int i, bool twice = false) {
        QListWidgetItem* item = list->item(i);
        ASSERT_TRUE(item);
        list->scrollToItem(item);
        const QPoint at = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    static QStringList captions(QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static QRgb thumbColour(QListWidget* list, int i) {
        return list->item(i)->icon().pixmap(128, 128).toImage().pixel(64, 64);
    }

    std::unique_ptr<listtest::ProgramLinksForTest> links;
    std::unique_ptr<MsgBoxCapture> answers;
    QString typed;
    QStringList asked;
};

TEST_P(PictureTabTest, AddRenameChooseOpenDeleteAndTheThumbnailsAfterARestart) {
    const QRgb blue = 0xff3366cc, red = 0xffcc3322;
    sourceFile(QStringLiteral("pump.png"), pictureBytes(blue));
    sourceFile(QStringLiteral("plate.png"), pictureBytes(red));
    {
        auto w = openPictures(1);
        QListWidget* list = w->lstProp;
        ASSERT_TRUE(list->isVisible());
        picker->files = {src + QStringLiteral("/pump.png"), src + QStringLiteral("/plate.png")};
        press(*w, "Add");
        EXPECT_EQ(captions(list), (QStringList{"pump", "plate"}));
        EXPECT_EQ(thumbColour(list, 0), blue);
        EXPECT_EQ(thumbColour(list, 1), red);
        // The thumbnails are on screen, not in a folded-away pane.
        QTest::qWait(20);
        ASSERT_GT(list->viewport()->height(), 64);
        const QImage shown = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int bluePixels = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) bluePixels += shown.pixel(x, y) == blue;
        EXPECT_GT(bluePixels, 400);
        EXPECT_EQ(rootFiles(), (QStringList{"plate.png", "pump.png"}));
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Equip_Img Where ObjID=1")).toInt(), 2);
        // The file table behind the thumbnails holds the same rows.
        EXPECT_EQ(w->grdPropPic->Rows() - w->grdPropPic->FixedRows(), 2);

        // Renamed through the input box; a name with a quote and blanks is kept as typed.
        clickItem(list, 1);
        typed = QStringLiteral(" 铭牌'1 ");
        press(*w, "ReName");
        EXPECT_EQ(asked, QStringList{"请输入图片名称"});
        EXPECT_EQ(captions(list), (QStringList{"pump", " 铭牌'1 "}));
        EXPECT_EQ(
            conn().Scalar(QStringLiteral("Select Count(*) From Equip_Img Where FileName=?"), {typed}).toInt(),
            1);

        // The record's picture: the photo box shows it and the record keeps its path.
        clickItem(list, 0);
        w->WinCmdMsg(23);
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select ImgUrl From EquipMent Where ID=1")).toString(),
                  root + QStringLiteral("/pump.png"));
        ASSERT_FALSE(w->picPhoto->pixmap().isNull());
        const QImage photo = w->picPhoto->pixmap().toImage();
        EXPECT_EQ(photo.pixel(photo.width() / 2, photo.height() / 2), blue);

        // A double click opens the picture.
        clickItem(w->lstProp, 0, true);
        EXPECT_EQ(opened, QStringList{root + QStringLiteral("/pump.png")});

        // Deleted after the question; the stored copy stays.
        clickItem(w->lstProp, 1);
        answers->Queue({vbYes});
        press(*w, "Delete");
        EXPECT_EQ(answers->LastPrompt(), QStringLiteral("确实要删除选定的图片信息？"));
        EXPECT_EQ(captions(w->lstProp), QStringList{"pump"});
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Equip_Img")).toInt(), 1);
        EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/plate.png")));
    }
    // A restart: nothing cached, the thumbnails are made again from the stored copies.
    mdlDraw::ClearThumbnailsForTest();
    auto w = openPictures(1);
    ASSERT_EQ(captions(w->lstProp), QStringList{"pump"});
    EXPECT_EQ(thumbColour(w->lstProp, 0), blue);
    EXPECT_FALSE(w->picPhoto->pixmap().isNull());

    // An attached script is kept but never run.
    sourceFile(QStringLiteral("run.sh"), "#!/bin/sh\necho owned\n");
    picker->files = {src + QStringLiteral("/run.sh")};
    press(*w, "Add");
    ASSERT_EQ(captions(w->lstProp), (QStringList{"pump", "run"}));
    // Its thumbnail is blank and the program goes on.
    EXPECT_EQ(thumbColour(w->lstProp, 1), QColor(Qt::white).rgb());
    opened.clear();
    clickItem(w->lstProp, 1, true);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(answers->LastPrompt().contains(QStringLiteral("不予打开")));
}

TEST_P(PictureTabTest, TheAttachmentListShowsItsRowsAndTheirGalleryPage) {
    struct Keep {
        QString http = gParms.ServerHTTP;
        ~Keep() { gParms.ServerHTTP = http; }
    } keep;
    gParms.ServerHTTP = QStringLiteral("files.example/att/");
    gParms.ImgSaveMode = 1;
    gSettings.ImgBrowMode = 1;
    for (auto [id, name, ext] : {std::tuple{1, "pump", "JPG"}, {2, "manual book", "pdf"}})
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral(
                "Insert Into Equip_Img (ID, ObjID, FileName, FileExt, FilePath) Values (?,1,?,?,'2015/07')"),
            {id, QString::fromUtf8(name), QString::fromLatin1(ext)}));
    auto w = openPictures(1);
    EXPECT_TRUE(w->WebBrowser1->isVisible());
    EXPECT_EQ(w->grdPropPic->Rows() - w->grdPropPic->FixedRows(), 2);
    const QString page = w->WebBrowser1->toHtml();
    EXPECT_TRUE(page.contains(QStringLiteral("manual book.pdf"))) << page.toStdString();
    QFile file(mdlDraw::GalleryPagePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("href=\"http://files.example/att/2015/07/pump.JPG\"")));
    EXPECT_TRUE(written.contains(QStringLiteral("2015/07/manual%20book.pdf")));
    // Adding waits for its upload window: the button is offered and a click says nothing.
    QAction* add = frmDocument::Button(w->tbrPropEx, QStringLiteral("Add"));
    ASSERT_TRUE(add);
    EXPECT_TRUE(add->isEnabled());
    answers->Clear();
    add->trigger();
    // The thumbnails' fetch from the (unreachable) server may tell its failure at any time: only
    // what the click says counts here.
    for (const MsgBoxRequest& m : answers->Messages())
        EXPECT_TRUE(m.prompt.contains(QStringLiteral("无法从附件服务器"))) << m.prompt.toStdString();
}

// The attachment list in its list mode adds and edits nothing: 新增 and 修改 are offered, and
// clicking them changes nothing and says nothing (修改 only asks for a row when there is none).
TEST_P(PictureTabTest, TheAttachmentListsAddAndEditDoNothing) {
    gParms.ImgSaveMode = 1;
    gSettings.ImgBrowMode = 2;
    ASSERT_TRUE(conn().ExecuteP(
        QStringLiteral("Insert Into Equip_Img (ID, ObjID, FileName, FileExt, FilePath) Values (1,1,'pump','JPG','a')"),
        {}));
    const struct {
        qint64 record;
        int rows;
        QStringList said; // after 新增, then 修改
    } cases[] = {{1, 1, {}}, {2, 0, {QStringLiteral("请选定要修改的行！")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        auto w = openPictures(c.record);
        // The list mode, where an attachment row is edited, chosen as the user does.
        auto* modes = w->findChild<QTabBar*>(QStringLiteral("TabPropPic"));
        ASSERT_TRUE(modes);
        QTest::mouseClick(modes, Qt::LeftButton, {}, modes->tabRect(2).center());
        ASSERT_EQ(gSettings.ImgBrowMode, 2);
        ASSERT_EQ(w->grdPropPic->Rows() - w->grdPropPic->FixedRows(), c.rows);
        answers->Clear();
        picker->asked = 0;
        for (const char* key : {"Add", "Edit"}) {
            QAction* a = frmDocument::Button(w->tbrPropEx, QString::fromLatin1(key));
            ASSERT_TRUE(a) << key;
            EXPECT_TRUE(a->isEnabled()) << key;
            a->trigger();
        }
        QStringList said;
        for (const auto& m : answers->Messages()) said << m.prompt;
        EXPECT_EQ(said, c.said) << said.join(u'|').toStdString();
        EXPECT_EQ(picker->asked, 0);
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Equip_Img"), {}).toInt(), 1);
        EXPECT_EQ(w->grdPropPic->Rows() - w->grdPropPic->FixedRows(), c.rows);
        EXPECT_TRUE(opened.isEmpty());
    }
}

TEST_P(PictureTabTest, ThePhotoBoxKeepsTheRecordsPictureWithoutTouchingOtherRecords) {
    // Another record whose ObjID happens to be this record's ID: the photo is no reason to delete it.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set ObjID=1 Where ID=2")));
    const QRgb green = 0xff22aa44;
    sourceFile(QStringLiteral("front.png"), pictureBytes(green));
    auto w = openPictures(1);
    QToolBar* photoBar = w->tbrProp;
    ASSERT_TRUE(photoBar);
    // Without a photo Preview opens nothing and says nothing.
    frmDocument::Button(photoBar, QStringLiteral("Preview"))->trigger();
    EXPECT_TRUE(answers->Messages().empty()) << answers->LastPrompt().toStdString();
    EXPECT_TRUE(opened.isEmpty());
    picker->files = {src + QStringLiteral("/front.png")};
    QAction* open = frmDocument::Button(photoBar, QStringLiteral("Open"));
    ASSERT_TRUE(open);
    open->trigger();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 2);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select ImgUrl From EquipMent Where ID=1")).toString(),
              root + QStringLiteral("/front.png"));
    ASSERT_FALSE(w->picPhoto->pixmap().isNull());
    const QImage photo = w->picPhoto->pixmap().toImage();
    EXPECT_EQ(photo.pixel(photo.width() / 2, photo.height() / 2), green);
    // Preview opens the record's picture.
    frmDocument::Button(photoBar, QStringLiteral("Preview"))->trigger();
    EXPECT_EQ(opened, QStringList{root + QStringLiteral("/front.png")});
}

// The gallery as it shows on screen: the thumbnail's picture comes from the attachment server, and a
// click on it hands its address to the desktop's browser.
class GalleryTabTest : public PictureTabTest {
protected:
    void SetUp() override {
        PictureTabTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gParms.ImgSaveMode = 1;
        gSettings.ImgBrowMode = 1;
    }
    void TearDown() override {
        gParms.ServerHTTP = savedHttp;
        WebView::SetFetchLimits(10000, 20LL * 1024 * 1024);
        PictureTabTest::TearDown();
    }
    void addFile(int id, const char* name) {
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into Equip_Img (ID, ObjID, FileName, FileExt, FilePath) Values (?,1,?,'png','2015/07')"),
            {id, QString::fromLatin1(name)}));
    }
    // Where the browser shows the colour on screen (null when nowhere), and on how many pixels.
    static QPoint shownAt(QTextBrowser* view, QRgb colour, int* count = nullptr) {
        const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QPoint at;
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) == colour && n++ == 0) at = QPoint(x, y);
        if (count) *count = n;
        return at;
    }
    int galleryMessages() const {
        int n = 0;
        for (const MsgBoxRequest& m : answers->Messages())
            if (m.prompt.contains(QStringLiteral("无法从附件服务器"))) ++n;
        return n;
    }
    QString savedHttp = gParms.ServerHTTP;
};

TEST_P(GalleryTabTest, ThumbnailsComeFromTheServerAndAClickOpensTheFile) {
    const QRgb orange = 0xffee8811;
    vrtest::HttpStub server(vrtest::HttpStub::Answer, pictureBytes(orange));
    gParms.ServerHTTP = server.Host();
    ASSERT_NO_FATAL_FAILURE(addFile(1, "pump"));
    auto w = openPictures(1);
    ASSERT_TRUE(w->WebBrowser1->isVisible());
    int pixels = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shownAt(w->WebBrowser1, orange, &pixels);
            return pixels >= 50 * 50;
        },
        vrtest::kWaitMs));
    EXPECT_GE(pixels, 50 * 50); // the thumbnail, drawn at its 100 pixels' width
    EXPECT_EQ(server.Paths(), QStringList{QStringLiteral("/2015/07/pump.png")}); // fetched once
    const QPoint thumb = shownAt(w->WebBrowser1, orange) + QPoint(20, 20);
    opened.clear();
    QTest::mouseClick(w->WebBrowser1->viewport(), Qt::LeftButton, {}, thumb);
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://") + server.Host() + QStringLiteral("/2015/07/pump.png")});
    EXPECT_EQ(galleryMessages(), 0);
}

TEST_P(GalleryTabTest, AServerNotReachedIsToldOnceAndTheWindowGoesOn) {
    WebView::SetFetchLimits(300, 1024 * 1024);
    struct Case {
        const char* what;
        vrtest::HttpStub::Mode mode;
    } cases[] = {{"nobody listens", vrtest::HttpStub::Answer}, {"no answer", vrtest::HttpStub::Hang}};
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vrtest::HttpStub hanging(vrtest::HttpStub::Hang);
        const QString host = c.mode == vrtest::HttpStub::Hang
                                 ? hanging.Host()
                                 : QStringLiteral("127.0.0.1:%1").arg(vrtest::HttpStub::ClosedPort());
        gParms.ServerHTTP = host;
        ASSERT_NO_FATAL_FAILURE(addFile(++id, "pump"));
        ASSERT_NO_FATAL_FAILURE(addFile(++id, "valve"));
        answers->Clear();
        auto w = openPictures(1);
        QElapsedTimer clock; // the fetches are under way by now
        clock.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return galleryMessages() > 0; }, vrtest::kWaitMs));
        ASSERT_EQ(galleryMessages(), 1);
        // The time-out set holds, not the usual one of 10 s: with room for a busy machine.
        EXPECT_LT(clock.elapsed(), 9000);
        EXPECT_TRUE(answers->LastPrompt().contains(QStringLiteral("【") + host + QStringLiteral("】")))
            << answers->LastPrompt().toStdString();
        // The other picture fails too, and is not told again: once no fetch is left running, a
        // second message would have been shown.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return w->WebBrowser1->findChildren<QFutureWatcherBase*>().isEmpty(); }, vrtest::kWaitMs));
        EXPECT_EQ(galleryMessages(), 1);
        EXPECT_TRUE(w->WebBrowser1->toPlainText().contains(QStringLiteral("valve.png")));
        ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Equip_Img")));
    }
}

// An attachment row without a folder of its own opens from the record's folder in the shared
// store: the kind's ParentPath and the record's code.
TEST_P(GalleryTabTest, ADoubleClickedRowWithoutFolderOpensFromTheRecordsFolder) {
    struct Keep {
        QString use = gParms.UseServerShare, share = gParms.ServerSharePath;
        ~Keep() {
            gParms.UseServerShare = use;
            gParms.ServerSharePath = share;
        }
    } keep;
    const QString share = dir.filePath(QStringLiteral("share"));
    gParms.UseServerShare = QStringLiteral("1");
    gParms.ServerSharePath = share;
    gSettings.ImgBrowMode = 0;
    ASSERT_TRUE(gDbSys->ExecuteP(QStringLiteral("Insert Into DBTblList (ID, GridType, ParentPath) Values (1002, 1002, ?)"),
                                 {QStringLiteral("Pumps")}))
        << gDbSys->LastError().toStdString();
    QDir().mkpath(share + QStringLiteral("/Pumps/E1"));
    QFile file(share + QStringLiteral("/Pumps/E1/a.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(conn().ExecuteP(
        QStringLiteral("Insert Into Equip_Img (ID, ObjID, FileName, FileExt, FilePath) Values (1,1,'a','pdf',?)"),
        {QStringLiteral("C:\\x\\a.pdf")}));
    auto w = openPictures(1);
    vgrid::FlexGrid* files = w->grdPropPic;
    ASSERT_TRUE(files->isVisible());
    ASSERT_EQ(files->Rows() - files->FixedRows(), 1);
    const QRect cell = files->CellRect(files->FixedRows(), files->Cols() - 1);
    opened.clear();
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, files->viewport()->mapFrom(files, cell.center()));
    EXPECT_EQ(opened, QStringList{share + QStringLiteral("/Pumps/E1/a.pdf")});
}

VR_INSTANTIATE_DB_TEST(GalleryTabTest);

VR_INSTANTIATE_DB_TEST(PictureTabTest);

} // namespace
