#include "platform/db/sql_tables.h"

#include "platform/db/sql_translate.h"

#include <QSet>
#include <algorithm>
#include <initializer_list>
#include <vector>

namespace vdb {

namespace {

// Deeper than any statement the program writes; a deeper one is not read.
constexpr int kMaxDepth = 200;

QSet<QString> wordSet(std::initializer_list<const char*> words) {
    QSet<QString> set;
    for (const char* w : words)
        set.insert(QString::fromLatin1(w));
    return set;
}

// The words that may follow a From or Join item and its alias.
const QSet<QString>& clauseWords() {
    static const QSet<QString> words =
        wordSet({"where", "join", "inner", "left", "right", "full", "cross", "natural", "outer", "on", "using",
                 "group", "order", "union", "except", "intersect", "having", "limit", "offset", "window", "for",
                 "returning", "set", "fetch"});
    return words;
}

// The words after which a From list goes on no more at their depth.
const QSet<QString>& listEnds() {
    static const QSet<QString> words =
        wordSet({"where", "group", "order", "having", "union", "except", "intersect", "limit", "offset", "window",
                 "for", "returning", "fetch", "select", "set"});
    return words;
}

// The words of statements that write, load or change the database or the session.
const QSet<QString>& commandWords() {
    static const QSet<QString> words =
        wordSet({"into", "insert", "update", "delete", "returning", "create", "drop", "alter", "attach", "detach",
                 "pragma", "copy", "grant", "revoke", "truncate", "vacuum", "merge", "call", "execute", "load",
                 "lock"});
    return words;
}

class Reader {
public:
    Reader(const QString& sql, const QVector<SqlLexeme>& lx)
        : m_sql(sql), m_lx(lx), m_n(int(lx.size())), m_named(size_t(m_n), false), m_done(size_t(m_n), false) {}

    bool run(StatementReads* out, QStringList* bare) {
        if (!plainText()) return false;
        int maxDepth = 0;
        for (const SqlLexeme& x : m_lx)
            maxDepth = std::max(maxDepth, x.depth);
        if (maxDepth > kMaxDepth) return false;
        std::vector<bool> open(size_t(maxDepth) + 2, false);
        if (!leadingWith()) return false;
        for (int i = 0; i < m_n; ++i) {
            const SqlLexeme& x = m_lx[i];
            if (x.kind == SqlLexeme::Close) {
                open[size_t(x.depth) + 1] = false;
                continue;
            }
            if (x.kind == SqlLexeme::Semi) {
                std::fill(open.begin(), open.end(), false);
                continue;
            }
            // A comma after a Join's condition goes on with the From list.
            if (isMark(i, u',')) {
                if (!m_done[size_t(i)] && open[size_t(x.depth)] && list(i + 1, x.depth) < 0) return false;
                continue;
            }
            QString called;
            if (!m_named[size_t(i)] && i + 1 < m_n && m_lx[i + 1].kind == SqlLexeme::Open && nameAt(i, &called))
                m_calls << called.toLower();
            const QString w = word(i);
            if (w.isEmpty()) continue;
            if (w == QLatin1String("from") || w == QLatin1String("join") ||
                (w == QLatin1String("using") && !(i + 1 < m_n && m_lx[i + 1].kind == SqlLexeme::Open))) {
                open[size_t(x.depth)] = true;
                if (list(i + 1, x.depth) < 0) return false;
            } else if (w == QLatin1String("into") || w == QLatin1String("update") || w == QLatin1String("table")) {
                int j = i + 1;
                if (word(j) == QLatin1String("only")) ++j;
                if (name(j) < 0) return false;
            } else if (listEnds().contains(w)) {
                open[size_t(x.depth)] = false;
            }
        }
        out->tables.clear();
        bare->clear();
        for (int k = 0; k < m_tables.size(); ++k) {
            if (!m_tables[k].contains(u'.') && m_ctes.contains(m_tables[k].toLower())) continue;
            out->tables << m_tables[k];
            *bare << m_bare[k];
        }
        out->calls = m_calls;
        out->onlySelect = onlySelect();
        return true;
    }

private:
    const QString& m_sql;
    const QVector<SqlLexeme>& m_lx;
    const int m_n;
    std::vector<bool> m_named; // read as a table, an alias or a With name: never a call
    std::vector<bool> m_done;  // a comma read with its From list
    QStringList m_tables, m_bare, m_calls;
    QSet<QString> m_ctes;

