// Expressions of the program's SQL: operators by Jet precedence, text joins, division, the Jet
// functions and names, rewritten for the engine.
#include "sql_translator.h"

#include "sql_functions.h"

namespace vdb::sqlx {

// ---- expressions ----

// Jet precedence: ^ above * /, then \, Mod, + -, and & lowest.
int Translator::BinaryPrec(const Node& n) const {
    // Groups, removed tokens, keywords and comparisons all give -1, which ends the expression in
    // ParseExpr. So "a + 1 = b" is read as two expressions, with Range stepping over the "="
    // between them.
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

// Reads one operand from pos, adds it to ex as the half-open node range [b, end) and returns its
// index there. On -1 neither pos nor ex has changed, so the caller may try something else. Results
// are indexes, not pointers, because ex grows while parsing goes on.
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
        // Left and Right are keywords to the tokenizer, so they must be sorted out before the
        // keyword test below refuses them. Followed by parentheses they are the text functions,
        // before Join or Outer they belong to the From clause and end the expression, and
        // otherwise they name a column.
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
    // Takes a dot together with the part after it, so a.b.c becomes one atom of five nodes. The
    // star of "a.*" has to be taken here as well, or ParseExpr would see it as a multiplication
    // sign.
    while (k + 1 < e && IsLeaf(kids[k], Tk::Dot) &&
           (IsLeaf(kids[k + 1], Tk::Word) || IsLeaf(kids[k + 1], Tk::Bracket) ||
            IsLeaf(kids[k + 1], Tk::DQuoted) || IsOp(kids[k + 1], QLatin1String("*"))))
        k += 2;
    return make(k);
}

// Precedence climbing: an operator is taken only when it binds at least as tightly as minPrec, and
// its right side is read one level tighter, which groups equal operators to the left. In "a - b -
// c" the right side of the first minus is read with minPrec 3, stops at the second minus (2), and
// the result is (a - b) - c. On return pos is the first node not used.
int Translator::ParseExpr(const Nodes& kids, int& pos, int e, std::vector<Ex>& ex, int minPrec) {
    int lhs = -1;
    if (pos < e && (IsOp(kids[pos], QLatin1String("-")) || IsOp(kids[pos], QLatin1String("+")))) {
        const int save = pos++;
        // The level 6 lies between * and / (5) and ^ (7). A sign therefore covers a power but not
        // a product: "-a ^ 2" is -(a ^ 2), while "-a * b" is (-a) * b.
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
        // An operator without a readable right side is not part of the expression. Going back to
        // it leaves what was read so far as the result, and Range carries on from the operator.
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
    // Nested parentheses come back here through ApplyAtom, so this limit bounds the recursion on
    // deeply nested text. Past it the level is left untranslated and m_failed is set. Both ways
    // out must restore m_depth.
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
        // A comma, keyword or comparison starts no expression. Moving on by one node guarantees
        // that the loop advances.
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
        // Edits are made from the outside in: a cast round the whole expression is placed before
        // ApplyExpr adds its own wraps, which may start or end at the same token. Keep this order
        // when adding another wrap.
        ApplyExpr(kids, ex, x);
        i = pos;
    }
    --m_depth;
}

// Decides whether a "+" means joining. A nested "+" is not counted as text here: the "+" branch of
// ApplyExpr has already flattened its chain, and the "&" branch merely puts vr_cstr round such an
// operand. Without m_types, only bare literals, "&" and calls of text functions are recognized.
bool Translator::IsTextExpr(const Nodes& kids, const std::vector<Ex>& ex, int x) const {
    const Ex& X = ex[x];
    if (X.kind == Ex::Bin) return IsOp(kids[X.op], QLatin1String("&"));
    if (X.kind != Ex::Atom) return false;
    if (X.e - X.b == 1 && IsLeaf(kids[X.b], Tk::String)) return true;
    // A text column: "a + b" of two text columns joins them, as it did on the original engine.
    if (m_types && KindOf(kids, ex, x) == ColumnTypes::Text) return true;
    if (X.e - X.b == 1) return false;
    if (X.e - X.b == 2 && kids[X.b + 1].group() && IsLeaf(kids[X.b], Tk::Word)) {
        Id id = T(kids[X.b]).id;
        if (id == K_LEFT) id = F_LEFT;
        if (id == K_RIGHT) id = F_RIGHT;
        return IsTextFunction(id);
    }
    return false;
}

// Rewrites an expression tree in place, trying the meanings of an operator in a fixed order:
// operators that become functions, then date arithmetic, then text joins. What remains keeps its
// operator and only its operands are translated. A unary sign stays as written.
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
        // The operator becomes the comma between two arguments, so the operands never have to
        // move. "a / b / c" turns into vr_div(vr_div(a , b) , c), and the call's own parentheses
        // keep the precedence that was parsed.
        Wrap(kids, X.b, X.e, fn + u'(', QStringLiteral(")"));
        Replace(opNode.tok, QStringLiteral(","));
        // PostgreSQL chooses a function by its argument types and does not turn numbers or dates
        // into text by itself. Operands not known to be text are therefore converted first.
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
    if ((op == u'+' || op == u'-') && DateArithmetic(kids, ex, x)) return;
    if (op == u'+') {
        // A chain of + with a text operand joins texts.
        std::vector<int> operands, ops;
        // Flattens the chain without recursion. The right side is pushed before the left, so
        // operands come out left to right. A minus or a parenthesized group ends the flattening
        // and counts as one operand.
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
            // One text operand makes the entire chain a join: "a + b + 'x'" becomes (a || b ||
            // 'x'). The || operator gives Null when either side is Null, as + does in Jet, which
            // is why "&" goes through vr_concat instead.
            Wrap(kids, X.b, X.e, QStringLiteral("("), QStringLiteral(")"));
            for (int o : ops)
                Replace(kids[o].tok, QStringLiteral("||"));
            for (int y : operands) {
                const Ex& Y = ex[y];
                // The engines rank || differently against arithmetic. On SQLite it binds tighter,
                // so "a - b + 'x'" without these parentheses would be read as a - (b || 'x').
                if (Y.kind != Ex::Atom) Wrap(kids, Y.b, Y.e, QStringLiteral("("), QStringLiteral(")"));
                ApplyExpr(kids, ex, y);
            }
            return;
        }
    }
    ApplyExpr(kids, ex, X.l);
    ApplyExpr(kids, ex, X.r);
}

