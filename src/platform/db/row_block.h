#pragma once
// Rows held flat: a tag and a word per value, the texts of a block side by side in one buffer. A
// million rows are then a few large arrays instead of a list of values and a text of their own per
// row, which cost more to allocate, fault in and free than the engine takes to read them. A page that
// an engine gave as lists of values (its texts made already) is kept as those lists instead.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>
#include <vector>

namespace vdb {

class RowBlock {
public:
    explicit RowBlock(int columns = 0) : m_cols(columns) {}
    RowBlock(const RowBlock&) = delete;
    RowBlock& operator=(const RowBlock&) = delete;
    RowBlock(RowBlock&& o) noexcept { swap(o); }
    RowBlock& operator=(RowBlock&& o) noexcept {
        RowBlock gone(std::move(*this));
        swap(o);
        return *this;
    }
    ~RowBlock() { clear(); }
    // Rows as lists of values, taken over as they are.
    static RowBlock fromLists(QVector<QVector<QVariant>>&& rows, int columns);

    int columnCount() const { return m_cols; }
    int size() const { return m_rows; }
    bool isEmpty() const { return m_rows == 0; }
    void reserve(int rows, qsizetype textChars = 0);
    qsizetype textSize() const { return qsizetype(m_text.size()); } // in UTF-16 units
    void clear();

    int addRow(); // a row of Nulls; gives its index
    void addRow(const QVector<QVariant>& values);
    void addRowFrom(const RowBlock& from, int row);

    // Values come back as they were given: the same type (int, long long, double, local date, text,
    // null or empty text, anything else as it was).
    QVariant value(int row, int col) const;
    QVector<QVariant> values(int row) const;
    void set(int row, int col, const QVariant& v);
    void setRow(int row, const QVector<QVariant>& values);
    // A text as QString::fromUtf8 makes it, without making one.
    void setUtf8(int row, int col, const char* text, qsizetype size);

private:
    enum Tag : quint8 { Null, Int, Long, Double, Date, Text, NullText, Other };
    static constexpr int kLenBits = 24; // a text's length beside its place in the buffer
    static constexpr quint64 kMaxLen = (quint64(1) << kLenBits) - 1; // longer ones are kept as others
    int m_cols = 0;
    int m_rows = 0;
    std::vector<quint8> m_tags;   // row-major, m_cols per row
    std::vector<quint64> m_words; // the value, a date in place, or where a text or another value is
    std::vector<char16_t> m_text;
    std::vector<QVariant> m_other;
    bool m_dates = false;  // some word holds a date, to be destroyed with it
    bool m_listed = false; // rows held in m_list instead
    QVector<QVector<QVariant>> m_list;

    void swap(RowBlock& o) noexcept;
    size_t at(int row, int col) const { return size_t(row) * size_t(m_cols) + size_t(col); }
    // What the cell holds goes; it is Null. Only a date or another value has anything to free.
    void drop(size_t i) {
        if (m_tags[i] == Date || m_tags[i] == Other) release(i);
        m_tags[i] = Null;
        m_words[i] = 0;
    }
    void release(size_t i);
    void setText(size_t i, const char16_t* s, qsizetype n);
    void setOther(size_t i, const QVariant& v);
    QDateTime* dateAt(size_t i) { return reinterpret_cast<QDateTime*>(&m_words[i]); }
    const QDateTime* dateAt(size_t i) const { return reinterpret_cast<const QDateTime*>(&m_words[i]); }
};

// A row of a record set where it is held.
class RowRef {
public:
    RowRef() = default;
    RowRef(RowBlock* block, int row) : m_block(block), m_row(row) {}
    explicit operator bool() const { return m_block != nullptr; }
    QVariant value(int col) const { return m_block->value(m_row, col); }
    QVector<QVariant> values() const { return m_block->values(m_row); }
    void set(int col, const QVariant& v) const { m_block->set(m_row, col, v); }
    void assign(const QVector<QVariant>& values) const { m_block->setRow(m_row, values); }
    const RowBlock* block() const { return m_block; }
    int row() const { return m_row; }

private:
    RowBlock* m_block = nullptr;
    int m_row = 0;
};

} // namespace vdb