    QString text(int i) const { return m_sql.mid(m_lx[i].start, m_lx[i].end - m_lx[i].start); }
    QString word(int i) const {
        return i < m_n && m_lx[i].kind == SqlLexeme::Word ? text(i).toLower() : QString();
    }
    bool isMark(int i, QChar mark) const {
        return i < m_n && m_lx[i].kind == SqlLexeme::Other && text(i) == QString(mark);
    }
    int closeOf(int open) const {
        for (int j = open + 1; j < m_n; ++j)
            if (m_lx[j].kind == SqlLexeme::Close && m_lx[j].depth == m_lx[open].depth) return j;
        return -1;
    }

    // A name as a statement writes it: a word, or a bracketed or double-quoted literal.
    bool nameAt(int i, QString* name) const {
        if (i >= m_n) return false;
        const QString t = text(i);
        if (m_lx[i].kind == SqlLexeme::Word) {
            *name = t;
            return true;
        }
        if (m_lx[i].kind == SqlLexeme::Literal && t.size() >= 2 &&
            ((t.front() == u'[' && t.back() == u']') || (t.front() == u'"' && t.back() == u'"'))) {
            *name = t.mid(1, t.size() - 2);
            return true;
        }
        return false;
    }

    // What the lexer would read otherwise than the engines: comments, dollar quotes, backquotes and
    // literals with a prefix (E'…', U&"…", X'…').
    bool plainText() const {
        for (int i = 0; i < m_n; ++i) {
            const SqlLexeme& x = m_lx[i];
            const bool touches = i + 1 < m_n && m_lx[i + 1].start == x.end;
            if (x.kind == SqlLexeme::Other) {
                const QString t = text(i);
                if (t == QLatin1String("$") || t == QLatin1String("`") || t == QLatin1String("\\")) return false;
                if (touches && ((t == QLatin1String("-") && isMark(i + 1, u'-')) ||
                                (t == QLatin1String("/") && isMark(i + 1, u'*'))))
                    return false;
            }
            if (x.kind == SqlLexeme::Literal && i > 0 && m_lx[i - 1].end == x.start &&
                ((m_lx[i - 1].kind == SqlLexeme::Word && m_lx[i - 1].end - m_lx[i - 1].start == 1) ||
                 isMark(i - 1, u'&')))
                return false;
        }
        return true;
    }

    // Where the query begins: after the "As" of a "Create View …" as the engine keeps a view's text,
    // inside parentheses that hold the rest of the statement whole. The view's name before its
    // column list is no call.
    int queryStart() {
        int i = 0;
        if (word(0) == QLatin1String("create")) {
            for (i = 1; i < m_n && word(i) != QLatin1String("as"); ++i)
                if (m_lx[i].kind == SqlLexeme::Open && (i = closeOf(i)) < 0) return 0;
            if (i >= m_n) return 0;
            std::fill(m_named.begin() + 1, m_named.begin() + i, true);
            ++i;
        }
        int end = m_n - 1;
        while (end >= 0 && m_lx[end].kind == SqlLexeme::Semi)
            --end;
        while (i < end && m_lx[i].kind == SqlLexeme::Open && closeOf(i) == end) {
            ++i;
            --end;
        }
        return i;
    }

    // The names a With at the query's beginning gives its sub-queries.
    bool leadingWith() {
        int j = queryStart();
        if (word(j) != QLatin1String("with")) return true;
        ++j;
        if (word(j) == QLatin1String("recursive")) ++j;
        for (;;) {
            QString cte;
            if (!nameAt(j, &cte)) return false;
            m_named[size_t(j)] = true;
            m_ctes.insert(cte.toLower());
            ++j;
            if (j < m_n && m_lx[j].kind == SqlLexeme::Open) {
                j = closeOf(j);
                if (j < 0) return false;
                ++j;
            }
            if (word(j) != QLatin1String("as")) return false;
            ++j;
            if (word(j) == QLatin1String("not")) ++j;
            if (word(j) == QLatin1String("materialized")) ++j;
            if (j >= m_n || m_lx[j].kind != SqlLexeme::Open) return false;
            j = closeOf(j);
            if (j < 0) return false;
            if (!isMark(j + 1, u',')) return true;
            j += 2;
        }
    }

