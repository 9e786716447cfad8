// SQLite user functions with the semantics of the program's SQL: VB conversions and rounding,
// text functions that accept numbers, and date arithmetic on ISO date text.
#include "sql_functions.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>

namespace vdb {

namespace {

// Dates travel through this code as one count of seconds since 1970-01-01 00:00:00. Dividing by
// this constant with FloorDiv gives the day number, and the remainder is the time of day.
constexpr long long kSecPerDay = 86400;
// These four texts go to sqlite3_result_error with length -1, so they must stay zero-terminated;
// SQLite makes its own copy of the message.
const char* const kTypeMismatch = "Type mismatch";
const char* const kBadArgument = "Invalid procedure call or argument";
const char* const kOverflow = "Overflow";
const char* const kDivByZero = "Division by zero";

// 2024 and 2000 are leap years, 1900 is not: a century year needs to divide by 400.
bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, because it indexes the table unchecked. ParseDateText tests the month before
// it calls this, and FnDateAdd derives it from a remainder of 12.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Division rounded down, where C++ rounds toward zero. FloorDiv(-1, 86400) is -1, so the second
// before 1970 falls on the previous day and the remainder stays non-negative. The callers pass
// positive divisors.
long long FloorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(int y, int m, int d) {
    // January and February are counted as the last months of the year before, which puts the leap
    // day at the very end of the counting year and keeps it out of the month formula.
    y -= m <= 2;
    // The calendar repeats after 400 years, or 146097 days, so the work is done within one such
    // era. FloorDiv keeps yoe in 0 to 399 for negative years too.
    const long long era = FloorDiv(y, 400);
    const long long yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: April
    // gives 155 / 5 = 31, May gives 308 / 5 = 61. Thus 1 March has doy 0.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01, where the era count begins, to 1970-01-01.
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil, with the same March-based year. For z = 0, era is 4, doe 135080, yoe
// 369, doy 306 and mp 10, which gives day 1, month 1 and year 369 + 1600 + 1 = 1970.
void CivilFromDays(long long z, int* y, int* m, int* d) {
    z += 719468;
    const long long era = FloorDiv(z, 146097);
    const long long doe = z - era * 146097;
    // The corrections take out the leap days passed so far, so that dividing by 365 gives the
    // year. The last term matters on the final day of an era: doe 146096 must give year 399, and
    // without that term it would give 400.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

// Seconds since 1970-01-01 00:00:00 of a date, local time without zone.
long long ToSeconds(const DateParts& p) {
    // DaysFromCivil returns long long, so the product is computed in 64 bits. The fields are not
    // checked here; they have to form a real date already.
    return DaysFromCivil(p.year, p.month, p.day) * kSecPerDay + p.hour * 3600 + p.minute * 60 + p.second;
}

// Since the day is rounded down, rest lies in 0 to 86399 even before 1970: t = -1 gives day -1 and
// rest 86399, that is 1969-12-31 23:59:59.
DateParts FromSeconds(long long t) {
    DateParts p;
    const long long days = FloorDiv(t, kSecPerDay);
    long long rest = t - days * kSecPerDay;
    CivilFromDays(days, &p.year, &p.month, &p.day);
    p.hour = static_cast<int>(rest / 3600);
    rest %= 3600;
    p.minute = static_cast<int>(rest / 60);
    p.second = static_cast<int>(rest % 60);
    return p;
}

// Compares ASCII codes, so the result does not depend on the locale and bytes of multi-byte UTF-8
// characters are plainly not digits.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// ---- reading arguments ----

enum class Got { Value, Null, Error };

// The text must be fetched before its byte count, because fetching it may convert the value and
// change the length. The view points into memory owned by SQLite, so it may not outlive the call
// or a later conversion of the same value. Null gives an empty view.
std::string_view TextOf(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

// A date argument: ISO text (or the other accepted date texts), or a day number counted from 1899-12-30.
Got DateArg(sqlite3_context* ctx, sqlite3_value* v, long long* secs) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        // For Null and Error the result is already set on ctx, so a caller must return at once on
        // anything but Value. NumberArg, WholeArg and CountArg follow the same rule.
        sqlite3_result_null(ctx);
        return Got::Null;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const double serial = sqlite3_value_double(v);
        // Written as a negated "less than" so that NaN would fail as well. The limit also keeps
        // the cast and the multiplication below within range.
        if (!(std::fabs(serial) < 3e6)) { // day numbers reach the year 9999 well before this
            sqlite3_result_error(ctx, kTypeMismatch, -1);
            return Got::Error;
        }
        // The whole part selects the day and the fraction the time: 1.5 is 1899-12-31 12:00:00.
        // The fraction is rounded to the nearest second because few times are exact in binary; if
        // it rounds up to 86400, the sum simply moves on to the next midnight.
        const double days = std::floor(serial);
        const long long base = DaysFromCivil(1899, 12, 30);
        *secs = (base + static_cast<long long>(days)) * kSecPerDay +
                static_cast<long long>(std::llround((serial - days) * kSecPerDay));
        return Got::Value;
    }
    // Text and blobs both arrive here. Text holding a plain number, such as "45000", is not read
    // as a day number; ParseDateText refuses it and the result is a type mismatch.
    default: {
        DateParts p;
        if (!ParseDateText(TextOf(v), &p)) {
            sqlite3_result_error(ctx, kTypeMismatch, -1);
            return Got::Error;
        }
        *secs = ToSeconds(p);
        return Got::Value;
    }
    }
}

// A number written in full: optional blanks, sign, digits, point, exponent; nothing else.
bool ParseNumberStrict(std::string_view s, double* out) {
    // Only the two ends are trimmed; a blank inside the number makes it fail further down. On
    // failure out keeps its old value.
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    if (b == e) return false;
    // A copy is needed because strtod reads up to a terminating zero, which a string_view does not
    // promise.
    std::string t(s.substr(b, e - b));
    // Requiring a digit refuses texts such as "-", "." or "inf" before strtod sees them.
    bool digits = false;
    for (char c : t)
        digits = digits || IsDigit(c);
    if (!digits) return false;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // strtod must have consumed the whole text, so "12abc" fails here. A number too large for a
    // double, such as "1e999", comes back infinite and fails too.
    if (end != t.c_str() + t.size() || std::isnan(v) || std::isinf(v)) return false;
    // strtod also reads hexadecimal and "inf"; the program's numbers are decimal.
    for (char c : t)
        if (!(IsDigit(c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    *out = v;
    return true;
}

// A numeric argument: numbers as they are, text only when it is a whole number.
Got NumberArg(sqlite3_context* ctx, sqlite3_value* v, double* out) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return Got::Null;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        *out = sqlite3_value_double(v);
        return Got::Value;
    // "12" and " 1.5 " pass; "", "abc" and "12 kg" are type mismatches. Val is the lenient
    // counterpart and accepts a leading number.
    default:
        if (!ParseNumberStrict(TextOf(v), out)) {
            sqlite3_result_error(ctx, kTypeMismatch, -1);
            return Got::Error;
        }
        return Got::Value;
    }
}

// Round half to even, as VB converts to whole numbers.
double BankRound(double x) {
    // nearbyint follows the current rounding mode of the thread, so the mode is set to
    // nearest-even for the call and then put back for the other code. 2.5 becomes 2, 3.5 becomes 4
    // and -2.5 becomes -2.
    const int mode = std::fegetround();
    if (mode != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    if (mode != FE_TONEAREST) std::fesetround(mode);
    return r;
}

// A whole-number argument (rounded half to even); false with the error set when out of range.
Got WholeArg(sqlite3_context* ctx, sqlite3_value* v, long long* out) {
    // Integers bypass the double, which could not hold those above 2^53 exactly.
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        *out = sqlite3_value_int64(v);
        return Got::Value;
    }
    double d = 0;
    const Got g = NumberArg(ctx, v, &d);
    if (g != Got::Value) return g;
    const double r = BankRound(d);
    // The bounds lie just inside the range of long long, about 9.22e18, because casting a double
    // outside that range is undefined. The test follows the rounding, and NaN fails it.
    if (!(r >= -9.2e18 && r <= 9.2e18)) {
        sqlite3_result_error(ctx, kOverflow, -1);
        return Got::Error;
    }
    *out = static_cast<long long>(r);
    return Got::Value;
}

// The text VB gives for a number: up to 15 significant digits, no trailing zeros.
std::string NumberText(double x) {
    // Also catches negative zero, which the format below would write as "-0".
    if (x == 0) return "0";
    char buf[48];
    // Fifteen digits hide the binary remainder: 0.1 + 0.2 gives "0.3". Large values take an
    // exponent, so 1e20 comes out as "1E+20" once the letter is raised.
    std::snprintf(buf, sizeof buf, "%.15g", x);
    std::string s(buf);
    const size_t e = s.find('e');
    if (e != std::string::npos) s[e] = 'E';
    return s;
}

// Any value as text (numbers as CStr writes them); false for Null.
bool TextArg(sqlite3_value* v, std::string* out) {
    // Unlike the Got readers, this sets no result. The caller decides what Null means, and out is
    // left as it was, which FnConcat relies on.
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return false;
    // Integers are written with their full digits, not cut to the 15 that NumberText allows.
    case SQLITE_INTEGER:
        *out = std::to_string(sqlite3_value_int64(v));
        return true;
    case SQLITE_FLOAT:
        *out = NumberText(sqlite3_value_double(v));
        return true;
    default:
        *out = std::string(TextOf(v));
        return true;
    }
}

// The text functions that count characters use QString, so lengths and positions are in UTF-16
// units rather than UTF-8 bytes. For Null the returned string is empty and isNull tells it apart
// from empty text.
QString QTextArg(sqlite3_value* v, bool* isNull) {
    std::string s;
    *isNull = !TextArg(v, &s);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Without it the result would point
// into a string that is gone once the function returns.
void ResultText(sqlite3_context* ctx, const std::string& s) {
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void ResultQText(sqlite3_context* ctx, const QString& s) {
    ResultText(ctx, s.toStdString());
}

// The year limits are those of ParseDateText, so a date written here can be read back as an
// argument. They also keep the year to four digits in the text.
void ResultDate(sqlite3_context* ctx, long long secs) {
    const DateParts p = FromSeconds(secs);
    if (p.year < 100 || p.year > 9999) {
        sqlite3_result_error(ctx, kBadArgument, -1);
        return;
    }
    ResultText(ctx, DatePartsText(p));
}

// ---- conversions ----

void FnCStr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string s;
    if (!TextArg(argv[0], &s)) return sqlite3_result_null(ctx);
    ResultText(ctx, s);
}

void WholeConversion(sqlite3_context* ctx, sqlite3_value* v, long long lo, long long hi) {
    long long n = 0;
    if (WholeArg(ctx, v, &n) != Got::Value) return;
    if (n < lo || n > hi) return sqlite3_result_error(ctx, kOverflow, -1);
    sqlite3_result_int64(ctx, n);
}

void FnCLng(sqlite3_context* ctx, int, sqlite3_value** argv) {
    WholeConversion(ctx, argv[0], -2147483648LL, 2147483647LL);
}

void FnCInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    WholeConversion(ctx, argv[0], -32768, 32767);
}

void FnCDbl(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double d = 0;
    // No else is needed: for Null or an error NumberArg has already set the result.
    if (NumberArg(ctx, argv[0], &d) == Got::Value) sqlite3_result_double(ctx, d);
}

// The number a text starts with; blanks anywhere are skipped, &H and &O give hexadecimal and octal.
double ValOf(std::string_view in) {
    // Blanks are removed before parsing, so they do not end a number: "1 234" gives 1234.
    std::string s;
    s.reserve(in.size());
    for (char c : in)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s += c;
    if (s.size() >= 2 && s[0] == '&' && (s[1] == 'h' || s[1] == 'H' || s[1] == 'o' || s[1] == 'O')) {
        const int base = (s[1] == 'h' || s[1] == 'H') ? 16 : 8;
        long long v = 0;
        for (size_t i = 2; i < s.size(); ++i) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
            // A character that is no digit of any base becomes 99, which is at least the base and
            // so ends the loop. "&HFF" gives 255, "&H1G" gives 1 and "&O18" gives 1, as 8 is not
            // octal.
            int d = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 99;
            if (d >= base) break;
            v = v * base + d;
        }
        return static_cast<double>(v);
    }
    size_t i = 0;
    std::string num;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) num += s[i++];
    bool digits = false;
    while (i < s.size() && IsDigit(s[i]))
        num += s[i++], digits = true;
    if (i < s.size() && s[i] == '.') {
        num += s[i++];
        while (i < s.size() && IsDigit(s[i]))
            num += s[i++], digits = true;
    }
    // A sign or point without digits is no number, so "-", "." and "abc" give 0 and not an error.
    if (!digits) return 0;
    // D is accepted as an exponent letter besides E, and both are passed on as "e": "1.5D3" gives
    // 1500. The exponent is added only when digits follow, so "12 eggs" still gives 12.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += s[j++];
        bool expDigits = false;
        while (j < s.size() && IsDigit(s[j]))
            exp += s[j++], expDigits = true;
        if (expDigits) num += exp;
    }
    return std::strtod(num.c_str(), nullptr);
}

