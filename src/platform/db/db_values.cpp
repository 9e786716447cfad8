#include "db_driver.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>

namespace vdb {

namespace {

quint64 bitsOf(const QDateTime& d) {
    quint64 b;
    std::memcpy(&b, &d, std::min(sizeof b, sizeof d));
    return b;
}

// Qt keeps a local date and time in one word: flags in the low byte, the local milliseconds since
// 1970 above them. True when this Qt does so (checked once on two values it made itself).
bool shortLocalWords() {
    static const bool ok = [] {
        if constexpr (sizeof(QDateTime) != sizeof(quint64)) return false;
        const QDate d(2001, 2, 3);
        const QDateTime a(d, QTime(0, 0)), b(d, QTime(13, 14, 15, 16));
        const quint64 x = bitsOf(a), y = bitsOf(b);
        return (x & 1) && (x & 0xff) == (y & 0xff) &&
               (y >> 8) - (x >> 8) == quint64(b.time().msecsSinceStartOfDay());
    }();
    return ok;
}

// Days whose local time runs at one offset from UTC all day, as Qt made their midnight. Qt makes a
// local date and time through the C library's mktime (several zone look-ups each time); within such a
// day every time is that midnight plus its milliseconds, so the same value is had by adding them.
// Days with a change of offset or of summer time go to Qt every time. Per thread, and dropped when
// the zone changes (tzset sets these globals anew).
struct DayWords {
    struct Day {
        qint64 jd = std::numeric_limits<qint64>::min();
        quint64 midnight = 0;
        bool steady = false;
    };
    static constexpr int kDays = 4096; // about eleven years before days push each other out
    Day days[kDays];
    const char* zone0 = nullptr;
    const char* zone1 = nullptr;
    long zoneOffset = 0;
    int zoneDst = 0;
};

QDateTime localDateTime(QDate date, QTime time) {
    if (!shortLocalWords()) return QDateTime(date, time);
    static thread_local std::unique_ptr<DayWords> cache;
    if (!cache) cache = std::make_unique<DayWords>();
    DayWords& c = *cache;
    if (c.zone0 != tzname[0] || c.zone1 != tzname[1] || c.zoneOffset != timezone || c.zoneDst != daylight) {
        for (DayWords::Day& d : c.days)
            d.jd = std::numeric_limits<qint64>::min();
        c.zone0 = tzname[0];
        c.zone1 = tzname[1];
        c.zoneOffset = timezone;
        c.zoneDst = daylight;
    }
    const qint64 jd = date.toJulianDay();
    DayWords::Day& day = c.days[jd & (DayWords::kDays - 1)];
    if (day.jd != jd) {
        const QDateTime a(date, QTime(0, 0)), b(date, QTime(12, 0)), z(date, QTime(23, 59, 59, 999));
        day.jd = jd;
        day.midnight = bitsOf(a);
        day.steady = a.isValid() && a.offsetFromUtc() == b.offsetFromUtc() &&
                     a.offsetFromUtc() == z.offsetFromUtc() && a.isDaylightTime() == b.isDaylightTime() &&
                     a.isDaylightTime() == z.isDaylightTime() && (bitsOf(a) & 0xff) == (bitsOf(b) & 0xff) &&
                     (bitsOf(a) & 0xff) == (bitsOf(z) & 0xff) &&
                     (bitsOf(z) >> 8) - (bitsOf(a) >> 8) == quint64(z.time().msecsSinceStartOfDay());
    }
    if (!day.steady) return QDateTime(date, time);
    const quint64 word = day.midnight + (quint64(time.msecsSinceStartOfDay()) << 8);
    QDateTime out; // a one-word value like the one written over it
    std::memcpy(static_cast<void*>(&out), &word, sizeof word);
    return out;
}

// Accepts "yyyy-M-d", "yyyy/M/d", with an optional "h:m[:s]" after a blank or a "T".
QVariant parseDate(QStringView text) {
    const QStringView t = text.trimmed();
    if (t.isEmpty()) return {};
    int i = 0;
    const int n = int(t.size());
    auto digit = [&](int at) {
        const char16_t u = t[at].unicode();
        if (u >= u'0' && u <= u'9') return int(u - u'0');
        return u < 128 || !t[at].isDigit() ? -1 : t[at].digitValue();
    };
    auto number = [&](int maxDigits, int* out) {
        int start = i, v = 0, dv;
        while (i < n && i - start < maxDigits && (dv = digit(i)) >= 0) {
            v = v * 10 + dv;
            ++i;
        }
        *out = v;
        return i > start;
    };
    int y, mo, d, h = 0, mi = 0, s = 0;
    if (!number(4, &y) || i >= n || (t[i] != u'-' && t[i] != u'/')) return {};
    const QChar sep = t[i++];
    if (!number(2, &mo) || i >= n || t[i] != sep) return {};
    ++i;
    if (!number(2, &d)) return {};
    if (i < n) {
        if (t[i] != u' ' && t[i] != u'T') return {};
        while (i < n && (t[i] == u' ' || t[i] == u'T'))
            ++i;
        if (!number(2, &h) || i >= n || t[i] != u':') return {};
        ++i;
        if (!number(2, &mi)) return {};
        if (i < n && t[i] == u':') {
            ++i;
            if (!number(2, &s)) return {};
            if (i < n && t[i] == u'.') { // fractions of a second are dropped
                ++i;
                while (i < n && digit(i) >= 0)
                    ++i;
            }
        }
        if (i != n) return {};
    }
    QDate date(y, mo, d);
    QTime time(h, mi, s);
    if (!date.isValid() || !time.isValid()) return {};
    return localDateTime(date, time);
}

} // namespace

QVariant DateFromText(const QString& text) {
    return parseDate(text);
}

QVariant DateFromUtf8(const char* text, int size) {
    // The form the engines give, "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd", read where it stands.
    if (size == 19 || size == 10) {
        auto two = [text](int at) {
            const unsigned a = unsigned(text[at] - '0'), b = unsigned(text[at + 1] - '0');
            return a <= 9 && b <= 9 ? int(a * 10 + b) : -1;
        };
        const int y1 = two(0), y2 = two(2), mo = two(5), d = two(8);
        const bool shape = text[4] == '-' && text[7] == '-' &&
                           (size == 10 || ((text[10] == ' ' || text[10] == 'T') && text[13] == ':' &&
                                           text[16] == ':'));
        if (shape && y1 >= 0 && y2 >= 0 && mo >= 0 && d >= 0) {
            const int h = size == 19 ? two(11) : 0, mi = size == 19 ? two(14) : 0,
                      sec = size == 19 ? two(17) : 0;
            if (h >= 0 && mi >= 0 && sec >= 0) {
                const QDate date(y1 * 100 + y2, mo, d);
                const QTime time(h, mi, sec);
                if (!date.isValid() || !time.isValid()) return {};
                return localDateTime(date, time);
            }
        }
    }
    // Other short ASCII texts are widened on the stack; anything else goes through QString.
    char16_t wide[40];
    if (size > int(std::size(wide))) return DateFromText(QString::fromUtf8(text, size));
    for (int k = 0; k < size; ++k) {
        const unsigned char b = static_cast<unsigned char>(text[k]);
        if (b >= 0x80) return DateFromText(QString::fromUtf8(text, size));
        wide[k] = b;
    }
    return parseDate(QStringView(wide, size));
}

void FixLocalZone() {
    static const bool fixed = [] {
        if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", ":/etc/localtime");
        tzset();
        return true;
    }();
    (void)fixed;
}

namespace {
// "yyyy-MM-dd HH:mm:ss" written digit by digit (QDateTime::toString goes through the locale's
// formatter, a good part of a row's save); other years keep Qt's own form.
QString canonicalText(QDate d, QTime t) {
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day); // one calendar split (year(), month() and day() make one each)
    if (!d.isValid() || year < 1000 || year > 9999)
        return QDateTime(d, t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    char16_t buf[19];
    auto put = [&buf](int at, int v, int digits) {
        for (int k = digits - 1; k >= 0; --k, v /= 10)
            buf[at + k] = char16_t(u'0' + v % 10);
    };
    put(0, year, 4);
    buf[4] = u'-';
    put(5, month, 2);
    buf[7] = u'-';
    put(8, day, 2);
    buf[10] = u' ';
    put(11, t.hour(), 2);
    buf[13] = u':';
    put(14, t.minute(), 2);
    buf[16] = u':';
    put(17, t.second(), 2);
    return QString(reinterpret_cast<const QChar*>(buf), 19);
}
} // namespace

QString DateToText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime& dt = *static_cast<const QDateTime*>(value.constData());
        return dt.isValid() ? canonicalText(dt.date(), dt.time()) : QString();
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    default: {
        QVariant d = DateFromText(value.toString());
        if (!d.isValid()) return QString();
        const QDateTime dt = d.toDateTime();
        return dt.isValid() ? canonicalText(dt.date(), dt.time()) : QString();
    }
    }
}

