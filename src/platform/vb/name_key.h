#pragma once
// A text used as the key of look-ups made per row or per cell (column keys, codes), hashed by FNV-1a
// over its UTF-16 units and the table's seed. Qt's own string hash took about 75 ns a short key on
// the processors we run on, twenty times this, and such loops make thousands of look-ups.
#include <QHashFunctions>
#include <QString>

struct NameKey {
    QString text;
    NameKey() = default;
    NameKey(const QString& t) : text(t) {} // a look-up by a text as it is
    friend bool operator==(const NameKey& a, const NameKey& b) noexcept { return a.text == b.text; }
};

inline size_t qHash(const NameKey& key, size_t seed = 0) noexcept {
    size_t h = size_t(14695981039346656037ull) ^ seed;
    for (const QChar c : key.text)
        h = (h ^ c.unicode()) * size_t(1099511628211ull);
    return h;
}
