/*
 * Keeps rows either as the lists they came in or flat, as one tag and one 64-bit word per cell,
 * with long values in side buffers. A write goes through set(), setRow() or setUtf8(), which frees
 * what the cell held, stores the new value and sets the tag; value() reads the tag to know how to
 * turn the word back into a QVariant. Tag and word must therefore change together. Dates are live
 * objects inside the words, so clear() has to run their destructors before the vectors are
 * emptied.
 */
#include "row_block.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vdb {
namespace {
// Fresh memory is mapped page by page as it is first written, one trap per page; a large buffer about
// to be filled is mapped in one call instead, which costs a fraction of that. Where the system has no
// such call, nothing happens and the pages come as they are written.
void mapAhead(const void* p, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Below 1 MiB the buffer is left to be mapped as it is written.
    if (bytes < (size_t(1) << 20)) return;
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // Rounded inwards, so only pages wholly inside the buffer are touched: with 4096-byte pages, a
    // buffer at 0x1010 starts at 0x2000. The result of madvise is ignored, since on failure the
    // pages still come on first write.
    const uintptr_t from = (uintptr_t(p) + page - 1) & ~(page - 1);
    const uintptr_t to = (uintptr_t(p) + bytes) & ~(page - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}
} // namespace

// A date lives in its word; Qt may move it as bytes (it says so of QDateTime), as the word's vector does.
static_assert(sizeof(QDateTime) == sizeof(quint64) && alignof(QDateTime) <= alignof(quint64));
// Growing m_words moves its dates as plain integers, with no constructor or destructor run; that
// is sound only for a relocatable type.
static_assert(QTypeInfo<QDateTime>::isRelocatable);

// The lists may be shorter than `columns`: value() reads a missing cell as Null, and set() widens
// the row before writing.
RowBlock RowBlock::fromLists(QVector<QVector<QVariant>>&& rows, int columns) {
    RowBlock b(columns);
    b.m_listed = true;
    b.m_rows = int(rows.size());
    b.m_list = std::move(rows);
    return b;
}

// The vectors exchange buffers, so dates stay where they were built. m_dates has to travel with
// m_words, or clear() would skip their destructors.
void RowBlock::swap(RowBlock& o) noexcept {
    std::swap(m_listed, o.m_listed);
    m_list.swap(o.m_list);
    std::swap(m_cols, o.m_cols);
    std::swap(m_rows, o.m_rows);
    m_tags.swap(o.m_tags);
    m_words.swap(o.m_words);
    m_text.swap(o.m_text);
    m_other.swap(o.m_other);
    std::swap(m_dates, o.m_dates);
}

// `rows` and `textChars` are totals for the block, not additions to what it holds. Only the unused
// end of a newly grown buffer is mapped ahead.
void RowBlock::reserve(int rows, qsizetype textChars) {
    if (m_listed) return;
    const size_t cells = size_t(rows) * size_t(m_cols);
    m_tags.reserve(cells);
    if (m_words.capacity() < cells) {
        m_words.reserve(cells);
        mapAhead(m_words.data() + m_words.size(), (m_words.capacity() - m_words.size()) * sizeof(quint64));
    }
    if (m_text.capacity() < size_t(textChars)) {
        m_text.reserve(size_t(textChars));
        mapAhead(m_text.data() + m_text.size(), (m_text.capacity() - m_text.size()) * sizeof(char16_t));
    }
}

// The column count and the listed or flat mode stay, so the block can be filled again in the same
// form.
void RowBlock::clear() {
    if (m_dates)
        for (size_t i = 0; i < m_tags.size(); ++i)
            if (m_tags[i] == Date) dateAt(i)->~QDateTime();
    m_dates = false;
    m_rows = 0;
    m_list.clear();
    m_tags.clear();
    m_words.clear();
    m_text.clear();
    m_other.clear();
}

int RowBlock::addRow() {
    if (m_listed) {
        m_list.push_back(QVector<QVariant>(m_cols));
        return m_rows++;
    }
    m_tags.resize(m_tags.size() + size_t(m_cols), Null);
    m_words.resize(m_words.size() + size_t(m_cols), 0);
    return m_rows++;
}

void RowBlock::addRow(const QVector<QVariant>& values) {
    setRow(addRow(), values);
}

void RowBlock::addRowFrom(const RowBlock& from, int row) {
    const int r = addRow();
    for (int c = 0; c < m_cols && c < from.m_cols; ++c)
        set(r, c, from.value(row, c));
}

// Leaves tag and word as they were; drop() resets them straight after. Called without that, a date
// would be destroyed a second time later.
void RowBlock::release(size_t i) {
    if (m_tags[i] == Date)
        dateAt(i)->~QDateTime();
    else
        m_other[m_words[i]] = QVariant(); // its memory goes now; the slot stays unused
}

void RowBlock::setOther(size_t i, const QVariant& v) {
    // A cell that already has a slot in m_other reuses it, so repeated writes do not lengthen the
    // vector.
    if (m_tags[i] == Other) {
        m_other[m_words[i]] = v;
        return;
    }
    drop(i);
    m_words[i] = m_other.size();
    m_other.push_back(v);
    m_tags[i] = Other;
}

QVariant RowBlock::value(int row, int col) const {
    if (m_listed) {
        const QVector<QVariant>& r = m_list[row];
        return col < r.size() ? r[col] : QVariant();
    }
    const size_t i = at(row, col);
    const quint64 w = m_words[i];
    switch (m_tags[i]) {
    case Null:
        return QVariant();
    case Int:
        return QVariant(int(qint64(w)));
    case Long:
        return QVariant(qlonglong(w));
    case Double: {
        double d;
        std::memcpy(&d, &w, sizeof d);
        return QVariant(d);
    }
    case Date:
        return QVariant(*dateAt(i));
    case Text: {
        const qsizetype n = qsizetype(w & kMaxLen);
        // An empty text must not come back as a null one, which is NullText; with m_text still
        // empty its data pointer may be null, and a QString made from that would be null.
        if (n == 0) return QVariant(QStringLiteral(""));
        return QVariant(QString(reinterpret_cast<const QChar*>(m_text.data() + (w >> kLenBits)), n));
    }
    case NullText:
        return QVariant(QString());
    default:
        return m_other[w];
    }
}

QVector<QVariant> RowBlock::values(int row) const {
    if (m_listed) {
        QVector<QVariant> r = m_list[row];
        if (r.size() != m_cols) r.resize(m_cols); // a row of the right width stays shared
        return r;
    }
    QVector<QVariant> out(m_cols);
    for (int c = 0; c < m_cols; ++c)
        out[c] = value(row, c);
    return out;
}

void RowBlock::setRow(int row, const QVector<QVariant>& values) {
    const int given = int(std::min<qsizetype>(m_cols, values.size()));
    for (int c = 0; c < given; ++c)
        set(row, c, values[c]);
    for (int c = given; c < m_cols; ++c)
        set(row, c, QVariant());
}

void RowBlock::setText(size_t i, const char16_t* s, qsizetype n) {
    // The word is the offset shifted left by 24 bits plus the length: 5 units at offset 300 give
    // 300 * 16777216 + 5 = 5033164805.
    const quint64 w = m_words[i];
    // A text written over one as long or longer takes its place, so a row edited again and again
    // does not grow the buffer.
    if (m_tags[i] == Text && qsizetype(w & kMaxLen) >= n) {
        std::copy(s, s + n, m_text.begin() + qsizetype(w >> kLenBits));
        // The offset stays and the length shrinks. After 2 units replace 6, the cell counts as 2
        // long, so a later text of 4 is appended instead.
        m_words[i] = (w & ~kMaxLen) | quint64(n);
        return;
    }
    const size_t off = m_text.size();
    // A length has 24 bits and an offset the other 40; a text that fits neither goes to m_other
    // whole.
    if (quint64(n) > kMaxLen || (quint64(off) >> (64 - kLenBits)) != 0) {
        setOther(i, QVariant(QString(reinterpret_cast<const QChar*>(s), n)));
        return;
    }
    drop(i);
    m_text.insert(m_text.end(), s, s + n);
    m_tags[i] = Text;
    m_words[i] = (quint64(off) << kLenBits) | quint64(n);
}

void RowBlock::set(int row, int col, const QVariant& v) {
    if (m_listed) {
        QVector<QVariant>& r = m_list[row];
        if (r.size() < m_cols) r.resize(m_cols);
        r[col] = v;
        return;
    }
    const size_t i = at(row, col);
    switch (v.isValid() ? v.typeId() : int(QMetaType::UnknownType)) {
    case QMetaType::UnknownType:
        drop(i);
        return;
    case QMetaType::QString: {
        const QString& s = *static_cast<const QString*>(v.constData());
        if (s.isNull()) {
            drop(i);
            m_tags[i] = NullText;
        } else {
            setText(i, reinterpret_cast<const char16_t*>(s.constData()), s.size());
        }
        return;
    }
    case QMetaType::Int:
        drop(i);
        m_tags[i] = Int;
        // Widened with its sign, so -1 fills the word with ones and value() narrows it back to -1.
        m_words[i] = quint64(qint64(*static_cast<const int*>(v.constData())));
        return;
    case QMetaType::LongLong:
        drop(i);
        m_tags[i] = Long;
        m_words[i] = quint64(*static_cast<const qlonglong*>(v.constData()));
        return;
    case QMetaType::Double:
        drop(i);
        m_tags[i] = Double;
        std::memcpy(&m_words[i], v.constData(), sizeof(double));
        return;
    case QMetaType::QDateTime:
        drop(i);
        // Built in the raw word, which drop() has just left without a live object. m_dates must
        // then be set for clear() to look for dates at all.
        new (&m_words[i]) QDateTime(*static_cast<const QDateTime*>(v.constData()));
        m_tags[i] = Date;
        m_dates = true;
        return;
    default:
        setOther(i, v);
    }
}

void RowBlock::setUtf8(int row, int col, const char* text, qsizetype size) {
    if (m_listed) {
        set(row, col, QVariant(QString::fromUtf8(text, size)));
        return;
    }
    const size_t i = at(row, col);
    // A negative size means a zero-terminated text to fromUtf8. Decoding never gives more UTF-16
    // units than there were bytes, so a size within kMaxLen ensures that the length fits its 24
    // bits.
    if (size < 0 || quint64(size) > kMaxLen) {
        set(row, col, QVariant(QString::fromUtf8(text, size)));
        return;
    }
    drop(i);
    // Stateless, as QString::fromUtf8 is: a sequence cut short at the end of one text is not
    // carried into the next, and a byte-order mark at the start is dropped alike.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const size_t off = m_text.size();
    // Room for the longest possible result, cut to the decoded length below: "é" is two bytes but
    // leaves one unit.
    m_text.resize(off + size_t(decode.requiredSpace(size)));
    QChar* start = reinterpret_cast<QChar*>(m_text.data() + off);
    const qsizetype n = decode.appendToBuffer(start, QByteArrayView(text, size)) - start;
    if ((quint64(off) >> (64 - kLenBits)) != 0) {
        // Copied out before the buffer shrinks, because `start` points into it.
        const QString s(start, n);
        m_text.resize(off);
        setOther(i, QVariant(s));
        return;
    }
    m_text.resize(off + size_t(n));
    m_tags[i] = Text;
    m_words[i] = (quint64(off) << kLenBits) | quint64(n);
}

} // namespace vdb