void FnVal(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string s;
    if (!TextArg(argv[0], &s)) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, ValOf(s));
}

// ---- text ----

void FnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
    bool isNull = false;
    // Numbers are measured by their text, so 12.5 has length 4.
    const QString s = QTextArg(argv[0], &isNull);
    if (isNull) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, s.size());
}

// A length or position argument; Null gives a Null result, a negative value (or below 1) an error.
Got CountArg(sqlite3_context* ctx, sqlite3_value* v, long long min, long long* out) {
    // Builds on WholeArg, so 2.5 counts as 2 before the minimum is tested.
    const Got g = WholeArg(ctx, v, out);
    if (g == Got::Value && *out < min) {
        sqlite3_result_error(ctx, kBadArgument, -1);
        return Got::Error;
    }
    return g;
}

void FnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    bool isNull = false;
    const QString s = QTextArg(argv[0], &isNull);
    if (isNull) return sqlite3_result_null(ctx);
    // len = -1 stands for an absent third argument and can't come from a given one, since CountArg
    // refuses values below 0. QString::mid reads -1 as "to the end".
    long long start = 0, len = -1;
    if (CountArg(ctx, argv[1], 1, &start) != Got::Value) return;
    if (argc == 3 && CountArg(ctx, argv[2], 0, &len) != Got::Value) return;
    // A start beyond the text gives empty text, not an error. Equality is still inside: start 3 in
    // "abc" gives "c".
    if (start > s.size()) return ResultText(ctx, std::string());
    // The 1-based start becomes a 0-based index: "abcdef" with start 3 and length 2 gives "cd".
    // The length is cut to the text size before the cast, so a huge count can't be truncated to a
    // wrong one.
    ResultQText(ctx,
                s.mid(start - 1, len < 0 ? -1 : static_cast<qsizetype>(std::min<long long>(len, s.size()))));
}

