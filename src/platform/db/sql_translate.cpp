// Translation of the program's SQL (Jet dialect) for SQLite and PostgreSQL.
//
// The statement is tokenized once and parenthesized groups become a tree. Rewrites never build new
// text from scratch: they attach edits to tokens (text before, text after, a replacement, removal), and
// the statement is rendered from the tokens at the end. Outer constructs are edited before inner ones:
// text put before a token is appended, text put after a token is prepended, so wrappings nest.
#include "sql_translate.h"

#include "sql_functions.h"

#include <QDateTime>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vdb {

namespace {

// clang-format off
enum class Tk : unsigned char { Word, Bracket, DQuoted, String, Date, Number, Param, Op, LParen, RParen, Comma, Semi, Dot };

enum Id : short {
    None = -1,
    // Keywords: they end an expression and never name a function.
    K_SELECT, K_FROM, K_WHERE, K_AND, K_OR, K_NOT, K_AS, K_ON, K_JOIN, K_INNER, K_OUTER, K_FULL, K_CROSS,
    K_NATURAL, K_LEFT, K_RIGHT, K_SET, K_WHEN, K_THEN, K_ELSE, K_END, K_CASE, K_BY, K_HAVING, K_LIKE, K_ILIKE,
    K_GLOB, K_IN, K_IS, K_BETWEEN, K_ORDER, K_GROUP, K_UNION, K_EXCEPT, K_INTERSECT, K_ALL, K_DISTINCT,
    K_DISTINCTROW, K_VALUES, K_INTO, K_INSERT, K_UPDATE, K_DELETE, K_TOP, K_PERCENT, K_ASC, K_DESC, K_LIMIT,
    K_OFFSET, K_EXISTS, K_CREATE, K_TABLE, K_VIEW, K_DROP, K_ALTER, K_ADD, K_COLUMN, K_DEFAULT, K_PRIMARY,
    K_REFERENCES, K_INDEX, K_UNIQUE, K_CONSTRAINT, K_FOREIGN, K_CHECK, K_NULLS, K_COLLATE, K_ESCAPE, K_WITH,
    K_DATABASE, K_USING, K_RETURNING, K_OVER, K_PARTITION, K_FOR, K_PRAGMA, K_SHOW, K_EXPLAIN, K_BEGIN,
    K_COMMIT, K_ROLLBACK, K_TRANSFORM, K_PIVOT, K_PARAMETERS,
    K_LastKeyword,
    // Words with a meaning of their own that are not keywords.
    W_MOD, W_TRUE, W_FALSE, W_NULL, W_NOTNULL,
    // Functions of the program's SQL.
    F_IIF, F_NZ, F_ISNULL, F_LEN, F_MID, F_LEFT, F_RIGHT, F_INSTR, F_TRIM, F_LTRIM, F_RTRIM, F_UCASE, F_LCASE,
    F_FORMAT, F_YEAR, F_MONTH, F_DAY, F_HOUR, F_MINUTE, F_SECOND, F_DATEADD, F_DATEDIFF, F_NOW, F_GETDATE,
    F_DATE, F_CSTR, F_CLNG, F_CINT, F_CDBL, F_VAL,
};

const std::unordered_map<std::u16string_view, Id>& WordTable() {
    static const std::unordered_map<std::u16string_view, Id> table = {
        {u"select", K_SELECT}, {u"from", K_FROM}, {u"where", K_WHERE}, {u"and", K_AND}, {u"or", K_OR},
        {u"not", K_NOT}, {u"as", K_AS}, {u"on", K_ON}, {u"join", K_JOIN}, {u"inner", K_INNER},
        {u"outer", K_OUTER}, {u"full", K_FULL}, {u"cross", K_CROSS}, {u"natural", K_NATURAL},
        {u"left", K_LEFT}, {u"right", K_RIGHT}, {u"set", K_SET}, {u"when", K_WHEN}, {u"then", K_THEN},
        {u"else", K_ELSE}, {u"end", K_END}, {u"case", K_CASE}, {u"by", K_BY}, {u"having", K_HAVING},
        {u"like", K_LIKE}, {u"ilike", K_ILIKE}, {u"glob", K_GLOB}, {u"in", K_IN}, {u"is", K_IS},
        {u"between", K_BETWEEN}, {u"order", K_ORDER}, {u"group", K_GROUP}, {u"union", K_UNION},
        {u"except", K_EXCEPT}, {u"intersect", K_INTERSECT}, {u"all", K_ALL}, {u"distinct", K_DISTINCT},
        {u"distinctrow", K_DISTINCTROW}, {u"values", K_VALUES}, {u"into", K_INTO}, {u"insert", K_INSERT},
        {u"update", K_UPDATE}, {u"delete", K_DELETE}, {u"top", K_TOP}, {u"percent", K_PERCENT},
        {u"asc", K_ASC}, {u"desc", K_DESC}, {u"limit", K_LIMIT}, {u"offset", K_OFFSET}, {u"exists", K_EXISTS},
        {u"create", K_CREATE}, {u"table", K_TABLE}, {u"view", K_VIEW}, {u"drop", K_DROP}, {u"alter", K_ALTER},
        {u"add", K_ADD}, {u"column", K_COLUMN}, {u"default", K_DEFAULT}, {u"primary", K_PRIMARY},
        {u"references", K_REFERENCES}, {u"index", K_INDEX}, {u"unique", K_UNIQUE},
        {u"constraint", K_CONSTRAINT}, {u"foreign", K_FOREIGN}, {u"check", K_CHECK}, {u"nulls", K_NULLS},
        {u"collate", K_COLLATE}, {u"escape", K_ESCAPE}, {u"with", K_WITH}, {u"database", K_DATABASE},
        {u"using", K_USING}, {u"returning", K_RETURNING}, {u"over", K_OVER}, {u"partition", K_PARTITION},
        {u"for", K_FOR}, {u"pragma", K_PRAGMA}, {u"show", K_SHOW}, {u"explain", K_EXPLAIN}, {u"begin", K_BEGIN},
        {u"commit", K_COMMIT}, {u"rollback", K_ROLLBACK}, {u"transform", K_TRANSFORM}, {u"pivot", K_PIVOT},
        {u"parameters", K_PARAMETERS},
        {u"mod", W_MOD}, {u"true", W_TRUE}, {u"false", W_FALSE}, {u"null", W_NULL}, {u"notnull", W_NOTNULL},
        {u"iif", F_IIF}, {u"nz", F_NZ}, {u"isnull", F_ISNULL}, {u"len", F_LEN}, {u"mid", F_MID},
        {u"instr", F_INSTR}, {u"trim", F_TRIM}, {u"ltrim", F_LTRIM}, {u"rtrim", F_RTRIM}, {u"ucase", F_UCASE},
        {u"lcase", F_LCASE}, {u"format", F_FORMAT}, {u"year", F_YEAR}, {u"month", F_MONTH}, {u"day", F_DAY},
        {u"hour", F_HOUR}, {u"minute", F_MINUTE}, {u"second", F_SECOND}, {u"dateadd", F_DATEADD},
        {u"datediff", F_DATEDIFF}, {u"now", F_NOW}, {u"getdate", F_GETDATE}, {u"date", F_DATE},
        {u"cstr", F_CSTR}, {u"clng", F_CLNG}, {u"cint", F_CINT}, {u"cdbl", F_CDBL}, {u"val", F_VAL},
    };
    return table;
}

// clang-format on

Id LookupWord(QStringView w) {
    char16_t buf[16];
    if (w.size() >= 16) return None;
    for (qsizetype i = 0; i < w.size(); ++i) {
        char16_t c = w[i].unicode();
        if (c >= 128) return None;
        if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
        buf[i] = c;
    }
    const auto& table = WordTable();
    const auto it = table.find(std::u16string_view(buf, w.size()));
    return it == table.end() ? None : it->second;
}

bool IsKeywordId(Id id) {
    return id > None && id < K_LastKeyword;
}

// Functions renamed to a vr_* function of the same meaning on both engines.
struct FnRename {
    Id id;
    int minArgs, maxArgs;
    const char* name;
    bool textResult;   // SQLite: compared without regard to case, as the text columns are
    unsigned textArgs; // PostgreSQL: arguments converted to text first (bit per argument)
};

// clang-format off
const FnRename kRenamed[] = {
    {F_LEN, 1, 1, "vr_len", false, 1},         {F_MID, 2, 3, "vr_mid", true, 1},
    {F_LEFT, 2, 2, "vr_left", true, 1},        {F_RIGHT, 2, 2, "vr_right", true, 1},
    {F_INSTR, 2, 3, "vr_instr", false, 0},     {F_TRIM, 1, 1, "vr_trim", true, 1},
    {F_LTRIM, 1, 1, "vr_ltrim", true, 1},      {F_RTRIM, 1, 1, "vr_rtrim", true, 1},
    {F_UCASE, 1, 1, "vr_ucase", true, 1},      {F_LCASE, 1, 1, "vr_lcase", true, 1},
    {F_FORMAT, 1, 2, "vr_format", true, 0},    {F_YEAR, 1, 1, "vr_year", false, 0},
    {F_MONTH, 1, 1, "vr_month", false, 0},     {F_DAY, 1, 1, "vr_day", false, 0},
    {F_HOUR, 1, 1, "vr_hour", false, 0},       {F_MINUTE, 1, 1, "vr_minute", false, 0},
    {F_SECOND, 1, 1, "vr_second", false, 0},   {F_DATEADD, 3, 3, "vr_dateadd", false, 0},
    {F_DATEDIFF, 3, 4, "vr_datediff", false, 0}, {F_CSTR, 1, 1, "vr_cstr", true, 0},
    {F_CLNG, 1, 1, "vr_clng", false, 0},       {F_CINT, 1, 1, "vr_cint", false, 0},
    {F_CDBL, 1, 1, "vr_cdbl", false, 0},       {F_VAL, 1, 1, "vr_val", false, 1},
};

const FnRename* RenamedFn(Id id) {
    for (const FnRename& f : kRenamed)
        if (f.id == id) return &f;
    return nullptr;
}

bool IsTextFunction(Id id) {
    const FnRename* f = RenamedFn(id);
    return f && f->textResult;
}

// The interval code of DateAdd/DateDiff written as a bare word (the other server's form).
// clang-format on

const char* IntervalCode(QStringView w) {
    static const std::pair<const char*, const char*> codes[] = {
        {"year", "yyyy"}, {"yy", "yyyy"}, {"yyyy", "yyyy"}, {"quarter", "q"},   {"qq", "q"},  {"q", "q"},
        {"month", "m"},   {"mm", "m"},    {"m", "m"},       {"dayofyear", "y"}, {"dy", "y"},  {"y", "y"},
        {"day", "d"},     {"dd", "d"},    {"d", "d"},       {"week", "ww"},     {"wk", "ww"}, {"ww", "ww"},
        {"weekday", "w"}, {"dw", "w"},    {"w", "w"},       {"hour", "h"},      {"hh", "h"},  {"h", "h"},
        {"minute", "n"},  {"mi", "n"},    {"n", "n"},       {"second", "s"},    {"ss", "s"},  {"s", "s"},
    };
    for (const auto& c : codes)
        if (w.compare(QLatin1String(c.first), Qt::CaseInsensitive) == 0) return c.second;
    return nullptr;
}

// Column types as written in DDL texts, per engine: the same names the schema definitions use, so
// that record sets read the field types back alike.
bool MapColumnType(const QString& type, bool pg, QString* out, bool* keepArgs) {
    static const struct {
        const char* names[8];
        const char* sqlite;
        const char* pg;
    } kTypes[] = {
        {{"int", "integer", "long", "int4", "mediumint", "counter", "autoincrement"}, "INTEGER", "integer"},
        {{"bigint", "int8"}, "INTEGER", "bigint"},
        {{"smallint", "tinyint", "int2", "byte"}, "SMALLINT", "smallint"},
        {{"bit", "yesno", "boolean", "bool", "logical"}, "BOOLINT", "vr_bool"},
        {{"varchar", "nvarchar", "char", "nchar", "text", "string", "citext", "character"},
         "TEXT COLLATE NOCASE",
         "citext"},
        {{"memo", "ntext", "longtext", "longchar"}, "MEMOTEXT COLLATE NOCASE", "vr_memo"},
        {{"float", "double", "real", "single", "float8", "float4"}, "DOUBLE", "double precision"},
        {{"money", "currency", "smallmoney"}, "MONEYREAL", "vr_money"},
        {{"decimal", "numeric"}, "DECIMALREAL", "numeric"},
        {{"datetime", "date", "smalldatetime", "timestamp", "datetime2", "time"}, "DATETEXT", "timestamp"},
        {{"image", "binary", "varbinary", "blob", "longbinary", "bytea", "oleobject"}, "BLOB", "bytea"},
    };
    for (const auto& t : kTypes) {
        for (const char* name : t.names) {
            if (!name) break;
            if (type == QLatin1String(name)) {
                *out = QString::fromLatin1(pg ? t.pg : t.sqlite);
                *keepArgs = pg && qstrcmp(t.sqlite, "DECIMALREAL") == 0; // numeric(p, s)
                return true;
            }
        }
    }
    return false;
}

struct Token {
    Tk type;
    Id id = None;
    int wsStart = 0, start = 0, end = 0;
    bool removed = false, keepWs = false, replaced = false, locked = false;
    QString pre, post, repl;
};

struct Node {
    int tok = -1;
    int close = -1; // a group: the ')' token; its contents in kids
    std::vector<Node> kids;
    bool group() const { return close >= 0; }
    int first() const { return tok; }
    int last() const { return close >= 0 ? close : tok; }
};

using Nodes = std::vector<Node>;

// An arithmetic expression over a range of nodes of one level.
struct Ex {
    enum Kind { Atom, Unary, Bin } kind;
    int b, e;    // node range [b, e)
    int op = -1; // node of the operator
    int l = -1, r = -1;
};

constexpr int kMaxDepth = 200;

class Translator {
public:
    Translator(const QString& src, Engine engine) : m_src(src), m_pg(engine == Engine::PostgreSQL) {}

