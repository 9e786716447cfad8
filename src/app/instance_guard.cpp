#include "instance_guard.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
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

namespace {

// The first instance listens on a local socket beside its lock file; a later one connects to it to
// ask for the front. Plain sockets: the program needs no network library for this.
bool socketAddress(const QString& path, sockaddr_un* addr) {
    const QByteArray bytes = QFile::encodeName(path);
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (bytes.size() >= qsizetype(sizeof addr->sun_path)) return false;
    std::memcpy(addr->sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

} // namespace

struct InstanceGuard::Impl {
    int lock = -1;
    int listener = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> handler;
    QString name;
    QString socketPath;
};

InstanceGuard::InstanceGuard(const QString& key) : d(std::make_unique<Impl>()) {
    d->name = QStringLiteral("%1-%2").arg(key).arg(getuid());
    const QDir temp(QDir::tempPath());
    d->socketPath = temp.filePath(d->name + QStringLiteral(".sock"));
    // A lock the system holds for the process: it goes with the process, however that ends, so
    // there is never a stale lock to judge, and taking it writes nothing to the disk.
    d->lock = ::open(QFile::encodeName(temp.filePath(d->name + QStringLiteral(".lock"))).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    m_first = d->lock >= 0 && ::flock(d->lock, LOCK_EX | LOCK_NB) == 0;
    if (!m_first && d->lock >= 0) {
        ::close(d->lock);
        d->lock = -1;
    }
    sockaddr_un addr;
    if (!socketAddress(d->socketPath, &addr)) return;
    if (m_first) {
        // The lock is ours: a socket left by an instance that ended is stale.
        ::unlink(addr.sun_path);
        d->listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (d->listener < 0) return;
        if (::bind(d->listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(d->listener, 4) != 0) {
            ::close(d->listener);
            d->listener = -1;
            return;
        }
        d->notifier = std::make_unique<QSocketNotifier>(d->listener, QSocketNotifier::Read);
        QObject::connect(d->notifier.get(), &QSocketNotifier::activated, [impl = d.get()] {
            int peer;
            while ((peer = ::accept4(impl->listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) {
                ::close(peer);
                if (impl->handler) impl->handler();
            }
        });
    } else {
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0) return;
        if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            static const char request[] = "activate";
            [[maybe_unused]] const ssize_t n = ::send(s, request, sizeof request - 1, MSG_NOSIGNAL);
        }
        ::close(s);
    }
}

InstanceGuard::~InstanceGuard() {
    d->notifier.reset();
    if (d->listener >= 0) {
        ::close(d->listener);
        sockaddr_un addr;
        if (socketAddress(d->socketPath, &addr)) ::unlink(addr.sun_path);
    }
    if (d->lock >= 0) ::close(d->lock);
}

void InstanceGuard::OnActivateRequest(std::function<void()> handler) {
    d->handler = std::move(handler);
}

} // namespace mdlMain
