#include "early_open.h"

#include "app/sys_db.h"
#include "core/app_info.h"
#include "core/ini_file.h"
#include "core/text_convert.h"
#include "platform/db/db_values.h"
#include "platform/db/vollex11_conn.h"

#include <QDir>
#include <QFileInfo>
#include <thread>
#include <vector>

namespace mdlSystem {
namespace {

struct Early {
    ~Early() {
        if (worker.joinable()) worker.join(); // a program ending early waits for it
    }
    std::thread worker;
    // Written by the worker only, read once it has been joined.
    std::vector<std::shared_ptr<vdb::Vollex11Conn>> opened;
};

Early& early() {
    static Early e;
    return e;
}

// The files start-up will open first, as SysInfo.ini sets the run; none on a first run (start-up
// ends after it) or where the settings cannot be read (start-up reports that).
QStringList filesToOpen(const QString& appPath) {
    const QString sysInfo = mdlApp::PathJoin(appPath, QStringLiteral("SysInfo.ini"));
    if (!QFileInfo::exists(sysInfo)) return {};
    clsIniFile ini;
    ini.SpecifyIni(sysInfo, true);
    auto whole = [&](const QString& section, const QString& key, const QString& dflt) {
        return mdlConvert::LeadingOf(ini.ReadStringEx(section, key, dflt).toString());
    };
    const auto runInfo = whole(QStringLiteral("SysInfo"), QStringLiteral("RunInfo"), QStringLiteral("1"));
    const auto firstRun = whole(QStringLiteral("SysInfo"), QStringLiteral("FirstRun"), QStringLiteral("0"));
    if (!runInfo || !firstRun || *firstRun == 1) return {};
    const int dbType =
        mdlConvert::WholeOf(ini.ReadStringEx(QStringLiteral("DBSet"), QStringLiteral("DBType"), QStringLiteral("0"))
                                .toString())
            .value_or(0);
    const QString data = DataPathFor(*runInfo, appPath);
    QStringList files{data + QStringLiteral("vrcfg.sys")};
    // The single-user account set of the data folder (run mode 1); elsewhere it is chosen later.
    // Its list of account sets, which the login opens next, comes with it.
    if (*runInfo == 1 && dbType == 0)
        files << data + QStringLiteral("tmpvr.sys") << data + QStringLiteral("dbmngtest.sys");
    return files;
}

bool sameFile(const QString& a, const QString& b) {
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

} // namespace

void StartEarlyOpen(const QString& appPath) {
    Early& e = early();
    if (e.worker.joinable()) return;
    // Sets the time zone of the environment: here, before a second thread could read it.
    vdb::FixLocalZone();
    e.worker = std::thread([appPath, &e] {
        for (const QString& file : filesToOpen(appPath)) {
            // Only a file start-up opens as it is; one it must first make or make writable is its own.
            const QFileInfo info(file);
            if (!info.isFile() || !info.isWritable()) continue;
            auto conn = std::make_shared<vdb::Vollex11Conn>();
            conn->DBType = 0;
            conn->DataSource = file;
            if (conn->Open()) e.opened.push_back(std::move(conn));
        }
    });
}

void FinishEarlyOpen() {
    if (early().worker.joinable()) early().worker.join();
}

std::shared_ptr<vdb::Vollex11Conn> TakeEarlyOpened(const QString& file) {
    FinishEarlyOpen();
    auto& opened = early().opened;
    for (auto it = opened.begin(); it != opened.end(); ++it) {
        if (!sameFile((*it)->DataSource, file)) continue;
        auto conn = std::move(*it);
        opened.erase(it);
        return conn->IsOpen() ? conn : nullptr;
    }
    return nullptr;
}

void DropEarlyOpened() {
    FinishEarlyOpen();
    early().opened.clear();
}

} // namespace mdlSystem