    SqlTranslation Run();

private:
    const QString& m_src;
    const bool m_pg;
    std::vector<Token> m_t;
    Nodes m_root;
    int m_depth = 0;
    bool m_failed = false;
    bool m_topLimit = false;
    bool m_into = false;
    SqlTranslation m_res;

    struct Ref {
        int ta, tz; // token range
        QString name, alias;
        int aliasTok = -1; // the alias written without AS
        bool derived = false;
    };
    struct UpdateJoin {
        bool active = false;
        Ref target;
        std::vector<Ref> others;
        std::vector<std::pair<int, int>> conds; // token ranges of ON conditions
        int setB = -1, setE = -1, whereB = -1, end = -1;
    } m_upd;

    // ---- lexing ----
    bool Tokenize();
    bool BuildTree();
    QStringView Text(int tok) const {
        return QStringView(m_src).mid(m_t[tok].start, m_t[tok].end - m_t[tok].start);
    }

    // ---- edits ----
    void Pre(int tok, const QString& s) { m_t[tok].pre += s; }
    void Post(int tok, const QString& s) { m_t[tok].post.prepend(s); }
    void Replace(int tok, const QString& s) {
        if (m_t[tok].locked) return;
        m_t[tok].repl = s;
        m_t[tok].replaced = true;
    }
    void Remove(int tok, bool keepWs = false) {
        m_t[tok].removed = true;
        m_t[tok].keepWs = keepWs;
    }
    void RemoveNode(const Node& n) {
        for (int i = n.first(); i <= n.last(); ++i)
            Remove(i);
    }
    QString Render(int a, int z) const;

