/*
 * Reads a formula text, computes it and rewrites its cell references. Tokenize cuts the text into
 * tokens; Evaluator walks them by recursive descent and fetches cell texts through the callbacks
 * of FormulaContext, which may compute further formulas in turn. A FormulaFail thrown on the way
 * ends the evaluation, and EvaluateFormula turns it into a failed result. FormulaUsesPage and
 * MapFormulaRefs work on the same tokens without evaluating. Functions added at run time live in
 * one shared table behind a lock.
 */
#include "platform/report/rpt_formula.h"

#include "platform/report/rpt_sheet.h"
#include "platform/vb/plain_number.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <cmath>
#include <stdexcept>

namespace vrpt {

namespace {

struct FormulaFail : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Use it only while holding gFunctionLock. The keys are lower case, as apply() looks them up that
// way.
QHash<QString, ReportFunction>& RegisteredFunctions() {
    static QHash<QString, ReportFunction> fns;
    return fns;
}
QMutex gFunctionLock;

// A value while evaluating: a number, a text or a range of cells.
struct FVal {
    enum Kind { Num, Str, Range } kind = Num;
    double num = 0;
    QString str;
    // Columns are x and rows are y. An invalid rectangle means a range without cells.
    QRect range;
    static FVal N(double v) { FVal f; f.num = v; return f; }
    static FVal S(QString s) { FVal f; f.kind = Str; f.str = std::move(s); return f; }
};

enum class Tok { End, Num, Str, Ref, Name, Op, LParen, RParen, Comma, Colon };

struct Token {
    Tok kind = Tok::End;
    QString text;
    double num = 0;
    int row = 0, col = 0;
    // The token covers the characters from pos up to but not including end; MapFormulaRefs cuts
    // the text by these.
    int pos = 0, end = 0;
};

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '@' || c == '.'; }

// A reference at pos: optional $, letters, optional $, digits; not followed by a name character or "(".
bool ReadRef(const QString& s, int pos, int* end, int* row, int* col) {
    int i = pos;
    // A $ is skipped and not recorded, so $A$5 and A5 are the same reference.
    if (i < s.size() && s[i] == '$') ++i;
    const int l0 = i;
    while (i < s.size() && s[i].toLatin1() && std::isalpha(s[i].toLatin1())) ++i;
    if (i == l0 || i - l0 > 3) return false;
    const QString letters = s.mid(l0, i - l0);
    if (i < s.size() && s[i] == '$') ++i;
    const int d0 = i;
    while (i < s.size() && s[i].isDigit()) ++i;
    if (i == d0 || i - d0 > 7) return false;
    // Leaves LOG10( and A1_x to be read as names.
    if (i < s.size() && (IsNameChar(s[i]) || s[i] == '(')) return false;
    *row = s.mid(d0, i - d0).toInt();
    *col = ColumnFromLetters(letters);
    *end = i;
    // Row 0 is let through: as the end of a range, as in B5:B0, it means down to the last filled
    // row.
    return *col > 0;
}

std::vector<Token> Tokenize(const QString& s) {
    std::vector<Token> out;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) { ++i; continue; }
        Token t;
        t.pos = i;
        if (c == '"') {
            QString text;
            ++i;
            for (;;) {
                if (i >= s.size()) throw FormulaFail("文本缺少结束引号");
                if (s[i] == '"') {
                    // A doubled quote inside a text stands for one quote character.
                    if (i + 1 < s.size() && s[i + 1] == '"') { text += '"'; i += 2; continue; }
                    ++i;
                    break;
                }
                text += s[i++];
            }
            t.kind = Tok::Str;
            t.text = text;
        } else if (c.isDigit() || (c == '.' && i + 1 < s.size() && s[i + 1].isDigit())) {
            int j = i;
            while (j < s.size() && (s[j].isDigit() || s[j] == '.')) ++j;
            // The exponent is taken only with a digit after it: 1e-5 is one number, while 2e is
            // the number 2 followed by the name e.
            if (j < s.size() && (s[j] == 'e' || s[j] == 'E') && j + 1 < s.size() &&
                (s[j + 1].isDigit() || ((s[j + 1] == '-' || s[j + 1] == '+') && j + 2 < s.size() && s[j + 2].isDigit()))) {
                j += 2;
                while (j < s.size() && s[j].isDigit()) ++j;
            }
            bool ok = false;
            t.kind = Tok::Num;
            t.num = vb::ToDouble(QStringView(s).mid(i, j - i), &ok);
            if (!ok) throw FormulaFail("数字有误");
            i = j;
        } else if (int end, row, col; ReadRef(s, i, &end, &row, &col)) {
            t.kind = Tok::Ref;
            t.row = row;
            t.col = col;
            t.text = s.mid(i, end - i);
            i = end;
        } else if (c.isLetter() || c == '_' || c == '@') {
            int j = i;
            while (j < s.size() && IsNameChar(s[j])) ++j;
            t.kind = Tok::Name;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == '(') { t.kind = Tok::LParen; ++i; }
        else if (c == ')') { t.kind = Tok::RParen; ++i; }
        else if (c == ',') { t.kind = Tok::Comma; ++i; }
        else if (c == ':') { t.kind = Tok::Colon; ++i; }
        else if (c == '<' && i + 1 < s.size() && (s[i + 1] == '>' || s[i + 1] == '=')) {
            // Two-character operators are taken before single ones, otherwise <= would fall apart
            // into < and =.
            t.kind = Tok::Op; t.text = s.mid(i, 2); i += 2;
        } else if (c == '>' && i + 1 < s.size() && s[i + 1] == '=') {
            t.kind = Tok::Op; t.text = s.mid(i, 2); i += 2;
        } else if (QStringLiteral("&+-*/^=<>").contains(c)) {
            t.kind = Tok::Op; t.text = c; ++i;
        } else {
            throw FormulaFail("无法识别的字符");
        }
        t.end = i;
        out.push_back(t);
    }
    // The closing End token lets the evaluator look at the next token without checking the length.
    Token end;
    end.pos = end.end = int(s.size());
    out.push_back(end);
    return out;
}