void LeftRight(sqlite3_context* ctx, sqlite3_value** argv, bool left) {
    bool isNull = false;
    const QString s = QTextArg(argv[0], &isNull);
    if (isNull) return sqlite3_result_null(ctx);
    long long n = 0;
    if (CountArg(ctx, argv[1], 0, &n) != Got::Value) return;
    // Asking for more characters than there are returns the whole text. The minimum is taken in 64
    // bits, before the value is narrowed.
    const auto k = static_cast<qsizetype>(std::min<long long>(n, s.size()));
    ResultQText(ctx, left ? s.left(k) : s.right(k));
}

void FnLeft(sqlite3_context* ctx, int, sqlite3_value** argv) {
    LeftRight(ctx, argv, true);
}
void FnRight(sqlite3_context* ctx, int, sqlite3_value** argv) {
    LeftRight(ctx, argv, false);
}

// InStr([start,] text, sought): 1-based position, 0 when absent; letter case is ignored as in the
// program's text comparisons.
void FnInStr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    long long start = 1;
    // The optional start comes first, so with three arguments the two texts move one place. That
    // is why they are indexed from the end of argv below.
    if (argc == 3 && CountArg(ctx, argv[0], 1, &start) != Got::Value) return;
    bool nullA = false, nullB = false;
    const QString a = QTextArg(argv[argc - 2], &nullA);
    const QString b = QTextArg(argv[argc - 1], &nullB);
    if (nullA || nullB) return sqlite3_result_null(ctx);
    // This comes before the test for an empty sought text, so searching an empty text gives 0 even
    // when the sought text is empty too.
    if (start > a.size()) return sqlite3_result_int(ctx, 0);
    // An empty sought text is found right where the search starts.
    if (b.isEmpty()) return sqlite3_result_int64(ctx, start);
    // indexOf counts from 0 and returns -1 when nothing is found, so adding 1 gives both the
    // position and the 0 for absent: "l" in "Hello" is index 2, result 3.
    sqlite3_result_int64(ctx, a.indexOf(b, start - 1, Qt::CaseInsensitive) + 1);
}

// Strips spaces and leaves tabs and line breaks alone. Working on bytes is sound because the space
// byte does not occur inside a multi-byte UTF-8 character.
void Trim(sqlite3_context* ctx, sqlite3_value* v, bool left, bool right) {
    std::string s;
    if (!TextArg(v, &s)) return sqlite3_result_null(ctx);
    size_t b = 0, e = s.size();
    if (left)
        while (b < e && s[b] == ' ')
            ++b;
    // The end stops at b, so for text made of spaces alone both meet and the result is empty.
    if (right)
        while (e > b && s[e - 1] == ' ')
            --e;
    ResultText(ctx, s.substr(b, e - b));
}

void FnTrim(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Trim(ctx, argv[0], true, true);
}
void FnLTrim(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Trim(ctx, argv[0], true, false);
}
void FnRTrim(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Trim(ctx, argv[0], false, true);
}

void FnUCase(sqlite3_context* ctx, int, sqlite3_value** argv) {
    bool isNull = false;
    const QString s = QTextArg(argv[0], &isNull);
    if (isNull) return sqlite3_result_null(ctx);
    // Qt maps letters beyond ASCII as well, which SQLite's built-in upper() does not do by
    // default. The length may change: "ß" becomes "SS".
    ResultQText(ctx, s.toUpper());
}

void FnLCase(sqlite3_context* ctx, int, sqlite3_value** argv) {
    bool isNull = false;
    const QString s = QTextArg(argv[0], &isNull);
    if (isNull) return sqlite3_result_null(ctx);
    ResultQText(ctx, s.toLower());
}