bool CheckBoundText(const QString& text, QString* error) {
    if (!text.contains(QChar(0))) return true;
    if (error) *error = QStringLiteral("文本中含有空字符(NUL)，不能保存或查询");
    return false;
}

bool CheckBoundTexts(const QVariantList& params, QString* error) {
    for (const QVariant& v : params)
        if (v.typeId() == QMetaType::QString &&
            !CheckBoundText(*static_cast<const QString*>(v.constData()), error))
            return false;
    return true;
}

qsizetype Utf8Into(char* out, QStringView text) {
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    char* o = out;
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = s[i];
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            const char32_t u = 0x10000 + ((c - 0xD800) << 10) + (char32_t(s[++i]) - 0xDC00);
            *o++ = char(0xF0 | (u >> 18));
            *o++ = char(0x80 | ((u >> 12) & 0x3F));
            *o++ = char(0x80 | ((u >> 6) & 0x3F));
            *o++ = char(0x80 | (u & 0x3F));
        } else {
            *o++ = '?';
        }
    }
    return o - out;
}

bool StoredNumber(const QVariant& v, double* out) {
    const void* p = v.constData();
    switch (v.typeId()) {
    case QMetaType::Double:
        *out = *static_cast<const double*>(p);
        return true;
    case QMetaType::Int:
        *out = *static_cast<const int*>(p);
        return true;
    case QMetaType::LongLong:
        *out = double(*static_cast<const qlonglong*>(p));
        return true;
    case QMetaType::UInt:
        *out = *static_cast<const uint*>(p);
        return true;
    case QMetaType::ULongLong:
        *out = double(*static_cast<const qulonglong*>(p));
        return true;
    default:
        return false;
    }
}

double FourDecimals(double v) {
    if (v == 0) return 0.0; // the text has no sign for a zero
    const double scaled = v * 1e4;
    // Past 2^52 a double has no fraction left to round; a value that far also takes the text's way.
    if (std::isfinite(scaled) && std::fabs(scaled) < 4.5e15) {
        const double k = std::nearbyint(scaled);
        // The exact product's distance from that whole number (one rounding): clearly under a half,
        // it is the nearest whole number to v's own digits too.
        const double off = std::fabs(std::fma(v, 1e4, -k));
        // A value that rounds to zero keeps the text's sign: it takes the text's way too.
        if (off < 0.5 - 1e-6 && k != 0) return k / 1e4;
    }
    return QString::number(v, 'f', 4).toDouble();
}

} // namespace vdb
