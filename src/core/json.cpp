/*
 * Turns JSON text into a tree of variants and such a tree back into JSON text. Parsing starts at
 * Parse, which empties the shared error text and lets a one-use reader descend recursively from
 * the outer object or array, moving a single position through the text. Most faults add a line to
 * the error text and end the container they occur in, so the caller gets whatever was read and has
 * to look at ParseErrorText. Writing recurses over the value in the same way, but reports its
 * failures by throwing. Both directions limit how deep values may nest.
 */
#include "json.h"

#include "core/string_builder.h"
#include "platform/vb/vb_error.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <charconv>
#include <cmath>

namespace {

// One text for all parses: Parse empties it and the reader adds to it, so a caller must fetch it
// before the next Parse starts.
QString& errorText() {
    static QString text;
    return text;
}

// Deeper trees would only come from hostile or broken input and would exhaust the stack.
constexpr int kMaxDepth = 1000;

[[noreturn]] void tooDeep() {
    throw vb::VbError(28, QStringLiteral("Out of stack space"));
}

// Holds only a reference to the text, which must outlive the reader. Each read method starts at
// the current position and leaves it just after what it took; a literal it cannot recognise leaves
// the position unmoved.
class Reader {
public:
    explicit Reader(const QString& text) : s(text), len(int(text.size())) {}

    // Only an object or an array may be outermost; a bare string or number gives an invalid
    // variant and "Invalid JSON". Text after the closing bracket is not looked at.
    QVariant parse() {
        skip();
        if (cur() == '{') return vbv::FromObject(readObject());
        if (cur() == '[') return vbv::FromObject(readArray());
        errorText() = QStringLiteral("Invalid JSON");
        return {};
    }

private:
    const QString& s;
    const int len;
    // Since positions count from 1, the character at pos is s[pos - 1], and pos > len means the
    // text is used up.
    int pos = 1; // 1-based
    int depth = 0;
    bool abort = false; // set when the nesting cap was hit: every open reader stops

    // Gives -1 outside the text, which equals no character, so callers can compare without
    // checking the range first.
    int cur() const { return pos >= 1 && pos <= len ? s[pos - 1].unicode() : -1; }
    QString midFrom(int p, int n = -1) const { return p > len ? QString() : s.mid(p - 1, n); }
    // Appends rather than assigns, so one parse can collect several messages, each ended by CR LF.
    static void line(const QString& text) { errorText() += text + QStringLiteral("\r\n"); }

    // Blanks, "(" and ")", line comments and block comments.
    void skip() {
        bool pending = false, inComment = false, block = false;
        for (; pos <= len; ++pos) {
            const int c = cur();
            switch (c) {
            case '\r':
            case '\n':
                // A line end finishes a line comment but not a block comment.
                if (!block) pending = inComment = false;
                break;
            case '\t':
            case ' ':
            case '(':
            case ')':
                break;
            case '/':
                if (!block) {
                    if (pending) {
                        pending = false;
                        inComment = true;
                    } else {
                        pending = true;
                        inComment = block = false;
                    }
                } else if (pending) {
                    block = pending = inComment = false;
                }
                break;
            case '*':
                if (pending) {
                    pending = false;
                    inComment = block = true;
                } else {
                    pending = true;
                }
                break;
            default:
                // Stops on the first character that is neither blank nor comment, without passing
                // it, so callers can test cur() straight away.
                if (!inComment) return;
            }
        }
    }

    // Counts open containers for as long as their reader runs: the 1000th is still read, the
    // 1001st throws.
    struct DepthGuard {
        Reader& r;
        explicit DepthGuard(Reader& reader) : r(reader) {
            if (++r.depth > kMaxDepth) {
                // A destructor does not run for an object whose constructor threw, so the count is
                // put back here.
                --r.depth;
                // The throw is caught by the container directly around this one; the flag makes
                // the containers further out stop too, instead of reading on from the middle of
                // the text.
                r.abort = true;
                tooDeep();
            }
        }
        ~DepthGuard() { --r.depth; }
    };

