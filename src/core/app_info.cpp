/*
 * Keeps the program's title and an optional folder in function-local statics, reports the version
 * numbers taken from build macros and builds paths with "/". AppPath prefers the folder set
 * through SetAppPath, and both it and PathJoin clean their text through trimSeparators.
 */
#include "app_info.h"

#include <QCoreApplication>
#include <QDir>

#ifndef VR_VERSION_MAJOR
#define VR_VERSION_MAJOR 0
#endif
#ifndef VR_VERSION_MINOR
#define VR_VERSION_MINOR 0
#endif
#ifndef VR_VERSION_PATCH
#define VR_VERSION_PATCH 0
#endif

namespace mdlApp {
namespace {

QString& titleStore() {
    static QString title = QStringLiteral("卓衡设备管理系统");
    return title;
}

QString& pathOverride() {
    static QString path;
    return path;
}

QString trimSeparators(QString s, bool keepLeading) {
    // A lone "/" keeps its slash here, so the root folder stays a path when keepLeading is true.
    while (s.endsWith(u'/') && s.size() > 1)
        s.chop(1);
    if (!keepLeading)
        while (s.startsWith(u'/'))
            s.remove(0, 1);
    return s;
}

} // namespace

QString AppTitle() {
    return titleStore();
}
void SetAppTitle(const QString& title) {
    titleStore() = title;
}

int VerMajor() {
    return VR_VERSION_MAJOR;
}
int VerMinor() {
    return VR_VERSION_MINOR;
}
int VerRevision() {
    return VR_VERSION_PATCH;
}

QString VersionText() {
    return QStringLiteral("%1.%2.%3").arg(VerMajor()).arg(VerMinor()).arg(VerRevision());
}

QString AppPath() {
    QString path = pathOverride();
    // Qt needs an application object to name the executable's folder; without one the current
    // folder stands in.
    if (path.isEmpty())
        path = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return trimSeparators(QDir::fromNativeSeparators(path), true);
}

void SetAppPath(const QString& path) {
    pathOverride() = path;
}

bool HasAppPathOverride() {
    return !pathOverride().isEmpty();
}

// The parts "/opt/", "\Log\", "" and "a.txt" give "/opt/Log/a.txt": the first keeps its leading
// slash, and an empty part adds no separator.
QString PathJoin(std::initializer_list<QString> parts) {
    QString out;
    bool first = true;
    for (QString part : parts) {
        if (first) {
            out = trimSeparators(part, true);
            first = false;
            continue;
        }
        part.replace(u'\\', u'/');
        part = trimSeparators(part, false);
        if (part.isEmpty()) continue;
        if (!out.isEmpty() && !out.endsWith(u'/')) out += u'/';
        out += part;
    }
    return out;
}

} // namespace mdlApp
