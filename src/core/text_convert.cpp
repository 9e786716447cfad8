#include "text_convert.h"

#include <QLocale>
#include <cmath>
#include <limits>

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

} // namespace mdlConvert
