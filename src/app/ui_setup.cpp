#include "ui_setup.h"

#include "app/app_icon.h"
#include "core/error_log.h"

#include <QApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTranslator>

namespace {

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
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(mdlIcon::DrawAppIcon(size)));
    return icon;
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
