#pragma once
// The About box: title, version with its sub-version, the support line and a web link that turns
// red and underlined under the mouse and opens on any button.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* lblVersion;
    QLabel* lblUrl;
    QLabel* lblTelePhone;
    QFrame* frameSplit;
    QPushButton* cmdClose;

protected:
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void setLinkLook(bool hot);
    bool m_loaded = false;
};