    // ---- node tests ----
    const Token& T(const Node& n) const { return m_t[n.tok]; }
    bool IsLeaf(const Node& n, Tk type) const { return !n.group() && T(n).type == type; }
    bool IsKw(const Node& n, Id id) const { return !n.group() && T(n).type == Tk::Word && T(n).id == id; }
    bool IsOp(const Node& n, QLatin1String op) const { return IsLeaf(n, Tk::Op) && Text(n.tok) == op; }
    bool IsName(const Node& n) const {
        if (n.group()) return false;
        const Tk type = T(n).type;
        return type == Tk::Bracket || type == Tk::DQuoted || (type == Tk::Word && !IsKeywordId(T(n).id));
    }
    QString NameOf(const Node& n) const {
        const QStringView s = Text(n.tok);
        return T(n).type == Tk::Word ? s.toString() : s.mid(1, s.size() - 2).toString();
    }
    bool StartsSelect(const Node& n) const {
        return n.group() && !n.kids.empty() && IsKw(n.kids[0], K_SELECT);
    }
    std::vector<std::pair<int, int>> SplitCommas(const Nodes& kids, int b, int e) const;

    // ---- statements ----
    void Delete();
    void Update(int e);
    bool ParseRefs(const Nodes& kids, int b, int e, std::vector<Ref>& refs,
                   std::vector<std::pair<int, int>>& conds, bool& joined);
    void CreateTable(int e);
    void AlterTableAdd(int e);
    void ColumnDef(const Nodes& kids, int b, int e);
    void Select(const Nodes& kids, int i, int e, bool top);

