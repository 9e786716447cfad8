#include "app/kept_reads.h"

#include "platform/db/vollex11_conn.h"

#include <QHash>
#include <mutex>

namespace mdlKept {
namespace {

struct Kept {
    quint64 mark = 0; // the connection's write mark the rows were read at
    QHash<QString, vdb::RowsRead> reads;
};

std::mutex gMutex;
QHash<const vdb::Vollex11Conn*, Kept> gKept;

// The statement and its values as one key: a value's type is part of it, so 1 and '1' differ.
QString keyOf(const QString& sql, const QVariantList& params) {
    QString key = sql;
    for (const QVariant& v : params) {
        key += QChar(0x1f);
        key += QString::number(v.typeId());
        key += QChar(0x1e);
        key += v.isNull() ? QStringLiteral("\x01null") : v.toString();
    }
    return key;
}

// The reads kept for conn, dropped first when it has written anything since.
QHash<QString, vdb::RowsRead>& keptFor(const vdb::Vollex11Conn& conn, quint64 mark) {
    Kept& k = gKept[&conn];
    if (k.mark != mark) {
        k.reads.clear();
        k.mark = mark;
    }
    return k.reads;
}

} // namespace

bool ReadRows(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params, vdb::RowsRead* out) {
    const quint64 mark = conn.WriteMark();
    const QString key = keyOf(sql, params);
    if (mark != 0) {
        std::lock_guard lock(gMutex);
        const QHash<QString, vdb::RowsRead>& reads = keptFor(conn, mark);
        if (auto it = reads.constFind(key); it != reads.constEnd()) {
            *out = *it;
            return true;
        }
    }
    vdb::RowsRead read;
    if (!conn.ReadRows(sql, params, &read)) return false;
    // A read-only statement leaves the mark; one that moved it (the engine could not tell) is not kept.
    if (mark != 0 && conn.WriteMark() == mark) {
        std::lock_guard lock(gMutex);
        keptFor(conn, mark).insert(key, read);
    }
    *out = std::move(read);
    return true;
}

void Forget() {
    std::lock_guard lock(gMutex);
    gKept.clear();
}

} // namespace mdlKept
