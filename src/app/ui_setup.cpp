#include "ui_setup.h"

#include "app/app_icon.h"
#include "core/error_log.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QTranslator>

namespace mdlUiSetup {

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
}

} // namespace mdlUiSetup
