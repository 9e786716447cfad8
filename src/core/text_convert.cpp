#include "text_convert.h"

#include "platform/vb/plain_number.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace mdlConvert {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

// Length of the decimal number at the start of s (sign, digits, point, exponent); 0 when none.
qsizetype numberLength(QStringView s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
    qsizetype digits = 0;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && s[i] == u'.') {
        qsizetype j = i + 1;
        qsizetype frac = 0;
        while (j < n && s[j].isDigit() && s[j].unicode() < 128) {
            ++j;
            ++frac;
        }
        if (digits + frac > 0) {
            i = j;
            digits += frac;
        }
    }
    if (digits == 0) return 0;
    // An exponent counts only when digits follow it.
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-')) ++j;
        const qsizetype start = j;
        while (j < n && s[j].isDigit() && s[j].unicode() < 128)
            ++j;
        if (j > start) i = j;
    }
    return i;
}

QStringView skipBlanks(QStringView s) {
    qsizetype i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return s.mid(i);
}

std::optional<qint32> roundToWhole(double value, ConvertFault* fault) {
    // The default rounding mode sends halves to the even neighbour.
    const double r = std::nearbyint(value);
    if (!std::isfinite(r) || r < double(std::numeric_limits<qint32>::min()) ||
        r > double(std::numeric_limits<qint32>::max())) {
        if (fault) *fault = ConvertFault::Overflow;
        return std::nullopt;
    }
    if (fault) *fault = ConvertFault::None;
    return qint32(r);
}

} // namespace

double LeadingValue(const QString& text) {
    const QStringView s = skipBlanks(text);
    const qsizetype len = numberLength(s);
    if (len == 0) return 0;
    // Out of range of a double the conversion reports failure but still gives infinity or 0.
    double v = 0;
    if (vb::PlainDecimal(s.left(len), v)) return v;
    return QLocale::c().toDouble(s.left(len));
}

std::optional<qint32> WholeOf(const QString& text, ConvertFault* fault) {
    QStringView s = skipBlanks(text);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    const qsizetype len = numberLength(s);
    if (len == 0 || len != s.size()) {
        if (fault) *fault = ConvertFault::TypeMismatch;
        return std::nullopt;
    }
    return roundToWhole(LeadingValue(s.toString()), fault);
}

std::optional<qint32> LeadingOf(const QString& text, ConvertFault* fault) {
    return roundToWhole(LeadingValue(text), fault);
}

std::optional<qint32> WholeOfNumber(double value, ConvertFault* fault) {
    return roundToWhole(RoundEven(value), fault);
}

double ValOf(const QString& text) {
    // Blanks do not count anywhere: drop them first (most texts have none and are not copied).
    QString stripped;
    QStringView s(text);
    if (std::any_of(text.cbegin(), text.cend(), isBlank)) {
        stripped.reserve(text.size());
        for (QChar c : text)
            if (!isBlank(c)) stripped.append(c);
        s = stripped;
    }
    if (s.size() >= 2 && s[0] == u'&') {
        const QChar kind = s[1].toUpper();
        const int base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
        if (base != 0) {
            quint64 v = 0;
            for (qsizetype i = 2, n = 0; i < s.size() && n < 16; ++i, ++n) {
                const char16_t c = QChar(s[i]).toUpper().unicode();
                const int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'A' && c <= u'F' ? c - u'A' + 10 : 99;
                if (d >= base) break;
                v = v * base + quint64(d);
            }
            // Up to 16 bits the number is signed, as a whole number of the language was.
            if (v <= 0xFFFF) return double(v >= 0x8000 ? qint64(v) - 0x10000 : qint64(v));
            if (v <= 0xFFFFFFFFu) return double(qint32(quint32(v)));
            return double(v);
        }
    }
    // A D exponent reads as E.
    qsizetype len = numberLength(s);
    if (len < s.size() && len > 0 && (s[len] == u'd' || s[len] == u'D')) {
        QString t = s.toString();
        t[len] = u'E';
        const qsizetype withExp = numberLength(t);
        if (withExp > len) return QLocale::c().toDouble(QStringView(t).left(withExp));
    }
    if (len == 0) return 0;
    return QLocale::c().toDouble(s.left(len));
}

double RoundEven(double value, int places) {
    if (!std::isfinite(value)) return value;
    // The powers a line's figures use, exact as std::pow gives them, without its cost per value.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};
    const double scale = places >= 0 && places < int(std::size(kPowers)) ? kPowers[places] : std::pow(10.0, places);
    const double s = value * scale;
    if (!std::isfinite(s)) return value;
    const double lower = std::floor(s);
    // Far from a half the nearest value is plain; only near one do the decimal digits decide.
    if (std::fabs(s - lower - 0.5) > 1e-9 * std::max(1.0, std::fabs(s))) {
        const double plain = std::nearbyint(s) / scale;
        return plain == 0 ? 0.0 : plain;
    }
    // A tie when the value, as 15 significant digits, ends exactly in a 5 at the place cut off.
    const int magnitude = int(std::floor(std::log10(std::max(std::fabs(value), 1e-300))));
    const QString digits = QString::number(std::fabs(value), 'f', std::clamp(14 - magnitude, 0, 320));
    bool tie = false;
    const qsizetype point = digits.indexOf(u'.');
    if (point >= 0) {
        QString frac = digits.mid(point + 1);
        while (frac.endsWith(u'0'))
            frac.chop(1);
        tie = places >= 0 && frac.size() == places + 1 && frac.endsWith(u'5');
    }
    double r;
    if (tie) {
        const double up = lower + 1;
        r = std::fmod(lower, 2.0) == 0 ? lower : up;
    } else {
        r = std::nearbyint(s);
    }
    const double out = r / scale;
    return out == 0 ? 0.0 : out;
}

namespace {

// Small whole numbers are the texts a grid of lines writes most: made once and shared.
constexpr int kSmallWholes = 1024;
const QString& smallWholeText(int n) {
    static const std::vector<QString> texts = [] {
        std::vector<QString> t;
        t.reserve(kSmallWholes);
        for (int i = 0; i < kSmallWholes; ++i)
            t.push_back(QString::number(i));
        return t;
    }();
    return texts[size_t(n)];
}

} // namespace

QString GeneralText15(double v) {
    // Whole numbers and amounts of up to four decimals are written directly: the general conversion
    // takes its slow exact path for every one of them, and a grid of lines writes thousands.
    static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
    const double a = std::fabs(v);
    if (v != 0 && a >= 1e-4 && a < 1e15) {
        for (int k = 0; k < 5; ++k) {
            const double r = std::nearbyint(a * kScale[k]);
            if (r >= 1e15) break;
            // The decimal r / 10^k is the number itself: it has at most 15 digits, so it is its form.
            if (r / kScale[k] != a) continue;
            // Written from the right into one buffer: the text is made once.
            auto whole = static_cast<qint64>(r);
            if (k == 0 && v > 0 && whole < kSmallWholes) return smallWholeText(int(whole));
            char16_t buf[24];
            int at = 24;
            for (int d = 0; d < k; ++d, whole /= 10)
                buf[--at] = char16_t(u'0' + whole % 10);
            if (k > 0) buf[--at] = u'.';
            do {
                buf[--at] = char16_t(u'0' + whole % 10);
                whole /= 10;
            } while (whole > 0);
            if (v < 0) buf[--at] = u'-';
            return QString(reinterpret_cast<const QChar*>(buf + at), 24 - at);
        }
    }
    return QString::number(v, 'g', 15);
}

QString NumberText(double value) {
    if (value == 0) return QStringLiteral("0");
    return GeneralText15(value);
}

} // namespace mdlConvert
