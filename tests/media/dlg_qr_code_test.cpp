// The barcode and QR code window as a user meets it: typing redraws the Code 39 barcode, the Code
// 128 picture is saved and read back by an independent reader, a QR code in each text encoding
// decodes to the typed text, unsafe names and failed writes are told, and the batch says
// "生成成功！" only when every picture was made.
#include "media/dlg_qr_code.h"
#include "media_fixture.h"
#include "symbol_reader.h"

#include "core/app_info.h"
#include "core/msg_box.h"
#include "platform/vb/codepage.h"

#include <QApplication>
#include <QComboBox>
#include <QImageReader>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct AppFolder {
    QTemporaryDir dir;
    AppFolder() { mdlApp::SetAppPath(dir.path()); }
    ~AppFolder() { mdlApp::SetAppPath(QString()); }
    QString image(const QString& name) const { return dir.filePath(QStringLiteral("Image/") + name); }
};

QImage readSaved(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

TEST(BarcodeWindow, TypingRedrawsCode39AndTheSavedCode128IsReadBack) {
    AppFolder app;
    MsgBoxCapture boxes;
    dlgQRCode d;
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("二维码生成"));
    auto* text = d.findChild<QLineEdit*>(QStringLiteral("Text1"));
    ASSERT_TRUE(text);
    QImage last;
    const QString typed = QStringLiteral("AB-12");
    for (int i = 0; i < typed.size(); ++i) {
        QTest::keyClick(text, typed.at(i).toLatin1());
        // Each keystroke: 300 twips a character and 700 more, drawn again.
        EXPECT_EQ(d.BarPicture().width(), (300 * (i + 1) + 700) / 15);
        EXPECT_NE(d.BarPicture(), last) << i;
        last = d.BarPicture();
    }
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdBar128")), Qt::LeftButton);
    const QImage bar128 = d.BarPicture();
    EXPECT_NE(bar128, last);
    EXPECT_EQ(bar128, mdlDraw::Bar128Picture(typed));
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
    const QString saved = app.image(QStringLiteral("AB-12.jpg"));
    ASSERT_TRUE(QFileInfo::exists(saved)) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(boxes.Count(), 0); // saved without a word
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(2), QByteArray("BM")); // a bitmap under the .jpg name
    mediatest::ExpectReadBack({{QStringLiteral("saved Code 128"), readSaved(saved), typed.toLatin1()}}, 3, 2);
    // A character Code 128 cannot carry leaves a blank picture and a log line, nothing more.
    text->setText(QStringLiteral("设备"));
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdBar128")), Qt::LeftButton);
    EXPECT_EQ(d.BarPicture().pixel(d.BarPicture().width() / 2, 30), QColor(Qt::white).rgb());
    // 测试 is there to press, and pressing it changes nothing.
    auto* test = d.findChild<QPushButton*>(QStringLiteral("cmdTest"));
    ASSERT_TRUE(test);
    EXPECT_TRUE(test->isEnabled());
    const QImage before = d.BarPicture();
    QTest::mouseClick(test, Qt::LeftButton);
    EXPECT_EQ(d.BarPicture(), before);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_TRUE(d.isVisible());
}