    // ---- expressions ----
    void Range(const Nodes& kids, int b, int e, bool top = false);
    int ParseExpr(const Nodes& kids, int& pos, int e, std::vector<Ex>& ex, int minPrec);
    int ParseAtom(const Nodes& kids, int& pos, int e, std::vector<Ex>& ex);
    int BinaryPrec(const Node& n) const;
    void ApplyExpr(const Nodes& kids, const std::vector<Ex>& ex, int x);
    void ApplyAtom(const Nodes& kids, int b, int e);
    void ApplyCall(const Nodes& kids, int i);
    void LeafName(const Node& n, bool alone);
    bool IsTextExpr(const Nodes& kids, const std::vector<Ex>& ex, int x) const;
    bool IsBoolean(const Nodes& kids, int b, int e) const;
    void Wrap(const Nodes& kids, int b, int e, const QString& before, const QString& after) {
        Pre(kids[b].first(), before);
        Post(kids[e - 1].last(), after);
    }
    bool IsStringLiteral(const Nodes& kids, int b, int e) const {
        return e - b == 1 && IsLeaf(kids[b], Tk::String);
    }
};

bool IsIdentStart(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool IsIdentChar(char16_t c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '$';
}
bool IsDigitC(char16_t c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char16_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool Translator::Tokenize() {
    const QChar* s = m_src.constData();
    const int n = static_cast<int>(m_src.size());
    int i = 0;
    m_t.reserve(n / 3 + 4);
    for (;;) {
        const int ws = i;
        while (i < n && IsBlank(s[i].unicode()))
            ++i;
        if (i >= n) return true;
        Token tk;
        tk.wsStart = ws;
        tk.start = i;
        const char16_t c = s[i].unicode();
        if (c == '\'' || c == '"') {
            tk.type = c == '\'' ? Tk::String : Tk::DQuoted;
            for (++i;; ++i) {
                if (i >= n) return false;
                if (s[i].unicode() == c) {
                    if (i + 1 < n && s[i + 1].unicode() == c) {
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
            }
        } else if (c == '[' || c == '#') {
            const char16_t close = c == '[' ? ']' : '#';
            tk.type = c == '[' ? Tk::Bracket : Tk::Date;
            for (++i; i < n && s[i].unicode() != close; ++i)
                if (s[i].unicode() == '\n') return false;
            if (i >= n) return false;
            ++i;
        } else if (IsDigitC(c) || (c == '.' && i + 1 < n && IsDigitC(s[i + 1].unicode()))) {
            tk.type = Tk::Number;
            while (i < n && IsDigitC(s[i].unicode()))
                ++i;
            if (i < n && s[i].unicode() == '.') {
                ++i;
                while (i < n && IsDigitC(s[i].unicode()))
                    ++i;
            }
            if (i + 1 < n && (s[i].unicode() == 'e' || s[i].unicode() == 'E')) {
                int j = i + 1;
                if (j < n && (s[j].unicode() == '+' || s[j].unicode() == '-')) ++j;
                if (j < n && IsDigitC(s[j].unicode())) {
                    i = j;
                    while (i < n && IsDigitC(s[i].unicode()))
                        ++i;
                }
            }
        } else if (IsIdentStart(c)) {
            tk.type = Tk::Word;
            while (i < n && IsIdentChar(s[i].unicode()))
                ++i;
            tk.id = LookupWord(QStringView(m_src).mid(tk.start, i - tk.start));
        } else {
            ++i;
            switch (c) {
            case '?':
                tk.type = Tk::Param;
                break;
            case '(':
                tk.type = Tk::LParen;
                break;
            case ')':
                tk.type = Tk::RParen;
                break;
            case ',':
                tk.type = Tk::Comma;
                break;
            case ';':
                tk.type = Tk::Semi;
                break;
            case '.':
                tk.type = Tk::Dot;
                break;
            default: {
                tk.type = Tk::Op;
                const char16_t d = i < n ? s[i].unicode() : 0;
                if ((c == '<' && (d == '>' || d == '=')) || (c == '>' && d == '=') ||
                    (c == '!' && d == '=') || (c == '|' && d == '|') || (c == ':' && d == ':') ||
                    (c == '=' && d == '='))
                    ++i;
            }
            }
        }
        tk.end = i;
        m_t.push_back(std::move(tk));
    }
}

bool Translator::BuildTree() {
    std::vector<Nodes*> stack{&m_root};
    for (int i = 0; i < static_cast<int>(m_t.size()); ++i) {
        const Tk type = m_t[i].type;
        if (type == Tk::LParen) {
            if (stack.size() > kMaxDepth) return false;
            stack.back()->push_back(Node{i, -1, {}});
            stack.push_back(&stack.back()->back().kids);
        } else if (type == Tk::RParen) {
            if (stack.size() < 2) return false;
            stack.pop_back();
            stack.back()->back().close = i;
        } else {
            stack.back()->push_back(Node{i, -1, {}});
        }
    }
    return stack.size() == 1;
}

QString Translator::Render(int a, int z) const {
    QString out;
    out.reserve((z >= a ? m_t[z].end - m_t[a].wsStart : 0) + 32);
    for (int i = a; i <= z; ++i) {
        const Token& tk = m_t[i];
        if (!tk.removed || tk.keepWs) out += QStringView(m_src).mid(tk.wsStart, tk.start - tk.wsStart);
        out += tk.pre;
        if (!tk.removed)
            out += tk.replaced ? QStringView(tk.repl) : QStringView(m_src).mid(tk.start, tk.end - tk.start);
        out += tk.post;
    }
    return out;
}

std::vector<std::pair<int, int>> Translator::SplitCommas(const Nodes& kids, int b, int e) const {
    std::vector<std::pair<int, int>> parts;
    if (b >= e) return parts;
    int start = b;
    for (int i = b; i < e; ++i) {
        if (IsLeaf(kids[i], Tk::Comma)) {
            parts.emplace_back(start, i);
            start = i + 1;
        }
    }
    parts.emplace_back(start, e);
    return parts;
}

// ---- statements ----

// "Delete * From t" and "Delete t.* From t": the engines take no column list.
void Translator::Delete() {
    size_t i = 1;
    while (i < m_root.size() && !IsKw(m_root[i], K_FROM))
        ++i;
    if (i >= m_root.size() || i == 1) return;
    const bool star = i == 2 && IsOp(m_root[1], QLatin1String("*"));
    const bool qualified =
        i == 4 && IsName(m_root[1]) && IsLeaf(m_root[2], Tk::Dot) && IsOp(m_root[3], QLatin1String("*"));
    if (!star && !qualified) return;
    for (size_t k = 1; k < i; ++k)
        Remove(m_root[k].tok);
}

bool Translator::ParseRefs(const Nodes& kids, int b, int e, std::vector<Ref>& refs,
                           std::vector<std::pair<int, int>>& conds, bool& joined) {
    int i = b;
    bool needOn = false;
    for (;;) {
        if (i >= e) return false;
        const Node& n = kids[i];
        if (n.group() && !StartsSelect(n)) {
            // Jet nests joins in parentheses.
            if (needOn || !ParseRefs(n.kids, 0, static_cast<int>(n.kids.size()), refs, conds, joined))
                return false;
            ++i;
        } else {
            Ref ref;
            const int start = i;
            if (n.group()) {
                ref.derived = true;
                ++i;
            } else if (IsName(n)) {
                ref.name = NameOf(n);
                ++i;
                while (i + 1 < e && IsLeaf(kids[i], Tk::Dot) && IsName(kids[i + 1])) {
                    ref.name = NameOf(kids[i + 1]);
                    i += 2;
                }
            } else {
                return false;
            }
            bool as = false;
            if (i < e && IsKw(kids[i], K_AS)) {
                if (i + 1 >= e || !IsName(kids[i + 1])) return false;
                ++i;
                as = true;
            }
            if (i < e && IsName(kids[i])) {
                if (!as) ref.aliasTok = kids[i].tok;
                ref.alias = NameOf(kids[i++]);
            }
            ref.ta = kids[start].first();
            ref.tz = kids[i - 1].last();
            refs.push_back(ref);
            if (needOn) {
                if (i >= e || !IsKw(kids[i], K_ON)) return false;
                const int c = ++i;
                while (i < e && !IsLeaf(kids[i], Tk::Comma) && !IsKw(kids[i], K_INNER) &&
                       !IsKw(kids[i], K_JOIN) && !IsKw(kids[i], K_LEFT) && !IsKw(kids[i], K_RIGHT) &&
                       !IsKw(kids[i], K_FULL) && !IsKw(kids[i], K_CROSS))
                    ++i;
                if (i == c) return false;
                conds.emplace_back(kids[c].first(), kids[i - 1].last());
                needOn = false;
            }
        }
        if (i >= e) return !needOn;
        const Node& sep = kids[i];
        if (IsLeaf(sep, Tk::Comma)) {
            ++i;
        } else if (IsKw(sep, K_INNER) && i + 1 < e && IsKw(kids[i + 1], K_JOIN)) {
            i += 2;
            needOn = true;
        } else if (IsKw(sep, K_JOIN)) {
            ++i;
            needOn = true;
        } else {
            return false; // outer joins have no UPDATE … FROM form
        }
        joined = true;
    }
}

// Jet updates through a join ("Update A a, B b Set a.x = b.y Where …" or "Update B Inner Join A On … Set
// A.x = …") become "UPDATE A AS a SET x = b.y FROM B AS b WHERE …": the target is the table whose alias
// qualifies the columns set, and neither engine accepts a qualified column after SET. The other
// server's form "Update a Set a.x = b.y From A a, B b Where …" gets the same treatment.
void Translator::Update(int e) {
    int s = -1, f = -1, w = -1;
    for (int i = 1; i < e; ++i) {
        const Node& n = m_root[i];
        if (s < 0) {
            if (IsKw(n, K_SET)) s = i;
        } else if (IsKw(n, K_FROM) && f < 0) {
            f = i;
        } else if (IsKw(n, K_WHERE)) {
            w = i;
            break;
        }
    }
    if (s < 2) return;
    const int whereOrEnd = w < 0 ? e : w;
    const int setEnd = f >= 0 ? f : whereOrEnd;
    if (setEnd <= s + 1) return;
    std::vector<Ref> refs;
    std::vector<std::pair<int, int>> conds;
    bool joined = false;
    QString qual;
    if (f >= 0) {
        if (s != 2 || !IsName(m_root[1])) return;
        if (!ParseRefs(m_root, f + 1, whereOrEnd, refs, conds, joined)) return;
        qual = NameOf(m_root[1]).toLower();
        joined = true;
    } else if (!ParseRefs(m_root, 1, s, refs, conds, joined)) {
        return;
    }
    std::vector<int> qualified;
    for (const auto& [ab, ae] : SplitCommas(m_root, s + 1, setEnd)) {
        if (ae - ab >= 4 && IsName(m_root[ab]) && IsLeaf(m_root[ab + 1], Tk::Dot) && IsName(m_root[ab + 2]) &&
            IsOp(m_root[ab + 3], QLatin1String("="))) {
            const QString q = NameOf(m_root[ab]).toLower();
            if (!qual.isEmpty() && q != qual) return; // two tables changed at once: no translation
            qual = q;
            qualified.push_back(ab);
        }
    }
    int target = 0;
    if (!qual.isEmpty()) {
        target = -1;
        for (int pass = 0; pass < 2 && target < 0; ++pass)
            for (size_t k = 0; k < refs.size() && target < 0; ++k)
                if ((pass == 0 ? refs[k].alias : refs[k].name).toLower() == qual)
                    target = static_cast<int>(k);
        if (target < 0) return;
    }
    if (refs[target].derived) return;
    // SQLite takes the alias of the table updated only after AS.
    if (refs[target].aliasTok >= 0) Pre(refs[target].aliasTok, QStringLiteral("AS "));
    for (int ab : qualified) {
        Remove(m_root[ab].tok, true);
        Remove(m_root[ab + 1].tok);
    }
    if (!joined) return;
    m_upd.active = true;
    m_upd.target = refs[target];
    for (size_t k = 0; k < refs.size(); ++k)
        if (static_cast<int>(k) != target) m_upd.others.push_back(refs[k]);
    m_upd.conds = conds;
    m_upd.setB = s + 1;
    m_upd.setE = setEnd;
    m_upd.whereB = w < 0 ? -1 : w + 1;
    m_upd.end = e;
}

void Translator::ColumnDef(const Nodes& kids, int b, int e) {
    if (e - b < 2 || !IsName(kids[b])) return;
    const Node& typeNode = kids[b + 1];
    if (!IsName(typeNode)) return;
    for (int i = b + 2; i < e; ++i)
        if (IsKw(kids[i], K_COLLATE)) return; // written for the engine already
    QString type = NameOf(typeNode).toLower();
    int next = b + 2;
    if (type == QLatin1String("double") && next < e && IsLeaf(kids[next], Tk::Word) &&
        Text(kids[next].tok).compare(QLatin1String("precision"), Qt::CaseInsensitive) == 0)
        Remove(kids[next++].tok);
    QString mapped;
    bool keepArgs = false;
    if (!MapColumnType(type, m_pg, &mapped, &keepArgs)) return;
    Replace(typeNode.tok, mapped);
    m_t[typeNode.tok].locked = true;
    if (next < e && kids[next].group() && !keepArgs) RemoveNode(kids[next]);
}

// SQL Server table DDL as the program ships it: types mapped, "ON [PRIMARY]" dropped.
void Translator::CreateTable(int e) {
    int g = 2;
    while (g < e && !m_root[g].group())
        ++g;
    if (g != 3) return;
    const Node& defs = m_root[g];
    if (StartsSelect(defs)) return;
    for (const auto& [b, de] : SplitCommas(defs.kids, 0, static_cast<int>(defs.kids.size())))
        ColumnDef(defs.kids, b, de);
    if (g + 1 < e && IsKw(m_root[g + 1], K_ON))
        for (int i = g + 1; i < e; ++i)
            RemoveNode(m_root[i]);
}

void Translator::AlterTableAdd(int e) {
    int i = 2;
    while (i < e && !IsKw(m_root[i], K_ADD))
        ++i;
    if (i >= e) return;
    ++i;
    if (i < e && IsKw(m_root[i], K_COLUMN)) ++i;
    ColumnDef(m_root, i, e);
}

// One SELECT of a level: Top N becomes LIMIT N at the end of that SELECT; ORDER BY keys get the null
// placement of the original engine; a top-level INTO is taken out for the connection.
void Translator::Select(const Nodes& kids, int i, int e, bool top) {
    auto kw = [&](int k, Id id) { return k < e && IsKw(kids[k], id); };
    int j = i + 1;
    while (kw(j, K_DISTINCT) || kw(j, K_ALL) || kw(j, K_DISTINCTROW))
        ++j;
    int k = i + 1;
    while (k < e && !kw(k, K_UNION) && !kw(k, K_EXCEPT) && !kw(k, K_INTERSECT) && !IsLeaf(kids[k], Tk::Semi))
        ++k;
    const int branchEnd = k;
    const bool beforeUnion = k < e && !IsLeaf(kids[k], Tk::Semi);
    const int lastTok = kids[branchEnd - 1].last();

    QString limit;
    if (kw(j, K_TOP) && j + 1 < branchEnd && IsLeaf(kids[j + 1], Tk::Number) && !kw(j + 2, K_PERCENT)) {
        const QStringView n = Text(kids[j + 1].tok);
        bool whole = true;
        for (QChar c : n)
            whole = whole && c.isDigit();
        if (whole) {
            limit = n.toString();
            Remove(kids[j].tok);
            Remove(kids[j + 1].tok);
            j += 2;
        }
    }
    if (!limit.isEmpty()) {
        if (beforeUnion) {
            // A limited branch of a union must be a subquery on both engines.
            Pre(kids[i].tok, QStringLiteral("SELECT * FROM ("));
            Post(lastTok, QStringLiteral(" LIMIT ") + limit + QStringLiteral(") AS vr_top"));
        } else {
            Post(lastTok, QStringLiteral(" LIMIT ") + limit);
            if (top) m_topLimit = true;
        }
    }
    if (top && !beforeUnion)
        for (int n = i; n < branchEnd; ++n)
            if (kw(n, K_LIMIT) || kw(n, K_OFFSET)) m_topLimit = true;

    if (m_pg) {
        for (int o = i; o + 1 < branchEnd; ++o) {
            if (!kw(o, K_ORDER) || !kw(o + 1, K_BY)) continue;
            int stop = o + 2;
            while (stop < branchEnd && !kw(stop, K_LIMIT) && !kw(stop, K_OFFSET) && !kw(stop, K_FOR))
                ++stop;
            for (const auto& [kb, ke] : SplitCommas(kids, o + 2, stop)) {
                if (kb >= ke) continue;
                bool hasNulls = false;
                for (int n = kb; n < ke; ++n)
                    hasNulls = hasNulls || kw(n, K_NULLS);
                if (hasNulls) continue;
                Post(kids[ke - 1].last(),
                     kw(ke - 1, K_DESC) ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST"));
            }
            break;
        }
    }

    if (top && i == 0) {
        int into = -1, from = -1;
        for (int n = j; n < branchEnd; ++n) {
            if (kw(n, K_FROM)) {
                from = n;
                break;
            }
            if (into < 0 && kw(n, K_INTO)) into = n;
        }
        if (into >= 0 && into + 1 < (from < 0 ? branchEnd : from) && IsName(kids[into + 1])) {
            m_into = true;
            m_res.intoTable = NameOf(kids[into + 1]);
            Remove(kids[into].tok);
            Remove(kids[into + 1].tok);
            const bool star = into == j + 1 && IsOp(kids[j], QLatin1String("*"));
            // One table, perhaps with an alias: the copy can take that table's definition.
            int after = from + 2;
            if (kw(after, K_AS)) ++after;
            if (after < branchEnd && IsName(kids[after])) ++after;
            if (star && from >= 0 && from + 1 < branchEnd && IsName(kids[from + 1]) &&
                (after == branchEnd || kw(after, K_WHERE) || kw(after, K_ORDER)) && !beforeUnion)
                m_res.intoSource = NameOf(kids[from + 1]);
        }
    }
}

// ---- expressions ----

// Jet precedence: ^ above * /, then \, Mod, + -, and & lowest.
int Translator::BinaryPrec(const Node& n) const {
    if (n.group() || T(n).removed) return -1;
    if (T(n).type == Tk::Word) return T(n).id == W_MOD ? 3 : -1;
    if (T(n).type != Tk::Op) return -1;
    const QStringView s = Text(n.tok);
    if (s.size() != 1) return -1;
    switch (s[0].unicode()) {
    case '&':
        return 1;
    case '+':
    case '-':
        return 2;
    case '\\':
        return 4;
    case '*':
    case '/':
        return 5;
    case '^':
        return 7;
    default:
        return -1;
    }
}

int Translator::ParseAtom(const Nodes& kids, int& pos, int e, std::vector<Ex>& ex) {
    if (pos >= e) return -1;
    const Node& n = kids[pos];
    const int b = pos;
    auto make = [&](int end) {
        pos = end;
        ex.push_back(Ex{Ex::Atom, b, end});
        return static_cast<int>(ex.size()) - 1;
    };
    if (n.group()) return make(pos + 1);
    const Token& tk = T(n);
    if (tk.removed) return -1;
    const bool nextIsGroup = pos + 1 < e && kids[pos + 1].group();
    switch (tk.type) {
    case Tk::String:
    case Tk::Date:
    case Tk::Number:
    case Tk::Param:
        return make(pos + 1);
    case Tk::Word:
        if (tk.id == K_LEFT || tk.id == K_RIGHT) {
            if (nextIsGroup) return make(pos + 2);
            if (pos + 1 < e && (IsKw(kids[pos + 1], K_JOIN) || IsKw(kids[pos + 1], K_OUTER))) return -1;
            break; // a column of that name
        }
        if (IsKeywordId(tk.id) || tk.id == W_MOD) return -1;
        if (nextIsGroup) {
            // "Insert Into t(a, b)" names a table, not a function.
            const bool afterTableWord =
                pos > 0 && (IsKw(kids[pos - 1], K_INTO) || IsKw(kids[pos - 1], K_TABLE) ||
                            IsKw(kids[pos - 1], K_VIEW) || IsKw(kids[pos - 1], K_REFERENCES));
            if (!afterTableWord) return make(pos + 2);
        }
        break;
    case Tk::Bracket:
    case Tk::DQuoted:
        break;
    default:
        return -1;
    }
    // A name, possibly qualified: a.b, [a].[b], a.*
    int k = pos + 1;
    while (k + 1 < e && IsLeaf(kids[k], Tk::Dot) &&
           (IsLeaf(kids[k + 1], Tk::Word) || IsLeaf(kids[k + 1], Tk::Bracket) ||
            IsLeaf(kids[k + 1], Tk::DQuoted) || IsOp(kids[k + 1], QLatin1String("*"))))
        k += 2;
    return make(k);
}

int Translator::ParseExpr(const Nodes& kids, int& pos, int e, std::vector<Ex>& ex, int minPrec) {
    int lhs = -1;
    if (pos < e && (IsOp(kids[pos], QLatin1String("-")) || IsOp(kids[pos], QLatin1String("+")))) {
        const int save = pos++;
        const int operand = ParseExpr(kids, pos, e, ex, 6);
        if (operand < 0) {
            pos = save;
            return -1;
        }
        ex.push_back(Ex{Ex::Unary, save, ex[operand].e, save, operand});
        lhs = static_cast<int>(ex.size()) - 1;
    } else {
        lhs = ParseAtom(kids, pos, e, ex);
        if (lhs < 0) return -1;
    }
    for (;;) {
        if (pos >= e) break;
        const int prec = BinaryPrec(kids[pos]);
        if (prec < 0 || prec < minPrec) break;
        const int op = pos++;
        const int rhs = ParseExpr(kids, pos, e, ex, prec + 1);
        if (rhs < 0) {
            pos = op;
            break;
        }
        ex.push_back(Ex{Ex::Bin, ex[lhs].b, ex[rhs].e, op, lhs, rhs});
        lhs = static_cast<int>(ex.size()) - 1;
    }
    return lhs;
}

// A level of nodes: its SELECTs first, then its expressions left to right.
void Translator::Range(const Nodes& kids, int b, int e, bool top) {
    if (++m_depth > kMaxDepth) {
        m_failed = true;
        --m_depth;
        return;
    }
    for (int i = b; i < e; ++i)
        if (IsKw(kids[i], K_SELECT)) Select(kids, i, e, top);
    std::vector<Ex> ex;
    int i = b;
    while (i < e) {
        int pos = i;
        ex.clear();
        const int x = ParseExpr(kids, pos, e, ex, 0);
        if (x < 0) {
            const Node& n = kids[i];
            if (n.group()) Range(n.kids, 0, static_cast<int>(n.kids.size()));
            ++i;
            continue;
        }
        // PostgreSQL has no LIKE on numbers or dates; the original engine compared their text.
        if (m_pg && pos < e &&
            (IsKw(kids[pos], K_LIKE) ||
             (IsKw(kids[pos], K_NOT) && pos + 1 < e && IsKw(kids[pos + 1], K_LIKE))) &&
            !IsStringLiteral(kids, i, pos))
            Wrap(kids, i, pos, QStringLiteral("CAST("), QStringLiteral(" AS citext)"));
        ApplyExpr(kids, ex, x);
        i = pos;
    }
    --m_depth;
}

bool Translator::IsTextExpr(const Nodes& kids, const std::vector<Ex>& ex, int x) const {
    const Ex& X = ex[x];
    if (X.kind == Ex::Bin) return IsOp(kids[X.op], QLatin1String("&"));
    if (X.kind != Ex::Atom) return false;
    if (X.e - X.b == 1) return IsLeaf(kids[X.b], Tk::String);
    if (X.e - X.b == 2 && kids[X.b + 1].group() && IsLeaf(kids[X.b], Tk::Word)) {
        Id id = T(kids[X.b]).id;
        if (id == K_LEFT) id = F_LEFT;
        if (id == K_RIGHT) id = F_RIGHT;
        return IsTextFunction(id);
    }
    return false;
}

void Translator::ApplyExpr(const Nodes& kids, const std::vector<Ex>& ex, int x) {
    const Ex X = ex[x];
    if (X.kind == Ex::Atom) return ApplyAtom(kids, X.b, X.e);
    if (X.kind == Ex::Unary) return ApplyExpr(kids, ex, X.l);
    const Node& opNode = kids[X.op];
    const QStringView op = Text(opNode.tok);
    QString fn;
    if (T(opNode).type == Tk::Word)
        fn = QStringLiteral("vr_mod"); // Mod rounds its operands and refuses a zero divisor
    else if (op == u'/')
        fn = QStringLiteral("vr_div"); // always fractional: 20/25 is 0.8
    else if (op == u'\\')
        fn = QStringLiteral("vr_idiv");
    else if (op == u'&')
        fn = QStringLiteral("vr_concat"); // Null & x is x
    if (!fn.isEmpty()) {
        Wrap(kids, X.b, X.e, fn + u'(', QStringLiteral(")"));
        Replace(opNode.tok, QStringLiteral(","));
        if (m_pg && op == u'&') {
            for (int side : {X.l, X.r}) {
                const Ex& S = ex[side];
                if (!IsStringLiteral(kids, S.b, S.e) && !IsTextExpr(kids, ex, side))
                    Wrap(kids, S.b, S.e, QStringLiteral("vr_cstr("), QStringLiteral(")"));
            }
        }
        ApplyExpr(kids, ex, X.l);
        ApplyExpr(kids, ex, X.r);
        return;
    }
    if (op == u'+') {
        // A chain of + with a text operand joins texts.
        std::vector<int> operands, ops;
        std::vector<int> stack{x};
        while (!stack.empty()) {
            const int y = stack.back();
            stack.pop_back();
            const Ex& Y = ex[y];
            if (Y.kind == Ex::Bin && IsOp(kids[Y.op], QLatin1String("+"))) {
                stack.push_back(Y.r);
                stack.push_back(Y.l);
                ops.push_back(Y.op);
            } else {
                operands.push_back(y);
            }
        }
        bool text = false;
        for (int y : operands)
            text = text || IsTextExpr(kids, ex, y);
        if (text) {
            Wrap(kids, X.b, X.e, QStringLiteral("("), QStringLiteral(")"));
            for (int o : ops)
                Replace(kids[o].tok, QStringLiteral("||"));
            for (int y : operands) {
                const Ex& Y = ex[y];
                if (Y.kind != Ex::Atom) Wrap(kids, Y.b, Y.e, QStringLiteral("("), QStringLiteral(")"));
                ApplyExpr(kids, ex, y);
            }
            return;
        }
    }
    ApplyExpr(kids, ex, X.l);
    ApplyExpr(kids, ex, X.r);
}

void Translator::LeafName(const Node& n, bool alone) {
    const Token& tk = T(n);
    if (tk.locked || tk.removed) return;
    switch (tk.type) {
    case Tk::Word:
        if (alone && tk.id == W_TRUE)
            Replace(n.tok, QStringLiteral("-1"));
        else if (alone && tk.id == W_FALSE)
            Replace(n.tok, QStringLiteral("0"));
        else if (tk.id == W_NOTNULL || tk.id == K_LEFT || tk.id == K_RIGHT)
            Replace(n.tok, QuoteName(Text(n.tok).toString(), m_pg ? Engine::PostgreSQL : Engine::SQLite));
        break;
    case Tk::Bracket:
        if (m_pg) Replace(n.tok, QuoteName(NameOf(n), Engine::PostgreSQL));
        break;
    case Tk::Date: {
        const QStringView inner = Text(n.tok).mid(1, tk.end - tk.start - 2);
        DateParts d;
        if (ParseDateText(inner.toUtf8().toStdString(), &d)) {
            const QString lit = u'\'' + QString::fromStdString(DatePartsText(d)) + u'\'';
            Replace(n.tok, m_pg ? QStringLiteral("TIMESTAMP ") + lit : lit);
        }
        break;
    }
    default:
        break;
    }
}

void Translator::ApplyAtom(const Nodes& kids, int b, int e) {
    const Node& n = kids[b];
    if (e - b == 2 && kids[b + 1].group() && IsLeaf(n, Tk::Word)) return ApplyCall(kids, b);
    if (n.group()) return Range(n.kids, 0, static_cast<int>(n.kids.size()));
    if (e - b == 1) return LeafName(n, true);
    for (int k = b; k < e; ++k) {
        const Node& part = kids[k];
        // In "a.True" True is a column: only reserved names and brackets change.
        if (IsLeaf(part, Tk::Bracket) || IsLeaf(part, Tk::Word)) LeafName(part, false);
    }
}

bool Translator::IsBoolean(const Nodes& kids, int b, int e) const {
    if (e - b == 1 && kids[b].group()) {
        const Node& g = kids[b];
        return IsBoolean(g.kids, 0, static_cast<int>(g.kids.size()));
    }
    for (int i = b; i < e; ++i) {
        const Node& n = kids[i];
        if (n.group()) continue;
        if (T(n).type == Tk::Op) {
            const QStringView s = Text(n.tok);
            if (s == u'=' || s == u'<' || s == u'>' || s == QLatin1String("<>") || s == QLatin1String("<=") ||
                s == QLatin1String(">=") || s == QLatin1String("!="))
                return true;
        }
        const Id id = T(n).type == Tk::Word ? T(n).id : None;
        if (id == K_LIKE || id == K_IN || id == K_IS || id == K_BETWEEN || id == K_EXISTS || id == K_AND ||
            id == K_OR || id == K_NOT)
            return true;
    }
    return false;
}

void Translator::ApplyCall(const Nodes& kids, int i) {
    const Node& nameNode = kids[i];
    const Node& g = kids[i + 1];
    const int nameTok = nameNode.tok;
    Id id = T(nameNode).id;
    if (id == K_LEFT) id = F_LEFT;
    if (id == K_RIGHT) id = F_RIGHT;
    const auto args = SplitCommas(g.kids, 0, static_cast<int>(g.kids.size()));
    const int argc = static_cast<int>(args.size());
    bool emptyArg = false;
    for (const auto& [b, e] : args)
        emptyArg = emptyArg || b >= e;
    auto process = [&] {
        for (const auto& [b, e] : args)
            Range(g.kids, b, e);
    };
    auto argFirst = [&](int k) { return g.kids[args[static_cast<size_t>(k)].first].first(); };
    auto argLast = [&](int k) { return g.kids[args[static_cast<size_t>(k)].second - 1].last(); };
    if (emptyArg || T(nameNode).locked) return process();

    switch (id) {
    case F_IIF:
        if (argc != 3) break;
        Replace(nameTok, QStringLiteral("(CASE"));
        Replace(g.tok, QStringLiteral(" WHEN "));
        Replace(g.kids[args[0].second].tok, QStringLiteral(" THEN "));
        Replace(g.kids[args[1].second].tok, QStringLiteral(" ELSE "));
        Replace(g.close, QStringLiteral(" END)"));
        // The condition is a number on the original engine: anything but 0 is true.
        if (m_pg && !IsBoolean(g.kids, args[0].first, args[0].second)) {
            Pre(argFirst(0), QStringLiteral("("));
            Post(argLast(0), QStringLiteral(") <> 0"));
        }
        return process();
    case F_NZ:
        if (argc == 2) {
            Replace(nameTok, QStringLiteral("COALESCE"));
        } else if (argc == 1) {
            if (m_pg) {
                Replace(nameTok, QStringLiteral("vr_nz")); // 0 for numbers, '' for texts
            } else {
                Replace(nameTok, QStringLiteral("COALESCE"));
                Post(argLast(0), QStringLiteral(", 0"));
            }
        } else {
            break;
        }
        return process();
    case F_ISNULL:
        if (argc == 2) {
            Replace(nameTok, QStringLiteral("COALESCE"));
        } else if (argc == 1) {
            // A whole condition ("Where Not IsNull(x) And …") stays a truth value: PostgreSQL
            // applies NOT and AND to nothing else.
            auto isKwAt = [&](int k, std::initializer_list<Id> ids) {
                if (k < 0 || k >= int(kids.size())) return false;
                for (Id w : ids)
                    if (IsKw(kids[k], w)) return true;
                return false;
            };
            const bool condition =
                isKwAt(i - 1, {K_WHERE, K_AND, K_OR, K_NOT, K_ON, K_HAVING, K_WHEN}) &&
                (i + 2 >= int(kids.size()) ||
                 isKwAt(i + 2, {K_AND, K_OR, K_THEN, K_ORDER, K_GROUP, K_UNION, K_LIMIT, K_HAVING}));
            Replace(nameTok, condition ? QStringLiteral("(") : QStringLiteral("(CASE WHEN "));
            Replace(g.close, condition ? QStringLiteral(") IS NULL)")
                                       : QStringLiteral(") IS NULL THEN -1 ELSE 0 END)"));
        } else {
            break;
        }
        return process();
    case F_NOW:
    case F_GETDATE:
    case F_DATE:
        if (argc != 0) break;
        if (m_pg) {
            Replace(nameTok, id == F_DATE ? QStringLiteral("CAST(CURRENT_DATE AS timestamp)")
                                          : QStringLiteral("LOCALTIMESTAMP(0)"));
            Remove(g.tok);
            Remove(g.close);
        } else {
            // SQLite's own date() is the date in UTC.
            Replace(nameTok, id == F_DATE ? QStringLiteral("vr_date") : QStringLiteral("vr_now"));
        }
        return;
    default:
        break;
    }

    if (id == F_FORMAT && argc == 1) id = F_CSTR;
    const FnRename* fn = RenamedFn(id);
    if (!fn || argc < fn->minArgs || argc > fn->maxArgs) return process();
    Replace(nameTok, QString::fromLatin1(fn->name));
    if ((id == F_DATEADD || id == F_DATEDIFF) && args[0].second - args[0].first == 1) {
        const Node& iv = g.kids[args[0].first];
        if (IsLeaf(iv, Tk::Word))
            if (const char* code = IntervalCode(Text(iv.tok))) {
                Replace(iv.tok, u'\'' + QString::fromLatin1(code) + u'\'');
                m_t[iv.tok].locked = true;
            }
    }
    if (m_pg) {
        unsigned textArgs = fn->textArgs;
        if (id == F_INSTR) textArgs = argc == 2 ? 3u : 6u;
        for (int k = 0; k < argc; ++k)
            if ((textArgs >> k) & 1u && !IsStringLiteral(g.kids, args[k].first, args[k].second)) {
                Pre(argFirst(k), QStringLiteral("vr_cstr("));
                Post(argLast(k), QStringLiteral(")"));
            }
    } else if (fn->textResult) {
        Post(g.close, QStringLiteral(" COLLATE NOCASE"));
    }
    process();
}

SqlTranslation Translator::Run() {
    if (!Tokenize() || !BuildTree() || m_root.empty()) {
        SqlTranslation r;
        r.sql = m_src;
        const QString head = m_src.trimmed().left(8).toLower();
        r.isQuery = head.startsWith(QLatin1String("select")) || head.startsWith(u'(');
        return r;
    }
    // Trailing ';' are dropped.
    int e = static_cast<int>(m_root.size());
    while (e > 0 && IsLeaf(m_root[e - 1], Tk::Semi))
        Remove(m_root[--e].tok);
    if (e == 0) return m_res;

    const Node& first = m_root[0];
    const Id lead = IsLeaf(first, Tk::Word) ? T(first).id : None;
    auto kwAt = [&](int k, Id id) { return k < e && IsKw(m_root[k], id); };
    switch (lead) {
    case K_DELETE:
        Delete();
        break;
    case K_UPDATE:
        Update(e);
        break;
    case K_CREATE:
        if (kwAt(1, K_TABLE)) CreateTable(e);
        break;
    case K_ALTER:
        if (kwAt(1, K_TABLE)) AlterTableAdd(e);
        break;
    case K_DROP:
        if (kwAt(1, K_DATABASE) && e == 3 && IsName(m_root[2])) {
            m_res.dropDatabase = NameOf(m_root[2]);
            if (m_pg)
                m_res.sql = QStringLiteral("DROP DATABASE ") +
                            QuoteName(m_res.dropDatabase, Engine::PostgreSQL) +
                            QStringLiteral(" WITH (FORCE)");
            return m_res;
        }
        break;
    default:
        break;
    }

    Range(m_root, 0, e, true);
    if (m_failed) {
        SqlTranslation r;
        r.sql = m_src;
        return r;
    }

    // Placeholders, numbered in the order written.
    int params = 0;
    for (Token& tk : m_t) {
        if (tk.type != Tk::Param || tk.removed) continue;
        ++params;
        if (m_pg)
            tk.repl = u'$' + QString::number(params), tk.replaced = true;
        else if (m_upd.active)
            tk.repl = u'?' + QString::number(params), tk.replaced = true;
    }
    m_res.paramCount = params;

    const int lastTok = static_cast<int>(m_t.size()) - 1;
    if (m_upd.active) {
        auto range = [&](int b, int end) {
            if (b >= end) return QString();
            return Render(m_root[b].first(), m_root[end - 1].last()).trimmed();
        };
        QString out = Render(0, 0).trimmed() + u' ' + Render(m_upd.target.ta, m_upd.target.tz).trimmed() +
                      QStringLiteral(" SET ") + range(m_upd.setB, m_upd.setE);
        QStringList others, where;
        for (const Ref& r : m_upd.others)
            others << Render(r.ta, r.tz).trimmed();
        if (!others.isEmpty()) out += QStringLiteral(" FROM ") + others.join(QStringLiteral(", "));
        for (const auto& [a, z] : m_upd.conds)
            where << u'(' + Render(a, z).trimmed() + u')';
        if (m_upd.whereB >= 0 && m_upd.whereB < m_upd.end)
            where << u'(' + range(m_upd.whereB, m_upd.end) + u')';
        if (!where.isEmpty()) out += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        m_res.sql = out;
    } else {
        m_res.sql = Render(0, lastTok);
    }

    const bool select = lead == K_SELECT || (first.group() && StartsSelect(first));
    m_res.isQuery = !m_into && (select || lead == K_WITH || lead == K_PRAGMA || lead == K_SHOW ||
                                lead == K_EXPLAIN || lead == K_VALUES);
    m_res.pageable = select && !m_into && !m_topLimit;
    return m_res;
}

} // namespace

SqlTranslation TranslateSql(const QString& jetSql, Engine engine) {
    return Translator(jetSql, engine).Run();
}

QString SqlQuote(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'\'';
    for (QChar c : text) {
        if (c.unicode() == 0) continue;
        out += c;
        if (c == u'\'') out += c;
    }
    out += u'\'';
    return out;
}

QString QuoteName(const QString& name, Engine engine) {
    if (engine == Engine::PostgreSQL || name.contains(u']')) {
        QString n = engine == Engine::PostgreSQL ? name.toLower() : name;
        n.replace(u'"', QStringLiteral("\"\""));
        return u'"' + n + u'"';
    }
    // Brackets: SQLite never mistakes them for a string, as it may a double-quoted name it cannot find.
    return u'[' + name + u']';
}

QString DateTimeText(const QDateTime& dt) {
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace vdb
