#include "instance_guard.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <sys/vfs.h>
#include <unistd.h>

namespace mdlMain {

bool IsNetworkFsType(unsigned long fsType) {
    switch (fsType) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE (sshfs and other remote mounts)
        return true;
    default:
        return false;
    }
}

bool IsNetworkPath(const QString& folder) {
    if (folder.size() > 2 &&
        (folder.startsWith(QLatin1String("\\\\")) || folder.startsWith(QLatin1String("//"))))
        return true;
    struct statfs st {};
    if (statfs(QFile::encodeName(folder).constData(), &st) != 0) return false;
    return IsNetworkFsType((unsigned long)(st.f_type));
}

struct InstanceGuard::Impl {
    std::unique_ptr<QLockFile> lock;
    std::unique_ptr<QLocalServer> server;
    std::function<void()> handler;
    QString name;
};

InstanceGuard::InstanceGuard(const QString& key) : d(std::make_unique<Impl>()) {
    d->name = QStringLiteral("%1-%2").arg(key).arg(getuid());
    d->lock = std::make_unique<QLockFile>(QDir(QDir::tempPath()).filePath(d->name + QStringLiteral(".lock")));
    d->lock->setStaleLockTime(0); // a lock whose process is gone is taken over
    m_first = d->lock->tryLock(0);
    if (m_first) {
        d->server = std::make_unique<QLocalServer>();
        QLocalServer::removeServer(d->name);
        if (d->server->listen(d->name)) {
            QObject::connect(d->server.get(), &QLocalServer::newConnection, [impl = d.get()] {
                while (QLocalSocket* s = impl->server->nextPendingConnection()) {
                    s->deleteLater();
                    if (impl->handler) impl->handler();
                }
            });
        }
    } else {
        QLocalSocket s;
        s.connectToServer(d->name);
        if (s.waitForConnected(1000)) {
            s.write("activate");
            s.waitForBytesWritten(1000);
            s.disconnectFromServer();
        }
    }
}

InstanceGuard::~InstanceGuard() {
    if (d->server) d->server->close();
    if (m_first) d->lock->unlock();
}

void InstanceGuard::OnActivateRequest(std::function<void()> handler) {
    d->handler = std::move(handler);
}

} // namespace mdlMain
