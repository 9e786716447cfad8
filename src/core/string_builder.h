#pragma once
// A text buffer that grows by whole chunks, so building a long text from many pieces costs few
// enlargements. Insert and Remove count positions from 0, Find from 1.
#include <QString>

class cStringBuilder {
public:
    int Length() const { return m_used; }
    int Capacity() const { return int(m_buf.size()); }
    int ChunkSize() const { return m_chunk; }
    // A chunk size below 1 could never grow the buffer: refused with error 5, the old one stays.
    void SetChunkSize(int iChunkSize);

    QString toString() const { return m_buf.left(m_used); }
    // Replaces the content; the empty text also releases the room.
    void SetTheString(const QString& sThis);
    void Clear();

    void Append(const QString& sThis);
    void AppendByVal(QString sThis) { Append(sThis); }
    void AppendNL(const QString& sThis);
    // Error 9 for a position outside 0..Length; nothing changes then.
    void Insert(int iIndex, const QString& sThis);
    void InsertByVal(int iIndex, QString sThis) { Insert(iIndex, sThis); }
    // Error 9 when the run does not lie within the used text; nothing changes then.
    void Remove(int iIndex, int lLen);
    // compare 0: exact, 1: ignoring case. The 1-based position of the first occurrence at or after
    // lStartIndex within the used text, or 0.
    int Find(const QString& sToFind, int lStartIndex = 1, int compare = 0) const;
    // Keeps at most one chunk of spare room.
    void HeapMinimize();

private:
    void ensureRoom(qsizetype needed);
    QString m_buf; // its size is the capacity; past m_used it holds spaces
    int m_used = 0;
    int m_chunk = 8192;
};
