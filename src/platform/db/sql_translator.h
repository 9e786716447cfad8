/*
 * Holds the word tables and the class that rewrite the program's SQL for SQLite or PostgreSQL. A
 * Translator leaves the source text as it is: tokens are offsets into it, nodes are token numbers
 * nested by parentheses, and expressions are ranges of those nodes. Changes are noted on the
 * tokens as text before, text after, a replacement or a removal mark, so token numbers stay valid
 * while one edit follows another. The free functions classify words and map function names,
 * interval codes and column types; for a word they do not know they return None, null or false and
 * leave the decision to the caller.
 */
#pragma once
// The translator's own declarations, shared by its statement and expression halves.
#include "sql_translate.h"

#include <QDateTime>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vdb::sqlx {

// clang-format off
enum class Tk : unsigned char { Word, Bracket, DQuoted, String, Date, Number, Param, Op, LParen, RParen, Comma, Semi, Dot };

// The order of the entries carries meaning, because IsKeywordId tests a range and not a list. A
// new keyword belongs before K_LastKeyword and needs a row in WordTable as well, or LookupWord
// goes on returning None for it. A function placed among the keywords would stop counting as a
// name in IsName.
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
    // Marks the end of the keyword range; no word maps to it. The entries after it compare
    // greater, so IsKeywordId gives false for W_NULL or F_LEN.
    K_LastKeyword,
    // Words with a meaning of their own that are not keywords.
    W_MOD, W_TRUE, W_FALSE, W_NULL, W_NOTNULL,
    // Functions of the program's SQL.
    F_IIF, F_NZ, F_ISNULL, F_LEN, F_MID, F_LEFT, F_RIGHT, F_INSTR, F_TRIM, F_LTRIM, F_RTRIM, F_UCASE, F_LCASE,
    F_FORMAT, F_YEAR, F_MONTH, F_DAY, F_HOUR, F_MINUTE, F_SECOND, F_DATEADD, F_DATEDIFF, F_NOW, F_GETDATE,
    F_DATE, F_CSTR, F_CLNG, F_CINT, F_CDBL, F_CCUR, F_VAL,
};

// The keys are lower case, since LookupWord folds a word before it searches. "left" and "right"
// map to K_LEFT and K_RIGHT, so F_LEFT and F_RIGHT never come out of this table and must be chosen
// by code that sees the word used as a function.
inline const std::unordered_map<std::u16string_view, Id>& WordTable() {
    // Built once, on the first call. The keys are views of string literals, which live as long as
    // the program, so they stay valid.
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
        {u"cstr", F_CSTR}, {u"clng", F_CLNG}, {u"cint", F_CINT}, {u"cdbl", F_CDBL}, {u"ccur", F_CCUR},
        {u"val", F_VAL},
    };
    return table;
}

// clang-format on

inline Id LookupWord(QStringView w) {
    // Folding on the stack avoids an allocation for each word. The longest key, distinctrow, has
    // 11 letters; a key of 16 or more would need a larger buffer and a higher limit in the next
    // line.
    char16_t buf[16];
    // Must come before the loop, which writes to buf without a check of its own.
    if (w.size() >= 16) return None;
    for (qsizetype i = 0; i < w.size(); ++i) {
        char16_t c = w[i].unicode();
        // No key holds a character outside ASCII, so one such character settles the answer. What
        // is left can be folded by plain arithmetic: 'S' is 83, and 83 + 32 is 115, which is 's'.
        if (c >= 128) return None;
        if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
        buf[i] = c;
    }
    const auto& table = WordTable();
    // The view carries the length, as buf has no terminating zero.
    const auto it = table.find(std::u16string_view(buf, w.size()));
    return it == table.end() ? None : it->second;
}

// K_SELECT is 0, straight after None at -1, so the range runs from K_SELECT to K_PARAMETERS and
// leaves out unknown words.
inline bool IsKeywordId(Id id) {
    return id > None && id < K_LastKeyword;
}

// Functions renamed to a vr_* function of the same meaning on both engines.
struct FnRename {
    Id id;
    // Both limits are included: 2 and 3 for vr_mid allow two or three arguments.
    int minArgs, maxArgs;
    const char* name;
    bool textResult;   // SQLite: compared without regard to case, as the text columns are
    // The lowest bit stands for the first argument: vr_mid has 1, so its text is converted while
    // its position and length are left alone, and 0 converts nothing.
    unsigned textArgs; // PostgreSQL: arguments converted to text first (bit per argument)
};

