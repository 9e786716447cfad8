#include "platform/office/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <sys/stat.h>

namespace voffice {

namespace {

// The process's umask, read without changing it (setting it back and forth would open a moment in
// which other threads create files wide open).
mode_t CurrentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) return mode_t(mask & 0777);
            }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

ReplaceOnCommit::ReplaceOnCommit(const QString& target) : m_target(target) {
    const QFileInfo info(target);
    if (!info.dir().exists()) {
        m_error = QStringLiteral("文件夹不存在：") + info.absolutePath();
        return;
    }
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open()) {
        m_error = QStringLiteral("无法写入文件夹：") + info.absolutePath();
        return;
    }
    m_temp = temp.fileName();
    temp.close();
}

ReplaceOnCommit::~ReplaceOnCommit() {
    if (!m_done && !m_temp.isEmpty()) QFile::remove(m_temp);
}

bool ReplaceOnCommit::commit() {
    if (m_temp.isEmpty() || m_done) return false;
    // A new file gets the permissions a plain create would give it under the user's umask, not the
    // private ones of a temporary file; a replaced one keeps its own.
    const QFileInfo old(m_target);
    if (old.exists()) {
        QFile::setPermissions(m_temp, old.permissions());
    } else {
        ::chmod(QFile::encodeName(m_temp).constData(), 0666 & ~CurrentUmask());
    }
    if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0) {
        m_error = QStringLiteral("无法替换文件：") + m_target;
        return false;
    }
    m_done = true;
    return true;
}

} // namespace voffice
