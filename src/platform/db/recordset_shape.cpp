#include "recordset_shape.h"

#include <algorithm>

#include <QStringList>

namespace vdb {

namespace {

// A plain letter in lower case.
inline char16_t folded(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// FNV-1a over a name's letters folded to lower case.
inline quint32 foldedHash(const char16_t* chars, qsizetype n) {
    quint32 h = 2166136261u;
    for (qsizetype i = 0; i < n; ++i)
        h = (h ^ folded(chars[i])) * 16777619u;
    return h;
}

void findWriteTable(RecordsetShape& s) {
    // Changes go to the table of the first field that has one, identified by its key.
    const QVector<ColumnMeta>& columns = s.columns;
    for (const ColumnMeta& c : columns) {
        if (!c.baseTable.isEmpty()) {
            s.writeTable = c.baseTable;
            break;
        }
    }
    if (s.writeTable.isEmpty()) return;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].baseTable == s.writeTable && columns[i].isKey) s.keyFields << i;
    if (s.keyFields.isEmpty())
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].baseTable == s.writeTable &&
                columns[i].baseColumn.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                s.keyFields << i;
}

QString tieBreaker(const RecordsetShape& s) {
    // The driving table's key names one row; a table joined in adds its key where the query shows
    // it, else its own fields, as it may give several rows for one of the driving table (a table
    // joined by its key gives one, and the engines see that such fields add no work to the order).
    const QVector<ColumnMeta>& columns = s.columns;
    QStringList keys, rest;
    for (int i : s.keyFields)
        keys << QString::number(i + 1);
    QStringList joined;
    for (const ColumnMeta& c : columns)
        if (!c.baseTable.isEmpty() && c.baseTable != s.writeTable && !joined.contains(c.baseTable))
            joined << c.baseTable;
    for (const QString& table : joined) {
        QStringList own, ownKeys;
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].baseTable != table || columns[i].adoType == 205) continue;
            own << QString::number(i + 1);
            if (columns[i].isKey) ownKeys << QString::number(i + 1);
        }
        if (!ownKeys.isEmpty())
            keys << ownKeys;
        else
            rest << own;
    }
    if (keys.isEmpty()) {
        // Nothing names a row: every field does.
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].adoType != 205) keys << QString::number(i + 1);
        rest.clear();
    }
    return (keys + rest).join(QStringLiteral(", "));
}

} // namespace

std::shared_ptr<const RecordsetShape> RecordsetShape::Make(const QVector<ColumnMeta>& columns, bool ordered,
                                                           bool pageable) {
    auto s = std::make_shared<RecordsetShape>();
    s->columns = columns;
    s->ordered = ordered;
    s->pageable = pageable;
    s->index.reserve(columns.size() * 2);
    for (int i = int(columns.size()) - 1; i >= 0; --i)
        s->index.insert(columns[i].name.toLower(), i);
    // The names as written in most callers are found without making a lower-case copy.
    for (int i = 0; i < columns.size(); ++i)
        if (s->index.value(columns[i].name.toLower()) == i) s->index.insert(columns[i].name, i);
    for (auto it = s->index.constBegin(); it != s->index.constEnd(); ++it)
        if (std::all_of(it.key().cbegin(), it.key().cend(), [](QChar c) { return c.unicode() < 0x80; }) &&
            it.key() == it.key().toLower()) {
            s->asciiKeys << it.key();
            s->asciiFields << it.value();
        }
    qsizetype room = 4;
    while (room < 2 * s->asciiKeys.size())
        room *= 2;
    s->asciiSlots.fill(-1, room);
    for (int e = 0; e < s->asciiKeys.size(); ++e) {
        const QString& key = s->asciiKeys[e];
        quint32 at = foldedHash(reinterpret_cast<const char16_t*>(key.constData()), key.size()) & (room - 1);
        while (s->asciiSlots[at] >= 0)
            at = (at + 1) & (room - 1);
        s->asciiSlots[at] = e;
    }
    findWriteTable(*s);
    if (ordered) s->tieBreak = tieBreaker(*s);
    return s;
}

bool RecordsetShape::Describes(const QVector<ColumnMeta>& run) const {
    if (run.size() != columns.size()) return false;
    if (run.constData() == columns.constData()) return true;
    for (int i = 0; i < run.size(); ++i) {
        const ColumnMeta &a = run[i], &b = columns[i];
        if (a.adoType != b.adoType || a.isKey != b.isKey || a.name != b.name || a.baseTable != b.baseTable ||
            a.baseColumn != b.baseColumn)
            return false;
    }
    return true;
}

int RecordsetShape::Find(const QString& name) const {
    const auto* chars = reinterpret_cast<const char16_t*>(name.constData());
    const qsizetype n = name.size();
    if (!asciiSlots.isEmpty() && std::all_of(chars, chars + n, [](char16_t c) { return c < 0x80; })) {
        // A name of plain letters lower-cased is its letters folded: no other key can be its.
        const quint32 mask = quint32(asciiSlots.size() - 1);
        for (quint32 at = foldedHash(chars, n) & mask;; at = (at + 1) & mask) {
            const int e = asciiSlots[at];
            if (e < 0) return -1;
            const QString& key = asciiKeys[e];
            if (key.size() != n) continue;
            const auto* k = reinterpret_cast<const char16_t*>(key.constData());
            qsizetype i = 0;
            while (i < n && folded(chars[i]) == k[i])
                ++i;
            if (i == n) return asciiFields[e];
        }
    }
    auto it = index.constFind(name);
    if (it != index.constEnd()) return *it;
    return index.value(name.toLower(), -1);
}

std::shared_ptr<const RecordsetShape> RecordsetShapes::Find(const QString& sql, bool pageable,
                                                            unsigned schemaChanges) {
    if (schemaChanges != m_schemaChanges) {
        m_shapes.clear();
        m_schemaChanges = schemaChanges;
        return nullptr;
    }
    auto it = m_shapes.constFind(sql);
    if (it == m_shapes.constEnd() || (*it)->pageable != pageable) return nullptr;
    return *it;
}

void RecordsetShapes::Keep(const QString& sql, std::shared_ptr<const RecordsetShape> shape,
                           unsigned schemaChanges) {
    if (schemaChanges != m_schemaChanges) {
        m_shapes.clear();
        m_schemaChanges = schemaChanges;
    }
    if (m_shapes.size() >= kKept) m_shapes.clear();
    m_shapes.insert(sql, std::move(shape));
}

} // namespace vdb
