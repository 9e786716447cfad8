/*
 * Turns text into barcode and QR pictures, through free functions that need no window and through
 * a dialog. In the dialog, Code 39 and Code 128 share one picture, m_bar, which is shown and
 * saved, while the QR picture lives apart in m_qr. An edit of the text sets the canvas width anew
 * and redraws Code 39, so a Code 128 picture lasts until the next edit. The batch over a table
 * uses neither picture and goes straight from each BarCode value to a file.
 */
#include "dlg_qr_code.h"

#include "app/session.h"
#include "app/window_placement.h"
#include "core/app_info.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/file_paths.h"
#include "core/msg_box.h"
#include "media/code128.h"
#include "media/code39.h"
#include "media/qr_code.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/codepage.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {
constexpr int kBar128Height = 6;   // bars 60 pixels high
constexpr int kBarBoxHeight = 100; // the picture box of the barcode window, in pixels
} // namespace

namespace mdlDraw {

namespace {

QString imageFolder() {
    return QDir(mdlApp::AppPath()).filePath(QStringLiteral("Image"));
}

} // namespace

QImage Bar128Picture(const QString& text) {
    return basBCREAD::Code128Encode(kBar128Height, text, true).picture;
}

QImage QRPicture(const QString& text, bool utf8) {
    clsQRCode coder;
    return coder.EncodeQR(utf8 ? text.toUtf8() : vb::ToCP936(text), 0, 2, -1);
}

// An empty why is the mark of success, so each failing branch must put some text in it. *error is
// overwritten either way and is empty after a success.
bool WriteBitmapFile(const QImage& picture, const QString& path, QString* error) {
    QString why;
    if (picture.isNull()) {
        why = QStringLiteral("没有可保存的图片");
    } else if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        why = QStringLiteral("无法创建文件夹[") + QFileInfo(path).absolutePath() + u']';
    } else {
        QSaveFile file(path);
        // The format is named because the barcode paths end in .jpg while the content is a bitmap.
        // QSaveFile writes to a temporary file and puts it in place at commit, so a failed save
        // leaves an earlier picture of that name as it was.
        if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "BMP") || !file.commit())
            why = file.errorString().isEmpty() ? QStringLiteral("无法写入文件[") + path + u']'
                                               : file.errorString();
    }
    if (error) *error = why;
    return why.isEmpty();
}

// Text that SafeFileName would change is refused, not saved under the changed name, so that change
// cannot bring two different texts to one file. Blank text is refused too; callers must take an
// empty path as the refusal.
QString BarcodePicturePath(const QString& text) {
    // The text names the file: it must be a name as it stands, nothing that leads elsewhere.
    if (text.trimmed().isEmpty() || mdlFile::SafeFileName(text) != text) return {};
    return QDir(imageFolder()).filePath(text + QStringLiteral(".jpg"));
}

} // namespace mdlDraw

dlgQRCode::dlgQRCode(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("dlgQRCode"));
    setWindowTitle(QStringLiteral("二维码生成"));
    setupUi();
    // Text1_Change ignores changes until this is set, so nothing is drawn before the widgets
    // exist.
    m_loaded = true;
    vdb::SkipFailure([&] { mdlReg::LoadFormPos(*this); });
}

// Defined here, where qr_code.h makes clsQRCode complete: the unique_ptr member cannot destroy a
// type that is only forward-declared in the header.
dlgQRCode::~dlgQRCode() = default;

dlgQRCode& dlgQRCode::Instance() {
    static QPointer<dlgQRCode> one;
    // The QPointer turns null when the window is deleted, so the next call makes a new one; a
    // reference kept from before is then no longer valid.
    if (!one) one = new dlgQRCode;
    return *one;
}

