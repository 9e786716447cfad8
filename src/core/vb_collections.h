#pragma once
// The containers of the JSON tree and of the script variables, and the "empty" value.
// Dictionary: unique case-sensitive text keys, enumerated in the order of adding.
// Collection: an ordered list whose positions count from 1, with optional case-insensitive keys.
// Both are objects: a QVariant holds them by shared pointer, so copies of the variant share them.
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class Dictionary;
class Collection;
using DictionaryPtr = std::shared_ptr<Dictionary>;
using CollectionPtr = std::shared_ptr<Collection>;

// "No value at all", distinct from null (an invalid QVariant).
struct VbEmpty {
    friend bool operator==(VbEmpty, VbEmpty) { return true; }
};
Q_DECLARE_METATYPE(VbEmpty)
Q_DECLARE_METATYPE(DictionaryPtr)
Q_DECLARE_METATYPE(CollectionPtr)

namespace vbv {
inline QVariant Empty() {
    return QVariant::fromValue(VbEmpty{});
}
inline bool IsEmpty(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<VbEmpty>();
}
inline bool IsNull(const QVariant& v) {
    return !v.isValid();
}
// The object held, or null when the value holds none.
DictionaryPtr AsDictionary(const QVariant& v);
CollectionPtr AsCollection(const QVariant& v);
inline QVariant FromObject(DictionaryPtr d) {
    return QVariant::fromValue(std::move(d));
}
inline QVariant FromObject(CollectionPtr c) {
    return QVariant::fromValue(std::move(c));
}
} // namespace vbv

class Dictionary {
public:
    int Count() const { return int(m_items.size()); }
    bool Exists(const QString& key) const { return m_index.contains(key); }
    // Fails with 457 when the key is already present; nothing changes then.
    void Add(const QString& key, const QVariant& value);
    // The value under the key; Empty for a missing key (the key is not added).
    QVariant Item(const QString& key) const;
    // Replaces the value or adds the key at the end.
    void Set(const QString& key, const QVariant& value);
    // Fails with 32811 for a missing key.
    void Remove(const QString& key);
    void RemoveAll();
    QStringList Keys() const;
    // The member at a 0-based enumeration position.
    const QString& KeyAt(int i) const { return m_items[size_t(i)].first; }
    const QVariant& ValueAt(int i) const { return m_items[size_t(i)].second; }

private:
    std::vector<std::pair<QString, QVariant>> m_items;
    QHash<QString, int> m_index;
};

class Collection {
public:
    int Count() const { return int(m_items.size()); }
    // Adds at the end; a non-empty key taken already fails with 457 and nothing changes.
    void Add(const QVariant& value, const QString& key = QString());
    // Position from 1; fails with 9 outside 1..Count.
    const QVariant& Item(int position) const;
    // Fails with 5 for a key the collection does not hold.
    const QVariant& Item(const QString& key) const;
    // A whole number is a position, a text a key.
    const QVariant& Item(const QVariant& indexOrKey) const;
    void Remove(int position);
    void Remove(const QString& key);
    void Remove(const QVariant& indexOrKey);
    void Clear();

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    int positionOf(const QString& key) const; // 0-based, -1 when missing
    std::vector<QVariant> m_items;
    std::vector<QString> m_keys; // folded to lower case; empty for an item added without key
};