    QVariant readValue() {
        skip();
        switch (cur()) {
        case '{':
            return vbv::FromObject(readObject());
        case '[':
            return vbv::FromObject(readArray());
        case '"':
        case '\'':
            return readString();
        case 't':
        case 'f':
            return readBool();
        case 'n':
            return readNull();
        default:
            return readNumber();
        }
    }

    // Each round reads one key and value. readKey takes at least one character whenever text is
    // left, so the loop cannot stand still on broken input.
    DictionaryPtr readObject() {
        DepthGuard guard(*this);
        auto dict = std::make_shared<Dictionary>();
        ++pos;
        while (!abort) {
            skip();
            if (cur() == '}') {
                ++pos;
                break;
            }
            // A comma is passed where there is one but not demanded: {"a":1 "b":2} reads like the
            // same text with a comma.
            if (cur() == ',') {
                ++pos;
                skip();
            }
            if (pos > len) {
                line(QStringLiteral("Missing '}': ") + s.right(20));
                break;
            }
            QString key;
            // An error thrown by the value or by Add ends this object only; the pairs added before
            // it stay, and the message names the key.
            try {
                key = readKey();
                dict->Add(key, readValue());
            } catch (const vb::VbError& e) {
                line(e.Description() + QStringLiteral(": ") + key);
                break;
            }
        }
        return dict;
    }

    CollectionPtr readArray() {
        DepthGuard guard(*this);
        auto list = std::make_shared<Collection>();
        ++pos;
        while (!abort) {
            skip();
            if (cur() == ']') {
                ++pos;
                break;
            }
            if (cur() == ',') {
                ++pos;
                skip();
            }
            if (pos > len) {
                line(QStringLiteral("Missing ']': ") + s.right(20));
                break;
            }
            // Taken after the blanks are skipped, so an unchanged position later means the value
            // itself took no characters.
            const int before = pos;
            try {
                list->Add(readValue());
            } catch (const vb::VbError& e) {
                line(e.Description() + QStringLiteral(": ") + midFrom(pos, 20));
                break;
            }
            // A broken literal leaves the position where it was: reading on would meet it again.
            if (pos == before) break;
        }
        return list;
    }

    // Takes quoted and bare keys: {a:1} gives "a". Plain blanks are dropped even between quotes,
    // and a colon ends the key only outside them.
    QString readKey() {
        skip();
        bool dq = false, sq = false;
        QString key;
        while (pos <= len) {
            const int c = cur();
            if (c == '"' || c == '\'') {
                ++pos;
                // The two quote kinds are tracked apart, and the colon ends the key only when
                // neither is open.
                bool& flag = c == '"' ? dq : sq;
                flag = !flag;
                if (!flag) {
                    skip();
                    // The colon is only checked here and is consumed by the next round of the
                    // loop. If it is missing, the key is still returned: {"a" 1} adds a message
                    // and stores 1 under "a".
                    if (cur() != ':') {
                        line(QStringLiteral("Invalid Key at position %1 : %2").arg(pos).arg(key));
                        return key;
                    }
                }
            } else if (c == '\\' && (dq || sq)) {
                // Quoted keys take the escapes of strings, so the writer can give any key.
                ++pos;
                readEscape(key);
            } else if (c == ':') {
                ++pos;
                if (!dq && !sq) return key;
                key += QChar(u':');
            } else if (c == '\r' || c == '\n' || c == '\t' || c == ' ') {
                ++pos;
            } else {
                key += s[pos - 1];
                ++pos;
            }
        }
        return key;
    }