// clang-format off
inline const FnRename kRenamed[] = {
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

// Null means that the function is not simply renamed: F_IIF, F_NZ and F_NOW, for example, have no
// row. A pointer that is returned points into the table itself and stays valid.
inline const FnRename* RenamedFn(Id id) {
    for (const FnRename& f : kRenamed)
        if (f.id == id) return &f;
    return nullptr;
}

// False covers two cases, a renamed function whose result is not text and an id without a row, so
// it does not prove that the value is a number.
inline bool IsTextFunction(Id id) {
    const FnRename* f = RenamedFn(id);
    return f && f->textResult;
}

// The interval code of DateAdd/DateDiff written as a bare word (the other server's form).
// clang-format on

inline const char* IntervalCode(QStringView w) {
    // The short codes are easy to mix up: "m" is the month and "n" the minute, so "mm" gives "m"
    // but "mi" gives "n". Likewise "y" is the day of the year, while the year itself is "yyyy".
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
inline bool MapColumnType(const QString& type, bool pg, QString* out, bool* keepArgs) {
    // Expects the bare type name in lower case, since the comparison is exact. For "decimal" it
    // gives DECIMALREAL on SQLite with keepArgs false, and numeric on PostgreSQL with keepArgs
    // true. Both outputs are written only when a row matches; after false they hold what the
    // caller put there.
    static const struct {
        // Unused places are null and end a shorter row early. The row of text types fills all
        // eight, so there the array bound ends the loop; a ninth name needs a larger array.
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

// start and end are offsets into the source, end excluded. The flags and strings hold the pending
// edits beside them, so the original spelling of a replaced or removed token can still be read
// through Text.
struct Token {
    Tk type;
    Id id = None;
    int wsStart = 0, start = 0, end = 0;
    bool removed = false, keepWs = false, replaced = false, locked = false;
    QString pre, post, repl;
};

// A leaf is a single token; a group is a pair of parentheses, with tok at the '(' and close at the
// ')'. If "(a, b)" is tokens 4 to 8, first() is 4 and last() is 8, and for a leaf both give the
// same token.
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
    // Counts nodes, not tokens: a group in parentheses is one node however many tokens it spans.
    int b, e;    // node range [b, e)
    int op = -1; // node of the operator
    // The operands, as indexes into the vector that holds the expressions. Unlike pointers they
    // stay right when the vector grows and moves its elements.
    int l = -1, r = -1;
};

constexpr int kMaxDepth = 200;

// One instance serves one text, because the tokens, the tree, the depth and the result are members
// that the methods share. Run carries out the translation, while Lex stops after the tokens.
class Translator {
public:
    Translator(const QString& src, Engine engine, ColumnTypes* types = nullptr,
               const NullableColumn& nullable = {})
        : m_src(src), m_pg(engine == Engine::PostgreSQL), m_nullable(nullable), m_types(types) {}

    SqlTranslation Run();
    // The tokens of a text without translating it; false when it does not lex.
    static bool Lex(const QString& src, std::vector<Token>& out) {
        Translator t(src, Engine::SQLite);
        const bool ok = t.Tokenize();
        // Done whether or not the text lexed, so after false the caller still gets the tokens
        // found so far. They hold offsets and no text of their own, so src is needed to read them.
        out = std::move(t.m_t);
        return ok;
    }

private:
    // Held by reference: the token offsets point into this string, so it must stay alive and
    // unchanged while the translator is in use.
    const QString& m_src;
    const bool m_pg;
    const NullableColumn& m_nullable;
    // Not owned, and null unless the caller passes column types.
    ColumnTypes* m_types;
    QStringList m_tables; // the tables the statement names, for m_types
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
    // The positions start at -1, which no real position can have, so a part that is absent differs
    // from one at 0.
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
    // A view into the source, so it shows the original spelling even after Replace or Remove.
    QStringView Text(int tok) const {
        return QStringView(m_src).mid(m_t[tok].start, m_t[tok].end - m_t[tok].start);
    }

    // ---- edits ----
    void Pre(int tok, const QString& s) { m_t[tok].pre += s; }
    // Goes in front of earlier text, while Pre adds behind it, so edits on one token nest with the
    // first one outermost. Wrapping x in f( ) and then in g( ) gives f(g(x)); the outer wrap must
    // therefore be made first.
    void Post(int tok, const QString& s) { m_t[tok].post.prepend(s); }
    void Replace(int tok, const QString& s) {
        // A locked token keeps its text without telling the caller. Pre, Post and Remove do not
        // look at the lock.
        if (m_t[tok].locked) return;
        m_t[tok].repl = s;
        // Kept apart from repl, so that an empty replacement differs from none.
        m_t[tok].replaced = true;
    }
    // Each call sets keepWs anew, so a second Remove without the argument clears an earlier true.
    void Remove(int tok, bool keepWs = false) {
        m_t[tok].removed = true;
        m_t[tok].keepWs = keepWs;
    }
    // Takes a group's parentheses and everything nested in them, since its tokens run without a
    // gap from first() to last().
    void RemoveNode(const Node& n) {
        for (int i = n.first(); i <= n.last(); ++i)
            Remove(i);
    }
    QString Render(int a, int z) const;

    // ---- node tests ----
    const Token& T(const Node& n) const { return m_t[n.tok]; }
    // The group is ruled out first because T gives its '(' token, and a whole group would
    // otherwise pass as a lone LParen.
    bool IsLeaf(const Node& n, Tk type) const { return !n.group() && T(n).type == type; }
    bool IsKw(const Node& n, Id id) const { return !n.group() && T(n).type == Tk::Word && T(n).id == id; }
    bool IsOp(const Node& n, QLatin1String op) const { return IsLeaf(n, Tk::Op) && Text(n.tok) == op; }
    // A quoted name counts whatever it spells, so [order] passes where a bare order does not.
    // Function names and words such as null pass too, as they lie outside the keyword range.
    bool IsName(const Node& n) const {
        if (n.group()) return false;
        const Tk type = T(n).type;
        return type == Tk::Bracket || type == Tk::DQuoted || (type == Tk::Word && !IsKeywordId(T(n).id));
    }
    // Cuts the delimiters off a quoted name, so [Item No] gives Item No. Meant for a leaf that
    // passes IsName.
    QString NameOf(const Node& n) const {
        const QStringView s = Text(n.tok);
        return T(n).type == Tk::Word ? s.toString() : s.mid(1, s.size() - 2).toString();
    }
    // The test for empty kids must precede the look at kids[0], as "()" has none.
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
    bool NeedsNullOrder(const Nodes& kids, int j, int branchEnd, int kb, int ke) const;

    // ---- expressions ----
    void Range(const Nodes& kids, int b, int e, bool top = false);
    int ParseExpr(const Nodes& kids, int& pos, int e, std::vector<Ex>& ex, int minPrec);
    // Lets const methods use the parser, starting from the lowest precedence. The cast is valid
    // only as long as the Translator object itself is not declared const.
    int ParseExprConst(const Nodes& kids, int& pos, int e, std::vector<Ex>& ex) const {
        return const_cast<Translator*>(this)->ParseExpr(kids, pos, e, ex, 0);
    }
    int ParseAtom(const Nodes& kids, int& pos, int e, std::vector<Ex>& ex);
    int BinaryPrec(const Node& n) const;
    void ApplyExpr(const Nodes& kids, const std::vector<Ex>& ex, int x);
    void ApplyAtom(const Nodes& kids, int b, int e);
    void ApplyCall(const Nodes& kids, int i);
    void LeafName(const Node& n, bool alone);
    bool IsTextExpr(const Nodes& kids, const std::vector<Ex>& ex, int x) const;
    // ---- date arithmetic ----
    void CollectTables();
    ColumnTypes::Kind KindOf(const Nodes& kids, const std::vector<Ex>& ex, int x) const;
    // The kind of the one expression in kids[b, e); Unknown when the range holds anything else.
    ColumnTypes::Kind KindOfRange(const Nodes& kids, int b, int e) const;
    // The kind of a call's value: a date for the date functions, the kind of the values it picks
    // from for aggregates and choices.
    ColumnTypes::Kind KindOfCall(const Node& name, const Node& args) const;
    // A subquery in parentheses gives the kind of its one selected value.
    ColumnTypes::Kind KindOfSelect(const Node& group) const;
    bool DateArithmetic(const Nodes& kids, const std::vector<Ex>& ex, int x);
    bool IsBoolean(const Nodes& kids, int b, int e) const;
    // Edits the outermost tokens of the range, so the text lands outside the parentheses of a
    // group. The range must hold at least one node: with b equal to e, the end would fall on the
    // node before b.
    void Wrap(const Nodes& kids, int b, int e, const QString& before, const QString& after) {
        Pre(kids[b].first(), before);
        Post(kids[e - 1].last(), after);
    }
    // The length is tested first, so an empty range reads no node. A literal in parentheses is a
    // group and gives false.
    bool IsStringLiteral(const Nodes& kids, int b, int e) const {
        return e - b == 1 && IsLeaf(kids[b], Tk::String);
    }
};

// Judges single UTF-16 units. Everything from 0x80 up counts as a letter, so Chinese characters
// can start a name and both halves of a surrogate pair belong to it.
inline bool IsIdentStart(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
// Digits and '$' may follow but not lead: a1 is a name, while the 1 of 1a cannot start one.
inline bool IsIdentChar(char16_t c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '$';
}
// ASCII digits only, unlike QChar::isDigit, which also accepts the digits of other scripts.
inline bool IsDigitC(char16_t c) {
    return c >= '0' && c <= '9';
}
inline bool IsBlank(char16_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

} // namespace vdb::sqlx
