/*
 * Implements two containers that report bad keys and positions as numbered errors. The dictionary
 * pairs a list in the order of adding with a hash from key to list position; the collection runs
 * two parallel lists, values and keys, and searches the keys one by one. Both halves must change
 * together, since a position found in one is used to read the other.
 */
#include "vb_collections.h"

#include "platform/vb/vb_error.h"

namespace {

const QString kKeyTaken = QStringLiteral("This key is already associated with an element of this collection");

[[noreturn]] void raise(int number, const char* text) {
    throw vb::VbError(number, QString::fromUtf8(text));
}

} // namespace

namespace vbv {
// The held type must match exactly: other content gives a null pointer, without an attempt to
// convert it.
DictionaryPtr AsDictionary(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<DictionaryPtr>() ? v.value<DictionaryPtr>() : nullptr;
}
CollectionPtr AsCollection(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<CollectionPtr>() ? v.value<CollectionPtr>() : nullptr;
}
} // namespace vbv

void Dictionary::Add(const QString& key, const QVariant& value) {
    if (m_index.contains(key)) throw vb::VbError(457, kKeyTaken);
    // The size before the append is the position the new member gets.
    m_index.insert(key, int(m_items.size()));
    m_items.emplace_back(key, value);
}

QVariant Dictionary::Item(const QString& key) const {
    const auto it = m_index.constFind(key);
    return it == m_index.cend() ? vbv::Empty() : m_items[size_t(*it)].second;
}

void Dictionary::Set(const QString& key, const QVariant& value) {
    const auto it = m_index.constFind(key);
    if (it == m_index.cend())
        Add(key, value);
    else
        m_items[size_t(*it)].second = value;
}

void Dictionary::Remove(const QString& key) {
    const auto it = m_index.constFind(key);
    if (it == m_index.cend()) raise(32811, "Element not found");
    m_items.erase(m_items.begin() + *it);
    // Members behind the removed one moved down by one, so the positions are rebuilt. The index is
    // cleared after the erase because the erase still reads the position through it.
    m_index.clear();
    for (int i = 0; i < int(m_items.size()); ++i)
        m_index.insert(m_items[size_t(i)].first, i);
}

void Dictionary::RemoveAll() {
    m_items.clear();
    m_index.clear();
}

QStringList Dictionary::Keys() const {
    QStringList keys;
    keys.reserve(qsizetype(m_items.size()));
    for (const auto& item : m_items)
        keys << item.first;
    return keys;
}

int Collection::positionOf(const QString& key) const {
    const QString folded = key.toLower();
    // Stored keys are already folded, so folding the sought one is enough. Items without a key are
    // passed over.
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (!m_keys[i].isEmpty() && m_keys[i] == folded) return int(i);
    return -1;
}

void Collection::Add(const QVariant& value, const QString& key) {
    if (!key.isEmpty() && positionOf(key) >= 0) throw vb::VbError(457, kKeyTaken);
    m_items.push_back(value);
    m_keys.push_back(key.toLower());
}

// The reference points into m_items, so a later Add, Remove or Clear can invalidate it.
const QVariant& Collection::Item(int position) const {
    if (position < 1 || position > Count()) raise(vb::ErrNo::SubscriptOutOfRange, "Subscript out of range");
    return m_items[size_t(position - 1)];
}

const QVariant& Collection::Item(const QString& key) const {
    const int i = key.isEmpty() ? -1 : positionOf(key);
    if (i < 0) raise(vb::ErrNo::InvalidArgument, "Invalid procedure call or argument");
    return m_items[size_t(i)];
}

const QVariant& Collection::Item(const QVariant& indexOrKey) const {
    // A text is a key even when it looks like a number: "2" does not mean position 2.
    if (indexOrKey.typeId() == QMetaType::QString) return Item(indexOrKey.toString());
    bool ok = false;
    const int position = indexOrKey.toInt(&ok);
    if (!ok) raise(vb::ErrNo::TypeMismatch, "Type mismatch");
    return Item(position);
}

void Collection::Remove(int position) {
    // Called for its range check alone: it throws before either list is touched.
    Item(position);
    m_items.erase(m_items.begin() + (position - 1));
    m_keys.erase(m_keys.begin() + (position - 1));
}

void Collection::Remove(const QString& key) {
    const int i = key.isEmpty() ? -1 : positionOf(key);
    if (i < 0) raise(vb::ErrNo::InvalidArgument, "Invalid procedure call or argument");
    // positionOf counts from 0, the overload called here from 1.
    Remove(i + 1);
}

void Collection::Remove(const QVariant& indexOrKey) {
    if (indexOrKey.typeId() == QMetaType::QString) return Remove(indexOrKey.toString());
    bool ok = false;
    const int position = indexOrKey.toInt(&ok);
    if (!ok) raise(vb::ErrNo::TypeMismatch, "Type mismatch");
    Remove(position);
}

void Collection::Clear() {
    m_items.clear();
    m_keys.clear();
}
