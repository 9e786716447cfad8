#include "db_file_copy.h"

#include <QFile>

namespace vdb {
namespace {

quint32 bigEndian(const QByteArray& b, int at, int bytes) {
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

} // namespace

QString SqliteFileSizeFault(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    const QByteArray head = f.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArrayLiteral("SQLite format 3\0"))) return QString();
    const quint32 stored = bigEndian(head, 16, 2);
    const qint64 pageSize = stored == 1 ? 65536 : stored;
    const qint64 size = f.size();
    const QString fault = QStringLiteral("备份文件不完整或已损坏：文件大小与其页数不符，不能恢复");
    // A page size the engine would refuse is left for it to say so.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return QString();
    if (size % pageSize != 0) return fault;
    // The count in the header is kept only while the change counter matches the version it was
    // written by; an older writer leaves them apart and the count stale.
    if (bigEndian(head, 24, 4) == bigEndian(head, 92, 4) && bigEndian(head, 28, 4) != 0 &&
        qint64(bigEndian(head, 28, 4)) != size / pageSize)
        return fault;
    return QString();
}

} // namespace vdb