// ---- date arithmetic ----

// The tables the statement names after From, Join, Update and Into (with the lists after From).
void Translator::CollectTables() {
    // Here expect means that the next token may be a table name, and list that commas at listDepth
    // bring further tables. In "From a As x, b Where c In (1, 2)" the comma after x leads to b,
    // while Where ends the list and so keeps the later comma from counting.
    bool list = false, expect = false;
    int depth = 0, listDepth = 0;
    for (int i = 0; i < static_cast<int>(m_t.size()); ++i) {
        const Token& tk = m_t[i];
        if (tk.type == Tk::LParen) ++depth;
        if (tk.type == Tk::RParen) {
            --depth;
            // Leaving the parentheses of a subquery ends its From list, so commas of the
            // surrounding level are not taken for more of its tables.
            if (depth < listDepth) list = false;
        }
        if (tk.type == Tk::Word &&
            (tk.id == K_FROM || tk.id == K_JOIN || tk.id == K_UPDATE || tk.id == K_INTO)) {
            expect = true;
            list = tk.id == K_FROM;
            listDepth = depth;
            continue;
        }
        if (tk.type == Tk::Comma && list && depth == listDepth) {
            expect = true;
            continue;
        }
        if (tk.type == Tk::Word && IsKeywordId(tk.id) && tk.id != K_AS) list = false;
        if (!expect) continue;
        expect = false;
        const bool name =
            tk.type == Tk::Bracket || tk.type == Tk::DQuoted || (tk.type == Tk::Word && !IsKeywordId(tk.id));
        if (!name) continue;
        const QStringView s = Text(i);
        // Names are collected for the statement as a whole, without regard to which SELECT they
        // belong to, and lose their brackets or quotes. KindOf later asks about a column across
        // all of them.
        m_tables << (tk.type == Tk::Word ? s.toString() : s.mid(1, s.size() - 2).toString());
    }
}

