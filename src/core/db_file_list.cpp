/*
 * Keeps database entries in order, reachable by 1-based position or by key, and lets an entry open
 * its connection when first asked. m_items and m_keys run in parallel, so Add, Remove and Clear
 * change both. Item and Remove go through indexAt, which yields a zero-based place or throws.
 */
#include "db_file_list.h"

#include "platform/vb/vb_error.h"

std::shared_ptr<Vollex11Conn> clsDbList::DbTool() {
    // While a connection is held it is returned as it is, so a later change of Connect does not
    // reach it.
    if (!m_conn) {
        m_conn = std::make_shared<Vollex11Conn>();
        m_conn->DBType = 0;
        m_conn->DataSource = Connect;
        m_conn->Password.clear();
        m_conn->Open();
    }
    return m_conn;
}

QString clsDbList::FileName() const {
    // Without a separator both searches give -1 and the whole name is kept. "D:\data\main.v2.db"
    // becomes "main.v2", as only the last extension is cut.
    QString base = name.mid(qMax(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/')) + 1);
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot >= 0) base.truncate(dot);
    return Province + u'\\' + base + QStringLiteral(".cfg");
}

int clsDbLists::indexOf(const QString& key) const {
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i].compare(key, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

int clsDbLists::indexAt(const QVariant& vntIndexKey) const {
    // A string is a key even when it holds digits; other types must convert to a position.
    if (vntIndexKey.typeId() == QMetaType::QString) {
        const int i = indexOf(vntIndexKey.toString());
        if (i < 0)
            throw vb::VbError(vb::ErrNo::InvalidArgument,
                              QStringLiteral("Invalid procedure call or argument"));
        return i;
    }
    bool ok = false;
    const int position = vntIndexKey.toInt(&ok);
    if (!ok) throw vb::VbError(vb::ErrNo::TypeMismatch, QStringLiteral("Type mismatch"));
    if (position < 1 || position > Count())
        throw vb::VbError(vb::ErrNo::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return position - 1;
}

void clsDbLists::Add(clsDbListPtr cDbList) {
    if (!cDbList) throw vb::VbError(91, QStringLiteral("Object variable or With block variable not set"));
    // Taken from ID at this moment; a later change of ID leaves the stored key alone.
    const QString key = KeyOf(cDbList->ID);
    if (indexOf(key) >= 0)
        throw vb::VbError(
            457, QStringLiteral("This key is already associated with an element of this collection"));
    m_items.push_back(std::move(cDbList));
    m_keys.push_back(key);
}

clsDbListPtr clsDbLists::Item(int position) const {
    return m_items[size_t(indexAt(position))];
}

clsDbListPtr clsDbLists::Item(const QString& key) const {
    return m_items[size_t(indexAt(key))];
}

clsDbListPtr clsDbLists::Item(const QVariant& vntIndexKey) const {
    return m_items[size_t(indexAt(vntIndexKey))];
}

void clsDbLists::Remove(const QVariant& vntIndexKey) {
    // Looked up before either erase, so a bad index leaves both lists whole.
    const int i = indexAt(vntIndexKey);
    m_items.erase(m_items.begin() + i);
    m_keys.erase(m_keys.begin() + i);
}

void clsDbLists::Remove(int position) {
    Remove(QVariant(position));
}

void clsDbLists::Remove(const QString& key) {
    Remove(QVariant(key));
}

void clsDbLists::Clear() {
    m_items.clear();
    m_keys.clear();
}

std::shared_ptr<clsDbLists> clsDbLists::Clone() const {
    auto copy = std::make_shared<clsDbLists>();
    // Copies the pointers, so both collections share the entries.
    for (const clsDbListPtr& item : m_items)
        copy->Add(item);
    return copy;
}
