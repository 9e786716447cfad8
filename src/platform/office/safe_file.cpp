#include "platform/office/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>

namespace voffice {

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
    // A new file gets the permissions a plain create would give it, not the private ones of a
    // temporary file; a replaced one keeps its own.
    const QFileInfo old(m_target);
    QFile::setPermissions(m_temp, old.exists() ? old.permissions()
                                               : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                     QFile::ReadOther);
    if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0) {
        m_error = QStringLiteral("无法替换文件：") + m_target;
        return false;
    }
    m_done = true;
    return true;
}

} // namespace voffice
