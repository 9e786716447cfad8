#include "ui_setup.h"

#include "app/app_icon.h"
#include "core/error_log.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTranslator>
#include <algorithm>

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The program's icon, each size drawn when first asked for: drawing all of them cost the start-up
// time before the first window, which shows one or two of them.
class DrawnIconEngine : public QIconEngine {
public:
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> out;
        for (int s : kIconSizes)
            out << QSize(s, s);
        return out;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side).boundedTo(QSize(256, 256));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const int side = actualSize(size, mode, state).width();
        if (side <= 0) return {};
        int drawn = 256;
        for (int s : kIconSizes)
            if (s >= side) {
                drawn = s;
                break;
            }
        auto it = m_drawn.find(drawn);
        if (it == m_drawn.end()) it = m_drawn.insert(drawn, QPixmap::fromImage(mdlIcon::DrawAppIcon(drawn)));
        return drawn == side ? *it : it->scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }

private:
    QHash<int, QPixmap> m_drawn;
};

// The toolbars' overflow pictures are made once per style and direction; every toolbar shares them
// (QIcon is shared data). Other icons may depend on more of the option and are made as asked.
class SharedIconStyle : public QProxyStyle {
public:
    SharedIconStyle(QStyle* base, const QString& name) : QProxyStyle(base), m_name(name) {}
    QString baseName() const { return m_name; }
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
            return QProxyStyle::standardIcon(icon, option, widget);
        const int key = int(icon) * 2 + (option && option->direction == Qt::RightToLeft ? 1 : 0);
        const auto it = m_icons.constFind(key);
        if (it != m_icons.cend()) return *it;
        return m_icons.insert(key, QProxyStyle::standardIcon(icon, option, widget)).value();
    }

private:
    QString m_name;
    mutable QHash<int, QIcon> m_icons;
};

} // namespace

namespace mdlUiSetup {

bool UseStyle(const QString& name) {
    const QString wanted = name.isEmpty() ? StyleName() : name;
    if (auto* shared = dynamic_cast<SharedIconStyle*>(QApplication::style()))
        if (shared->baseName().compare(wanted, Qt::CaseInsensitive) == 0) return true;
    QStyle* base = QStyleFactory::create(wanted);
    if (!base) return false;
    QApplication::setStyle(new SharedIconStyle(base, base->name()));
    return true;
}

QString StyleName() {
    QStyle* style = QApplication::style();
    if (auto* shared = dynamic_cast<SharedIconStyle*>(style)) return shared->baseName();
    return style ? style->name() : QString();
}

bool InstallQtTranslations() {
    static QTranslator* installed = nullptr;
    if (installed) return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        delete t;
        mdlFile::WriteErrorLog("mdlUiSetup", QStringLiteral("InstallQtTranslations"), folder,
                               QStringLiteral("缺少Qt的中文翻译文件 qtbase_zh_CN.qm"));
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

QLocale ProgramLocale() {
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

QIcon AppIcon() {
    return QIcon(new DrawnIconEngine);
}

void SetUpApplication() {
    // Chinese whatever the environment says (LANG=C under a virtual display): calendars, dates and
    // Qt's own texts, and Qt's own dialogs, which carry the translations, in place of the desktop's.
    QLocale::setDefault(ProgramLocale());
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    InstallQtTranslations();
    QApplication::setWindowIcon(AppIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("vrequip"));
    UseStyle();
}

} // namespace mdlUiSetup