    // After a backslash: the escaped character goes to out. An unknown escape drops the backslash
    // and leaves the character to be read as it stands.
    void readEscape(QString& out) {
        switch (cur()) {
        case '"':
        case '\\':
        case '/':
        case '\'':
            out += s[pos - 1];
            ++pos;
            break;
        case 'b':
            out += QChar(8);
            ++pos;
            break;
        case 'f':
            out += QChar(12);
            ++pos;
            break;
        case 'n':
            out += QChar(u'\n');
            ++pos;
            break;
        case 'r':
            out += QChar(u'\r');
            ++pos;
            break;
        case 't':
            out += QChar(u'\t');
            ++pos;
            break;
        case 'u': {
            // The hex digits among the next four characters, up to the first other one; the
            // position passes all four whatever they are.
            const QString hex = midFrom(pos + 1, 4);
            char16_t unit = 0;
            for (QChar h : hex) {
                const int d = QStringLiteral("0123456789abcdef").indexOf(h.toLower());
                if (d < 0) break;
                unit = char16_t(unit * 16 + d);
            }
            out += QChar(unit);
            // Passes the "u" and four more places. This may go beyond the end of the text, which
            // cur() and the loops treat as used up.
            pos += 5;
            break;
        }
        default:
            break;
        }
    }

    QString readString() {
        skip();
        // Only the quote that opened the string closes it; the other kind is ordinary text. A
        // string without its closing quote returns what there is, and the container then reports
        // its missing bracket.
        const int delim = cur();
        ++pos;
        QString out;
        while (pos <= len) {
            const int c = cur();
            if (c == '\\') {
                ++pos;
                readEscape(out);
            } else if (c == delim) {
                ++pos;
                return out;
            } else {
                out += s[pos - 1];
                ++pos;
            }
        }
        return out;
    }

    // Collects the run of number characters without checking its form; Decimal::FromString gets it
    // as it stands. Every number becomes a Decimal, whole ones included.
    QVariant readNumber() {
        skip();
        QString t;
        static const QString kNumberChars = QStringLiteral("+-0123456789.eE");
        while (pos <= len && kNumberChars.contains(s[pos - 1])) {
            t += s[pos - 1];
            ++pos;
        }
        // Numbers are read only inside a container, so one that reaches the end of the text is cut
        // off: "[12" gives an Empty item and then the "Missing ']'" message.
        if (pos > len) return vbv::Empty();
        return QVariant::fromValue(Decimal::FromString(t));
    }

    QVariant readBool() {
        if (midFrom(pos, 4) == QLatin1String("true")) {
            pos += 4;
            return true;
        }
        if (midFrom(pos, 5) == QLatin1String("false")) {
            pos += 5;
            return false;
        }
        line(QStringLiteral("Invalid Boolean at position %1 : %2").arg(pos).arg(midFrom(pos)));
        return false;
    }

    QVariant readNull() {
        if (midFrom(pos, 4) == QLatin1String("null")) {
            pos += 4;
            // null is an invalid variant, while a misspelt one gives Empty below; the writer turns
            // both into null.
            return {};
        }
        line(QStringLiteral("Invalid null value at position %1 : %2").arg(pos).arg(midFrom(pos)));
        return vbv::Empty();
    }
};

// Keys also escape the blank and the apostrophe: the key reader drops plain blanks and takes
// an apostrophe for a quote.
void writeQuoted(cStringBuilder& sb, const QString& text, bool isKey = false) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar ch : text) {
        switch (ch.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (ch.unicode() < 0x20 || (isKey && (ch == u' ' || ch == u'\'')))
                out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QChar(u'0'));
            else
                out += ch;
        }
    }
    out += u'"';
    sb.Append(out);
}

// The fewest digits that read back as the same value, with a point whatever the locale. T matters:
// 0.1f gives 0.1 as a float, but 0.10000000149011612 once widened to double.
template <class T> QString shortest(T value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, res.ptr - buf);
}