// What an operand is: a date (a date column or literal, Now, Date, DateAdd, a date plus days), a
// text, a number, or not known.
ColumnTypes::Kind Translator::KindOf(const Nodes& kids, const std::vector<Ex>& ex, int x) const {
    const Ex& X = ex[x];
    if (X.kind == Ex::Unary) {
        // A negated date is no longer a date, so its kind becomes unknown; numbers and texts keep
        // theirs.
        const ColumnTypes::Kind k = KindOf(kids, ex, X.l);
        return k == ColumnTypes::Date ? ColumnTypes::Unknown : k;
    }
    if (X.kind == Ex::Bin) {
        if (IsOp(kids[X.op], QLatin1String("&"))) return ColumnTypes::Text;
        const ColumnTypes::Kind l = KindOf(kids, ex, X.l), r = KindOf(kids, ex, X.r);
        const bool plus = IsOp(kids[X.op], QLatin1String("+")), minus = IsOp(kids[X.op], QLatin1String("-"));
        // An operand of unknown kind beside a date is taken as a number of days, so "d + x" is a
        // date even when nothing is known of x. Two dates subtracted give a number. "7 - d"
        // matches none of these cases and ends as Unknown.
        if (plus || minus) {
            if (l == ColumnTypes::Date && r == ColumnTypes::Date)
                return minus ? ColumnTypes::Number : ColumnTypes::Unknown;
            if (l == ColumnTypes::Date && r != ColumnTypes::Text) return ColumnTypes::Date;
            if (plus && r == ColumnTypes::Date && l != ColumnTypes::Text) return ColumnTypes::Date;
            if (plus && (l == ColumnTypes::Text || r == ColumnTypes::Text)) return ColumnTypes::Text;
        }
        return l == ColumnTypes::Number && r == ColumnTypes::Number ? ColumnTypes::Number
                                                                    : ColumnTypes::Unknown;
    }
    const Node& n = kids[X.b];
    if (X.e - X.b == 1 && StartsSelect(n)) return KindOfSelect(n);
    if (X.e - X.b == 1 && n.group()) // (expression): its kind, when the group holds one expression
        return KindOfRange(n.kids, 0, static_cast<int>(n.kids.size()));
    if (X.e - X.b == 1 && !n.group()) {
        switch (T(n).type) {
        case Tk::Date:
            return ColumnTypes::Date;
        case Tk::String:
            return ColumnTypes::Text;
        case Tk::Number:
            return ColumnTypes::Number;
        default:
            break;
        }
    }
    if (X.e - X.b == 2 && kids[X.b + 1].group() && IsLeaf(n, Tk::Word)) return KindOfCall(n, kids[X.b + 1]);
    // A column, perhaps qualified: its last name.
    const Node& last = kids[X.e - 1];
    // Only the last part of a qualified name is looked up, since the qualifier may be an alias and
    // m_tables holds no aliases. Without a column source or any collected table the answer is
    // Unknown, and the expression is then translated as ordinary arithmetic.
    if (!m_types || !IsName(last) || m_tables.isEmpty()) return ColumnTypes::Unknown;
    for (int k = X.b; k < X.e; ++k)
        if (!IsName(kids[k]) && !IsLeaf(kids[k], Tk::Dot)) return ColumnTypes::Unknown;
    return m_types->KindOf(m_tables, NameOf(last));
}

ColumnTypes::Kind Translator::KindOfRange(const Nodes& kids, int b, int e) const {
    std::vector<Ex> inner;
    int pos = b;
    const int y = b < e ? ParseExprConst(kids, pos, e, inner) : -1;
    // The expression must fill the range. For "a = b" parsing stops at the "=", pos is not e, and
    // the result is Unknown rather than the kind of a alone.
    return y >= 0 && pos == e ? KindOf(kids, inner, y) : ColumnTypes::Unknown;
}

// A subquery used as a value has the kind of its single column. In "Select Max(d) As m From t"
// From is node 5 and As is node 3, so e drops to 3 and the range [1, 3) holds just Max(d). Without
// a From the list runs to the end of the group.
ColumnTypes::Kind Translator::KindOfSelect(const Node& g) const {
    const int n = static_cast<int>(g.kids.size());
    int from = 1;
    while (from < n && !IsKw(g.kids[from], K_FROM)) ++from;
    int e = from;
    if (e - 2 > 1 && IsKw(g.kids[e - 2], K_AS)) e -= 2; // the value's own name
    if (SplitCommas(g.kids, 1, e).size() != 1) return ColumnTypes::Unknown;
    return KindOfRange(g.kids, 1, e);
}

