/*
 * Replaces the names in an arithmetic formula by their numbers and evaluates the result. clsCalc
 * keeps the named records in order of addition; its Value puts their numbers into the text and
 * hands that to EvaluateExpr, which runs an ExprParser once. Inside the parser Expr, Term and
 * Factor call one another by precedence and share a read position and a failure flag that is never
 * cleared. A failed evaluation comes out as 0, whereas Item and Remove raise an error for a
 * missing entry.
 */
#include "core/calc_parm.h"

#include "platform/vb/vb_error.h"

#include <charconv>
#include <cmath>

namespace {

// Recursive descent over: expr = term {(+|-) term}; term = factor {(*|/) factor};
// factor = (+|-) factor | number | "(" expr ")".
class ExprParser {
public:
    explicit ExprParser(const QString& text) : m_text(text) {}

    bool Parse(double* result) {
        *result = Expr();
        SkipBlanks();
        // Text left over after a whole expression is a failure: "2 3" stops at the 3.
        if (m_pos != m_text.size()) m_failed = true;
        return !m_failed && std::isfinite(*result);
    }

private:
    // Deep enough for any formula a form holds; guards the stack against hostile text.
    static constexpr int kMaxDepth = 200;

    void SkipBlanks() {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    bool Accept(char16_t c) {
        SkipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    double Fail() {
        m_failed = true;
        return 0;
    }

    double Expr() {
        double v = Term();
        // Looping instead of recursing on the right groups from the left: 10-4-3 is 6-3 = 3.
        while (!m_failed) {
            if (Accept(u'+'))
                v += Term();
            else if (Accept(u'-'))
                v -= Term();
            else
                break;
        }
        return v;
    }

    double Term() {
        double v = Factor();
        while (!m_failed) {
            if (Accept(u'*')) {
                v *= Factor();
            } else if (Accept(u'/')) {
                const double d = Factor();
                if (d == 0) return Fail();
                v /= d;
            } else {
                break;
            }
        }
        return v;
    }

    double Factor() {
        if (m_failed) return 0;
        // Signs and parentheses both nest through here: 199 pairs of parentheses around a number
        // reach depth 200 and pass, one more pair fails. The early return skips the decrement,
        // which does not matter because a failure is final.
        if (++m_depth > kMaxDepth) return Fail();
        double v = 0;
        if (Accept(u'-')) {
            v = -Factor();
        } else if (Accept(u'+')) {
            v = Factor();
        } else if (Accept(u'(')) {
            v = Expr();
            if (!Accept(u')')) v = Fail();
        } else {
            v = Number();
        }
        --m_depth;
        return v;
    }

    double Number() {
        SkipBlanks();
        const qsizetype start = m_pos;
        qsizetype digits = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9')
            ++m_pos, ++digits;
        if (m_pos < m_text.size() && m_text[m_pos] == u'.') {
            ++m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9')
                ++m_pos, ++digits;
        }
        // "5." and ".5" are numbers, a lone "." is not.
        if (digits == 0) return Fail();
        const std::string s = m_text.mid(start, m_pos - start).toStdString();
        double v = 0;
        // from_chars ignores the locale, so the point is the decimal sign on every system; a
        // number too large for a double gives an error code and fails.
        const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
        if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return Fail();
        return v;
    }

    const QString& m_text;
    qsizetype m_pos = 0;
    int m_depth = 0;
    bool m_failed = false;
};

// The plain decimal form (never an exponent), which the evaluator reads back exactly.
QString PlainNumber(double v) {
    // The fixed form of a finite double takes fewer than 350 characters, so the buffer is large
    // enough. An exponent would end the parse, since Number stops at the "e" of "1e5".
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return QString::fromLatin1(buf, res.ptr - buf);
}

QString KeyOf(const QString& name) {
    return name.toUpper() + u'K';
}

} // namespace

double EvaluateExpr(const QString& text, bool* ok) {
    double result = 0;
    const bool good = ExprParser(text).Parse(&result);
    if (ok) *ok = good;
    return good ? result : 0;
}

void clsCalc::Add(QString& sName, double dValue) {
    auto record = std::make_shared<clsCalcParm>();
    record->name = sName;
    record->Value = dValue;
    // Done after the record took its name, so the record keeps the caller's spelling.
    sName = sName.toUpper();
    if (const qsizetype i = IndexOfKey(KeyOf(sName)); i >= 0) m_items.removeAt(i);
    m_items.append(std::move(record));
}

void clsCalc::Add(const QString& sName, double dValue) {
    QString name = sName;
    Add(name, dValue);
}

qsizetype clsCalc::IndexOfKey(const QString& key) const {
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (KeyOf(m_items[i]->name).compare(key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

clsCalc::Record clsCalc::Item(const QVariant& IndexKey) const {
    const qsizetype i = IndexOfKey(IndexKey.toString() + u'K');
    if (i < 0) vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无效的过程调用或参数"));
    return m_items[i];
}

void clsCalc::Remove(const QVariant& vntIndex) {
    const int type = vntIndex.typeId();
    // Text is a key even when it looks like a number: "2" is looked up as a key, while 2 is a
    // position.
    const bool byKey =
        type == QMetaType::QString || type == QMetaType::QChar || type == QMetaType::QByteArray;
    if (!byKey && vntIndex.canConvert<double>()) {
        const qsizetype position = qRound64(vntIndex.toDouble());
        if (position < 1 || position > m_items.size())
            vb::Err().Raise(vb::ErrNo::SubscriptOutOfRange, QStringLiteral("下标越界"));
        m_items.removeAt(position - 1);
        return;
    }
    const qsizetype i = IndexOfKey(vntIndex.toString());
    if (i < 0) vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无效的过程调用或参数"));
    m_items.removeAt(i);
}

double clsCalc::Value(QString& sExpr) const {
    // A lone letter is taken for no formula at all.
    if (sExpr.size() == 1 && !(sExpr[0] >= u'0' && sExpr[0] <= u'9')) return 0;
    sExpr = sExpr.toUpper();
    sExpr.remove(u' ');

    // Each operand ends up between CRs, so a name only ever matches a whole operand.
    QString work = sExpr;
    // With A = -2, "3-A" is cut into the operands 3 and A, then becomes "3--2", which the parser
    // reads as 3-(-2) = 5. A replacement takes the CRs around the name with it, so a later name
    // cannot match the inserted number.
    for (const char16_t op : {u'+', u'-', u'*', u'/', u'(', u')'})
        work.replace(QChar(op), QString(u'\r') + QChar(op) + u'\r');
    work = u'\r' + work + u'\r';
    for (const Record& r : m_items) {
        if (r->name.isEmpty()) continue; // it would match the CR pair between two operators
        const QString value = PlainNumber(r->Value);
        work.replace(u'\r' + r->name + u'\r', value, Qt::CaseSensitive);
        work.replace(u'\r' + r->name.toUpper() + u'\r', value, Qt::CaseSensitive);
    }
    work.remove(u'\r');
    work.remove(u'\n');
    if (work.trimmed().isEmpty()) return 0;
    return EvaluateExpr(work);
}

double clsCalc::Value(const QString& sExpr) const {
    QString expr = sExpr;
    return Value(expr);
}

bool clsCalc::Exist(const QVariant& sParm) const {
    const QString wanted = sParm.toString().toLower();
    for (const Record& r : m_items)
        if (r->name.toLower() == wanted) return true;
    return false;
}

clsCalc clsCalc::Clone() const {
    clsCalc copy;
    // The copy gets records of its own, built from name and Value, so replacing a value in one
    // object leaves the other alone.
    for (const Record& r : m_items)
        copy.Add(QString(r->name), r->Value);
    return copy;
}
