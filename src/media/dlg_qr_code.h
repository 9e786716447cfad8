#pragma once
// The barcode and QR code window (二维码生成): the typed text as a Code 39 barcode (redrawn at every
// change), a Code 128 barcode or a QR code, the barcode picture saved under the text's name in the
// program's Image folder, and a batch over the BarCode column of a table. Report printing draws its
// pictures with the functions below, without the window.
#include <QDialog>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class clsQRCode;

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mdlDraw {

// The Code 128 picture of a text (bars 60 pixels high, the text under them); raises when a character
// cannot be carried.
QImage Bar128Picture(const QString& text);
// The QR picture of a text from its UTF-8 bytes, or its bytes of code page 936 (automatic version,
// level M, automatic mask); null when it fits no symbol.
QImage QRPicture(const QString& text, bool utf8 = true);
// Writes the picture as a Windows bitmap to path, whatever its extension. False (why in *error)
// when it could not be written.
bool WriteBitmapFile(const QImage& picture, const QString& path, QString* error = nullptr);
// The file of a barcode picture for a text: the program folder's Image folder, the text and ".jpg";
// empty when the text is no safe file name.
QString BarcodePicturePath(const QString& text);

} // namespace mdlDraw

class dlgQRCode : public QDialog {
public:
    explicit dlgQRCode(QWidget* owner = nullptr);
    ~dlgQRCode() override;

    // The one window of the program, made when first asked for.
    static dlgQRCode& Instance();

    int Modal = 2;
    QString mstrName;
    QString mstrTableName;
    QString mstrCode;
    qint16 LineHight = 0;

    void Init(const QString& tableName);
    void InitEx(const QString& name);
    void makeBC();
    void MakeBar128();
    void MakeQRCode();

    // The barcode drawn on Picture1, and the QR picture shown in Image1.
    const QImage& BarPicture() const { return m_bar; }
    const QImage& QRImage() const { return m_qr; }

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* cmdCode39 = nullptr;
    QPushButton* cmdBar128 = nullptr;
    QPushButton* cmdGen = nullptr;
    std::vector<QComboBox*> cmb1;
    QLabel* Picture1 = nullptr;
    QLabel* Image1 = nullptr;
    std::vector<QGroupBox*> Frame1;
    std::vector<QCheckBox*> Check1;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* cmdTest = nullptr;
    QLabel* Label3 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void setupUi();
    void Text1_Change();
    void cmdSave_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void showBar();

    bool m_loaded = false;
    QImage m_bar;
    QImage m_qr;
    int m_barWidth = 0; // the picture box's width in pixels
    std::unique_ptr<clsQRCode> m_qrCoder;
};
