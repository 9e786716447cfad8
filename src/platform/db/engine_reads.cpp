#include "platform/db/engine_reads.h"

#include "platform/db/db_driver.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

namespace vdb {

extern const char* const kPgFunctionsSql;

namespace {

void addRelation(EngineReads* out, const QString& schema, const QString& name) {
    for (const ReadRelation& r : out->relations)
        if (r.schema == schema && r.name == name) return;
    out->relations.push_back({schema, name, false});
}

void addFunction(EngineReads* out, const QString& name) {
    const QString f = name.toLower();
    if (!out->functions.contains(f)) out->functions << f;
}

// ---- SQLite: the authorizer's reports while the statement is prepared ----

struct Collected {
    EngineReads* out;
    bool other = false;   // an action that is no read: a pragma, a write, an attach …
    QStringList unplaced; // names read for their rows only, as written (no database said)
};

int collect(void* arg, int action, const char* a3, const char* a4, const char* database, const char*) {
    auto* c = static_cast<Collected*>(arg);
    switch (action) {
    case SQLITE_READ:
        // A table none of whose columns is read (Count(*)) is told by the name the statement gives
        // it, without its database: a With's name, a table's or a view's.
        if (!database && a4 && !*a4)
            c->unplaced << QString::fromUtf8(a3 ? a3 : "");
        else
            addRelation(c->out, QString::fromUtf8(database ? database : ""), QString::fromUtf8(a3 ? a3 : ""));
        break;
    case SQLITE_FUNCTION:
        addFunction(c->out, QString::fromUtf8(a4 ? a4 : ""));
        break;
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        break;
    default:
        c->other = true;
    }
    return SQLITE_OK;
}

// The database that holds a name as a statement gives it, the engine's order kept (temporary
// first); empty when neither does (a With's name: what it reads is told by itself).
bool placeOf(sqlite3* db, const QString& name, QString* database, QString* error) {
    database->clear();
    for (const char* schema : {"temp", "main"}) {
        const QByteArray sql =
            QByteArray("SELECT 1 FROM ") + schema + ".sqlite_master WHERE name = ?1 COLLATE NOCASE";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st);
            return false;
        }
        const QByteArray text = name.toUtf8();
        sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc == SQLITE_ROW) {
            *database = QString::fromLatin1(schema);
            return true;
        }
        if (rc != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
    }
    // The engine's catalogue is held by none of them.
    if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) *database = QStringLiteral("main");
    return true;
}

// A table or view of the main database, no virtual table (it reads whatever its module reads) and
// none of the engine's own.
bool sqliteOwn(sqlite3* db, const ReadRelation& r, bool* own, QString* error) {
    *own = false;
    if (r.schema != QLatin1String("main") || r.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return true;
    static const char kSql[] = "SELECT type, sql FROM main.sqlite_master WHERE type IN ('table', 'view') AND "
                               "name = ?1 COLLATE NOCASE";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, kSql, -1, &st, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return false;
    }
    const QByteArray name = r.name.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const char* type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        *own = QByteArray(type) == "view" ||
               !text.trimmed().startsWith(QLatin1String("create virtual"), Qt::CaseInsensitive);
    } else if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// ---- PostgreSQL: the plan ----

// The plan's keys whose texts are names and labels, not expressions.
const QSet<QString>& planLabels() {
    static const QSet<QString> keys = {QStringLiteral("Node Type"),
                                       QStringLiteral("Strategy"),
                                       QStringLiteral("Partial Mode"),
                                       QStringLiteral("Parent Relationship"),
                                       QStringLiteral("Subplan Name"),
                                       QStringLiteral("Relation Name"),
                                       QStringLiteral("Schema"),
                                       QStringLiteral("Alias"),
                                       QStringLiteral("Join Type"),
                                       QStringLiteral("Scan Direction"),
                                       QStringLiteral("Index Name"),
                                       QStringLiteral("CTE Name"),
                                       QStringLiteral("Function Name"),
                                       QStringLiteral("Command"),
                                       QStringLiteral("Operation"),
                                       QStringLiteral("Sort Method"),
                                       QStringLiteral("Sort Space Type"),
                                       QStringLiteral("Table Function Name"),
                                       QStringLiteral("Custom Plan Provider"),
                                       QStringLiteral("Sampling Method"),
                                       QStringLiteral("Conflict Resolution")};
    return keys;
}

