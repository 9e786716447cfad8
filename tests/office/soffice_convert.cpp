#include "office/soffice_convert.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vrtest {

QString SofficePath() {
    static const QString path = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    return path;
}

QString SofficeConvert(const QString& file, const QString& filter, const QString& outDir, const QString& outExt) {
    if (SofficePath().isEmpty()) return QString();
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/vr-lo-XXXXXX"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(SofficePath(), {QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                            QStringLiteral("--headless"), QStringLiteral("--norestore"),
                            QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir, file});
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return QString();
    }
    const QString out = outDir + u'/' + QFileInfo(file).completeBaseName() + u'.' + outExt;
    return QFileInfo::exists(out) ? out : QString();
}

} // namespace vrtest
