/*
 * Keeps one padded string whose size is the capacity, with the text in front and spaces behind it.
 * Calls that add text first ask ensureRoom for space and then write or shift within it, so m_used
 * and the buffer must change together. Reading and searching stop at m_used, which keeps the
 * padding out of the results.
 */
#include "string_builder.h"

#include "platform/vb/vb_error.h"

#include <limits>

namespace {
[[noreturn]] void outOfRange() {
    throw vb::VbError(vb::ErrNo::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
}
} // namespace

void cStringBuilder::SetChunkSize(int iChunkSize) {
    if (iChunkSize < 1)
        throw vb::VbError(vb::ErrNo::InvalidArgument, QStringLiteral("Invalid procedure call or argument"));
    m_chunk = iChunkSize;
}

void cStringBuilder::ensureRoom(qsizetype needed) {
    if (needed > std::numeric_limits<int>::max()) throw vb::VbError(7, QStringLiteral("Out of memory"));
    const qsizetype cap = m_buf.size();
    if (needed <= cap) return;
    // Rounded up to whole chunks on top of the present size: from 0 with a chunk of 8192, a need
    // of 8193 adds 2 chunks, 16384 characters.
    const qsizetype chunks = (needed - cap + m_chunk - 1) / m_chunk;
    m_buf.append(QString(chunks * m_chunk, u' '));
}

void cStringBuilder::SetTheString(const QString& sThis) {
    if (sThis.isEmpty()) {
        Clear();
        return;
    }
    ensureRoom(sThis.size());
    m_buf.fill(u' ');
    m_buf.replace(0, sThis.size(), sThis);
    m_used = int(sThis.size());
}

void cStringBuilder::Clear() {
    m_buf = QString();
    m_used = 0;
}

void cStringBuilder::Append(const QString& sThis) {
    ensureRoom(qsizetype(m_used) + sThis.size());
    m_buf.replace(m_used, sThis.size(), sThis);
    m_used += int(sThis.size());
}

void cStringBuilder::AppendNL(const QString& sThis) {
    Append(sThis);
    Append(QStringLiteral("\r\n"));
}

void cStringBuilder::Insert(int iIndex, const QString& sThis) {
    if (iIndex < 0 || iIndex > m_used) outOfRange();
    // The room must exist before the insertion: the cut at the end then removes padding and no
    // text.
    ensureRoom(qsizetype(m_used) + sThis.size());
    m_buf.insert(iIndex, sThis);
    m_buf.truncate(m_buf.size() - sThis.size()); // the spare room shrinks by what came in
    m_used += int(sThis.size());
}

void cStringBuilder::Remove(int iIndex, int lLen) {
    if (iIndex < 0 || lLen < 0 || iIndex > m_used || qsizetype(iIndex) + lLen > m_used) outOfRange();
    m_buf.remove(iIndex, lLen);
    // Spaces replace what was taken out, so the capacity stays the same.
    m_buf.append(QString(lLen, u' '));
    m_used -= lLen;
}

int cStringBuilder::Find(const QString& sToFind, int lStartIndex, int compare) const {
    if (sToFind.isEmpty()) return 0;
    const int from = lStartIndex < 1 ? 0 : lStartIndex - 1;
    if (from >= m_used) return 0;
    const qsizetype at = QStringView(m_buf).left(m_used).indexOf(
        sToFind, from, compare == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return at < 0 ? 0 : int(at) + 1;
}

void cStringBuilder::HeapMinimize() {
    qsizetype cap = m_buf.size();
    // With 20000 spare and a chunk of 8192 the spare room goes to 11808, then 3616, and stops
    // there.
    while (cap - m_used > m_chunk)
        cap -= m_chunk;
    m_buf.truncate(cap);
}