// One method per level of precedence, loosest first: comparison, concat, additive, term, power,
// unary, primary. Each hands over to the next tighter level for its first operand, so 1+2*3&"x"
// gives 7x. The tokens and the context are held by reference and must outlive the evaluator.
class Evaluator {
public:
    Evaluator(const std::vector<Token>& toks, const FormulaContext& ctx) : m_t(toks), m_ctx(ctx) {}

    FVal run() {
        FVal v = comparison();
        if (peek().kind != Tok::End) throw FormulaFail("公式多余的内容");
        return v;
    }

private:
    const Token& peek() const { return m_t[m_i]; }
    // Taking the End token leaves m_i past the list, so a caller that may meet it has to throw, as
    // primary() and the bracket checks do.
    const Token& take() { return m_t[m_i++]; }
    bool isOp(const char* op) const { return peek().kind == Tok::Op && peek().text == QLatin1String(op); }

    FVal comparison() {
        FVal a = concat();
        while (peek().kind == Tok::Op &&
               (peek().text == "=" || peek().text == "<>" || peek().text == "<" || peek().text == ">" ||
                peek().text == "<=" || peek().text == ">=")) {
            const QString op = take().text;
            FVal b = concat();
            int cmp;
            double x, y;
            // Numbers are compared as numbers even when they come as text, so a cell holding 10 is
            // greater than 9. An empty text is not taken as 0 here, so an empty cell differs from
            // 0. Anything else is compared as text without regard to case.
            if (asNumber(a, &x, false) && asNumber(b, &y, false)) cmp = x < y ? -1 : (x > y ? 1 : 0);
            else cmp = QString::compare(asText(a), asText(b), Qt::CaseInsensitive);
            bool r = op == "=" ? cmp == 0 : op == "<>" ? cmp != 0 : op == "<" ? cmp < 0 : op == ">" ? cmp > 0
                                                         : op == "<=" ? cmp <= 0 : cmp >= 0;
            a = FVal::N(r ? 1 : 0);
        }
        return a;
    }
    FVal concat() {
        FVal a = additive();
        while (isOp("&")) {
            take();
            FVal b = additive();
            a = FVal::S(asText(a) + asText(b));
        }
        return a;
    }
    FVal additive() {
        FVal a = term();
        while (isOp("+") || isOp("-")) {
            const bool plus = take().text == "+";
            FVal b = term();
            a = FVal::N(plus ? num(a) + num(b) : num(a) - num(b));
        }
        return a;
    }
    FVal term() {
        FVal a = power();
        while (isOp("*") || isOp("/")) {
            const bool times = take().text == "*";
            FVal b = power();
            // An empty cell counts as 0, so dividing by one ends here as well.
            if (!times && num(b) == 0) throw FormulaFail("除数为零");
            a = FVal::N(times ? num(a) * num(b) : num(a) / num(b));
        }
        return a;
    }
    FVal power() {
        FVal a = unary();
        if (isOp("^")) {
            take();
            // The right side calls power() again, so 2^3^2 is 2^9 = 512. The sign belongs to the
            // base: -2^2 is 4.
            FVal b = power();
            a = FVal::N(std::pow(num(a), num(b)));
        }
        return a;
    }
    FVal unary() {
        if (isOp("-")) { take(); return FVal::N(-num(unary())); }
        if (isOp("+")) { take(); return FVal::N(num(unary())); }
        return primary();
    }
    FVal primary() {
        const Token& t = take();
        switch (t.kind) {
        case Tok::Num: return FVal::N(t.num);
        case Tok::Str: return FVal::S(t.text);
        case Tok::LParen: {
            FVal v = comparison();
            if (take().kind != Tok::RParen) throw FormulaFail("缺少右括号");
            return v;
        }
        case Tok::Ref: {
            if (peek().kind == Tok::Colon) {
                take();
                const Token& e = take();
                if (e.kind != Tok::Ref) throw FormulaFail("区域有误");
                QRect r(QPoint(std::min(t.col, e.col), t.row), QPoint(std::max(t.col, e.col), e.row));
                if (e.row == 0) {
                    // Down to the last filled row above the formula's own cell.
                    int last = 0;
                    // The search starts above the formula's own row, so the formula does not read
                    // itself. Over several columns the longest one sets the end.
                    for (int c = r.left(); c <= r.right(); ++c)
                        last = std::max(last, m_ctx.lastFilledAbove ? m_ctx.lastFilledAbove(c, m_ctx.row - 1) : 0);
                    // For B5:B0 with the last filled row 8 the range is B5:B8. With nothing filled
                    // from row 5 on, the bottom becomes 4, which the check below turns into an
                    // empty range.
                    r.setBottom(std::max(last, t.row - 1));
                    r.setTop(t.row);
                }
                FVal v;
                v.kind = FVal::Range;
                v.range = r.normalized();
                if (r.bottom() < r.top()) v.range = QRect(); // nothing filled yet
                return v;
            }
            return FVal::S(cellText(t.row, t.col));
        }
        case Tok::Name: {
            if (peek().kind == Tok::LParen) return call(t.text);
            const QString n = t.text.toLower();
            if (n == "true") return FVal::N(1);
            if (n == "false") return FVal::N(0);
            throw FormulaFail("未知的名称");
        }
        default: throw FormulaFail("公式不完整");
        }
    }

