/*
 * Builds the SQL text that a report runs and checks that it only reads. BuildDateWhere turns the
 * date choices into a condition and appends the panel's filter; BuildAnlySql works that condition
 * into the stored query; ReadOnlyRefusal judges the finished text. The query functions work on
 * lexemes from vdb::LexSql, whose positions point into the exact text that was lexed, so a text
 * that changes length must be lexed again before they are used. The date functions report a bad
 * year as text in the result and raise nothing.
 */
#include "reports/browser/report_sql.h"

#include "data/data_scope.h"
#include "platform/db/sql_translate.h"

#include <QSet>
#include <QVector>

namespace mdlRpt {

namespace {

using Lexemes = QVector<vdb::SqlLexeme>;

// Only a lexeme of kind Word can match, so the same letters inside a literal are passed over.
bool rptSqlWordIs(const QString& s, const vdb::SqlLexeme& x, QLatin1String word) {
    return x.kind == vdb::SqlLexeme::Word &&
           QStringView(s).mid(x.start, x.end - x.start).compare(word, Qt::CaseInsensitive) == 0;
}

// The start of the first main-level keyword (one word, or two such as "order by") before limit.
int rptSqlFindTop(const QString& s, const Lexemes& lx, QLatin1String first, QLatin1String second, int limit) {
    for (int i = 0; i < lx.size(); ++i) {
        if (lx[i].start >= limit) break;
        // Depth 0 is the main statement; a keyword inside a bracketed subquery must not be taken
        // for the main one.
        if (lx[i].depth != 0 || !rptSqlWordIs(s, lx[i], first)) continue;
        if (second.size() == 0) return lx[i].start;
        // When the second word does not follow, the search goes on, so a lone "order" is not taken
        // for "order by".
        if (i + 1 < lx.size() && rptSqlWordIs(s, lx[i + 1], second)) return lx[i].start;
    }
    return -1;
}

// A picker's value as the condition writes it: with its time, or the date and the day start.
QString rptSqlMoment(const QDateTime& v, const QString& dayStart) {
    // Midnight counts as no time chosen: 2024-03-05 00:00 with the day start 08:00:00 becomes
    // 2024-03-05 08:00:00.
    if (v.time() == QTime(0, 0)) return v.date().toString(QStringLiteral("yyyy-MM-dd ")) + dayStart;
    return v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A normalised moment plus days, as a date, with its time only when it is not midnight.
QString rptSqlPlusDays(const QString& moment, int days) {
    QDateTime t = QDateTime::fromString(moment, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A day start without seconds, such as 08:00, does not parse in this format; the date part
    // alone is used then and the time is dropped.
    if (!t.isValid()) t = QDateTime(QDate::fromString(moment.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    t = t.addDays(days);
    return t.time() == QTime(0, 0) ? t.date().toString(QStringLiteral("yyyy-MM-dd"))
                                   : t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Both ends belong to the range.
QString rptSqlRange(const QString& col, const QString& from, const QString& to) {
    return QStringLiteral(" %1>= #%2# And %1<=#%3# ").arg(col, from, to);
}

// The anniversary of column c falls within the coming n days, this year or next year. The date is
// moved by whole years, so 29 February counts on 28 February of other years.
QString rptSqlAnniversary(const QString& c, int n) {
    // One half tests the date moved into a given year. On 2024-12-28 with n = 10, a date of
    // 1990-01-03 moves to 2024-01-03, which is past, but with one year more to 2025-01-03, 6 days
    // ahead, so the second half matches.
    auto half = [&](const QString& years) {
        const QString moved = QStringLiteral("DateAdd('yyyy',%1,%2)").arg(years, c);
        return QStringLiteral("( DateDiff('d',Date(),%1)<=%2 And DateDiff('d',Date(),%1)>=0 )").arg(moved).arg(n);
    };
    // The outer brackets keep the Or together when the panel's filter is appended with And.
    return QStringLiteral(" (") + half(QStringLiteral("Year(Date())-Year(%1)").arg(c)) + QStringLiteral(" Or ") +
           half(QStringLiteral("Year(Date())-Year(%1)+1").arg(c)) + QStringLiteral(") ");
}

// On refusal the caller's year is left untouched.
bool rptSqlYear(const QString& text, int* year) {
    bool ok = false;
    const int y = text.trimmed().toInt(&ok);
    if (!ok || y < 1 || y > 9999) return false;
    *year = y;
    return true;
}

} // namespace

QString LowerOutsideLiterals(const QString& sql) {
    Lexemes lx;
    vdb::LexSql(sql, &lx);
    QString out = sql;
    // Lowering swaps one character for one, so the lexeme positions stay valid while the copy
    // changes.
    for (const vdb::SqlLexeme& x : lx)
        if (x.kind != vdb::SqlLexeme::Literal)
            for (int i = x.start; i < x.end; ++i)
                out[i] = out[i].toLower();
    return out;
}

// The period in the result is set only when a quarter had to be chosen here; frmReport then
// selects that quarter in its list.
DateWhereResult BuildDateWhere(const DateWhereInput& in) {
    DateWhereResult r;
    const QString code = in.dateCode.trimmed();
    const QString lower = code.toLower();
    QString d;
    switch (in.conType) {
    case 0:
    case 2:
    case 4: {
        const QString s = rptSqlMoment(in.start, in.dayStart);
        const QString e = rptSqlMoment(in.end, in.dayStart);
        // These columns get an upper bound only, so dates already past are found too. An end of
        // 2024-03-05 00:00:00 with 7 tip days gives <= #2024-03-12#.
        static const QSet<QString> due = {"enddate", "bydaten", "wxdaten", "yjghdate", "expdate"};
        // Other columns get a range whose end moves by the tip days only when isTip is 1. An empty
        // column name gives no date condition.
        if (lower == QLatin1String("birthday") || lower == QLatin1String("comday"))
            d = rptSqlAnniversary(code, in.tipDays);
        else if (due.contains(lower))
            d = QStringLiteral(" %1<= #%2# ").arg(code, rptSqlPlusDays(e, in.tipDays));
        else if (code.isEmpty())
            d.clear();
        else
            d = rptSqlRange(code, s, in.isTip == 1 ? rptSqlPlusDays(e, in.tipDays) : e);
        break;
    }
    case 1:
    case 6: {
        int firstMonth = 0, months = 0;
        if (in.conType == 1) {
            // Without a month the report keeps the panel's filter and has no date condition; its year
            // is not read.
            if (in.period >= 1 && in.period <= 12) {
                firstMonth = in.period;
                months = 1;
            }
        } else {
            int q = in.period;
            // A quarter outside 1 to 4 falls back to today's: August gives (8-1)/3+1 = 3, whose
            // first month is 3*3-2 = 7.
            if (q < 1 || q > 4) r.period = q = (in.today.month() - 1) / 3 + 1;
            firstMonth = 3 * q - 2;
            months = 3;
        }
        if (months > 0) {
            int year = 0;
            if (!rptSqlYear(in.year, &year)) {
                r.error = QStringLiteral("年份必须是1到9999之间的数字！");
                return r;
            }
            const QDate first(year, firstMonth, 1);
            // One day before the next period starts, which gives the right month length: February
            // 2024 ends on the 29th.
            const QDate last = first.addMonths(months).addDays(-1);
            d = rptSqlRange(code, first.toString(QStringLiteral("yyyy-MM-dd")),
                            last.toString(QStringLiteral("yyyy-MM-dd")));
        }
        break;
    }
    case 3: {
        // Year and month as one number, 202403 for March 2024, which keeps its order over a year's
        // end: 202312 is below 202401.
        const int a = in.start.date().year() * 100 + in.start.date().month();
        const int b = in.end.date().year() * 100 + in.end.date().month();
        d = QStringLiteral("%1 >= %2 And %1<=%3  ").arg(code).arg(a).arg(b);
        break;
    }
    case 5: {
        int year = 0;
        if (!rptSqlYear(in.year, &year)) {
            r.error = QStringLiteral("年份必须是1到9999之间的数字！");
            return r;
        }
        d = QStringLiteral(" %1= %2   ").arg(code).arg(year);
        break;
    }
    default:
        break;
    }
    // The filter is appended as it stands, so it brings its own leading And. Without a date
    // condition the text then begins with And, which BuildAnlySql allows for.
    r.sql = d + in.panelFilter;
    return r;
}

// A table outside the list gives an empty filter, which adds no condition.
QString HasGroupID(const QString& table) {
    static const QSet<QString> grouped = {"pub_customer", "equipment", "member", "htb", "rs_employee", "pub_cjb"};
    const QString t = table.trimmed().toLower();
    if (!grouped.contains(t)) return QString();
    return mdlSystem::GetGroupFilter(t, QStringLiteral("GroupID"), 0, 0, 0);
}

// Cuts the main statement into head, where, group and order, extends the where part and joins them
// again. With " And c=2", "select a from t where b=1 order by a" becomes "select a from t where
// b=1 And c=2 order by a", spacing aside.
QString BuildAnlySql(const AnlySqlInput& in) {
    QString s = LowerOutsideLiterals(in.sqlQuery);
    Lexemes lx;
    vdb::LexSql(s, &lx);
    if (in.gridType > 7001 && in.gridType < 8000 && in.mergeDeptGroup) {
        // Whole names only, outside literals; the later positions move by the added text.
        for (int i = int(lx.size()) - 1; i >= 0; --i)
            if (rptSqlWordIs(s, lx[i], QLatin1String("v_rs_employee"))) s.insert(lx[i].end, QStringLiteral("ex"));
        // The inserted text has moved the positions, and the searches below depend on them.
        vdb::LexSql(s, &lx);
    }
    // The main table: the name after the main statement's first "from".
    QString table;
    for (int i = 0; i + 1 < lx.size(); ++i)
        if (lx[i].depth == 0 && rptSqlWordIs(s, lx[i], QLatin1String("from"))) {
            table = s.mid(lx[i + 1].start, lx[i + 1].end - lx[i + 1].start);
            if (table.startsWith(u'[') && table.endsWith(u']')) table = table.mid(1, table.size() - 2);
            break;
        }
    QString w = in.dateWhere;
    const int end = int(s.size());
    const int pOrder = rptSqlFindTop(s, lx, QLatin1String("order"), QLatin1String("by"), end);
    QString order;
    // The clauses are searched from the back, each only up to the start of the one after it. A
    // missing clause takes over the next one's position, so the pieces always meet without gap or
    // overlap.
    const int orderCut = pOrder >= 0 ? pOrder : end;
    if (pOrder >= 0) order = QLatin1Char(' ') + s.mid(pOrder);
    // The grid's sort replaces the stored order; the stored one is still cut off above, so the two
    // never stand together.
    if (!in.gridSort.isEmpty()) order = QLatin1Char(' ') + in.gridSort;
    const int pGroup = rptSqlFindTop(s, lx, QLatin1String("group"), QLatin1String("by"), orderCut);
    const int groupCut = pGroup >= 0 ? pGroup : orderCut;
    const QString group = pGroup >= 0 ? QLatin1Char(' ') + s.mid(pGroup, orderCut - pGroup) : QString();
    const int pWhere = rptSqlFindTop(s, lx, QLatin1String("where"), QLatin1String(""), groupCut);
    const int whereCut = pWhere >= 0 ? pWhere : groupCut;
    QString where = pWhere >= 0 ? s.mid(pWhere, groupCut - pWhere) : QString();
    // The other clauses have been copied out by now; shortening the text earlier would lose them.
    s = s.left(whereCut);

    const QString x = in.groupFilter ? in.groupFilter(table) : QString();
    if (!x.isEmpty()) w += QStringLiteral(" And ") + x;
    if (!w.isEmpty()) {
        w = w.trimmed();
        // Decides the joint: a condition beginning with And follows an existing where directly, or
        // "Where 1=1" when there is none; any other gets its own And or Where.
        const bool andFirst = w.left(3).compare(QLatin1String("and"), Qt::CaseInsensitive) == 0;
        if (!where.isEmpty())
            where += andFirst ? QLatin1Char(' ') + w : QStringLiteral(" And ") + w;
        else
            where = andFirst ? QStringLiteral(" Where 1=1 ") + w : QStringLiteral(" Where  ") + w;
    }
    return s + where + group + order;
}

// An empty result means the text may run; otherwise it is the reason, which LoadRsToGrid puts into
// its error message.
QString ReadOnlyRefusal(const QString& sql) {
    Lexemes lx;
    if (!vdb::LexSql(sql, &lx)) return QStringLiteral("查询语句不完整（引号或括号没有结束）");
    if (lx.isEmpty()) return QStringLiteral("查询语句为空");
    // The first word must be select itself, so a query that opens with "with" is refused as well.
    const QString first = sql.mid(lx[0].start, lx[0].end - lx[0].start).toLower();
    if (lx[0].kind != vdb::SqlLexeme::Word || first != QLatin1String("select"))
        return QStringLiteral("查询语句不是以 Select 开始的查询");
    // Compared with whole words outside literals, so 'update' as a quoted value passes. "into"
    // stops a select that would write its rows to a table.
    static const QSet<QString> writing = {"insert", "update",  "delete",  "drop",   "alter",  "create",
                                          "into",   "pragma",  "attach",  "detach", "exec",   "execute",
                                          "truncate", "grant", "revoke",  "vacuum", "reindex", "begin",
                                          "commit", "rollback", "savepoint", "copy", "call",  "do"};
    for (int i = 0; i < lx.size(); ++i) {
        const vdb::SqlLexeme& x = lx[i];
        // Semicolons at the end are accepted, but any other lexeme after one means a second
        // statement: "select 1;;" passes, "select 1; select 2" does not.
        if (x.kind == vdb::SqlLexeme::Semi) {
            for (int j = i + 1; j < lx.size(); ++j)
                if (lx[j].kind != vdb::SqlLexeme::Semi) return QStringLiteral("查询语句包含多条语句");
            break;
        }
        if (x.kind == vdb::SqlLexeme::Word && writing.contains(sql.mid(x.start, x.end - x.start).toLower()))
            return QStringLiteral("查询语句会修改数据");
    }
    return QString();
}

} // namespace mdlRpt