// a & b: Null only when both are Null.
void FnConcat(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // A Null operand leaves its string empty, so "a" & Null is "a".
    std::string a, b;
    const bool hasA = TextArg(argv[0], &a);
    const bool hasB = TextArg(argv[1], &b);
    if (!hasA && !hasB) return sqlite3_result_null(ctx);
    ResultText(ctx, a + b);
}

// ---- arithmetic ----

// a / b is always fractional; division by zero fails as it does on the other engines.
void FnDiv(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Null is tested before zero, so Null / 0 is Null and not an error.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // Operands are read with SQLite's own conversion instead of NumberArg: text without a leading
    // number counts as 0 and causes no type mismatch.
    const double b = sqlite3_value_double(argv[1]);
    if (b == 0) return sqlite3_result_error(ctx, kDivByZero, -1);
    sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) / b);
}

// Mod and \ round both operands to whole numbers first.
void WholeOp(sqlite3_context* ctx, sqlite3_value** argv, bool mod) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // Rounding is half to even, so 10.5 counts as 10 and 11.5 as 12. The zero test comes after it,
    // so a divisor of 0.4 is a division by zero.
    const long long a = static_cast<long long>(BankRound(sqlite3_value_double(argv[0])));
    const long long b = static_cast<long long>(BankRound(sqlite3_value_double(argv[1])));
    if (b == 0) return sqlite3_result_error(ctx, kDivByZero, -1);
    sqlite3_result_int64(ctx, mod ? a % b : a / b);
}

void FnMod(sqlite3_context* ctx, int, sqlite3_value** argv) {
    WholeOp(ctx, argv, true);
}
void FnIntDiv(sqlite3_context* ctx, int, sqlite3_value** argv) {
    WholeOp(ctx, argv, false);
}

// ---- dates ----

void DatePart(sqlite3_context* ctx, sqlite3_value* v, int which) {
    long long t = 0;
    if (DateArg(ctx, v, &t) != Got::Value) return;
    const DateParts p = FromSeconds(t);
    // which is an index into this array, and the callers below pass 0 to 5 in this order. Changing
    // the order means changing them as well.
    const int parts[] = {p.year, p.month, p.day, p.hour, p.minute, p.second};
    sqlite3_result_int(ctx, parts[which]);
}

void FnYear(sqlite3_context* ctx, int, sqlite3_value** argv) {
    DatePart(ctx, argv[0], 0);
}
void FnMonth(sqlite3_context* ctx, int, sqlite3_value** argv) {
    DatePart(ctx, argv[0], 1);
}
void FnDay(sqlite3_context* ctx, int, sqlite3_value** argv) {
    DatePart(ctx, argv[0], 2);
}
void FnHour(sqlite3_context* ctx, int, sqlite3_value** argv) {
    DatePart(ctx, argv[0], 3);
}
void FnMinute(sqlite3_context* ctx, int, sqlite3_value** argv) {
    DatePart(ctx, argv[0], 4);
}
void FnSecond(sqlite3_context* ctx, int, sqlite3_value** argv) {
    DatePart(ctx, argv[0], 5);
}

// FnDateAdd turns the first three into months and the others into seconds. Weekday acts there like
// Day, but in FnDateDiff it counts whole weeks. Bad marks an unknown code, which both functions
// refuse before their switch.
enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second, Bad };

// The codes ignore letter case; "m" is the month and "n" the minute. A Null interval reads as
// empty text and so becomes Bad, which leads to an error rather than a Null result.
Interval IntervalOf(sqlite3_value* v) {
    std::string s(TextOf(v));
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s == "yyyy") return Interval::Year;
    if (s == "q") return Interval::Quarter;
    if (s == "m") return Interval::Month;
    if (s == "y") return Interval::DayOfYear;
    if (s == "d") return Interval::Day;
    if (s == "w") return Interval::Weekday;
    if (s == "ww") return Interval::Week;
    if (s == "h") return Interval::Hour;
    if (s == "n") return Interval::Minute;
    if (s == "s") return Interval::Second;
    return Interval::Bad;
}

// DateAdd: months and years keep the day, clamped to the last day of the month reached.
void FnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const Interval iv = IntervalOf(argv[0]);
    if (iv == Interval::Bad) return sqlite3_result_error(ctx, kBadArgument, -1);
    long long n = 0, t = 0;
    // The amount is read before the date, so a Null amount gives Null even when the date text is
    // invalid.
    if (WholeArg(ctx, argv[1], &n) != Got::Value) return;
    if (DateArg(ctx, argv[2], &t) != Got::Value) return;
    // Far beyond the years 100 to 9999 in any unit; keeps the arithmetic below in range.
    if (n > 400000000000LL || n < -400000000000LL) return sqlite3_result_error(ctx, kBadArgument, -1);
    // Months vary in length, so they are counted apart from the fixed-length units. At most one of
    // the two totals is nonzero after the switch.
    long long months = 0, secs = 0;
    switch (iv) {
    case Interval::Year:
        months = 12 * n;
        break;
    case Interval::Quarter:
        months = 3 * n;
        break;
    case Interval::Month:
        months = n;
        break;
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday:
        secs = n * kSecPerDay;
        break;
    case Interval::Week:
        // The largest product here: at the limit of 4e11 weeks it is about 2.4e17, well within
        // long long.
        secs = 7 * n * kSecPerDay;
        break;
    case Interval::Hour:
        secs = n * 3600;
        break;
    case Interval::Minute:
        secs = n * 60;
        break;
    case Interval::Second:
        secs = n;
        break;
    case Interval::Bad:
        break;
    }
    if (months != 0) {
        DateParts p = FromSeconds(t);
        // Year and month become one running month number, so carrying over a year end needs no
        // special case. 2024-01-31 plus 1 month gives 24289, which is year 2024 and month 2, and
        // the day is cut from 31 to 29.
        const long long total = static_cast<long long>(p.year) * 12 + (p.month - 1) + months;
        const long long y = FloorDiv(total, 12);
        // The year must be checked before it is narrowed to int: a large n gives years that an int
        // can't hold.
        if (y < 100 || y > 9999) return sqlite3_result_error(ctx, kBadArgument, -1);
        p.year = static_cast<int>(y);
        p.month = static_cast<int>(total - y * 12) + 1;
        p.day = std::min(p.day, DaysInMonth(p.year, p.month));
        t = ToSeconds(p);
    }
    ResultDate(ctx, t + secs);
}