void dlgQRCode::setupUi() {
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto* layout = new QVBoxLayout(this);
    auto* entry = new QHBoxLayout;
    Label1 = named(new QLabel(QStringLiteral("输入条码数据:")), "Label1");
    Text1 = named(new QLineEdit, "Text1");
    entry->addWidget(Label1);
    entry->addWidget(Text1, 1);
    layout->addLayout(entry);

    auto* commands = new QHBoxLayout;
    cmdCode39 = named(new QPushButton(QStringLiteral("生成Code39")), "cmdCode39");
    cmdBar128 = named(new QPushButton(QStringLiteral("生成Code128")), "cmdBar128");
    cmdGen = named(new QPushButton(QStringLiteral("生成")), "cmdGen");
    cmdSave = named(new QPushButton(QStringLiteral("保存图片")), "cmdSave");
    for (QPushButton* b : {cmdCode39, cmdBar128, cmdGen, cmdSave})
        commands->addWidget(b);
    layout->addLayout(commands);

    auto* lists = new QHBoxLayout;
    const QStringList versions = [] {
        QStringList v{QStringLiteral("Automatic")};
        for (int i = 1; i <= 40; ++i)
            v << QString::number(i);
        return v;
    }();
    const QStringList masks = [] {
        QStringList m{QStringLiteral("Automatic")};
        for (int i = 0; i <= 7; ++i)
            m << QString::number(i);
        return m;
    }();
    // The position of an entry is its meaning: MakeQRCode takes list 0 as version, 1 as level, 2
    // as mask and passes on indexes, not texts. An entry added or moved changes the symbol asked
    // for. List 3 is compared by its text.
    const QStringList entries[] = {versions,
                                   {QStringLiteral("L - 7%"), QStringLiteral("M - 15%"),
                                    QStringLiteral("Q - 25%"), QStringLiteral("H - 30%")},
                                   masks,
                                   {QStringLiteral("ANSI"), QStringLiteral("UTF-8")}};
    const int defaults[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        auto* c = new QComboBox;
        c->setObjectName(QStringLiteral("cmb1_%1").arg(i));
        c->addItems(entries[i]);
        c->setCurrentIndex(defaults[i]);
        cmb1.push_back(c);
        lists->addWidget(c);
    }
    layout->addLayout(lists);

    Frame1.push_back(named(new QGroupBox(QStringLiteral("设置")), "Frame1_0"));
    auto* options = new QHBoxLayout(Frame1[0]);
    const char* checks[] = {"印刷优化", "添加标志", "添加校验字符"};
    for (int i = 0; i < 3; ++i) {
        auto* c = new QCheckBox(QString::fromUtf8(checks[i]));
        c->setObjectName(QStringLiteral("Check1_%1").arg(i));
        // Spacing and the text under the bars start on, the check character off; makeBC reads the
        // boxes in this order.
        c->setChecked(i < 2);
        Check1.push_back(c);
        options->addWidget(c);
    }
    layout->addWidget(Frame1[0]);

    Picture1 = named(new QLabel, "Picture1");
    Picture1->setMinimumHeight(kBarBoxHeight);
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1 = named(new QLabel, "Image1");
    Image1->setMinimumSize(160, 160);
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(Picture1, 1);
    pictures->addWidget(Image1);
    layout->addLayout(pictures);

    Frame1.push_back(named(new QGroupBox, "Frame1_1"));
    auto* readOut = new QHBoxLayout(Frame1[1]);
    Label2 = named(new QLabel(QStringLiteral("读取到的条形码的值:")), "Label2");
    cmdTest = named(new QPushButton(QStringLiteral("测试")), "cmdTest");
    readOut->addWidget(Label2, 1);
    readOut->addWidget(cmdTest);
    layout->addWidget(Frame1[1]);
    Label3 = named(new QLabel(QStringLiteral("识别条码时,请把鼠标移动到bmp图像的前面单击!")), "Label3");
    layout->addWidget(Label3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdOK = named(new QPushButton(QStringLiteral("生成(&Y)")), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("取消(&C)")), "cmdCancel");
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);

    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(cmdCode39, &QPushButton::clicked, this, [this] { makeBC(); });
    connect(cmdBar128, &QPushButton::clicked, this, [this] { MakeBar128(); });
    connect(cmdGen, &QPushButton::clicked, this, [this] { MakeQRCode(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void dlgQRCode::Init(const QString& tableName) {
    mstrTableName = tableName;
    Modal = 2;
}

void dlgQRCode::InitEx(const QString& name) {
    mstrName = name;
    Modal = 2;
}

void dlgQRCode::showBar() {
    Picture1->setFixedWidth(std::max(m_bar.width(), 1));
    Picture1->setPixmap(m_bar.isNull() ? QPixmap() : QPixmap::fromImage(m_bar));
}

// Five characters give (1500 + 700) / 15 = 146 pixels, the division dropping the rest; an empty
// text still gives 46.
void dlgQRCode::Text1_Change() {
    if (!m_loaded) return;
    // 300 twips a character and 700 more, at 15 twips a pixel.
    m_barWidth = (300 * int(Text1->text().size()) + 700) / 15;
    makeBC();
}

// Draws on a fresh white canvas whose width follows the length of the text, not the bars.
// LineHight goes in by reference: it starts as 0, which the drawing turns into 50, and the member
// keeps that value for later calls.
void dlgQRCode::makeBC() {
    // The width is still 0 when the button is pressed before any text change; the formula itself
    // never gives less than 46 pixels.
    if (m_barWidth <= 0) m_barWidth = (300 * int(Text1->text().size()) + 700) / 15;
    m_bar = QImage(m_barWidth, kBarBoxHeight, QImage::Format_RGB32);
    m_bar.fill(Qt::white);
    mdlCode39::Code39Options options;
    options.spacing = Check1[0]->isChecked();
    options.showText = Check1[1]->isChecked();
    options.check = Check1[2]->isChecked();
    mdlCode39::makeBC(m_bar, Text1->text(), options, LineHight, font());
    showBar();
}

// The blank picture is set first, so a text that cannot be encoded, or a null result, leaves a
// white box instead of the previous barcode. A drawn picture replaces the blank one whole and
// brings its own size.
void dlgQRCode::MakeBar128() {
    m_bar = QImage(std::max(m_barWidth, 1), kBarBoxHeight, QImage::Format_RGB32);
    m_bar.fill(Qt::white);
    try {
        const QImage drawn = mdlDraw::Bar128Picture(Text1->text());
        if (!drawn.isNull()) m_bar = drawn;
    } catch (const vb::VbError& e) {
        mdlFile::WriteInfoLog(this, QStringLiteral("MakeBar128"), Text1->text(), e.Description());
    }
    showBar();
}

void dlgQRCode::MakeQRCode() {
    for (QComboBox* c : cmb1)
        if (c->currentIndex() < 0) return;
    if (!m_qrCoder) m_qrCoder = std::make_unique<clsQRCode>();
    const QString text = Text1->text();
    const QByteArray bytes =
        cmb1[3]->currentText() == QLatin1String("UTF-8") ? text.toUtf8() : vb::ToCP936(text);
    // Level indexes 0 to 3 become 1 to 4. Mask index 0 (Automatic) becomes -1, and 1 to 8 become
    // masks 0 to 7. The version index fits as it is, with 0 for Automatic.
    m_qr = m_qrCoder->EncodeQR(bytes, cmb1[0]->currentIndex(), cmb1[1]->currentIndex() + 1,
                               cmb1[2]->currentIndex() - 1);
    if (m_qr.isNull()) {
        Image1->clear();
        return;
    }
    // Just the shown copy is enlarged, by a whole factor so that all modules stay equally large;
    // m_qr keeps its encoded size. A width of 33 gives 160 / 33 = 4, so 132 pixels; a width over
    // 160 gives 0, raised to 1.
    Image1->setPixmap(
        QPixmap::fromImage(m_qr.scaled(m_qr.size() * std::max(1, 160 / std::max(1, m_qr.width())))));
}

// Saves what m_bar holds, Code 39 or Code 128, under the text now in Text1; an edit redraws m_bar,
// which keeps the two in step.
void dlgQRCode::cmdSave_Click() {
    const QString text = Text1->text();
    const QString path = mdlDraw::BarcodePicturePath(text);
    if (path.isEmpty()) {
        MsgBox(QStringLiteral("条码数据[") + text + QStringLiteral("]不能用作文件名，请修改后再保存！"),
               vbExclamation);
        return;
    }
    QString why;
    if (!mdlDraw::WriteBitmapFile(m_bar, path, &why))
        MsgBox(QStringLiteral("保存图片失败：") + why, vbExclamation);
}

// Failures have two levels. One that concerns a single barcode is caught inside the loop and noted
// in failed, and the loop goes on; one in making the folder or reading the table leaves the block
// and makes read false. Blank codes are passed over and not counted.
void dlgQRCode::cmdOK_Click() {
    if (mstrTableName.trimmed().isEmpty() || !gSession.DbConn) {
        MsgBox(QStringLiteral("没有指定条码所在的数据表，无法生成！"), vbExclamation);
        return;
    }
    QStringList failed;
    const bool read = ErrorBlock(this, "cmdOK_Click", mstrTableName, [&] {
        if (!QDir().mkpath(QDir(mdlApp::AppPath()).filePath(QStringLiteral("Image"))))
            vb::Err().Raise(75, QStringLiteral("无法创建图片文件夹"));
        vdb::RecordsetPtr rs = gSession.DbConn->OpenOrRaise(QStringLiteral("Select * From ") + mstrTableName +
                                                            QStringLiteral(" Order By BarCode"));
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString code = rs->Value(QStringLiteral("BarCode")).toString().trimmed();
            if (code.isEmpty()) continue;
            const QString path = mdlDraw::BarcodePicturePath(code);
            // Stays empty for a picture that was written; WriteBitmapFile fills it on failure, so
            // its result is not looked at.
            QString why;
            try {
                if (path.isEmpty())
                    why = QStringLiteral("不能用作文件名");
                else
                    mdlDraw::WriteBitmapFile(mdlDraw::Bar128Picture(code), path, &why);
            } catch (const vb::VbError& e) {
                why = e.Description();
            }
            if (!why.isEmpty()) failed << code + QStringLiteral("：") + why;
        }
    });
    if (!read) {
        MsgBox(QStringLiteral("读取条码失败，未生成图片！"), vbExclamation);
    } else if (failed.isEmpty()) {
        MsgBox(QStringLiteral("生成成功！"), vbInformation);
    } else {
        MsgBox(QStringLiteral("有%1个条码未能生成：\n").arg(failed.size()) + failed.mid(0, 8).join(u'\n'),
               vbExclamation);
    }
}

void dlgQRCode::cmdCancel_Click() {
    Modal = 2;
    close();
}

// The close() in cmdCancel_Click comes through here as well as the window's own close button, so
// the position is saved both ways.
void dlgQRCode::closeEvent(QCloseEvent* e) {
    vdb::SkipFailure([&] { mdlReg::SaveFormPos(*this); });
    QDialog::closeEvent(e);
}
