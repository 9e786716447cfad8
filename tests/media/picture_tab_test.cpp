// The 图片附件 tab of the equipment ledger as a user meets it, with the links the program installs:
// two pictures added and shown as thumbnails, one renamed, one made the record's picture, one
// opened by a double click and one deleted; the thumbnails come back after a restart, an attached
// script is refused, and the attachment list shows its gallery page.
#include "media_fixture.h"

#include "app/sys_parms.h"
#include "core/input_box.h"
#include "core/msg_box.h"
#include "media/draw_gallery.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "records/list/frm_document.h"
#include "records/list/list_fixture.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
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
        EXPECT_EQ(rootFiles(), (QStringList{"plate.png", "pump.png"}));
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Equip_Img Where ObjID=1")).toInt(), 2);
        // The file table behind the thumbnails holds the same rows.
        EXPECT_EQ(w->grdPropPic->Rows() - w->grdPropPic->FixedRows(), 2);

        // Renamed through the input box; a name with a quote is a value like any other.
        clickItem(list, 1);
        typed = QStringLiteral("铭牌'1");
        press(*w, "ReName");
        EXPECT_EQ(asked, QStringList{"请输入图片名称"});
        EXPECT_EQ(captions(list), (QStringList{"pump", "铭牌'1"}));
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
    // Adding waits for its window: the user is told.
    answers->Clear();
    press(*w, "Add");
    EXPECT_EQ(answers->LastPrompt(), QStringLiteral("【附件上传】功能暂未提供。"));
}

TEST_P(PictureTabTest, ThePhotoBoxKeepsTheRecordsPictureWithoutTouchingOtherRecords) {
    // Another record whose ObjID happens to be this record's ID: the photo is no reason to delete it.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set ObjID=1 Where ID=2")));
    const QRgb green = 0xff22aa44;
    sourceFile(QStringLiteral("front.png"), pictureBytes(green));
    auto w = openPictures(1);
    QToolBar* photoBar = w->tbrProp;
    ASSERT_TRUE(photoBar);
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

VR_INSTANTIATE_DB_TEST(PictureTabTest);

} // namespace