// DateDiff counts the boundaries of the interval crossed between the two dates.
void FnDateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const Interval iv = IntervalOf(argv[0]);
    if (iv == Interval::Bad) return sqlite3_result_error(ctx, kBadArgument, -1);
    long long a = 0, b = 0;
    if (DateArg(ctx, argv[1], &a) != Got::Value) return;
    if (DateArg(ctx, argv[2], &b) != Got::Value) return;
    long long firstDay = 1; // Sunday
    // An absent, Null or zero first weekday means Sunday; 2 is Monday and 7 is Saturday. It
    // affects the "ww" interval alone.
    if (argc == 4 && sqlite3_value_type(argv[3]) != SQLITE_NULL) {
        if (CountArg(ctx, argv[3], 0, &firstDay) != Got::Value) return;
        if (firstDay == 0) firstDay = 1;
        if (firstDay > 7) return sqlite3_result_error(ctx, kBadArgument, -1);
    }
    const DateParts pa = FromSeconds(a), pb = FromSeconds(b);
    const long long da = FloorDiv(a, kSecPerDay), db = FloorDiv(b, kSecPerDay);
    long long r = 0;
    switch (iv) {
    case Interval::Year:
        // Only the boundary counts, not the time between: from 2023-12-31 to 2024-01-01 is one
        // year. The result is negative when the second date is earlier.
        r = pb.year - pa.year;
        break;
    case Interval::Quarter:
        // Quarters are numbered continuously: November 2023 is 8095 and January 2024 is 8096, so
        // the difference is 1.
        r = (pb.year * 4LL + (pb.month - 1) / 3) - (pa.year * 4LL + (pa.month - 1) / 3);
        break;
    case Interval::Month:
        r = (pb.year * 12LL + pb.month) - (pa.year * 12LL + pa.month);
        break;
    case Interval::DayOfYear:
    case Interval::Day:
        // The time of day plays no part: 23:59 to 00:01 on the next day is one day.
        r = db - da;
        break;
    case Interval::Weekday:
        // Whole weeks between the dates, cut toward zero: 13 days give 1 and -13 days give -1. The
        // first weekday is not used, unlike in the Week case.
        r = (db - da) / 7;
        break;
    case Interval::Week: {
        // 1970-01-04 was a Sunday.
        const long long anchor = 3 + (firstDay - 1);
        // Both days are turned into week numbers counted from the anchor. With Sunday first the
        // anchor is 3: Saturday 2024-01-06 is day 19728 and week 2817, the Sunday after it is week
        // 2818, so the result is 1.
        r = FloorDiv(db - anchor, 7) - FloorDiv(da - anchor, 7);
        break;
    }
    case Interval::Hour:
        // Rounding down keeps hour boundaries right before 1970, where the counts are negative.
        // From 10:59:59 to 11:00:00 is one hour.
        r = FloorDiv(b, 3600) - FloorDiv(a, 3600);
        break;
    case Interval::Minute:
        r = FloorDiv(b, 60) - FloorDiv(a, 60);
        break;
    case Interval::Second:
        r = b - a;
        break;
    case Interval::Bad:
        break;
    }
    sqlite3_result_int64(ctx, r);
}

void FnNow(sqlite3_context* ctx, int, sqlite3_value**) {
    // In Qt's pattern MM is the month and mm the minute, unlike in FormatDate. The text has the
    // same shape as that of DatePartsText, so it compares correctly with stored dates.
    ResultQText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void FnDate(sqlite3_context* ctx, int, sqlite3_value**) {
    // The midnight time is appended so that today's date has the same length and form as other
    // date texts.
    ResultQText(ctx,
                QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
}

// ---- Format ----

// |x| rounded half away from zero to `decimals` places, from its 15 significant digits.
void DecimalParts(double ax, int decimals, std::string* intPart, std::string* fracPart) {
    char buf[64];
    // One digit before the point and 14 after it make 15 significant digits. Rounding works on
    // these decimal digits, not the binary value: 1.005 yields 1, 0, 0, 5 and rounds to 1.01 at
    // two places, although the double lies slightly below 1.005.
    std::snprintf(buf, sizeof buf, "%.14e", ax);
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (IsDigit(*p)) digits += *p;
    // The exponent gives the place of the point: 1234.5 is 1.2345e+03, so four digits precede it.
    // For 0.05 the value is -1, meaning one zero between the point and the first digit.
    int point = (*p == 'e' ? std::atoi(p + 1) : 0) + 1; // digits before the decimal point
    if (ax == 0) digits = "0", point = 1;
    const int keep = point + decimals;
    // keep is the number of digits that survive. It can be negative when the value is far too
    // small to show, and then nothing is rounded up. When enough places are asked for, the digits
    // stay as they are.
    if (keep < static_cast<int>(digits.size())) {
        const bool up = keep >= 0 && digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(std::max(keep, 0)));
        if (up) {
            // Carries the increment through trailing nines. 9.995 at two places keeps 999, which
            // becomes 000 with a new 1 in front and the point moved by one: 10.00. With no digits
            // kept, 0.006 becomes a single 1 that lands in the second decimal place: 0.01.
            int i = static_cast<int>(digits.size()) - 1;
            while (i >= 0 && digits[static_cast<size_t>(i)] == '9')
                digits[static_cast<size_t>(i--)] = '0';
            if (i >= 0)
                ++digits[static_cast<size_t>(i)];
            else
                digits.insert(digits.begin(), '1'), ++point;
        }
    }
    intPart->clear();
    for (int i = 0; i < point; ++i)
        *intPart += i < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(i)] : '0';
    // Leading zeros are dropped, so a value below 1 has an empty whole part. The caller puts back
    // as many zeros as its format demands.
    const size_t nz = intPart->find_first_not_of('0');
    *intPart = nz == std::string::npos ? std::string() : intPart->substr(nz);
    fracPart->clear();
    for (int k = 0; k < decimals; ++k) {
        // Places before the first digit have a negative index and places past the last one lie
        // beyond the string; both are filled with zeros.
        const int idx = point + k;
        *fracPart +=
            (idx >= 0 && idx < static_cast<int>(digits.size())) ? digits[static_cast<size_t>(idx)] : '0';
    }
}

