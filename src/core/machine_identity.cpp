#include "core/machine_identity.h"

#include <QSysInfo>
#include <QtGlobal>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mdlMachine {
namespace {

// The address as a number when the text is an IPv4 address.
std::optional<quint32> IPv4Of(const QString& text) {
    in_addr a{};
    if (inet_pton(AF_INET, text.trimmed().toLatin1().constData(), &a) != 1) return std::nullopt;
    return ntohl(a.s_addr);
}

QString Dotted(quint32 v) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(v >> 24)
        .arg((v >> 16) & 0xFF)
        .arg((v >> 8) & 0xFF)
        .arg(v & 0xFF);
}

QString AddressText(const sockaddr* sa) {
    if (!sa || sa->sa_family != AF_INET) return {};
    return Dotted(ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr));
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

QString ChooseLocalIPv4(const QStringList& candidates) {
    QString loopback;
    for (const QString& text : candidates) {
        const auto v = IPv4Of(text);
        if (!v) continue;
        if ((*v >> 24) != 127) return Dotted(*v);
        if (loopback.isEmpty()) loopback = Dotted(*v);
    }
    return loopback;
}

QString FirstIPv4(const QStringList& addresses) {
    for (const QString& text : addresses)
        if (const auto v = IPv4Of(text)) return Dotted(*v);
    return {};
}

QString GetLocalIP(const QString& hostName) {
    try {
        const QString name = hostName.trimmed();
        QStringList found;
        if (name.isEmpty()) {
            ifaddrs* list = nullptr;
            if (getifaddrs(&list) != 0) return {};
            for (const ifaddrs* i = list; i; i = i->ifa_next)
                if (const QString t = AddressText(i->ifa_addr); !t.isEmpty()) found << t;
            freeifaddrs(list);
            return ChooseLocalIPv4(found);
        }
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        if (getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &res) != 0) return {};
        for (const addrinfo* i = res; i; i = i->ai_next)
            if (const QString t = AddressText(i->ai_addr); !t.isEmpty()) found << t;
        freeaddrinfo(res);
        return FirstIPv4(found);
    } catch (...) {
        return {};
    }
}

} // namespace mdlMachine