ColumnTypes::Kind Translator::KindOfCall(const Node& name, const Node& g) const {
    const Id id = T(name).id;
    if (id == F_NOW || id == F_GETDATE || id == F_DATE || id == F_DATEADD) return ColumnTypes::Date;
    if (IsTextFunction(id == K_LEFT ? F_LEFT : id == K_RIGHT ? F_RIGHT : id)) return ColumnTypes::Text;
    // Whatever else is in the rename table counts as a number. A renamed function that gives a
    // date or a text must therefore be recognized by the two tests above, or arithmetic on its
    // result will be translated wrongly.
    if (RenamedFn(id)) return ColumnTypes::Number;
    const auto args = SplitCommas(g.kids, 0, static_cast<int>(g.kids.size()));
    auto kind = [&](size_t k) { return KindOfRange(g.kids, args[k].first, args[k].second); };
    auto isNull = [&](size_t k) {
        return args[k].second - args[k].first == 1 && IsLeaf(g.kids[args[k].first], Tk::Word) &&
               T(g.kids[args[k].first]).id == W_NULL;
    };
    // A choice between values has their kind when they agree (Null goes with any).
    auto either = [&](size_t a, size_t b) {
        if (isNull(a)) return kind(b);
        if (isNull(b)) return kind(a);
        const ColumnTypes::Kind ka = kind(a);
        return ka == kind(b) ? ka : ColumnTypes::Unknown;
    };
    if (id == F_IIF) return args.size() == 3 ? either(1, 2) : ColumnTypes::Unknown;
    if (id == F_NZ) return args.size() == 2 ? either(0, 1) : ColumnTypes::Unknown;
    // Aggregates that give one of the values they read.
    const QString fn = NameOf(name).toLower();
    if (args.size() == 1 && (fn == QLatin1String("max") || fn == QLatin1String("min") ||
                             fn == QLatin1String("first") || fn == QLatin1String("last")))
        return kind(0);
    return ColumnTypes::Unknown;
}

// date ± days and date − date, as the original engine counted them: in days, fractions of a day
// being the time. True when the expression was one of them (and is rewritten).
bool Translator::DateArithmetic(const Nodes& kids, const std::vector<Ex>& ex, int x) {
    // Both kinds are settled before any edit, and the two ways out with false leave the tokens
    // untouched, so ApplyExpr can go on to treat the operator as a text join or plain arithmetic.
    const Ex X = ex[x];
    const bool minus = IsOp(kids[X.op], QLatin1String("-"));
    const ColumnTypes::Kind l = KindOf(kids, ex, X.l), r = KindOf(kids, ex, X.r);
    const Ex L = ex[X.l], R = ex[X.r];
    if (l == ColumnTypes::Date && r == ColumnTypes::Date) {
        if (!minus) return false;
        // Subtracting timestamps gives an interval on PostgreSQL, so its seconds are divided by
        // the length of a day: 36 hours are 129600 seconds, or 1.5. On SQLite julianday already
        // counts in days with fractions.
        if (m_pg) {
            Wrap(kids, X.b, X.e, QStringLiteral("(EXTRACT(EPOCH FROM ("), QStringLiteral(")) / 86400.0)"));
        } else {
            Wrap(kids, X.b, X.e, QStringLiteral("("), QStringLiteral(")"));
            Wrap(kids, L.b, L.e, QStringLiteral("julianday("), QStringLiteral(")"));
            Wrap(kids, R.b, R.e, QStringLiteral("julianday("), QStringLiteral(")"));
        }
    } else if (l == ColumnTypes::Date && r != ColumnTypes::Text) {
        // PostgreSQL adds no bare number to a timestamp, so the days are turned into an interval:
        // 1.5 becomes one day and twelve hours. SQLite adds them to the Julian day number, and
        // datetime() turns the sum back into the "yyyy-MM-dd HH:mm:ss" text that stored dates are
        // compared in.
        if (m_pg) {
            Wrap(kids, X.b, X.e, QStringLiteral("("), QStringLiteral(")"));
            Wrap(kids, R.b, R.e, QStringLiteral("("), QStringLiteral(") * INTERVAL '1 day'"));
        } else {
            Wrap(kids, X.b, X.e, QStringLiteral("datetime("), QStringLiteral(")"));
            Wrap(kids, L.b, L.e, QStringLiteral("julianday("), QStringLiteral(")"));
            Wrap(kids, R.b, R.e, QStringLiteral("("), QStringLiteral(")"));
        }
    } else if (!minus && r == ColumnTypes::Date && l != ColumnTypes::Text) {
        if (m_pg) {
            Wrap(kids, X.b, X.e, QStringLiteral("("), QStringLiteral(")"));
            Wrap(kids, L.b, L.e, QStringLiteral("("), QStringLiteral(") * INTERVAL '1 day'"));
        } else {
            Wrap(kids, X.b, X.e, QStringLiteral("datetime("), QStringLiteral(")"));
            Wrap(kids, L.b, L.e, QStringLiteral("("), QStringLiteral(")"));
            Wrap(kids, R.b, R.e, QStringLiteral("julianday("), QStringLiteral(")"));
        }
    } else {
        return false;
    }
    ApplyExpr(kids, ex, X.l);
    ApplyExpr(kids, ex, X.r);
    return true;
}