// One section of a number format: literal text around a block of 0 # , . placeholders.
std::string FormatNumberSection(double x, const QString& fmt, bool sign) {
    QString prefix, suffix, block;
    bool inBlock = false, blockDone = false, percent = false;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        QString lit;
        if (c == u'"') {
            // Quoted text is copied without looking for placeholders. If the closing quote is
            // absent, the rest of the format is literal and i is set to end the loop.
            const qsizetype j = fmt.indexOf(u'"', i + 1);
            lit = fmt.mid(i + 1, (j < 0 ? fmt.size() : j) - i - 1);
            i = j < 0 ? fmt.size() : j;
        } else if (c == u'\\' && i + 1 < fmt.size()) {
            lit = fmt[++i];
        } else if (!blockDone && (c == u'0' || c == u'#' || c == u'.' || (inBlock && c == u','))) {
            // Placeholders are gathered into one block. A comma belongs to it only after the block
            // has begun; before that it is literal text.
            inBlock = true;
            block += c;
            continue;
        } else {
            // A percent sign outside quotes and without a backslash is printed and also scales the
            // number by 100, wherever it stands.
            if (c == u'%') percent = true;
            lit = c;
        }
        // The first literal after the block closes it for good, so any later 0 or # is printed as
        // it is.
        if (inBlock) blockDone = true, inBlock = false;
        (blockDone ? suffix : prefix) += lit;
    }
    // A section without placeholders prints its text alone and the number does not appear.
    if (block.isEmpty()) return (prefix + suffix).toStdString();
    if (percent) x *= 100;
    const qsizetype dot = block.indexOf(u'.');
    const QString intFmt = dot < 0 ? block : block.left(dot);
    const QString fracFmt = dot < 0 ? QString() : block.mid(dot + 1);
    // For "#,##0.00" this gives at least one whole digit, exactly two decimals and grouping. A 0
    // demands a digit, while # in the decimals merely permits one.
    const int intMin = static_cast<int>(intFmt.count(u'0'));
    const bool group = intFmt.contains(u',');
    const int fracMax = static_cast<int>(fracFmt.count(u'0') + fracFmt.count(u'#'));
    const int fracMin = static_cast<int>(fracFmt.count(u'0'));
    std::string ip, fp;
    DecimalParts(std::fabs(x), fracMax, &ip, &fp);
    // Digits that only a # allowed are removed when they are trailing zeros: 1.50 under "0.0#"
    // becomes 1.5.
    while (static_cast<int>(fp.size()) > fracMin && fp.back() == '0')
        fp.pop_back();
    while (static_cast<int>(ip.size()) < intMin)
        ip.insert(ip.begin(), '0');
    // Runs after the zero padding so that padded digits are grouped too. Working from the right
    // keeps the remaining positions valid: 1234567 becomes 1234,567 and then 1,234,567.
    if (group)
        for (int i = static_cast<int>(ip.size()) - 3; i > 0; i -= 3)
            ip.insert(static_cast<size_t>(i), 1, ',');
    // Judged by the digits shown, so -0.001 under "0.00" prints "0.00" without a minus.
    const bool zero =
        ip.find_first_not_of("0,") == std::string::npos && fp.find_first_not_of('0') == std::string::npos;
    std::string out = (sign && x < 0 && !zero) ? "-" : "";
    out += prefix.toStdString() + ip;
    // The point is written whenever the format has one, even if no decimals are left: 1 under
    // "0.##" gives "1.".
    if (dot >= 0) out += "." + fp;
    return out + suffix.toStdString();
}

