/*
 * Loads the chart library on demand and hands out its interface once the version matches. The
 * first ChartModule() call searches the candidate files and keeps the outcome, good or bad, in one
 * record guarded by a mutex; later calls just read it. ReloadChartModule() clears that record, so
 * the next call searches again.
 */
#include "chart_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMutex>

namespace vrpt {
namespace {

struct Loaded {
    QMutex lock;
    bool tried = false;
    const ChartModuleApi* api = nullptr;
    QString error;
};

Loaded& loaded() {
    static Loaded l;
    return l;
}

void load(Loaded& l) {
    l.tried = true;
    l.api = nullptr;
    QStringList looked;
    for (const QString& file : ChartModuleCandidates()) {
        // Never unloaded: charts made by it live as long as their windows.
        QLibrary lib(file);
        looked << QDir::toNativeSeparators(file);
        if (!lib.load()) continue;
        const auto entry = reinterpret_cast<VrChartModuleFn>(lib.resolve("vrChartModule"));
        const ChartModuleApi* api = entry ? entry() : nullptr;
        if (api && api->version == kChartModuleVersion) {
            l.api = api;
            l.error.clear();
            return;
        }
        // A file that loads but lacks the entry point or has another version ends the search;
        // later candidates are not tried.
        l.error = QStringLiteral("图表组件[%1]与本程序版本不符，无法显示图表，请重新安装程序！")
                      .arg(QDir::toNativeSeparators(lib.fileName()));
        return;
    }
    l.error = QStringLiteral("找不到图表组件（vrcharts），无法显示图表，请重新安装程序！\r\n查找位置：%1")
                  .arg(looked.join(QStringLiteral("；")));
}

} // namespace

// Callers get the list itself; a change made after a search counts only once ReloadChartModule()
// has run.
QStringList& ChartModuleCandidates() {
    static QStringList files = [] {
        const QString dir = QCoreApplication::applicationDirPath();
        return QStringList{dir + QStringLiteral("/vrcharts"), dir + QStringLiteral("/../lib/vrequip/vrcharts")};
    }();
    return files;
}

const ChartModuleApi* ChartModule() {
    Loaded& l = loaded();
    QMutexLocker guard(&l.lock);
    if (!l.tried) load(l);
    return l.api;
}

// Starts no search: before the first ChartModule() call the text is empty, just as after success.
QString ChartModuleError() {
    Loaded& l = loaded();
    QMutexLocker guard(&l.lock);
    return l.api ? QString() : l.error;
}

void ReloadChartModule() {
    Loaded& l = loaded();
    QMutexLocker guard(&l.lock);
    l.tried = false;
    l.api = nullptr;
    l.error.clear();
}

} // namespace vrpt
