#include "core/machine_identity.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QtGlobal>

#include <pwd.h>
#include <unistd.h>

namespace mdlMachine {
namespace {

QString Dotted(const QHostAddress& address) {
    bool ok = false;
    const quint32 v = address.toIPv4Address(&ok);
    if (!ok) return {};
    return QStringLiteral("%1.%2.%3.%4")
        .arg(v >> 24)
        .arg((v >> 16) & 0xFF)
        .arg((v >> 8) & 0xFF)
        .arg(v & 0xFF);
}

bool IsIPv4(const QHostAddress& address) {
    bool ok = false;
    address.toIPv4Address(&ok);
    return ok && address.protocol() == QAbstractSocket::IPv4Protocol;
}

} // namespace

bool WinsockStart(QString& message) {
    Q_UNUSED(message);
    return true;
}

void WinsockStop() {}

QString GetWinUserName() {
    try {
        for (const char* name : {"USERNAME", "USER"}) {
            const QString value = qEnvironmentVariable(name);
            if (!value.isEmpty()) return value;
        }
        if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
    } catch (...) {
    }
    return {};
}

QString GetPcName() {
    return QSysInfo::machineHostName();
}

QString ChooseLocalIPv4(const QList<QHostAddress>& candidates) {
    QString loopback;
    for (const QHostAddress& a : candidates) {
        if (!IsIPv4(a)) continue;
        if (!a.isLoopback()) return Dotted(a);
        if (loopback.isEmpty()) loopback = Dotted(a);
    }
    return loopback;
}

QString FirstIPv4(const QList<QHostAddress>& addresses) {
    for (const QHostAddress& a : addresses)
        if (IsIPv4(a)) return Dotted(a);
    return {};
}

QString GetLocalIP(const QString& hostName) {
    try {
        const QString name = hostName.trimmed();
        if (name.isEmpty()) return ChooseLocalIPv4(QNetworkInterface::allAddresses());
        const QHostInfo info = QHostInfo::fromName(name);
        if (info.error() != QHostInfo::NoError) return {};
        return FirstIPv4(info.addresses());
    } catch (...) {
        return {};
    }
}

} // namespace mdlMachine