// Sections "positive;negative;zero" as VB reads them.
std::string FormatNumber(double x, const QString& fmt) {
    QStringList sections;
    QString cur;
    bool quoted = false;
    // Splits at semicolons outside quotes. The quotes stay in the pieces, because
    // FormatNumberSection has to see them again.
    for (QChar c : fmt) {
        if (c == u'"') quoted = !quoted;
        if (c == u';' && !quoted) {
            sections << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    sections << cur;
    // A negative section receives the absolute value and writes no minus of its own, so -5 under
    // "0;(0)" gives "(5)". If the section is absent or empty, the first one is used with a minus
    // sign.
    if (x < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return FormatNumberSection(-x, sections[1], false);
    // Chosen by the value itself, not by its rounded form: 0.001 under a two-decimal format still
    // uses the first section.
    if (x == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return FormatNumberSection(x, sections[2], false);
    return FormatNumberSection(x, sections[0], true);
}

// Counts how often a letter repeats from position i, ignoring case. c must be lower case, as it is
// compared with lowered characters.
int RunOf(const QString& f, qsizetype i, char16_t c) {
    int n = 0;
    while (i + n < f.size() && f[i + n].toLower() == QChar(c))
        ++n;
    return n;
}

std::string Pad2(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

std::string FormatDate(long long t, const QString& fmt) {
    const DateParts p = FromSeconds(t);
    const long long days = FloorDiv(t, kSecPerDay);
    // 1970-01-01 was a Thursday: day 0 gives 4, plus 1 is 5, counted from Sunday as 1. The second
    // modulo keeps the result positive for earlier days.
    const int weekday = static_cast<int>(((days + 4) % 7 + 7) % 7) + 1; // 1 = Sunday
    const QString lower = fmt.toLower();
    const bool ampm = lower.contains(QStringLiteral("am/pm"));
    std::string out;
    // Tells the two meanings of "m" apart: right after an hour code it is the minute, otherwise
    // the month. Literals such as ":" leave the flag alone and any other code clears it, so
    // "hh:mm" shows minutes and "yyyy-mm" the month.
    bool afterHour = false;
    for (qsizetype i = 0; i < fmt.size();) {
        const QChar c = fmt[i].toLower();
        if (c == u'"') {
            const qsizetype j = fmt.indexOf(u'"', i + 1);
            out += fmt.mid(i + 1, (j < 0 ? fmt.size() : j) - i - 1).toStdString();
            i = j < 0 ? fmt.size() : j + 1;
            continue;
        }
        if (c == u'\\' && i + 1 < fmt.size()) {
            out += QString(fmt[i + 1]).toStdString();
            i += 2;
            continue;
        }
        // Must precede the letter codes, or the "m" of the marker would be read as a month or
        // minute. The case of its first letter sets the case of the output.
        if (ampm && lower.mid(i, 5) == QStringLiteral("am/pm")) {
            const bool upper = fmt[i].isUpper();
            out += p.hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
            i += 5;
            continue;
        }
        const int run = c.isLetter() ? RunOf(fmt, i, c.unicode()) : 0;
        bool wasHour = false;
        if (c == u'y') {
            // Three or more letters give the full year, two its last two digits, and a single "y"
            // the day of the year, with 1 January as 1.
            if (run >= 3)
                out += std::to_string(p.year);
            else if (run == 2)
                out += Pad2(p.year % 100);
            else
                out += std::to_string(days - DaysFromCivil(p.year, 1, 1) + 1);
        } else if (c == u'q') {
            out += std::to_string((p.month - 1) / 3 + 1);
        } else if (c == u'm') {
            const int v = afterHour ? p.minute : p.month;
            out += run >= 2 ? Pad2(v) : std::to_string(v);
        } else if (c == u'd') {
            out += run >= 2 ? Pad2(p.day) : std::to_string(p.day);
        } else if (c == u'w') {
            if (run >= 2) {
                // Week of the year, weeks starting on Sunday, 1 January in week 1.
                const long long jan1 = DaysFromCivil(p.year, 1, 1);
                const long long jan1Weekday = ((jan1 + 4) % 7 + 7) % 7; // 0 = Sunday
                // Adding the weekday of 1 January aligns the count with Sundays. In 2024 that day
                // was a Monday (1): 6 January gives (5 + 1) / 7 + 1 = 1, and Sunday the 7th gives
                // (6 + 1) / 7 + 1 = 2.
                out += std::to_string((days - jan1 + jan1Weekday) / 7 + 1);
            } else
                out += std::to_string(weekday);
        } else if (c == u'h') {
            int h = p.hour;
            // On the 12-hour clock, midnight and noon both show as 12 and 13 shows as 1.
            if (ampm) h = h % 12 == 0 ? 12 : h % 12;
            out += run >= 2 ? Pad2(h) : std::to_string(h);
            wasHour = true;
        } else if (c == u'n') {
            out += run >= 2 ? Pad2(p.minute) : std::to_string(p.minute);
        } else if (c == u's') {
            out += run >= 2 ? Pad2(p.second) : std::to_string(p.second);
        } else {
            // Anything without a meaning is copied from fmt, not from the lowered character, so
            // its case is kept.
            out += QString(fmt[i]).toStdString();
            i += 1;
            continue;
        }
        // Letters count as one code per run (mmm reads as mm).
        afterHour = wasHour;
        // run is at least 1 for the codes that get here, so the loop advances.
        i += run;
    }
    return out;
}

// One date letter outside quotes and not after a backslash makes it a date format. Names like
// "Standard" contain such letters, so NamedFormat has to run first.
bool IsDateFormat(const QString& fmt) {
    bool quoted = false;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i].toLower();
        if (c == u'"') quoted = !quoted;
        if (quoted) continue;
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u'n' || c == u's' || c == u'q' ||
            c == u'w')
            return true;
    }
    return false;
}

// Named formats, with the dates written the way the program stores and shows them.
QString NamedFormat(const QString& fmt, bool hasTime) {
    // The name is matched without regard to case or outer blanks. Anything unknown is returned
    // untouched, blanks included, as a custom format.
    const QString f = fmt.trimmed().toLower();
    if (f == QLatin1String("fixed")) return QStringLiteral("0.00");
    if (f == QLatin1String("standard")) return QStringLiteral("#,##0.00");
    if (f == QLatin1String("percent")) return QStringLiteral("0.00%");
    if (f == QLatin1String("short date") || f == QLatin1String("medium date"))
        return QStringLiteral("yyyy-mm-dd");
    if (f == QLatin1String("long date")) return QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    if (f == QLatin1String("long time")) return QStringLiteral("hh:nn:ss");
    if (f == QLatin1String("short time") || f == QLatin1String("medium time")) return QStringLiteral("hh:nn");
    if (f == QLatin1String("general date"))
        return hasTime ? QStringLiteral("yyyy-mm-dd hh:nn:ss") : QStringLiteral("yyyy-mm-dd");
    return fmt;
}

void FnFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) return sqlite3_result_null(ctx);
    // Starts as true so that a call with one argument takes the same path as a Null format: both
    // return the plain text that CStr gives.
    bool fmtNull = true;
    QString fmt = argc > 1 ? QTextArg(argv[1], &fmtNull) : QString();
    std::string text;
    TextArg(v, &text);
    if (fmtNull || fmt.isEmpty() ||
        fmt.trimmed().compare(QLatin1String("general number"), Qt::CaseInsensitive) == 0)
        return ResultText(ctx, text);
    double number = 0;
    bool isNumber = true;
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        number = sqlite3_value_double(v);
    else
        isNumber = ParseNumberStrict(text, &number);
    DateParts dp;
    // The number reading has priority; date text is tried only when it fails. dp holds a date only
    // if isDate is true.
    const bool isDate = !isNumber && ParseDateText(text, &dp);
    // "General date" shows the time only when there is one, so the time fields are tested here,
    // after the parse and before the format is classified.
    fmt = NamedFormat(fmt, isDate && (dp.hour || dp.minute || dp.second));
    if (IsDateFormat(fmt)) {
        if (isDate) return ResultText(ctx, FormatDate(ToSeconds(dp), fmt));
        // Text that is neither number nor date passes through unchanged instead of raising an
        // error.
        if (!isNumber) return ResultText(ctx, text);
        // A number read as a day count from 1899-12-30.
        const double days = std::floor(number);
        const long long secs = (DaysFromCivil(1899, 12, 30) + static_cast<long long>(days)) * kSecPerDay +
                               std::llround((number - days) * kSecPerDay);
        return ResultText(ctx, FormatDate(secs, fmt));
    }
    if (isNumber) return ResultText(ctx, FormatNumber(number, fmt));
    // Date text under a number format, and other text that is no number, is returned as it is.
    return ResultText(ctx, text);
}

