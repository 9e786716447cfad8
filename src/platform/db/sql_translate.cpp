// Translation of the program's SQL (Jet dialect) for SQLite and PostgreSQL.
//
// The statement is tokenized once and parenthesized groups become a tree. Rewrites never build new
// text from scratch: they attach edits to tokens (text before, text after, a replacement, removal), and
// the statement is rendered from the tokens at the end. Outer constructs are edited before inner ones:
// text put before a token is appended, text put after a token is prepended, so wrappings nest.
#include "sql_translator.h"

#include "sql_functions.h"

#include <algorithm>

namespace vdb {
namespace sqlx {

// Cuts the statement into tokens that cover it without gaps: wsStart to start holds the blanks
// before a token, start to end the token itself, so Render can give back unedited text exactly.
// Returns false when a literal, bracketed name or date is left unclosed; tokens read up to then
// stay in m_t.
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
                    // A doubled quote stands for one quote inside the literal, so 'it''s' stays a
                    // single token; without this step it would end after "it".
                    if (i + 1 < n && s[i + 1].unicode() == c) {
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
            }
        } else if (c == '[' || c == '#') {
            // Bracketed names and #…# dates have no escape: the first closing mark ends them. A
            // line break before it counts as an unclosed literal, so a stray # or [ cannot swallow
            // the following lines.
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
            // The exponent belongs to the number only when a digit follows, after an optional
            // sign: "1e-5" is one token, while "1e" gives the number 1 and then the word e. That
            // is why the look-ahead runs on j and i moves only on success.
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
                // Operators of two characters become one token, so that "<>" or "||" is compared
                // and replaced as a unit. At this point i already stands on the second character.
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

// Turns the flat token list into nested nodes. A group node holds the index of its opening
// parenthesis, that of its closing one, and its content as kids; the closing parenthesis gets no
// node of its own. False when parentheses do not pair or nest deeper than kMaxDepth, which also
// bounds the recursion of methods that walk the tree.
bool Translator::BuildTree() {
    std::vector<Nodes*> stack{&m_root};
    for (int i = 0; i < static_cast<int>(m_t.size()); ++i) {
        const Tk type = m_t[i].type;
        if (type == Tk::LParen) {
            if (stack.size() > kMaxDepth) return false;
            stack.back()->push_back(Node{i, -1, {}});
            // The stack keeps pointers into the parents' vectors. They stay valid because a parent
            // gets no new node while its last group is open, and the pointer to the kids is popped
            // before the parent grows again.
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

// Writes tokens a to z, both included, with their edits; z below a gives an empty text. Text
// attached before or after a removed token is still written, so a wrapping survives when the token
// it hangs on is taken out.
QString Translator::Render(int a, int z) const {
    QString out;
    out.reserve((z >= a ? m_t[z].end - m_t[a].wsStart : 0) + 32);
    for (int i = a; i <= z; ++i) {
        const Token& tk = m_t[i];
        // A removed token takes the blanks before it along, unless keepWs asks for them: "Delete *
        // From t" gives "Delete From t" with one blank.
        if (!tk.removed || tk.keepWs) out += QStringView(m_src).mid(tk.wsStart, tk.start - tk.wsStart);
        out += tk.pre;
        if (!tk.removed)
            out += tk.replaced ? QStringView(tk.repl) : QStringView(m_src).mid(tk.start, tk.end - tk.start);
        out += tk.post;
    }
    return out;
}

// Splits the nodes from b up to, not including, e at their commas into half-open index ranges.
// Commas inside parentheses are not seen, as they sit in the kids of a group. An empty range gives
// no part, but two adjacent commas give an empty one, which callers have to expect.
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
    // The search stays at the top level, so a From inside a sub-query is not taken. For "Delete
    // t.* From t" the nodes are Delete, t, the dot, * and From, hence i = 4; for "Delete * From t"
    // i is 2. Any other shape is left as written.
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

// Reads the tables of an Update or its From list between b and e: refs gets one entry for a table
// or sub-query, conds the token range of each On condition, and joined turns true once a separator
// is met. On false the lists may be half filled, so the caller must drop them. It makes no edits
// itself.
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
                // Of a dotted name the last part is kept, so "main.A" is known as "A"; the token
                // range ta to tz still covers the prefix, which is therefore rendered.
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
                // aliasTok is set just for an alias written without As; Update uses it to put the
                // missing word in.
                if (!as) ref.aliasTok = kids[i].tok;
                ref.alias = NameOf(kids[i++]);
            }
            ref.ta = kids[start].first();
            ref.tz = kids[i - 1].last();
            refs.push_back(ref);
            if (needOn) {
                if (i >= e || !IsKw(kids[i], K_ON)) return false;
                const int c = ++i;
                // The condition runs to the next comma or join word at this depth. Those words
                // inside a parenthesized sub-query do not end it, since the sub-query is a single
                // node here.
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
    // Set, From and Where are looked up at the top level, and From counts only between Set and
    // Where. All checks down to the test for a derived target come before the first edit, so an
    // early return leaves this method's statement untouched instead of half rewritten.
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
    // With a From after Set, the word after Update merely names one of the From items, so it must
    // be a single name. It gives the qualifier up front, and the statement is rebuilt even when
    // From lists one table.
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
        // Looks for assignments of the form "a.x = …", at least four nodes, and notes where the
        // qualifier stands. A column set without qualifier needs no edit and says nothing about
        // the target.
        if (ae - ab >= 4 && IsName(m_root[ab]) && IsLeaf(m_root[ab + 1], Tk::Dot) && IsName(m_root[ab + 2]) &&
            IsOp(m_root[ab + 3], QLatin1String("="))) {
            const QString q = NameOf(m_root[ab]).toLower();
            if (!qual.isEmpty() && q != qual) return; // two tables changed at once: no translation
            qual = q;
            qualified.push_back(ab);
        }
    }
    // Without a qualifier the first table is the target. Otherwise aliases are tried before table
    // names: in "Update A b, B c Set b.x = 1" the qualifier b means table A by its alias, although
    // a table B is also listed.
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
        // The blanks before the qualifier are kept and the dot goes without any, so "Set a.x"
        // becomes "Set x" and not "Setx".
        Remove(m_root[ab].tok, true);
        Remove(m_root[ab + 1].tok);
    }
    if (!joined) return;
    // From here on the statement is put together by Run from these ranges. They are node and token
    // indexes, not text, so edits made later inside them by Range still show up. For "Update B
    // Inner Join A On B.k = A.k Set A.x = 1" the target is A, others holds B, and conds holds "B.k
    // = A.k".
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

// Maps the type in one column definition, a name followed by a type, lying between b and e.
// Anything that does not begin with two names, or whose type MapColumnType declines, keeps its
// type as written.
void Translator::ColumnDef(const Nodes& kids, int b, int e) {
    if (e - b < 2 || !IsName(kids[b])) return;
    const Node& typeNode = kids[b + 1];
    if (!IsName(typeNode)) return;
    for (int i = b + 2; i < e; ++i)
        if (IsKw(kids[i], K_COLLATE)) return; // written for the engine already
    QString type = NameOf(typeNode).toLower();
    int next = b + 2;
    // "double precision" is one type in two words; the second is removed here so that it does not
    // trail behind the mapped name.
    if (type == QLatin1String("double") && next < e && IsLeaf(kids[next], Tk::Word) &&
        Text(kids[next].tok).compare(QLatin1String("precision"), Qt::CaseInsensitive) == 0)
        Remove(kids[next++].tok);
    QString mapped;
    bool keepArgs = false;
    if (!MapColumnType(type, m_pg, &mapped, &keepArgs)) return;
    Replace(typeNode.tok, mapped);
    m_t[typeNode.tok].locked = true;
    // A length such as the (50) after a type is dropped unless the mapping says that the new type
    // takes it.
    if (next < e && kids[next].group() && !keepArgs) RemoveNode(kids[next]);
}

// SQL Server table DDL as the program ships it: types mapped, "ON [PRIMARY]" dropped.
void Translator::CreateTable(int e) {
    // The column list must be the fourth node, as in "Create Table t (…)", which gives g = 3. A
    // prefixed name or extra words before the list move it further and leave the statement as it
    // is.
    int g = 2;
    while (g < e && !m_root[g].group())
        ++g;
    if (g != 3) return;
    const Node& defs = m_root[g];
    if (StartsSelect(defs)) return;
    for (const auto& [b, de] : SplitCommas(defs.kids, 0, static_cast<int>(defs.kids.size())))
        ColumnDef(defs.kids, b, de);
    // Everything from On to the end of the statement goes, so options written behind it go too.
    if (g + 1 < e && IsKw(m_root[g + 1], K_ON))
        for (int i = g + 1; i < e; ++i)
            RemoveNode(m_root[i]);
}

void Translator::AlterTableAdd(int e) {
    // Node 2 is the table's name at the earliest. The word Column is optional after Add, and the
    // rest of the statement is handed to ColumnDef as one definition.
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
    // The bounds check lets the code below look one or two nodes ahead without testing the index
    // first.
    auto kw = [&](int k, Id id) { return k < e && IsKw(kids[k], id); };
    int j = i + 1;
    while (kw(j, K_DISTINCT) || kw(j, K_ALL) || kw(j, K_DISTINCTROW))
        ++j;
    // The branch ends at a set operator, a semicolon or the end of the level. What follows a union
    // belongs to another Select and must not be touched from here.
    int k = i + 1;
    while (k < e && !kw(k, K_UNION) && !kw(k, K_EXCEPT) && !kw(k, K_INTERSECT) && !IsLeaf(kids[k], Tk::Semi))
        ++k;
    const int branchEnd = k;
    const bool beforeUnion = k < e && !IsLeaf(kids[k], Tk::Semi);
    const int lastTok = kids[branchEnd - 1].last();

    QString limit;
    if (kw(j, K_TOP) && j + 1 < branchEnd && IsLeaf(kids[j + 1], Tk::Number) && !kw(j + 2, K_PERCENT)) {
        // Only a whole number is moved: "Top 5" becomes LIMIT 5, while "Top 2.5" and "Top 10
        // Percent" stay as written.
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
    // A LIMIT or OFFSET already in the text counts like a translated Top: Run then reports the
    // query as not pageable.
    if (top && !beforeUnion)
        for (int n = i; n < branchEnd; ++n)
            if (kw(n, K_LIMIT) || kw(n, K_OFFSET)) m_topLimit = true;

    // SQLite sorts Null below all values, as the key order here expects; PostgreSQL sorts it above
    // them and needs the placement spelled out. The limit must be attached before this step: text
    // put after a token is prepended, so on a shared last token the later NULLS text lands in
    // front, giving "x NULLS FIRST LIMIT 5".
    if (m_pg) {
        for (int o = i; o + 1 < branchEnd; ++o) {
            if (!kw(o, K_ORDER) || !kw(o + 1, K_BY)) continue;
            int stop = o + 2;
            // The key list ends before LIMIT, OFFSET or FOR, otherwise the last key would take
            // them in and the NULLS text would land behind them.
            while (stop < branchEnd && !kw(stop, K_LIMIT) && !kw(stop, K_OFFSET) && !kw(stop, K_FOR))
                ++stop;
            for (const auto& [kb, ke] : SplitCommas(kids, o + 2, stop)) {
                if (kb >= ke) continue;
                // A key that names its own Null placement keeps it.
                bool hasNulls = false;
                for (int n = kb; n < ke; ++n)
                    hasNulls = hasNulls || kw(n, K_NULLS);
                if (hasNulls || !NeedsNullOrder(kids, j, branchEnd, kb, ke)) continue;
                Post(kids[ke - 1].last(),
                     kw(ke - 1, K_DESC) ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST"));
            }
            break;
        }
    }

    // An Into is taken from the statement's first Select and must stand before its From. "Select *
    // Into B From A Where x = 1" leaves "Select * From A Where x = 1", with intoTable B and
    // intoSource A. A select list other than a lone *, a join or a union leaves intoSource unset.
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

// False for a key that is a column of the one table read, which the connection knows holds no Null.
bool Translator::NeedsNullOrder(const Nodes& kids, int j, int branchEnd, int kb, int ke) const {
    if (!m_nullable) return true;
    auto kw = [&](int k, Id id) { return k < branchEnd && IsKw(kids[k], id); };
    int from = j;
    while (from < branchEnd && !kw(from, K_FROM))
        ++from;
    if (from + 1 >= branchEnd || !IsName(kids[from + 1])) return true;
    const QString table = NameOf(kids[from + 1]);
    QString alias;
    int after = from + 2;
    if (kw(after, K_AS)) ++after;
    if (after < branchEnd && IsName(kids[after])) alias = NameOf(kids[after++]);
    // Joins: the first table keeps its Nulls when only inner and left joins follow it; a right or
    // full one may bring Nulls into any column.
    bool joined = false;
    // Any node between the first table and the next clause counts as a join; a comma or one of the
    // tested join words ends the check at once.
    for (int k = after; k < branchEnd && !kw(k, K_WHERE) && !kw(k, K_ORDER) && !kw(k, K_GROUP) &&
                        !kw(k, K_HAVING);
         ++k) {
        if (kw(k, K_RIGHT) || kw(k, K_FULL) || kw(k, K_CROSS) || kw(k, K_NATURAL) || IsLeaf(kids[k], Tk::Comma))
            return true;
        joined = true;
    }
    int end = ke;
    if (kw(end - 1, K_ASC) || kw(end - 1, K_DESC)) --end;
    QString column;
    if (end - kb == 1 && IsName(kids[kb])) {
        if (joined) return true; // a column of which table
        column = NameOf(kids[kb]);
    } else if (end - kb == 3 && IsName(kids[kb]) && IsLeaf(kids[kb + 1], Tk::Dot) && IsName(kids[kb + 2])) {
        const QString q = NameOf(kids[kb]);
        // The qualifier must be the first table or its alias, since an outer join may fill the
        // columns of a later table with Nulls.
        if (q.compare(table, Qt::CaseInsensitive) != 0 && q.compare(alias, Qt::CaseInsensitive) != 0)
            return true;
        column = NameOf(kids[kb + 2]);
    } else {
        return true;
    }
    // A name given to an expression of the select list is that expression, not the column.
    for (const auto& [ib, ie] : SplitCommas(kids, j, from)) {
        // In "Select a + 1 As x From t Order By x" the key is the sum, even if t has a column x
        // that holds no Null. An item of one node is the column itself, and one of three with a
        // dot in the middle, like t.x, is a plain column as well.
        if (ie - ib < 2 || !IsName(kids[ie - 1]) ||
            NameOf(kids[ie - 1]).compare(column, Qt::CaseInsensitive) != 0)
            continue;
        const bool plainColumn = ie - ib == 3 && IsLeaf(kids[ib + 1], Tk::Dot);
        if (!plainColumn) return true;
    }
    return m_nullable(table, column);
}

// Works in a fixed order: tokens and tree, edits of the whole statement, edits of expressions and
// sub-queries through Range, numbering of placeholders, and rendering last. A statement that
// cannot be tokenized or nested comes back unchanged, with isQuery judged from its first word or
// an opening parenthesis.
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
    // Lowering e keeps the dropped semicolons out of the later steps, which work up to e. A
    // statement of semicolons alone ends just below.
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
        // The database's name is reported in dropDatabase on both engines; the statement text is
        // written here for PostgreSQL alone, where WITH (FORCE) ends the sessions still connected,
        // which would otherwise make the drop fail.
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

    CollectTables();
    Range(m_root, 0, e, true);
    // A failure inside Range may leave edits half done, so a fresh result with the source text is
    // returned instead of m_res.
    if (m_failed) {
        SqlTranslation r;
        r.sql = m_src;
        return r;
    }

    // Placeholders, numbered in the order written.
    int params = 0;
    // Numbers are given in source order before rendering because a rebuilt Update moves its parts.
    // In "Update A Inner Join B On B.t = ? Set A.x = ?" the condition ends up behind Set, so the
    // text has ?2 before ?1 and the caller can still bind in the order written. Elsewhere SQLite
    // keeps the plain question mark.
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
        // Render(0, 0) is the word Update itself. The pieces are trimmed because their first
        // tokens carry the blanks of their old places.
        QString out = Render(0, 0).trimmed() + u' ' + Render(m_upd.target.ta, m_upd.target.tz).trimmed() +
                      QStringLiteral(" SET ") + range(m_upd.setB, m_upd.setE);
        QStringList others, where;
        for (const Ref& r : m_upd.others)
            others << Render(r.ta, r.tz).trimmed();
        if (!others.isEmpty()) out += QStringLiteral(" FROM ") + others.join(QStringLiteral(", "));
        // Join conditions and the old Where are joined with AND, each in parentheses, so that an
        // Or inside one of them does not reach over the others.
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
    // Pageable means that a caller may add its own limit: a plain Select without Into and without
    // a limit at its end. A statement led by With is a query but does not count as pageable.
    m_res.pageable = select && !m_into && !m_topLimit;
    return m_res;
}

} // namespace sqlx

// The Translator lives for one call, so tokens and edits do not carry over to the next statement.
SqlTranslation TranslateSql(const QString& jetSql, Engine engine, ColumnTypes* types,
                            const NullableColumn& nullable) {
    return sqlx::Translator(jetSql, engine, types, nullable).Run();
}

// Gives the tokens in the coarser kinds that sql_tables.cpp reads, with their depth; commas, dots,
// operators and placeholders are all Other. The list is filled even when the result is false, so
// the result must be checked before the lexemes are used.
bool LexSql(const QString& sql, QVector<SqlLexeme>* out) {
    std::vector<sqlx::Token> toks;
    const bool ok = sqlx::Translator::Lex(sql, toks);
    out->clear();
    int depth = 0;
    for (const sqlx::Token& t : toks) {
        SqlLexeme x{SqlLexeme::Other, t.start, t.end, depth};
        switch (t.type) {
        case sqlx::Tk::Word:
            x.kind = SqlLexeme::Word;
            break;
        case sqlx::Tk::String:
        case sqlx::Tk::Date:
        case sqlx::Tk::Bracket:
        case sqlx::Tk::DQuoted:
            x.kind = SqlLexeme::Literal;
            break;
        case sqlx::Tk::Number:
            x.kind = SqlLexeme::Number;
            break;
        case sqlx::Tk::LParen:
            x.kind = SqlLexeme::Open;
            ++depth;
            break;
        case sqlx::Tk::RParen:
            x.kind = SqlLexeme::Close;
            // A closing parenthesis gets the depth of its opening one: in "f(a)" the depths are 0,
            // 0, 1, 0, and closeOf pairs them by that equality. The floor at 0 keeps a surplus ')'
            // from giving a negative depth, which the statement reader would use as an index.
            depth = std::max(0, depth - 1);
            x.depth = depth;
            break;
        case sqlx::Tk::Semi:
            x.kind = SqlLexeme::Semi;
            break;
        default:
            break;
        }
        out->push_back(x);
    }
    return ok;
}

// True for ASCII letters, digits and underscores with no digit in front; empty text is refused.
// Keywords pass, so a true result does not mean that a name can go unquoted.
bool IsPlainName(const QString& name) {
    if (name.isEmpty() || name[0].isDigit()) return false;
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
    });
}

// Makes a string literal by doubling the single quotes: it's becomes 'it''s'.
QString SqlQuote(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'\'';
    for (QChar c : text) {
        // A zero character is left out, since an interface that takes zero-terminated text would
        // end the statement there.
        if (c.unicode() == 0) continue;
        out += c;
        if (c == u'\'') out += c;
    }
    out += u'\'';
    return out;
}

// PostgreSQL folds unquoted names to lower case, so the name is lowered before quoting to match
// tables created without quotes. A name with ] cannot stand in brackets and gets double quotes on
// SQLite too, its case kept.
QString QuoteName(const QString& name, Engine engine) {
    if (engine == Engine::PostgreSQL || name.contains(u']')) {
        QString n = engine == Engine::PostgreSQL ? name.toLower() : name;
        n.replace(u'"', QStringLiteral("\"\""));
        return u'"' + n + u'"';
    }
    // Brackets: SQLite never mistakes them for a string, as it may a double-quoted name it cannot find.
    return u'[' + name + u']';
}

// An invalid date gives an empty text, not a Null; milliseconds and the time zone are dropped.
QString DateTimeText(const QDateTime& dt) {
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace vdb