    FVal call(const QString& name) {
        take(); // (
        std::vector<FVal> args;
        if (peek().kind != Tok::RParen) {
            for (;;) {
                // Each argument is evaluated before the function runs, including the branch an If
                // does not choose.
                args.push_back(comparison());
                if (peek().kind == Tok::Comma) { take(); continue; }
                break;
            }
        }
        if (take().kind != Tok::RParen) throw FormulaFail("缺少右括号");
        return apply(name.toLower(), args);
    }

    QString cellText(int row, int col) const {
        // A direct self-reference gets its own message here, before the caller's check for circles
        // sees it.
        if (row == m_ctx.row && col == m_ctx.col) throw FormulaFail("公式引用了自身");
        return m_ctx.cellText ? m_ctx.cellText(row, col) : QString();
    }
    static bool asNumber(const FVal& v, double* out, bool emptyIsZero = true) {
        if (v.kind == FVal::Num) { *out = v.num; return true; }
        if (v.kind == FVal::Str) {
            if (v.str.trimmed().isEmpty()) { *out = 0; return emptyIsZero; }
            return TextToNumber(v.str, out);
        }
        return false;
    }
    double num(const FVal& v) const {
        if (v.kind == FVal::Range) {
            if (v.range.width() == 1 && v.range.height() == 1) {
                double d;
                if (asNumber(FVal::S(cellText(v.range.top(), v.range.left())), &d)) return d;
            }
            throw FormulaFail("区域不能作为数值");
        }
        double d;
        if (!asNumber(v, &d)) throw FormulaFail("不是数值");
        return d;
    }
    QString asText(const FVal& v) const {
        if (v.kind == FVal::Num) return NumberText(v.num);
        // A range used as text stands for its top left cell.
        if (v.kind == FVal::Range) return v.range.isValid() ? cellText(v.range.top(), v.range.left()) : QString();
        return v.str;
    }
    // The numbers of the arguments: every numeric cell of a range, every argument that is a number.
    std::vector<double> numbers(const std::vector<FVal>& args, int* counted = nullptr) const {
        std::vector<double> out;
        for (const FVal& a : args) {
            if (a.kind == FVal::Range) {
                if (!a.range.isValid()) continue;
                for (int r = a.range.top(); r <= a.range.bottom(); ++r)
                    for (int c = a.range.left(); c <= a.range.right(); ++c) {
                        double d;
                        const QString t = cellText(r, c);
                        // Blank and non-numeric cells of a range are skipped, while a single
                        // argument has to be a number and counts as 0 when blank. For an empty A1,
                        // Count(A1:A1) is therefore 0 and Count(A1) is 1.
                        if (!t.trimmed().isEmpty() && TextToNumber(t, &d)) out.push_back(d);
                    }
            } else {
                out.push_back(num(a));
            }
        }
        if (counted) *counted = int(out.size());
        return out;
    }
    void needArgs(const std::vector<FVal>& args, size_t lo, size_t hi) const {
        if (args.size() < lo || args.size() > hi) throw FormulaFail("函数的参数个数有误");
    }