// One row for each SQLite registration. SQLite tells functions apart by name and argument count,
// so a function with an optional argument has a row for either count and its handler looks at
// argc.
struct FnDef {
    const char* name;
    int args;
    bool deterministic;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

// vr_now and vr_date are not deterministic because they read the clock; SQLite must not fold or
// reuse their results as it may for the others.
const FnDef kFunctions[] = {
    {"vr_cstr", 1, true, FnCStr},         {"vr_clng", 1, true, FnCLng},
    {"vr_cint", 1, true, FnCInt},         {"vr_cdbl", 1, true, FnCDbl},
    {"vr_val", 1, true, FnVal},           {"vr_len", 1, true, FnLen},
    {"vr_mid", 2, true, FnMid},           {"vr_mid", 3, true, FnMid},
    {"vr_left", 2, true, FnLeft},         {"vr_right", 2, true, FnRight},
    {"vr_instr", 2, true, FnInStr},       {"vr_instr", 3, true, FnInStr},
    {"vr_trim", 1, true, FnTrim},         {"vr_ltrim", 1, true, FnLTrim},
    {"vr_rtrim", 1, true, FnRTrim},       {"vr_ucase", 1, true, FnUCase},
    {"vr_lcase", 1, true, FnLCase},       {"vr_concat", 2, true, FnConcat},
    {"vr_div", 2, true, FnDiv},           {"vr_mod", 2, true, FnMod},
    {"vr_idiv", 2, true, FnIntDiv},       {"vr_year", 1, true, FnYear},
    {"vr_month", 1, true, FnMonth},       {"vr_day", 1, true, FnDay},
    {"vr_hour", 1, true, FnHour},         {"vr_minute", 1, true, FnMinute},
    {"vr_second", 1, true, FnSecond},     {"vr_dateadd", 3, true, FnDateAdd},
    {"vr_datediff", 3, true, FnDateDiff}, {"vr_datediff", 4, true, FnDateDiff},
    {"vr_format", 1, true, FnFormat},     {"vr_format", 2, true, FnFormat},
    {"vr_now", 0, false, FnNow},          {"vr_date", 0, false, FnDate},
};

} // namespace

// Reads from left to right with the shared index i: an optional date, then an optional time, at
// least one of them present. out is written only on success, so a failed parse leaves the caller's
// value alone.
bool ParseDateText(std::string_view s, DateParts* out) {
    size_t i = 0;
    const size_t n = s.size();
    auto skipBlanks = [&] {
        while (i < n && (s[i] == ' ' || s[i] == '\t'))
            ++i;
    };
    // Stops after nine digits, which keeps the value within int. In a longer run the remaining
    // digits then fail the checks that follow.
    auto number = [&](int* v, int* digits) {
        *v = 0;
        *digits = 0;
        while (i < n && IsDigit(s[i]) && *digits < 9)
            *v = *v * 10 + (s[i++] - '0'), ++*digits;
        return *digits > 0;
    };
    // Text with a time alone falls on 1899-12-30, day 0 of the day numbers, so "12:00" and the
    // number 0.5 mean the same moment.
    DateParts d{1899, 12, 30, 0, 0, 0};
    skipBlanks();
    // The first number may be a year, a month or an hour, which shows only by the character after
    // it. If no date separator follows, i returns here and the number is read again as the hour.
    const size_t start = i;
    int a = 0, na = 0;
    if (!number(&a, &na)) return false;
    bool hasDate = false;
    if (i < n && (s[i] == '-' || s[i] == '/')) {
        const char sep = s[i++];
        int b = 0, nb = 0, c = 0, nc = 0;
        // Both separators must be the same, so "2024-01/05" is refused.
        if (!number(&b, &nb) || i >= n || s[i] != sep) return false;
        ++i;
        if (!number(&c, &nc) || nb > 2) return false;
        // The four-digit group decides the order: "2024-1-5" and "1/5/2024" both mean 5 January
        // 2024. Without a four-digit year, as in "1/5/24", the text is refused.
        if (na == 4 && nc <= 2) {
            d.year = a, d.month = b, d.day = c;
        } else if (nc == 4 && na <= 2) {
            d.month = a, d.day = b, d.year = c; // month first, as the original engine read it
        } else {
            return false;
        }
        hasDate = true;
        if (i < n && s[i] == 'T') ++i;
        skipBlanks();
    } else {
        i = start;
    }
    if (i < n) {
        int h = 0, nh = 0, m = 0, nm = 0, sec = 0, ns = 0;
        // The colon is required, so a bare number such as "12" is not taken for a time.
        if (!number(&h, &nh) || nh > 2 || i >= n || s[i] != ':') return false;
        ++i;
        if (!number(&m, &nm) || nm > 2) return false;
        if (i < n && s[i] == ':') {
            ++i;
            if (!number(&sec, &ns) || ns > 2) return false;
            if (i < n && s[i] == '.') { // fractions of a second are dropped
                ++i;
                while (i < n && IsDigit(s[i]))
                    ++i;
            }
        }
        skipBlanks();
        if (i + 1 < n && (s[i + 1] == 'M' || s[i + 1] == 'm') &&
            (s[i] == 'A' || s[i] == 'a' || s[i] == 'P' || s[i] == 'p')) {
            // With AM or PM the hour must be 1 to 12, so "13:00 PM" fails. Below, 12 AM becomes 0,
            // 12 PM stays 12 and 3 PM becomes 15.
            if (h < 1 || h > 12) return false;
            const bool pm = s[i] == 'P' || s[i] == 'p';
            h = h % 12 + (pm ? 12 : 0);
            i += 2;
            skipBlanks();
        }
        d.hour = h, d.minute = m, d.second = sec;
    } else if (!hasDate) {
        return false;
    }
    // Anything left over makes the whole text invalid; there is no partial reading.
    if (i != n) return false;
    // The month has to be tested before DaysInMonth, which uses it as an index. The day is checked
    // against the real month, so 2023-02-29 is refused.
    if (d.year < 100 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1 ||
        d.day > DaysInMonth(d.year, d.month) || d.hour > 23 || d.minute > 59 || d.second > 59)
        return false;
    *out = d;
    return true;
}

// Fixed widths with leading zeros make the order of the texts the order in time, so SQL can
// compare and sort them directly.
std::string DatePartsText(const DateParts& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                  d.second);
    return buf;
}

// SQLite keeps functions per connection, so this must run on each connection before SQL that uses
// the vr_ names is prepared there.
void RegisterJetFunctions(sqlite3* db) {
    for (const FnDef& f : kFunctions) {
        int flags = SQLITE_UTF8;
        // Deterministic lets SQLite evaluate constant calls once and permits use in indexes;
        // innocuous lets views and triggers call the functions even when the schema is not
        // trusted.
        if (f.deterministic) flags |= SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
        sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
    }
}

} // namespace vdb