// The functions an expression as the server prints it calls. The server writes its own syntax in
// capitals (SUBSTRING(…), COALESCE(…), OVER (…)) and a name it would not read back in lower case
// quoted, so a call is a lower-case or quoted name before "(", a type's modifier after "::" aside.
void expressionCalls(const QString& text, EngineReads* out) {
    struct Token {
        enum Kind { Name, Quoted, Cast, Open, Other } kind;
        QString text;
    };
    QVector<Token> toks;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'') {
            // A literal; E'…' escapes with backslashes.
            const bool escapes = i > 0 && (text[i - 1] == u'E' || text[i - 1] == u'e');
            for (++i; i < n; ++i) {
                if (escapes && text[i] == u'\\') {
                    ++i;
                } else if (text[i] == u'\'') {
                    if (i + 1 < n && text[i + 1] == u'\'')
                        ++i;
                    else
                        break;
                }
            }
            ++i;
            toks.push_back({Token::Other, QString()});
        } else if (c == u'"') {
            QString name;
            for (++i; i < n; ++i) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"')
                        ++i;
                    else
                        break;
                }
                name += text[i];
            }
            ++i;
            toks.push_back({Token::Quoted, name});
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            while (i < n && (text[i].isLetterOrNumber() || text[i] == u'_' || text[i] == u'$'))
                ++i;
            toks.push_back({Token::Name, text.mid(start, i - start)});
        } else if (c == u':' && i + 1 < n && text[i + 1] == u':') {
            i += 2;
            toks.push_back({Token::Cast, QString()});
        } else {
            ++i;
            toks.push_back({c == u'(' ? Token::Open : Token::Other, QString()});
        }
    }
    auto castBefore = [&](qsizetype k) { return k >= 0 && toks[k].kind == Token::Cast; };
    for (qsizetype k = 1; k < toks.size(); ++k) {
        if (toks[k].kind != Token::Open) continue;
        const Token& t = toks[k - 1];
        if (t.kind == Token::Quoted) {
            addFunction(out, t.text);
            continue;
        }
        if (t.kind != Token::Name || t.text != t.text.toLower()) continue;
        // "::numeric(18,2)", "::character varying(20)", "::interval second(0)".
        if (castBefore(k - 2)) continue;
        if (k >= 3 && toks[k - 2].kind == Token::Name && castBefore(k - 3)) {
            const QString& first = toks[k - 2].text;
            if ((t.text == QLatin1String("varying") &&
                 (first == QLatin1String("character") || first == QLatin1String("bit"))) ||
                first == QLatin1String("interval"))
                continue;
        }
        addFunction(out, t.text);
    }
}

void readPlanNode(const QJsonObject& node, EngineReads* out, bool* writes) {
    const QString type = node.value(QStringLiteral("Node Type")).toString();
    if (type == QLatin1String("ModifyTable") || type == QLatin1String("LockRows")) *writes = true;
    const QString schema = node.value(QStringLiteral("Schema")).toString();
    if (node.contains(QStringLiteral("Relation Name")))
        addRelation(out, schema, node.value(QStringLiteral("Relation Name")).toString());
    else if (type == QLatin1String("Foreign Scan") || type == QLatin1String("Custom Scan"))
        // What it reads is the module's to say: never one of the account set's own tables.
        addRelation(out, QString(), type);
    if (node.contains(QStringLiteral("Function Name")))
        addFunction(out, node.value(QStringLiteral("Function Name")).toString());
    for (auto it = node.constBegin(); it != node.constEnd(); ++it) {
        if (planLabels().contains(it.key())) continue;
        const QJsonValue v = it.value();
        if (v.isString()) {
            expressionCalls(v.toString(), out);
        } else if (v.isArray()) {
            for (const QJsonValue& item : v.toArray()) {
                if (item.isString())
                    expressionCalls(item.toString(), out);
                else if (item.isObject())
                    readPlanNode(item.toObject(), out, writes);
                else if (item.isArray())
                    // Grouping sets: lists of keys.
                    for (const QJsonValue& key : item.toArray())
                        expressionCalls(key.toString(), out);
            }
        } else if (v.isObject()) {
            readPlanNode(v.toObject(), out, writes);
        }
    }
}

// The server's ordinary and partitioned tables of the connection's own schema among those read.
bool markPgOwn(DbDriver& driver, EngineReads* out, QString* error) {
    QStringList marks;
    QVariantList names;
    for (const ReadRelation& r : out->relations) {
        if (r.name.isEmpty()) continue;
        names << r.name;
        marks << driver.placeholder(int(names.size()));
    }
    if (names.isEmpty()) return true;
    QueryResult rows;
    if (!driver.exec(
            QStringLiteral("SELECT n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = "
                           "c.relnamespace WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p') "
                           "AND c.relname IN (%1)")
                .arg(marks.join(QStringLiteral(", "))),
            names, &rows, error, 600))
        return false;
    for (ReadRelation& r : out->relations)
        for (const QVector<QVariant>& row : rows.rows)
            if (row.value(0).toString() == r.schema && row.value(1).toString() == r.name) r.own = true;
    return true;
}