    // Names arrive in lower case from call(). The built-in functions are tested before the
    // registered table, so registering a function under a built-in name has no effect on formulas.
    FVal apply(const QString& f, const std::vector<FVal>& args) {
        if (f == "sum") { double s = 0; for (double d : numbers(args)) s += d; return FVal::N(s); }
        if (f == "avg" || f == "average") {
            const auto v = numbers(args);
            if (v.empty()) throw FormulaFail("没有可求平均的数值");
            double s = 0; for (double d : v) s += d;
            return FVal::N(s / double(v.size()));
        }
        if (f == "count") return FVal::N(double(numbers(args).size()));
        if (f == "max" || f == "min") {
            const auto v = numbers(args);
            if (v.empty()) return FVal::N(0);
            return FVal::N(f == "max" ? *std::max_element(v.begin(), v.end()) : *std::min_element(v.begin(), v.end()));
        }
        if (f == "round") {
            needArgs(args, 1, 2);
            const double p = std::pow(10.0, args.size() > 1 ? std::round(num(args[1])) : 0);
            const double x = num(args[0]) * p;
            // The small push makes up for binary fractions: 1.005 * 100 comes out just below
            // 100.5, and without it Round(1.005, 2) would give 1 instead of 1.01. Negative numbers
            // are pushed the other way. Negative digits work too: Round(1234, -2) is 1200.
            return FVal::N(std::round(x + (x >= 0 ? 1e-9 : -1e-9)) / p);
        }
        if (f == "if" || f == "iif") {
            needArgs(args, 2, 3);
            const bool c = num(args[0]) != 0;
            if (c) return args[1];
            return args.size() > 2 ? args[2] : FVal::S(QString());
        }
        if (f == "abs") { needArgs(args, 1, 1); return FVal::N(std::fabs(num(args[0]))); }
        // Rounds down, so Int(-2.5) is -3.
        if (f == "int") { needArgs(args, 1, 1); return FVal::N(std::floor(num(args[0]))); }
        if (f == "len") { needArgs(args, 1, 1); return FVal::N(double(asText(args[0]).size())); }
        if (f == "left" || f == "right") {
            needArgs(args, 2, 2);
            const int n = std::max(0, int(num(args[1])));
            const QString s = asText(args[0]);
            return FVal::S(f == "left" ? s.left(n) : s.right(n));
        }
        if (f == "mid") {
            needArgs(args, 2, 3);
            // Positions count from 1: Mid("abcdef", 2, 3) is bcd. A start below 1 is taken as 1, a
            // negative length as 0.
            const int start = std::max(1, int(num(args[1])));
            const QString s = asText(args[0]);
            return FVal::S(args.size() > 2 ? s.mid(start - 1, std::max(0, int(num(args[2])))) : s.mid(start - 1));
        }
        if (f == "upper") { needArgs(args, 1, 1); return FVal::S(asText(args[0]).toUpper()); }
        if (f == "lower") { needArgs(args, 1, 1); return FVal::S(asText(args[0]).toLower()); }
        if (f == "trim") { needArgs(args, 1, 1); return FVal::S(asText(args[0]).trimmed()); }
        if (f == "now") { needArgs(args, 0, 0); return FVal::S(QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss")); }
        if (f == "today" || f == "date") { needArgs(args, 0, 0); return FVal::S(QDate::currentDate().toString("yyyy-MM-dd")); }
        if (f == "page") { needArgs(args, 0, 0); return FVal::N(m_ctx.page); }
        if (f == "maxpage") { needArgs(args, 0, 0); return FVal::N(m_ctx.maxPage); }
        if (f == "fieldpagecount") {
            needArgs(args, 1, 2);
            QString field = asText(args[0]);
            if (field.startsWith('@')) field.remove(0, 1);
            if (field.isEmpty()) throw FormulaFail("分页小计缺少字段");
            if (!m_ctx.pageSum) throw FormulaFail("没有绑定的明细数据");
            return FVal::N(m_ctx.pageSum(field));
        }
        ReportFunction fn;
        {
            // The lock covers only the copying, so a registered function runs without it and may
            // itself register or list functions.
            QMutexLocker lock(&gFunctionLock);
            fn = RegisteredFunctions().value(f);
        }
        if (fn) {
            QVariantList vs;
            // Cell references arrive as text even when they hold a number, and a range as the text
            // of its first cell; only computed or written numbers are passed as doubles.
            for (const FVal& a : args) {
                if (a.kind == FVal::Num) vs << a.num;
                else vs << asText(a);
            }
            const QVariant r = fn(vs);
            if (r.typeId() == QMetaType::Double || r.typeId() == QMetaType::Int || r.typeId() == QMetaType::LongLong)
                return FVal::N(r.toDouble());
            return FVal::S(r.toString());
        }
        throw FormulaFail("未知的函数");
    }

    const std::vector<Token>& m_t;
    const FormulaContext& m_ctx;
    size_t m_i = 0;
};

QString StripEquals(const QString& f) {
    QString s = f.trimmed();
    if (s.startsWith('=')) s.remove(0, 1);
    return s;
}

} // namespace

QString FormulaResult::text() const {
    if (!ok) return kFormulaError;
    if (value.typeId() == QMetaType::Double) return NumberText(value.toDouble());
    return value.toString();
}

QString NumberText(double v) {
    // Infinity and NaN, which a power can give, have no text of their own and show as the error.
    if (!std::isfinite(v)) return kFormulaError;
    // Within 1e-9 of a whole number the remainder is taken as rounding noise: 2.9999999999 shows
    // as 3. The limit of 1e15 keeps the value well inside qint64.
    if (std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 1e15) return QString::number(qint64(std::llround(v)));
    // Ten decimals with the trailing zeros cut, so 0.1 + 0.2 shows as 0.3. The cutting stops at
    // the decimal point, so the zeros of a large whole number stay.
    QString s = QString::number(v, 'f', 10);
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
    return s;
}

bool TextToNumber(const QString& text, double* v) {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // Group separators are dropped, so 1,234.5 reads as 1234.5 and thousands-formatted text can be
    // read back.
    t.remove(',');
    bool ok = false;
    const double d = vb::ToDouble(t, &ok);
    if (ok && v) *v = d;
    return ok;
}

FormulaResult EvaluateFormula(const QString& formula, const FormulaContext& ctx) {
    FormulaResult r;
    try {
        const std::vector<Token> toks = Tokenize(StripEquals(formula));
        if (toks.size() == 1) {
            r.value = QString();
            return r;
        }
        Evaluator ev(toks, ctx);
        const FVal v = ev.run();
        if (v.kind == FVal::Num) r.value = v.num;
        else if (v.kind == FVal::Str) r.value = v.str;
        else r.value = v.range.isValid() && ctx.cellText ? ctx.cellText(v.range.top(), v.range.left()) : QString();
    } catch (const FormulaFail& e) {
        r.ok = false;
        r.error = QString::fromUtf8(e.what());
    }
    return r;
}

bool FormulaUsesPage(const QString& formula) {
    try {
        for (const Token& t : Tokenize(StripEquals(formula))) {
            // The name alone decides; the word page inside a quoted text is a different token and
            // does not count. A formula that merely refers to a page-dependent cell gives false.
            if (t.kind != Tok::Name) continue;
            const QString n = t.text.toLower();
            if (n == "page" || n == "maxpage" || n == "fieldpagecount") return true;
        }
    } catch (const FormulaFail&) {
    }
    // A formula that cannot be cut into tokens ends here too, so it is computed with the ordinary
    // ones and fails there.
    return false;
}

QString MapFormulaRefs(const QString& formula, const std::function<QRect(const QRect&, bool)>& map) {
    std::vector<Token> toks;
    try {
        toks = Tokenize(formula.trimmed().startsWith('=') ? formula.trimmed().mid(1) : formula);
    } catch (const FormulaFail&) {
        return formula; // a broken formula stays as it is and fails when computed
    }
    // Has to be cut exactly like the text given to Tokenize, as the token offsets count into it.
    // The mapped formula therefore comes back without its leading =.
    const QString src = formula.trimmed().startsWith('=') ? formula.trimmed().mid(1) : formula;
    QString out;
    int copied = 0;
    auto refText = [](int row, int col) { return ColumnLetters(col) + QString::number(row); };
    for (size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].kind != Tok::Ref) continue;
        const bool range = i + 2 < toks.size() && toks[i + 1].kind == Tok::Colon && toks[i + 2].kind == Tok::Ref;
        QRect r;
        int end;
        if (range) {
            r = QRect(QPoint(toks[i].col, toks[i].row), QPoint(toks[i + 2].col, toks[i + 2].row));
            end = toks[i + 2].end;
        } else {
            r = QRect(toks[i].col, toks[i].row, 1, 1);
            end = toks[i].end;
        }
        const bool openEnd = range && toks[i + 2].row == 0; // "to the last filled row" stays so
        // An open end is kept out of the mapping: only the start row is mapped and 0 is written
        // back. With four rows added above, B8:B0 becomes B12:B0.
        QRect m = map(openEnd ? QRect(QPoint(r.left(), r.top()), QPoint(r.right(), r.top())) : r, range);
        out += src.mid(copied, toks[i].pos - copied);
        if (range)
            out += refText(m.top(), m.left()) + ':' + refText(openEnd ? 0 : m.bottom(), m.right());
        else
            out += refText(m.top(), m.left());
        copied = end;
        if (range) i += 2;
    }
    out += src.mid(copied);
    return out;
}

void RegisterReportFunction(const QString& name, ReportFunction fn) {
    QMutexLocker lock(&gFunctionLock);
    // A second registration under the same name replaces the first.
    RegisteredFunctions().insert(name.toLower(), std::move(fn));
}

QStringList FunctionNames() {
    // This list is kept by hand beside apply(); the aliases Average, IIf and Date work in formulas
    // but are not listed.
    QStringList names{"Sum", "Avg", "Count", "Max", "Min", "Round", "If", "Abs", "Int", "Len", "Left", "Right",
                      "Mid", "Upper", "Lower", "Trim", "Now", "Today", "Page", "MaxPage", "FieldPageCount"};
    QMutexLocker lock(&gFunctionLock);
    QStringList extra;
    for (auto it = RegisteredFunctions().cbegin(); it != RegisteredFunctions().cend(); ++it) extra << it.key();
    extra.sort();
    for (const QString& e : extra) {
        // Shown as registered names in their usual capitals.
        if (e == "moneytochinese") names << "MoneyToChinese";
        else names << e;
    }
    return names;
}

} // namespace vrpt