void Translator::LeafName(const Node& n, bool alone) {
    const Token& tk = T(n);
    // A locked token already holds its final text. ApplyCall locks the interval word of DateAdd
    // and DateDiff this way before its arguments are walked.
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
        // SQLite reads [name] as it stands; PostgreSQL does not know brackets.
        if (m_pg) Replace(n.tok, QuoteName(NameOf(n), Engine::PostgreSQL));
        break;
    case Tk::Date: {
        const QStringView inner = Text(n.tok).mid(1, tk.end - tk.start - 2);
        DateParts d;
        // A date that does not parse is left as written. On SQLite the literal becomes plain text
        // in the stored form, so comparing texts compares dates; PostgreSQL needs the TIMESTAMP
        // prefix to give the literal a type in arithmetic.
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
    // Calls are tested first because they too start with a word. A group goes back to Range, which
    // handles a subquery as well as a parenthesized expression.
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
    // Parentheses round the whole condition are looked through, but groups inside it are skipped:
    // the comparison in "f(a = b)" does not make the call's result a truth value.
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

// Rewrites a call by replacing its name and punctuation where they stand, then lets process
// translate the arguments. A call with an unexpected number of arguments leaves the switch by
// break and reaches the rename table below.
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
    // argFirst and argLast need at least one node in an argument, so a call with an empty one
    // keeps its form and only its arguments are translated.
    if (emptyArg || T(nameNode).locked) return process();

    switch (id) {
    case F_IIF:
        if (argc != 3) break;
        Replace(nameTok, QStringLiteral("(CASE"));
        Replace(g.tok, QStringLiteral(" WHEN "));
        // The end of an argument's range is the index of the comma after it, so these two lines
        // turn the separators into keywords. "IIf(a > 0, b, c)" becomes (CASE WHEN a > 0 THEN b
        // ELSE c END).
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
            // Both neighbours must fit. In "Where IsNull(x) = True" the next node is "=", so the
            // call has to give a number, -1 or 0, to be compared with the -1 that True becomes.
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
        // These PostgreSQL names take no empty parentheses, so the group's tokens are removed. The
        // date is cast because subtracting two plain dates there gives an integer, from which
        // DateArithmetic's EXTRACT could not take seconds. Precision 0 keeps the time to whole
        // seconds.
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
    case F_CCUR:
        // A value as a money column stores it: the server's money type keeps four places, the file
        // keeps the number as it is given.
        if (argc != 1) break;
        if (m_pg) {
            Replace(nameTok, QStringLiteral("CAST"));
            Replace(g.close, QStringLiteral(" AS vr_money)"));
        } else {
            // Only the name goes; the parentheses stay and still hold the argument together.
            Remove(nameTok);
        }
        return process();
    default:
        break;
    }

    if (id == F_FORMAT && argc == 1) id = F_CSTR;
    const FnRename* fn = RenamedFn(id);
    if (!fn || argc < fn->minArgs || argc > fn->maxArgs) return process();
    Replace(nameTok, QString::fromLatin1(fn->name));
    // The interval is a bare word that would otherwise be translated as a column name. It is
    // replaced by a quoted code and locked so that the later walk leaves it alone. An interval
    // given as a string literal is not touched here.
    if ((id == F_DATEADD || id == F_DATEDIFF) && args[0].second - args[0].first == 1) {
        const Node& iv = g.kids[args[0].first];
        if (IsLeaf(iv, Tk::Word))
            if (const char* code = IntervalCode(Text(iv.tok))) {
                Replace(iv.tok, u'\'' + QString::fromLatin1(code) + u'\'');
                m_t[iv.tok].locked = true;
            }
    }
    if (m_pg) {
        // Bit k says that argument k must be text. InStr depends on the number of arguments: with
        // two, the texts are arguments 0 and 1 (binary 11, 3); with three, a start position comes
        // first and they are 1 and 2 (binary 110, 6).
        unsigned textArgs = fn->textArgs;
        if (id == F_INSTR) textArgs = argc == 2 ? 3u : 6u;
        for (int k = 0; k < argc; ++k)
            if ((textArgs >> k) & 1u && !IsStringLiteral(g.kids, args[k].first, args[k].second)) {
                Pre(argFirst(k), QStringLiteral("vr_cstr("));
                Post(argLast(k), QStringLiteral(")"));
            }
    } else if (fn->textResult) {
        // A function's result does not inherit a column's collation on SQLite and would be
        // compared by case. With NOCASE, a result of "A" still equals 'a', as it does in Jet.
        Post(g.close, QStringLiteral(" COLLATE NOCASE"));
    }
    process();
}

} // namespace vdb::sqlx