// One of the functions the program makes on PostgreSQL, as its script defines it.
struct ProgramFunction {
    QString name;
    QString signature; // the name and its argument types, "vr_mid(text,double precision)"
    QString body;      // the text between the dollar quotes, as the server keeps it
    QString language;
    QString config; // its settings as the server keeps them, lower case ("datestyle=iso, mdy")
};

// The argument types of a function as its script declares them, names and defaults left out:
// "s text, start double precision, n integer DEFAULT 1" gives "text,double precision,integer".
QString argumentTypes(const QString& declared) {
    static const QSet<QString> typeStarts = {QStringLiteral("double"), QStringLiteral("character"),
                                             QStringLiteral("timestamp"), QStringLiteral("time"),
                                             QStringLiteral("bit"), QStringLiteral("interval")};
    static const QRegularExpression defaultPart(QStringLiteral("\\s+default\\s.*$"),
                                                QRegularExpression::CaseInsensitiveOption);
    QStringList types;
    for (QString arg : declared.split(u',', Qt::SkipEmptyParts)) {
        arg.remove(defaultPart);
        QStringList words = arg.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.size() > 1 && !typeStarts.contains(words.first().toLower())) words.removeFirst();
        if (!words.isEmpty()) types << words.join(u' ');
    }
    return types.join(u',');
}