TEST(BarcodeWindow, AQRCodeInEachTextEncodingDecodesToTheTypedText) {
    AppFolder app;
    dlgQRCode d;
    d.show();
    auto* text = d.findChild<QLineEdit*>(QStringLiteral("Text1"));
    auto* bytesList = d.findChild<QComboBox*>(QStringLiteral("cmb1_3"));
    ASSERT_TRUE(text && bytesList);
    EXPECT_EQ(bytesList->currentText(), QStringLiteral("UTF-8"));
    EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("cmb1_1"))->currentText(), QStringLiteral("M - 15%"));
    const QString typed = QStringLiteral("设备 E-01 泵");
    // Typed as a Chinese user types: the input method commits the text.
    text->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(typed);
    QApplication::sendEvent(text, &commit);
    ASSERT_EQ(text->text(), typed);
    QList<mediatest::ReadCase> cases;
    for (const char* encoding : {"UTF-8", "ANSI"}) {
        bytesList->setCurrentIndex(bytesList->findText(QString::fromLatin1(encoding)));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdGen")), Qt::LeftButton);
        ASSERT_FALSE(d.QRImage().isNull()) << encoding;
        cases.append(
            {QString::fromLatin1(encoding), d.QRImage(),
             QLatin1String(encoding) == QLatin1String("ANSI") ? vb::ToCP936(typed) : typed.toUtf8()});
    }
    EXPECT_NE(cases[0].bytes, cases[1].bytes);
    // Report printing draws the same pictures without the window.
    EXPECT_EQ(mdlDraw::QRPicture(typed, true), cases[0].picture);
    EXPECT_EQ(mdlDraw::QRPicture(typed, false), cases[1].picture);
    mediatest::ExpectReadBack(cases, 4, 4);
    // A text too long for the version chosen gives no picture.
    d.findChild<QComboBox*>(QStringLiteral("cmb1_0"))->setCurrentIndex(1);
    text->setText(QString(200, u'A'));
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdGen")), Qt::LeftButton);
    EXPECT_TRUE(d.QRImage().isNull());
}

TEST(BarcodeWindow, AnUnsafeNameOrAFailedWriteIsToldAndNothingLeavesTheFolder) {
    AppFolder app;
    MsgBoxCapture boxes;
    dlgQRCode d;
    d.show();
    auto* text = d.findChild<QLineEdit*>(QStringLiteral("Text1"));
    auto* save = d.findChild<QPushButton*>(QStringLiteral("cmdSave"));
    for (const char* hostile : {"../../outside", "a/b", "..", "C:evil", " "}) {
        text->setText(QString::fromLatin1(hostile));
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("不能用作文件名"))) << hostile;
    }
    EXPECT_EQ(QDir(app.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    // The Image folder is made when missing; a file in its way makes the write fail, and it is said.
    ASSERT_TRUE(QFile(app.dir.filePath(QStringLiteral("Image"))).open(QIODevice::WriteOnly));
    text->setText(QStringLiteral("OK1"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("保存图片失败")))
        << boxes.LastPrompt().toStdString();
    QFile::remove(app.dir.filePath(QStringLiteral("Image")));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(app.image(QStringLiteral("OK1.jpg"))));
}

class BarcodeBatch : public mediatest::MediaTest {};

TEST_P(BarcodeBatch, SuccessIsSaidOnlyWhenEveryPictureWasMade) {
    dlgQRCode d;
    d.Init(QStringLiteral("EquipMent"));
    ASSERT_TRUE(
        conn().Execute(QStringLiteral("Insert Into EquipMent (ID, Code, BarCode) Values (1, 'E1', '  ')")));
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("生成成功！"));
    const QString image = dir.filePath(QStringLiteral("bin/Image"));
    EXPECT_TRUE(QFileInfo(image).isDir());

    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Insert Into EquipMent (ID, Code, BarCode) Values (2, 'E2', ' SB-002 ')")));
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Insert Into EquipMent (ID, Code, BarCode) Values (3, 'E3', '../SB-003')")));
    ASSERT_TRUE(
        conn().Execute(QStringLiteral("Insert Into EquipMent (ID, Code, BarCode) Values (4, 'E4', '设备')")));
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("有2个条码未能生成")))
        << boxes.LastPrompt().toStdString();
    EXPECT_EQ(QDir(image).entryList(QDir::Files), QStringList{"SB-002.jpg"});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("bin/SB-003.jpg"))));
    mediatest::ExpectReadBack(
        {{QStringLiteral("batch"), readSaved(image + QStringLiteral("/SB-002.jpg")), "SB-002"}}, 3, 2);

    // No table given: said, nothing made.
    d.Init(QString());
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("没有指定")));
}

VR_INSTANTIATE_DB_TEST(BarcodeBatch);

} // namespace
