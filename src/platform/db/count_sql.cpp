#include "count_sql.h"

#include <QRegularExpression>
#include <QSet>

namespace vdb {
namespace {

constexpr auto kCi = QRegularExpression::CaseInsensitiveOption;
constexpr auto kAll = QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;

// The text with the insides of its string literals blanked, positions kept.
QString blankStrings(const QString& sql) {
    QString out = sql;
    bool in = false;
    for (QChar& c : out) {
        if (c == u'\'') in = !in;
        else if (in) c = u' ';
    }
    return out;
}

bool containsName(const QStringList& names, const QString& name) {
    return names.contains(name, Qt::CaseInsensitive);
}

// `SELECT * FROM name [WHERE cond]` with a condition that only filters the rows of that one source.
bool splitPlain(const QString& sql, QString* name, QString* where) {
    static const QRegularExpression plainSelect(
        QStringLiteral("^\\s*SELECT\\s+\\*\\s+FROM\\s+\"?(\\w+)\"?\\s*(?:\\bWHERE\\b(.*))?$"), kAll);
    static const QRegularExpression clauses(
        QStringLiteral("\\b(SELECT|FROM|JOIN|GROUP|HAVING|LIMIT|OFFSET|UNION|INTERSECT|EXCEPT|ORDER|WINDOW|OVER)\\b"),
        kCi);
    const QString plain = blankStrings(sql);
    const QRegularExpressionMatch m = plainSelect.match(plain);
    if (!m.hasMatch()) return false;
    if (m.capturedStart(2) >= 0 && clauses.match(m.captured(2)).hasMatch()) return false;
    *name = m.captured(1);
    *where = m.capturedStart(2) >= 0 ? sql.mid(m.capturedStart(2)).trimmed() : QString();
    return true;
}

// The condition without a leading always-true `1=1` (`1=1 AND a OR b` is `a OR b`).
QString dropTrue(const QString& where) {
    static const QRegularExpression alone(QStringLiteral("^\\s*1\\s*=\\s*1\\s*$"));
    static const QRegularExpression lead(QStringLiteral("^\\s*1\\s*=\\s*1\\s+AND\\b"), kCi);
    if (alone.match(where).hasMatch()) return {};
    const QRegularExpressionMatch m = lead.match(where);
    return m.hasMatch() ? where.mid(m.capturedEnd()).trimmed() : where;
}

// Whether every name the condition uses is a word of SQL or one of `columns` (and none of `added`).
bool usesOnly(const QString& where, const QStringList& columns, const QStringList& added) {
    static const QSet<QString> words{
        QStringLiteral("AND"),     QStringLiteral("OR"),           QStringLiteral("NOT"),
        QStringLiteral("NULL"),    QStringLiteral("IS"),           QStringLiteral("IN"),
        QStringLiteral("LIKE"),    QStringLiteral("GLOB"),         QStringLiteral("BETWEEN"),
        QStringLiteral("ESCAPE"),  QStringLiteral("CASE"),         QStringLiteral("WHEN"),
        QStringLiteral("THEN"),    QStringLiteral("ELSE"),         QStringLiteral("END"),
        QStringLiteral("COLLATE"), QStringLiteral("NOCASE"),       QStringLiteral("TRUE"),
        QStringLiteral("FALSE"),   QStringLiteral("CAST"),         QStringLiteral("AS"),
        QStringLiteral("INTEGER"), QStringLiteral("TEXT"),         QStringLiteral("REAL"),
        QStringLiteral("NUMERIC"), QStringLiteral("ISNULL"),       QStringLiteral("NOTNULL"),
        QStringLiteral("ILIKE"),   QStringLiteral("CURRENT_DATE"), QStringLiteral("CURRENT_TIMESTAMP")};
    // Quoted names could name anything; a qualified one names another source.
    if (where.contains(u'"') || where.contains(u'[') || where.contains(u'`')) return false;
    static const QRegularExpression word(QStringLiteral("(?<![\\w$.])[A-Za-z_]\\w*"));
    const QString plain = blankStrings(where);
    for (auto it = word.globalMatch(plain); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        int next = int(m.capturedEnd());
        while (next < plain.size() && plain[next].isSpace())
            ++next;
        if (next < plain.size() && plain[next] == u'.') return false;
        const QString name = m.captured();
        if (containsName(added, name)) return false;
        if (next < plain.size() && plain[next] == u'(') continue; // a function
        if (words.contains(name.toUpper()) || containsName(columns, name)) continue;
        return false;
    }
    return true;
}

QString countOf(const QString& table, const QString& where) {
    return QStringLiteral("SELECT COUNT(*) FROM ") + table +
           (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
}

QString countSource(const QString& name, const QString& where, const CountCatalog& catalog, int depth) {
    if (depth > 4) return {};
    const QString text = catalog.viewText(name);
    if (text.isEmpty()) {
        // A table (a name the engine does not know stays with the plain count).
        return catalog.columns(name).isEmpty() ? QString() : countOf(name, where);
    }
    static const QRegularExpression view(
        QStringLiteral("^\\s*CREATE\\s+(?:TEMP\\w*\\s+)?VIEW\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?\\S+\\s+AS\\s+(.*?)[\\s;]*$"),
        kAll);
    const QRegularExpressionMatch v = view.match(text);
    if (!v.hasMatch()) return {};
    const QString body = v.captured(1);
    // A view that is another source under a new name.
    QString inner, innerWhere;
    if (splitPlain(body, &inner, &innerWhere))
        return innerWhere.isEmpty() ? countSource(inner, where, catalog, depth + 1) : QString();
    // The driving table with a table's fields joined by that table's key.
    static const QRegularExpression join(
        QStringLiteral("^\\s*SELECT\\s+([^()]+?)\\s+FROM\\s+\"?(\\w+)\"?(?:\\s+(?:AS\\s+)?(?!LEFT\\b)(\\w+))?\\s+LEFT"
                       "\\s+(?:OUTER\\s+)?JOIN\\s+\"?(\\w+)\"?(?:\\s+(?:AS\\s+)?(?!ON\\b)(\\w+))?\\s+ON\\s+(\\w+)\\.(\\w+)"
                       "\\s*=\\s*(\\w+)\\.(\\w+)\\s*$"),
        kAll);
    const QRegularExpressionMatch j = join.match(blankStrings(body));
    if (!j.hasMatch()) return {};
    // A table without an alias goes by its own name.
    const QString table = j.captured(2), joined = j.captured(4);
    const QString a = j.hasCaptured(3) ? j.captured(3) : table, b = j.hasCaptured(5) ? j.captured(5) : joined;
    if (a.compare(b, Qt::CaseInsensitive) == 0) return {};
    QString key;
    if (j.captured(6).compare(b, Qt::CaseInsensitive) == 0 && j.captured(8).compare(a, Qt::CaseInsensitive) == 0)
        key = j.captured(7);
    else if (j.captured(8).compare(b, Qt::CaseInsensitive) == 0 && j.captured(6).compare(a, Qt::CaseInsensitive) == 0)
        key = j.captured(9);
    else
        return {};
    const QStringList pk = catalog.primaryKey(joined);
    if (pk.size() != 1 || pk[0].compare(key, Qt::CaseInsensitive) != 0) return {};
    const QStringList columns = catalog.columns(table);
    if (columns.isEmpty()) return {};
    // Every field of the driving table under its own name, the joined ones under names of their own.
    static const QRegularExpression star(QStringLiteral("^\\s*(\\w+)\\.\\*\\s*$"));
    static const QRegularExpression field(QStringLiteral("^\\s*(\\w+)\\.\\w+\\s+AS\\s+(\\w+)\\s*$"), kCi);
    const QStringList items = j.captured(1).split(u',');
    const QRegularExpressionMatch first = star.match(items[0]);
    if (!first.hasMatch() || first.captured(1).compare(a, Qt::CaseInsensitive) != 0) return {};
    QStringList added;
    for (int i = 1; i < items.size(); ++i) {
        const QRegularExpressionMatch f = field.match(items[i]);
        if (!f.hasMatch() || f.captured(1).compare(b, Qt::CaseInsensitive) != 0) return {};
        if (containsName(columns, f.captured(2))) return {};
        added << f.captured(2);
    }
    return usesOnly(where, columns, added) ? countOf(table, where) : QString();
}

} // namespace

QString DrivingTableCount(const QString& select, const CountCatalog& catalog) {
    QString name, where;
    if (!splitPlain(select, &name, &where)) return {};
    return countSource(name, dropTrue(where), catalog, 0);
}

} // namespace vdb