QVector<ProgramFunction> readProgramFunctions() {
    static const QRegularExpression function(
        QStringLiteral("CREATE OR REPLACE FUNCTION\\s+(\\w+)\\s*\\(([^)]*)\\)(.*?)\\$\\$(.*?)\\$\\$"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression language(QStringLiteral("LANGUAGE\\s+(\\w+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression setting(QStringLiteral("\\bSET\\s+(\\w+)\\s+TO\\s+'([^']*)'"),
                                            QRegularExpression::CaseInsensitiveOption);
    QVector<ProgramFunction> out;
    const QString script = QString::fromUtf8(kPgFunctionsSql);
    for (auto it = function.globalMatch(script); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString head = m.captured(3);
        ProgramFunction f;
        f.name = m.captured(1);
        f.signature = f.name + u'(' + argumentTypes(m.captured(2)) + u')';
        f.body = m.captured(4);
        f.language = language.match(head).captured(1).toLower();
        const QRegularExpressionMatch set = setting.match(head);
        if (set.hasMatch()) f.config = (set.captured(1) + u'=' + set.captured(2)).toLower();
        out << f;
    }
    return out;
}

QString sqlText(const QString& text) {
    return u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\'';
}

// The program's script functions as rows (name, sig, hash, lang, config) of a VALUES list.
QString programValues() {
    QStringList program;
    for (const ProgramFunction& f : readProgramFunctions())
        program << QStringLiteral("(%1, %2, %3, %4, %5)")
                       .arg(sqlText(f.name), sqlText(f.signature),
                            sqlText(QString::fromLatin1(
                                QCryptographicHash::hash(f.body.toUtf8(), QCryptographicHash::Sha256).toHex())),
                            sqlText(f.language), sqlText(f.config));
    return program.join(QStringLiteral(", "));
}

// The function p of the connection's schema is, to its argument types, body, language and settings,
// the script's function g (l is g's language).
const char* const kIsProgramFunction =
    "g.name = p.proname AND p.prolang = l.oid AND NOT p.prosecdef AND p.prokind = 'f' "
    "AND p.pronamespace = (SELECT n.oid FROM pg_namespace n WHERE n.nspname = current_schema()) "
    "AND encode(sha256(convert_to(p.prosrc, 'UTF8')), 'hex') = g.hash "
    "AND lower(coalesce(array_to_string(p.proconfig, ' '), '')) = g.config "
    "AND to_regprocedure(quote_ident(current_schema()) || '.' || g.sig) = p.oid";

// What a statement calls that is neither the engine's nor the program's, asked of the catalogue
// about the probe view made of it and every view it reads at any depth (the engine's own views
// aside). The engine's functions and operators are those of its catalogue's schema; the program's
// are the citext extension's members and the functions of the account set's schema that are, to
// their argument types, body and settings, those the program's script makes; a domain is a call
// when it has a check.
const QString& strangersSql() {
    static const QString sql = [] {
        const QString member =
            QStringLiteral("EXISTS (SELECT 1 FROM pg_depend e JOIN pg_extension x ON x.oid = e.refobjid "
                           "WHERE e.classid = '%1'::regclass AND e.objid = %2 AND e.refclassid = "
                           "'pg_extension'::regclass AND e.deptype = 'e' AND x.extname = 'citext')");
        return QStringLiteral(
                   "WITH RECURSIVE views(oid) AS ("
                   "SELECT c.oid FROM pg_class c WHERE c.relname = 'vr_reads_probe' AND c.relnamespace = "
                   "pg_my_temp_schema() "
                   "UNION SELECT d.refobjid FROM views v JOIN pg_rewrite w ON w.ev_class = v.oid "
                   "JOIN pg_depend d ON d.classid = 'pg_rewrite'::regclass AND d.objid = w.oid AND d.refclassid = "
                   "'pg_class'::regclass JOIN pg_class c ON c.oid = d.refobjid WHERE c.relkind = 'v' AND "
                   "c.relnamespace NOT IN ('pg_catalog'::regnamespace, 'information_schema'::regnamespace)), "
                   "refs AS (SELECT DISTINCT d.refclassid AS class, d.refobjid AS oid FROM views v "
                   "JOIN pg_rewrite w ON w.ev_class = v.oid "
                   "JOIN pg_depend d ON d.classid = 'pg_rewrite'::regclass AND d.objid = w.oid), "
                   "types(oid) AS (SELECT oid FROM refs WHERE class = 'pg_type'::regclass "
                   "UNION SELECT t.typbasetype FROM types x JOIN pg_type t ON t.oid = x.oid WHERE t.typtype = "
                   "'d'), "
                   "program(name, sig, hash, lang, config) AS (VALUES %1) "
                   "SELECT p.proname::text FROM refs r JOIN pg_proc p ON r.class = 'pg_proc'::regclass AND "
                   "p.oid = r.oid WHERE p.pronamespace <> 'pg_catalog'::regnamespace AND NOT %2 "
                   "AND NOT EXISTS (SELECT 1 FROM program g JOIN pg_language l ON l.lanname = g.lang "
                   "WHERE %4) "
                   "UNION ALL SELECT o.oprname::text FROM refs r JOIN pg_operator o ON r.class = "
                   "'pg_operator'::regclass AND o.oid = r.oid WHERE o.oprnamespace <> 'pg_catalog'::regnamespace "
                   "AND NOT %3 "
                   "UNION ALL SELECT t.typname::text FROM types x JOIN pg_type t ON t.oid = x.oid "
                   "WHERE t.typtype = 'd' AND t.typnamespace NOT IN ('pg_catalog'::regnamespace, "
                   "'information_schema'::regnamespace) AND EXISTS (SELECT 1 FROM pg_constraint c WHERE "
                   "c.contypid = t.oid)")
            .arg(programValues(), member.arg(QStringLiteral("pg_proc"), QStringLiteral("p.oid")),
                 member.arg(QStringLiteral("pg_operator"), QStringLiteral("o.oid")),
                 QString::fromLatin1(kIsProgramFunction));
    }();
    return sql;
}

// The statement with each parameter ($1 …) a Null, for a view of it: a view takes none, and a
// parameter without a type resolves as an untyped Null does. Quoted texts, names and comments are
// left as they are.
QString withoutParameters(const QString& sql) {
    QString out;
    const qsizetype n = sql.size();
    out.reserve(n);
    auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        qsizetype end = i + 1;
        if (c == u'\'' || c == u'"') {
            const bool escapes = c == u'\'' && i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e');
            for (; end < n; ++end) {
                if (escapes && sql[end] == u'\\') {
                    ++end;
                } else if (sql[end] == c) {
                    if (end + 1 < n && sql[end + 1] == c)
                        ++end;
                    else
                        break;
                }
            }
            end = qMin(end + 1, n);
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            end = sql.indexOf(u'\n', i);
            end = end < 0 ? n : end;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            // Comments nest on the server.
            int depth = 0;
            for (end = i; end < n; ++end) {
                if (sql[end] == u'/' && end + 1 < n && sql[end + 1] == u'*') {
                    ++depth, ++end;
                } else if (sql[end] == u'*' && end + 1 < n && sql[end + 1] == u'/') {
                    ++end;
                    if (--depth == 0) break;
                }
            }
            end = qMin(end + 1, n);
        } else if (c == u'$' && (i == 0 || !wordChar(sql[i - 1]))) {
            qsizetype k = i + 1;
            if (k < n && sql[k].isDigit()) {
                while (k < n && sql[k].isDigit())
                    ++k;
                out += QLatin1String("NULL");
                i = k;
                continue;
            }
            // A dollar-quoted text: $$…$$ or $tag$…$tag$.
            while (k < n && (sql[k].isLetterOrNumber() || sql[k] == u'_'))
                ++k;
            if (k < n && sql[k] == u'$') {
                const QString tag = sql.mid(i, k - i + 1);
                const qsizetype close = sql.indexOf(tag, k + 1);
                end = close < 0 ? n : close + tag.size();
            }
        } else if (wordChar(c)) {
            while (end < n && wordChar(sql[end]))
                ++end;
        }
        out += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return out;
}

// The strangers the statement calls, from a temporary view of it made in the caller's transaction
// (which undoes it). Made and asked without planning the statement.
bool pgStrangers(DbDriver& driver, const QString& sql, QStringList* out, QString* error) {
    QString body = withoutParameters(sql).trimmed();
    while (body.endsWith(u';'))
        body = body.chopped(1).trimmed();
    // The statement's own column names may repeat: the view has a column of its own.
    QueryResult r;
    if (!driver.exec(QStringLiteral("CREATE OR REPLACE TEMP VIEW vr_reads_probe AS SELECT 1 AS vr_one FROM (") +
                         body + QStringLiteral("\n) AS vr_reads"),
                     {}, &r, error, 600) ||
        !driver.exec(strangersSql(), {}, &r, error, 600))
        return false;
    out->clear();
    for (const QVector<QVariant>& row : r.rows) {
        const QString name = row.value(0).toString();
        if (!out->contains(name)) out->append(name);
    }
    return true;
}

} // namespace

