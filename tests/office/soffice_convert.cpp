#include "office/soffice_convert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace vrtest {

QString SofficePath() {
    static const QString path = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    return path;
}

namespace {

// The private profile, made once a process: a start in a profile made before costs about half of
// one that makes it. A start that did not end in time leaves it behind for a fresh one.
std::unique_ptr<QTemporaryDir>& Profile() {
    static std::unique_ptr<QTemporaryDir> profile;
    if (!profile) {
        profile = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vr-lo-XXXXXX"));
        // A headless start never records the version it last ran as, so each start would run the
        // drawing self-tests meant for a first start after an upgrade: two thirds of its time, nothing
        // a conversion uses. The profile says it already ran this version and every later one.
        QDir(profile->path()).mkpath(QStringLiteral("user"));
        QFile modifications(profile->filePath(QStringLiteral("user/registrymodifications.xcu")));
        if (modifications.open(QIODevice::WriteOnly))
            modifications.write(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
                "oor:op=\"fuse\"><value>999.0</value></prop></item>\n"
                "</oor:items>\n");
    }
    return profile;
}

} // namespace

QString SofficeConvert(const QString& file, const QString& filter, const QString& outDir, const QString& outExt) {
    if (SofficePath().isEmpty()) return QString();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(SofficePath(), {QStringLiteral("-env:UserInstallation=file://") + Profile()->path(),
                            QStringLiteral("--headless"), QStringLiteral("--norestore"),
                            QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir, file});
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        Profile().reset();
        return QString();
    }
    const QString out = outDir + u'/' + QFileInfo(file).completeBaseName() + u'.' + outExt;
    return QFileInfo::exists(out) ? out : QString();
}

} // namespace vrtest
