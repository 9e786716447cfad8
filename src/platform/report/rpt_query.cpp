#include "platform/report/rpt_query.h"

#include "platform/db/engine_reads.h"
#include "platform/db/recordset.h"
#include "platform/db/sql_tables.h"
#include "platform/db/vollex11_conn.h"

#include <QRegularExpression>
#include <QSet>

namespace vrpt {

bool IsReportPlainName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return plain.match(name).hasMatch();
}

namespace {

QString tableRefusal(const QString& table) {
    return QStringLiteral("您没有查看“%1”的权限，报表不能读取它的数据").arg(table);
}

RptTableGuard& tableGuard() {
    static RptTableGuard guard;
    return guard;
}

} // namespace

void SetReportTableGuard(RptTableGuard guard) {
    tableGuard() = std::move(guard);
}

bool IsReportSecretTable(const QString& table) {
    static const char* const secret[] = {"sys_users", "v_sys_users",   "sys_permission",
                                         "sys_roles", "sys_permgroup", "pub_parmset"};
    const QString t = table.trimmed().toLower();
    for (const char* name : secret)
        if (t == QLatin1String(name)) return true;
    return false;
}

bool IsReportCallAllowed(const QString& name) {
    static const QSet<QString> allowed = [] {
        QSet<QString> s;
        for (const char* w :
             {// keywords a parenthesis follows
              "select", "from", "where", "and", "or", "not", "in", "exists", "as", "on", "using", "join", "union",
              "all", "any", "some", "values", "having", "by", "when", "then", "else", "case", "is", "like", "between",
              "distinct", "over", "filter", "within", "intersect", "except", "with", "only", "lateral", "table",
              // text
              "lower", "upper", "lcase", "ucase", "trim", "ltrim", "rtrim", "btrim", "substr", "substring", "mid",
              "left", "right", "length", "len", "char_length", "instr", "strpos", "position", "replace", "concat",
              "concat_ws", "lpad", "rpad", "space", "repeat", "char", "chr", "unicode", "ascii", "format", "printf",
              "quote", "group_concat", "string_agg",
              // numbers
              "abs", "round", "trunc", "ceil", "ceiling", "floor", "sign", "sqrt", "power", "mod", "div",
              "greatest", "least", "val",
              // dates
              "date", "time", "datetime", "julianday", "strftime", "now", "year", "month", "day", "hour",
              "minute", "second", "date_part", "date_trunc", "extract", "to_char", "to_date", "to_timestamp",
              "dateadd", "datediff", "datepart", "age",
              // choices, conversions and totals
              "coalesce", "ifnull", "nullif", "iif", "nz", "isnull", "cast", "cstr", "clng", "cint", "cdbl",
              "count", "sum", "avg", "min", "max", "total", "row_number", "rank", "dense_rank", "ntile", "lag",
              "lead", "first_value", "last_value"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return allowed.contains(name.trimmed().toLower());
}

namespace {

// Whether the statement reads only what the user may see: one Select that calls no function but
// the plain ones, every table it names passes. The list's own table may come back with a condition
// on its rows. A statement that cannot be read whole is refused.
bool allowedToRead(const QString& sql, const QString& ownTable, QString* scope, QString* why) {
    vdb::StatementReads reads;
    if (!vdb::ReadStatement(sql, &reads) || reads.tables.isEmpty() || !reads.onlySelect) {
        *why = QStringLiteral("无法确定读取的表");
        return false;
    }
    for (const QString& call : reads.calls)
        if (!IsReportCallAllowed(call)) {
            *why = QStringLiteral("报表不能调用“%1”").arg(call);
            return false;
        }
    for (const QString& t : reads.tables) {
        const QString refusal = tableRefusal(t);
        // Another schema's table is not the program's.
        if (!IsReportPlainName(t) || IsReportSecretTable(t)) {
            *why = refusal;
            return false;
        }
        QString s, w;
        if (tableGuard() && !tableGuard()(t, &s, &w)) {
            *why = w.isEmpty() ? refusal : w;
            return false;
        }
        if (t.compare(ownTable, Qt::CaseInsensitive) == 0) *scope = s;
    }
    return true;
}

// The column of the table as the database spells it, empty when the table has none of that name.
QString ReportColumnOf(const QHash<QString, vdb::ColumnTypes::Kind>& kinds, const QString& name) {
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.key();
    return QString();
}

enum class EngineVerdict { Allowed, Refused, Untold };

bool isEngineOperator(const QString& call) {
    for (const char* op : {"glob", "like", "match", "regexp"})
        if (call == QLatin1String(op)) return true;
    return false;
}

EngineVerdict engineVerdict(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params,
                            const QString& shown, QString* why) {
    vdb::EngineReads reads;
    if (!conn.ReadsOf(sql, params, &reads)) {
        *why = QStringLiteral("无法确定读取的表");
        return EngineVerdict::Untold;
    }
    // What the engine found to be neither its own nor the program's, whatever its name.
    if (!reads.strangers.isEmpty()) {
        *why = QStringLiteral("报表不能调用“%1”").arg(reads.strangers.first());
        return EngineVerdict::Refused;
    }
    if (!reads.onlyReads) {
        *why = QStringLiteral("无法确定读取的表");
        return EngineVerdict::Untold;
    }
    for (const QString& call : reads.functions)
        // The program's own functions stand in for the dialect's on both engines (on the server
        // only those it made pass the check above); the file engine tells its Glob, Like, Match
        // and Regexp operators as functions.
        if (!IsReportCallAllowed(call) && !call.startsWith(QLatin1String("vr_")) && !isEngineOperator(call)) {
            *why = QStringLiteral("报表不能调用“%1”").arg(call);
            return EngineVerdict::Refused;
        }
    for (const vdb::ReadRelation& r : reads.relations)
        if (!r.own || IsReportSecretTable(r.name)) {
            *why = tableRefusal(shown.isEmpty() ? r.name : shown);
            return EngineVerdict::Refused;
        }
    return EngineVerdict::Allowed;
}

} // namespace

bool EngineReadAllowed(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params,
                       const QString& shown, QString* why) {
    return engineVerdict(conn, sql, params, shown, why) == EngineVerdict::Allowed;
}

bool ReportStatementAllowed(vdb::Vollex11Conn& conn, const QString& sql, QString* why) {
    QString scope;
    return allowedToRead(sql, QString(), &scope, why) && EngineReadAllowed(conn, sql, {}, QString(), why);
}

namespace {

// One list: the statement and its parameter, or why it cannot be read.
std::shared_ptr<RptTable> ReadOneTemplateQuery(const RptQuery& q, vdb::Vollex11Conn& conn,
                                               const RptTable* main, QString* why, bool* refused) {
    // A quoted or qualified name is none of the program's tables: the template is refused.
    if (!IsReportPlainName(q.table)) {
        *why = QStringLiteral("表名“%1”不合法").arg(q.table);
        *refused = true;
        return nullptr;
    }
    // Asked before the table is looked at: a refused table is not even said to exist.
    QString scope;
    if (!allowedToRead(QStringLiteral("Select * From ") + q.table, q.table, &scope, why)) {
        *refused = true;
        return nullptr;
    }
    const auto kinds = conn.ColumnKinds(q.table);
    if (kinds.isEmpty()) {
        *why = QStringLiteral("数据库中没有表或视图“%1”").arg(q.table);
        return nullptr;
    }
    QStringList columns;
    for (const QString& c : q.columns) {
        const QString real = IsReportPlainName(c) ? ReportColumnOf(kinds, c) : QString();
        if (real.isEmpty()) {
            *why = QStringLiteral("表“%1”没有字段“%2”").arg(q.table, c);
            return nullptr;
        }
        if (!columns.contains(real, Qt::CaseInsensitive)) columns << real;
    }
    if (columns.isEmpty()) {
        *why = QStringLiteral("没有选择字段");
        return nullptr;
    }
    QString sql = QStringLiteral("Select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" From ") + q.table;
    QVariantList params;
    if (!q.linkField.isEmpty()) {
        const QString link = IsReportPlainName(q.linkField) ? ReportColumnOf(kinds, q.linkField) : QString();
        if (link.isEmpty()) {
            *why = QStringLiteral("表“%1”没有字段“%2”").arg(q.table, q.linkField);
            return nullptr;
        }
        const int at = main ? main->fieldIndex(q.mainField) : -1;
        if (at < 0 || main->rows.empty()) {
            *why = QStringLiteral("主记录没有字段“%1”").arg(q.mainField);
            return nullptr;
        }
        sql += QStringLiteral(" Where ") + link + QStringLiteral("=?");
        params << main->rows.front()[at];
    }
    if (!scope.isEmpty())
        sql += (params.isEmpty() ? QStringLiteral(" Where (") : QStringLiteral(" And (")) + scope + u')';
    // The statement as it runs is asked again: whatever it came to name must pass too.
    QString again;
    if (!allowedToRead(sql, q.table, &again, why)) {
        *refused = true;
        return nullptr;
    }
    const QString key = ReportColumnOf(kinds, QStringLiteral("ID"));
    if (!key.isEmpty()) sql += QStringLiteral(" Order By ") + key;
    // And the engine says what it reads, whatever the names in the text seem to be: a statement
    // whose reads it cannot tell is not run.
    const EngineVerdict verdict = engineVerdict(conn, sql, params, q.table, why);
    if (verdict != EngineVerdict::Allowed) {
        if (verdict == EngineVerdict::Refused) *refused = true;
        return nullptr;
    }
    auto rs = conn.OpenRecordsetP(sql, params);
    if (!rs) {
        *why = QStringLiteral("读取数据失败");
        return nullptr;
    }
    auto t = std::make_shared<RptTable>(TableFromRecordset(*rs));
    return t;
}

} // namespace

std::map<QString, std::shared_ptr<RptTable>> ReadTemplateQueries(const RptSheet& sheet,
                                                                 vdb::Vollex11Conn* conn,
                                                                 const RptTable* main, QStringList* failures,
                                                                 bool* refused) {
    std::map<QString, std::shared_ptr<RptTable>> out;
    bool anyRefused = false;
    for (const RptQuery& q : sheet.queries) {
        QString why;
        std::shared_ptr<RptTable> t;
        if (!conn || !conn->IsOpen()) why = QStringLiteral("没有数据库连接");
        else
            t = ReadOneTemplateQuery(q, *conn, main, &why, &anyRefused);
        if (t) out[q.name.toLower()] = std::move(t);
        else if (failures) *failures << QStringLiteral("报表数据源“%1”无法读取：%2").arg(q.name, why);
    }
    if (refused) *refused = anyRefused;
    return out;
}

} // namespace vrpt
