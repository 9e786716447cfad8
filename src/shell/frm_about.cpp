/*
 * Shows the version, a clickable address and the support telephone numbers. The constructor builds
 * empty labels, and the first show fills them from the session and application data, so the
 * session must be filled by then. Mouse moves over the address label turn it red through the event
 * filter, moves over the dialog's own surface turn it black, and a press opens the address.
 */
#include "shell/frm_about.h"

#include "app/session.h"
#include "app/window_placement.h"
#include "core/app_info.h"
#include "data/type_lists.h"
#include "shell/extern_programs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于"));
    setMouseTracking(true);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblUrl = new QLabel(this);
    lblUrl->setObjectName(QStringLiteral("lblUrl"));
    // Without tracking, move events arrive only while a button is held, and hovering would not
    // change the colour.
    lblUrl->setMouseTracking(true);
    lblUrl->setCursor(Qt::PointingHandCursor);
    // Mouse events over the label go to the label first, so the dialog has to watch it to see
    // them.
    lblUrl->installEventFilter(this);
    lblTelePhone = new QLabel(this);
    lblTelePhone->setObjectName(QStringLiteral("lblTelePhone"));
    frameSplit = new QFrame(this);
    frameSplit->setObjectName(QStringLiteral("frameSplit"));
    frameSplit->setFrameShape(QFrame::HLine);
    cmdClose = new QPushButton(QStringLiteral("确定"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(lblVersion);
    v->addWidget(lblUrl);
    v->addWidget(frameSplit);
    v->addWidget(lblTelePhone);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cmdClose);
    v->addLayout(row);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    setLinkLook(false);
}

void frmAbout::showEvent(QShowEvent* event) {
    // Texts are set before the window appears. The flag limits this to the first show, so later
    // session changes do not reach an existing dialog.
    if (!m_loaded) Form_Load();
    QDialog::showEvent(event);
}

void frmAbout::Form_Load() {
    m_loaded = true;
    setWindowTitle(QStringLiteral("关于 ") + mdlApp::AppTitle());
    lblVersion->setText(QStringLiteral("版本：") + mdlApp::VersionText() + QStringLiteral(" 小版本号：") +
                        QString::number(gMinorVer));
    lblUrl->setText(gSession.URL);
    lblTelePhone->setText(QStringLiteral("技术支持电话：") + gSession.TelePhone + QStringLiteral(" 手机：") +
                          gSession.Mobile);
    mdlReg::LoadFormPos(*this);
}

// Font and palette are changed on copies and set back, which keeps their other settings.
void frmAbout::setLinkLook(bool hot) {
    QFont f = lblUrl->font();
    f.setUnderline(hot);
    lblUrl->setFont(f);
    QPalette p = lblUrl->palette();
    p.setColor(QPalette::WindowText, hot ? QColor(255, 0, 0) : QColor(0, 0, 0));
    lblUrl->setPalette(p);
}

void frmAbout::mouseMoveEvent(QMouseEvent* event) {
    // Over the window's own surface the link goes back to black; leaving the window keeps it red.
    setLinkLook(false);
    QDialog::mouseMoveEvent(event);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblUrl) {
        if (event->type() == QEvent::MouseMove) {
            setLinkLook(true);
            return true; // not handed on to the window, which would turn it black again
        } else if (event->type() == QEvent::MouseButtonPress) {
            // GoWebURL trims the string it is given, so it gets a local copy and the label keeps
            // its text. A press of any mouse button gets here.
            QString address = lblUrl->text();
            mdlSystem::GoWebURL(address);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