void write(cStringBuilder& sb, const QVariant& v, int depth) {
    // The outermost value has depth 0, so a plain value inside 1000 nested containers, at depth
    // 1000, still passes; anything deeper throws.
    if (depth > kMaxDepth) tooDeep();
    if (!v.isValid() || vbv::IsEmpty(v)) {
        sb.Append(QStringLiteral("null"));
        return;
    }
    if (const DictionaryPtr d = vbv::AsDictionary(v)) {
        sb.Append(QStringLiteral("{"));
        for (int i = 0; i < d->Count(); ++i) {
            if (i > 0) sb.Append(QStringLiteral(","));
            writeQuoted(sb, d->KeyAt(i), true);
            sb.Append(QStringLiteral(":"));
            write(sb, d->ValueAt(i), depth + 1);
        }
        sb.Append(QStringLiteral("}"));
        return;
    }
    if (const CollectionPtr c = vbv::AsCollection(v)) {
        sb.Append(QStringLiteral("["));
        bool first = true;
        for (const QVariant& item : *c) {
            if (!first) sb.Append(QStringLiteral(","));
            first = false;
            write(sb, item, depth + 1);
        }
        sb.Append(QStringLiteral("]"));
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sb.Append(v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return;
    case QMetaType::QString:
        writeQuoted(sb, v.toString());
        return;
    case QMetaType::QVariantList: {
        // Nested lists are the dimensions of an array, the first outermost.
        sb.Append(QStringLiteral("["));
        const QVariantList list = v.toList();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0) sb.Append(QStringLiteral(","));
            write(sb, list[i], depth + 1);
        }
        sb.Append(QStringLiteral("]"));
        return;
    }
    case QMetaType::QStringList:
    case QMetaType::QByteArray:
        // These types are refused with an error, unlike other types without a JSON form, which
        // become null below.
        throw vb::VbError(vb::ErrNo::TypeMismatch, QStringLiteral("Type mismatch"));
    default:
        break;
    }
    if (JSON::IsDate(v)) {
        writeQuoted(sb, JSON::DateText(v));
    } else if (JSON::IsNumber(v)) {
        const bool floating = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
        // Integers and Decimals use 0.0 here so that they pass the finite test; only a floating
        // NaN or infinity is written as null.
        const double d = floating ? v.toDouble() : 0.0;
        sb.Append(std::isfinite(d) ? JSON::NumberText(v) : QStringLiteral("null"));
    } else {
        sb.Append(QStringLiteral("null")); // no JSON form
    }
}

} // namespace

namespace JSON {

QVariant Parse(const QString& text) {
    errorText().clear();
    return Reader(text).parse();
}

QString ParseErrorText() {
    return errorText();
}

// Throws vb::VbError when the value nests too deep or holds a string list or byte array; no
// partial text is returned then.
QString ToString(const QVariant& value) {
    cStringBuilder sb;
    write(sb, value, 0);
    return sb.toString();
}

bool IsNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        // Decimal is not a built-in type with a constant id to use as a case label, so its meta
        // type is compared. Booleans and numeric strings do not count as numbers.
        return v.metaType() == QMetaType::fromType<Decimal>();
    }
}

bool IsDate(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::QDate || t == QMetaType::QDateTime || t == QMetaType::QTime;
}

// Expects a value that IsNumber accepts. Unsigned types go through toULongLong, so
// 18446744073709551615 keeps its value instead of overflowing a signed 64-bit integer.
QString NumberText(const QVariant& v) {
    QString text;
    if (v.metaType() == QMetaType::fromType<Decimal>())
        text = v.value<Decimal>().ToString();
    else if (v.typeId() == QMetaType::Double)
        text = shortest(v.toDouble());
    else if (v.typeId() == QMetaType::Float)
        text = shortest(v.toFloat());
    else if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong ||
             v.typeId() == QMetaType::UInt)
        text = QString::number(v.toULongLong());
    else
        text = QString::number(v.toLongLong());
    return text.replace(u',', u'.');
}

QString DateText(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default: {
        const QDateTime dt = v.toDateTime();
        // A time of exactly midnight is left out, so a date-time at 00:00:00 is written like a
        // plain date. Fractions of a second are not written. Reading the text back gives a string,
        // not a date.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    }
}

} // namespace JSON