    // A table's name, with its schema: the index after it, -1 when none stands at j.
    int name(int j) {
        QString part;
        if (!nameAt(j, &part)) return -1;
        QString full = part;
        m_named[size_t(j)] = true;
        while (isMark(j + 1, u'.') && nameAt(j + 2, &part)) {
            full += u'.' + part;
            j += 2;
            m_named[size_t(j)] = true;
        }
        m_tables << full;
        m_bare << part;
        return j + 1;
    }

    // Items of a From list and their commas; the index after the last, -1 when one cannot be read.
    int list(int j, int depth) {
        for (;;) {
            j = item(j, depth);
            if (j < 0 || !isMark(j, u',')) return j;
            m_done[size_t(j)] = true;
            ++j;
        }
    }

    // One item of a From list: a name, a sub-query or a group of items in parentheses, then its
    // alias; the index of what follows, -1 when what follows is not a comma or a clause.
    int item(int j, int depth) {
        if (j >= m_n) return -1;
        const QString w = word(j);
        QString next;
        if ((w == QLatin1String("only") || w == QLatin1String("lateral")) && j + 1 < m_n &&
            (m_lx[j + 1].kind == SqlLexeme::Open || (nameAt(j + 1, &next) && !clauseWords().contains(next.toLower()))))
            ++j;
        if (m_lx[j].kind == SqlLexeme::Open) {
            const int close = closeOf(j);
            if (close < 0) return -1;
            const QString first = word(j + 1);
            // A sub-query's own From is met in turn; a group's items are read here.
            if (first != QLatin1String("select") && first != QLatin1String("with") &&
                first != QLatin1String("values") && first != QLatin1String("table") && list(j + 1, depth + 1) < 0)
                return -1;
            j = close + 1;
        } else {
            j = name(j);
            // A function in the From list: what it reads is not known.
            if (j < 0 || (j < m_n && m_lx[j].kind == SqlLexeme::Open)) return -1;
        }
        QString alias;
        if (word(j) == QLatin1String("as")) {
            if (!nameAt(j + 1, &alias)) return -1;
            m_named[size_t(j + 1)] = true;
            j += 2;
        } else if (nameAt(j, &alias) && !(m_lx[j].kind == SqlLexeme::Word && clauseWords().contains(alias.toLower()))) {
            m_named[size_t(j)] = true;
            ++j;
        }
        if (j >= m_n || m_lx[j].kind == SqlLexeme::Close || m_lx[j].kind == SqlLexeme::Semi || isMark(j, u','))
            return j;
        if (clauseWords().contains(word(j))) return j;
        return -1;
    }

    bool onlySelect() const {
        const QString first = word(0);
        if (first != QLatin1String("select") && first != QLatin1String("with")) return false;
        bool ended = false;
        for (int i = 0; i < m_n; ++i) {
            if (m_lx[i].kind == SqlLexeme::Semi) {
                ended = true;
                continue;
            }
            if (ended || commandWords().contains(word(i))) return false;
        }
        return true;
    }
};

bool read(const QString& sql, StatementReads* out, QStringList* bare) {
    *out = StatementReads();
    bare->clear();
    QVector<SqlLexeme> lx;
    if (!LexSql(sql, &lx)) return false;
    Reader reader(sql, lx);
    if (reader.run(out, bare)) return true;
    *out = StatementReads();
    bare->clear();
    return false;
}

} // namespace

bool ReadStatement(const QString& sql, StatementReads* out) {
    QStringList bare;
    return read(sql, out, &bare);
}

bool TablesOfStatement(const QString& sql, QStringList* out) {
    StatementReads reads;
    return read(sql, &reads, out);
}

} // namespace vdb