bool ReadSqliteStatement(sqlite3* db, const QString& sql, EngineReads* out, QString* error) {
    *out = EngineReads();
    Collected collected{out, false, {}};
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    // Only while this statement is prepared: the connection keeps no authorizer otherwise.
    sqlite3_set_authorizer(db, &collect, &collected);
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, &tail);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        *out = EngineReads();
        return false;
    }
    QByteArray rest = tail ? QByteArray(tail).trimmed() : QByteArray();
    while (rest.startsWith(';'))
        rest = rest.mid(1).trimmed();
    out->onlyReads = st && !collected.other && rest.isEmpty() && sqlite3_stmt_readonly(st);
    sqlite3_finalize(st);
    for (const QString& name : collected.unplaced) {
        QString database;
        if (!placeOf(db, name, &database, error)) {
            *out = EngineReads();
            return false;
        }
        if (!database.isEmpty()) addRelation(out, database, name);
    }
    for (ReadRelation& r : out->relations)
        if (!sqliteOwn(db, r, &r.own, error)) {
            *out = EngineReads();
            return false;
        }
    return true;
}

bool MakePgReadProbe(DbDriver& driver, QString* error) {
    QueryResult r;
    return driver.exec(QStringLiteral("CREATE OR REPLACE TEMP VIEW vr_reads_probe AS SELECT 1 AS vr_one"), {}, &r,
                       error, 600);
}

bool ReadPgStatement(DbDriver& driver, const QString& sql, const QVariantList& params, EngineReads* out,
                     QString* error) {
    *out = EngineReads();
    if (!pgStrangers(driver, sql, &out->strangers, error)) {
        out->strangers.clear();
        return false;
    }
    if (!out->strangers.isEmpty()) return true;
    QueryResult r;
    if (!driver.exec(QStringLiteral("EXPLAIN (VERBOSE, FORMAT JSON) ") + sql, params, &r, error, 600))
        return false;
    if (r.rows.size() != 1 || r.rows.front().isEmpty()) {
        *error = QStringLiteral("查询计划为空");
        return false;
    }
    const QJsonDocument plan = QJsonDocument::fromJson(r.rows.front().front().toString().toUtf8());
    if (!plan.isArray() || plan.array().size() != 1 || !plan.array().first().isObject()) {
        *error = QStringLiteral("无法读取查询计划");
        return false;
    }
    bool writes = false;
    readPlanNode(plan.array().first().toObject(), out, &writes);
    out->onlyReads = !writes;
    if (!markPgOwn(driver, out, error)) {
        *out = EngineReads();
        return false;
    }
    return true;
}

const QString& PgProgramFunctionsMissingSql() {
    static const QString sql =
        QStringLiteral("WITH program(name, sig, hash, lang, config) AS (VALUES %1) SELECT count(*) FROM program g "
                       "WHERE NOT EXISTS (SELECT 1 FROM pg_proc p JOIN pg_language l ON l.lanname = g.lang "
                       "WHERE %2)")
            .arg(programValues(), QString::fromLatin1(kIsProgramFunction));
    return sql;
}

} // namespace vdb
