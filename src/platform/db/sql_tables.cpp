#include "platform/db/sql_tables.h"

#include "platform/db/sql_translate.h"

namespace vdb {

namespace {

QString textOf(const QString& sql, const SqlLexeme& x) {
    return sql.mid(x.start, x.end - x.start);
}

bool isWord(const QString& sql, const SqlLexeme& x, const char* word) {
    return x.kind == SqlLexeme::Word && textOf(sql, x).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isMark(const QString& sql, const SqlLexeme& x, QChar mark) {
    return x.kind == SqlLexeme::Other && textOf(sql, x) == QString(mark);
}

// A name as a statement writes it: a word, or a bracketed or double-quoted literal.
bool nameAt(const QString& sql, const SqlLexeme& x, QString* name) {
    const QString t = textOf(sql, x);
    if (x.kind == SqlLexeme::Word) {
        *name = t;
        return true;
    }
    if (x.kind == SqlLexeme::Literal && t.size() >= 2 &&
        ((t.front() == u'[' && t.back() == u']') || (t.front() == u'"' && t.back() == u'"'))) {
        *name = t.mid(1, t.size() - 2);
        return true;
    }
    return false;
}

} // namespace

bool TablesOfStatement(const QString& sql, QStringList* out) {
    out->clear();
    QVector<SqlLexeme> lx;
    if (!LexSql(sql, &lx)) return false;
    const int n = int(lx.size());
    for (int i = 0; i < n; ++i) {
        const bool from = isWord(sql, lx[i], "from");
        if (!from && !isWord(sql, lx[i], "join") && !isWord(sql, lx[i], "into") &&
            !isWord(sql, lx[i], "update"))
            continue;
        const int depth = lx[i].depth;
        int j = i + 1;
        for (;;) {
            if (j >= n) return false;
            if (lx[j].kind == SqlLexeme::Open) {
                // A sub-query: its own From is met in turn; the list may go on after it.
                while (j < n && !(lx[j].kind == SqlLexeme::Close && lx[j].depth == depth))
                    ++j;
                if (j >= n) return false;
            } else {
                QString name;
                if (!nameAt(sql, lx[j], &name)) return false;
                // schema.table: the last part names it.
                while (j + 2 < n && isMark(sql, lx[j + 1], u'.') && nameAt(sql, lx[j + 2], &name))
                    j += 2;
                out->append(name);
            }
            if (!from) break;
            // A From list goes on after a comma at its own depth, past the alias.
            int k = j + 1;
            while (
                k < n && lx[k].depth == depth && lx[k].kind == SqlLexeme::Word &&
                !isWord(sql, lx[k], "where") && !isWord(sql, lx[k], "join") && !isWord(sql, lx[k], "inner") &&
                !isWord(sql, lx[k], "left") && !isWord(sql, lx[k], "right") && !isWord(sql, lx[k], "group") &&
                !isWord(sql, lx[k], "order") && !isWord(sql, lx[k], "union") && !isWord(sql, lx[k], "having"))
                ++k;
            if (k < n && lx[k].depth == depth && isMark(sql, lx[k], u',')) {
                j = k + 1;
                continue;
            }
            break;
        }
    }
    return true;
}

} // namespace vdb
