#include "frm_splash.h"

#include "app/session.h"
#include "core/app_info.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace {
// The splash picture, painted where it shows: a picture of its own would be a second window-sized
// image made, filled and copied before the first paint.
class SplashPicture : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect();
        // A vertical gradient, a plain colour per row: a gradient brush blends every pixel on its own
        // (on worker threads for a window this size), several times the cost of the first paint.
        const QColor top(32, 86, 150), bottom(12, 40, 80);
        const int h = std::max(1, r.height());
        const auto mix = [h](int a, int b, int y) { return int(std::lround(a + (b - a) * (y + 0.5) / h)); };
        for (int y = 0; y < r.height(); ++y)
            p.fillRect(0, y, r.width(), 1,
                       QColor(mix(top.red(), bottom.red(), y), mix(top.green(), bottom.green(), y),
                              mix(top.blue(), bottom.blue(), y)));
        p.setPen(QColor(255, 255, 255, 40));
        for (int x = -r.height(); x < r.width(); x += 24)
            p.drawLine(x, r.height(), x + r.height(), 0);
    }
};

// Text colour through the palette: a style sheet would bring the style-sheet style into start-up.
void setTextColor(QLabel* label, const QColor& color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}
} // namespace

frmSplash::frmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(480, 300);
    QFont f = font();
    f.setPointSize(9);
    setFont(f);

    imgSplash = new SplashPicture(this);
    imgSplash->setObjectName(QStringLiteral("imgSplash"));
    imgSplash->setGeometry(rect());
    // The picture covers the window and paints every pixel of it: the window's own background
    // would be one more fill of the whole window before the first paint.
    imgSplash->setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_OpaquePaintEvent);

    lblTilte = new QLabel(this);
    lblTilte->setObjectName(QStringLiteral("lblTilte"));
    lblTilte->setGeometry(40, 70, 400, 80);
    QFont tf = font();
    // Regular weight: a bold face is one more font file loaded before the first paint.
    tf.setPointSize(26);
    lblTilte->setFont(tf);
    setTextColor(lblTilte, Qt::white);

    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(40, 170, 400, 24);
    setTextColor(lblVersion, QColor(0xdd, 0xe6, 0xf0));

    lblStatus = new QLabel(QStringLiteral("系统正在初始化，请稍候..."), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(40, 250, 400, 24);
    setTextColor(lblStatus, QColor(0xdd, 0xe6, 0xf0));

    picSplash = new QWidget(this);
    picSplash->setObjectName(QStringLiteral("picSplash"));
    picSplash->setGeometry(300, 200, 160, 40);
    const QString captions[2] = {QStringLiteral("登录"), QStringLiteral("退出")};
    for (int i = 0; i < 2; ++i) {
        auto* l = new QLabel(captions[i], picSplash);
        l->setObjectName(QStringLiteral("lblLog_%1").arg(i));
        l->setGeometry(10 + i * 70, 10, 60, 20);
        l->installEventFilter(this);
        lblLog << l;
        auto* img = new QLabel(picSplash);
        img->setObjectName(QStringLiteral("imgLogin_%1").arg(i));
        imgLogin << img;
    }
}

int frmSplash::TextWidth(const QString& text) const {
    const int px = QFontMetrics(font()).horizontalAdvance(text);
    return int(std::lround(px * 1440.0 / std::max(1, logicalDpiX())));
}

void frmSplash::Form_Load() {
    // Each step stands alone: the window shows whatever was set.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->geometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    const QString title = mdlApp::AppTitle();
    lblTilte->setText(title);
    const int w = TextWidth(title);
    if (w > 2000) {
        QFont f = lblTilte->font();
        f.setPointSize(20);
        lblTilte->setFont(f);
    }
    if (w > 2500) {
        QFont f = lblTilte->font();
        f.setPointSize(16);
        lblTilte->setFont(f);
        const long spaces = std::lround(double(TextWidth(gSoftName) - TextWidth(gEditionName)) / 360.0);
        if (spaces >= 0) {
            lblTilte->setText(gSoftName + QLatin1Char('\n') + QString(int(spaces), QLatin1Char(' ')) +
                              gEditionName);
            lblTilte->adjustSize();
        }
    }
    lblVersion->setText(QStringLiteral("版本：") + mdlApp::VersionText());
    picSplash->hide();
    for (QLabel* l : lblLog)
        l->hide();
    for (QLabel* l : imgLogin)
        l->hide();
}

void frmSplash::ShowNow() {
    show();
    raise();
    // The window system maps the window in its own time; wait a little for it.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // An exposed window was painted as it was exposed; painting it again only delays start-up.
    if (!windowHandle() || !windowHandle()->isExposed()) repaint();
    QCoreApplication::processEvents();
}

void frmSplash::lblLog_Click(int index) {
    if (index == 0)
        close();
    else if (index == 1)
        emit quitRequested();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const int i = lblLog.indexOf(static_cast<QLabel*>(watched));
        if (i >= 0) {
            lblLog_Click(i);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
