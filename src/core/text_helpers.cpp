/*
 * Turns names, amounts, codes and lists into other text. Pinyin initials come from code page 936:
 * the text is converted to bytes, and each double-byte code is looked up in a table of ranges.
 * Amounts and codes are counted up on strings of decimal digits with one shared carry routine, so
 * their length is not bound to a number type. The list functions split at commas and trim the
 * parts before they judge them.
 */
#include "core/text_helpers.h"

#include <QStringList>

#include "platform/vb/codepage.h"

#include <QByteArray>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace mdlString {
namespace {

// A run starts at from and ends just before the next row's from, so the rows must stay in
// ascending order.
struct PinyinRow {
    quint16 from;
    char letter;
};

// First-level hanzi are sorted by pinyin, so each initial covers one run of codes.
constexpr std::array<PinyinRow, 23> kPinyinRows{{
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
}};

// Takes the first row whose successor starts above the code: 0xB0C4 gives A, 0xB0C5 gives B. The
// last row has no successor, so Z is preset for whatever the loop does not catch.
QChar LetterOfDoubleByte(quint16 code) {
    if (code < kPinyinRows.front().from) return u'*';
    char letter = 'Z';
    for (std::size_t i = 0; i + 1 < kPinyinRows.size(); ++i) {
        if (code < kPinyinRows[i + 1].from) {
            letter = kPinyinRows[i].letter;
            break;
        }
    }
    return QChar::fromLatin1(letter);
}

bool IsLatinLetter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The way for a single unit. Surrogate halves and ASCII other than letters give * without a
// conversion; characters that the code page lacks or writes in one byte give * after it.
QChar LetterOfChar(QChar c) {
    if (IsLatinLetter(c)) return c;
    if (c.unicode() < 128 || c.isSurrogate()) return u'*';
    bool lossless = true;
    const QByteArray bytes = vb::ToCP936(QString(c), &lossless);
    if (!lossless || bytes.size() != 2) return u'*';
    return LetterOfDoubleByte(quint16((uchar(bytes[0]) << 8) | uchar(bytes[1])));
}

// Adds one to a text of decimal digits, growing it when it carries out.
std::string IncrementDigits(std::string digits) {
    // Works from the last digit: a 9 turns to 0 and carries on, the first other digit takes the
    // one and ends the loop, so 1299 gives 1300.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return digits;
        }
        *it = '0';
    }
    // Reached when no digit could take the carry: 999 has become 000 and gives 1000.
    return '1' + digits;
}

// The amount as "##0.00" without sign: the shortest decimal form of the double, rounded half away
// from zero, so 1.005 gives 1.01 as the user typed it rather than what the binary value holds.
std::string FormatHundredths(double magnitude) {
    // Large enough for any finite double in fixed form, a little over 300 characters; the caller
    // has to keep infinities and NaN out.
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed);
    std::string text(buf, res.ptr);
    std::string intPart = text, frac;
    if (const auto dot = text.find('.'); dot != std::string::npos) {
        intPart = text.substr(0, dot);
        frac = text.substr(dot + 1);
    }
    // Two decimals to keep and one to round by must exist: 2.5 is read as 2.500. In 999.995 the
    // third decimal carries through to 1000.00.
    frac.resize(std::max<std::size_t>(frac.size(), 3), '0');
    std::string digits = intPart + frac.substr(0, 2);
    if (frac[2] >= '5') digits = IncrementDigits(digits);
    return digits.substr(0, digits.size() - 2) + '.' + digits.substr(digits.size() - 2);
}

bool AllZero(const QString& digits) {
    for (QChar c : digits)
        if (c != u'0') return false;
    return true;
}

} // namespace

QString GetPYFirstLetters(const QString& text) {
    QString out;
    out.reserve(text.size());
    // Fast path: one conversion for the whole text when every unit maps to a code.
    bool hasSurrogate = false;
    for (QChar c : text)
        hasSurrogate = hasSurrogate || c.isSurrogate();
    // Stays false for a text with surrogates, which is not converted as a whole and so goes to the
    // loop over single characters.
    bool lossless = false;
    const QByteArray bytes = hasSurrogate ? QByteArray() : vb::ToCP936(text, &lossless);
    if (lossless) {
        bool aligned = true;
        for (qsizetype i = 0; aligned && i < bytes.size(); ++i) {
            const uchar b = uchar(bytes[i]);
            if (b < 0x80) {
                const QChar c = QChar::fromLatin1(char(b));
                out += IsLatinLetter(c) ? c : QChar(u'*');
            } else if (b >= 0x81 && b <= 0xFE && i + 1 < bytes.size()) {
                out += LetterOfDoubleByte(quint16((b << 8) | uchar(bytes[i + 1])));
                ++i;
            } else {
                aligned = false; // a single high byte (the euro sign): go character by character
            }
        }
        // The result must hold one character per unit, so a differing count also falls back; the
        // partial output is dropped first.
        if (aligned && out.size() == text.size()) return out;
        out.clear();
    }
    for (QChar c : text)
        out += LetterOfChar(c);
    return out;
}

QString StripCRLF(const QString& text) {
    QString out = text;
    out.remove(u'\r');
    out.remove(u'\n');
    return out;
}

QString MoneyToChinese(double amount) {
    static const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    if (!std::isfinite(amount)) return {};
    const QString s = QString::fromStdString(FormatHundredths(std::fabs(amount)));
    // The last three characters are the point and the two decimals.
    const QString intPart = s.left(s.size() - 3);
    const QString decPart = s.right(2);
    // Judged after rounding and before the sign: -0.004 gives 零元整 without 负.
    if (AllZero(intPart) && AllZero(decPart)) return QStringLiteral("零元整");
    // The units below reach 16 digits, up to 仟 in front of 万亿.
    if (intPart.size() >= 17) return {};
    const bool negative = amount < 0;

    // Built from right to left: the smallest unit comes first and later parts go in front of it.
    QString r;
    if (decPart[1] != u'0') r = kDigits[decPart[1].digitValue()] + QStringLiteral("分");
    if (decPart[0] != u'0') r = kDigits[decPart[0].digitValue()] + QStringLiteral("角") + r;

    // Below one 元 the integer part is left out: 0.05 is 伍分.
    if (!AllZero(intPart)) {
        r.prepend(u'元');
        const qsizetype n = intPart.size();
        for (qsizetype j = 0; j < n; ++j) {
            const int digit = intPart[n - 1 - j].digitValue();
            // 万 only for a group of four that holds a digit: 100000000 is 壹亿元整, not 壹亿万元整.
            if (j == 4 || j == 12) {
                // The group of four whose lowest digit is at place j, shorter at the front of the
                // number: for 123456 and j = 4 it is 12.
                const QString group =
                    intPart.mid(std::max<qsizetype>(0, n - j - 4), std::min<qsizetype>(4, n - j));
                if (!AllZero(group)) r.prepend(u'万');
            } else if (j == 8) {
                // No test of the group here: the integer part has no leading zeros, so reaching
                // this place means a digit other than 0 stands here or higher.
                r.prepend(u'亿');
            }
            if (digit == 0) {
                // A run of zeros gives one 零, and none directly before 元, 万 or 亿: 1005 is 壹仟零伍元整,
                // 1000 is 壹仟元整.
                if (!r.startsWith(u'元') && !r.startsWith(u'万') && !r.startsWith(u'亿') &&
                    !r.startsWith(u'零'))
                    r.prepend(u'零');
                continue;
            }
            switch (j % 4) {
            case 1:
                r.prepend(u'拾');
                break;
            case 2:
                r.prepend(u'佰');
                break;
            case 3:
                r.prepend(u'仟');
                break;
            default:
                break;
            }
            r.prepend(kDigits[digit]);
        }
    }
    // 整 closes an amount that has no 分: 0.50 is 伍角整.
    if (!r.trimmed().endsWith(u'分')) r += u'整';
    if (negative) r.prepend(u'负');
    return r;
}

QString GetNextCode(const QString& code) {
    qsizetype first = 0;
    while (first < code.size() && !(code[first] >= u'0' && code[first] <= u'9'))
        ++first;
    if (first == code.size()) return QStringLiteral("1");
    const QString prefix = code.left(first);
    const qsizetype tailLength = code.size() - first;
    qsizetype end = first;
    while (end < code.size() && code[end] >= u'0' && code[end] <= u'9')
        ++end;
    // Counted on the digits themselves, so no length of code can overflow a number type.
    std::string next = IncrementDigits(code.mid(first, end - first).toStdString());
    // The padding below brings the zeros back: 0012 is counted to 0013, cut to 13 and padded to
    // 0013. A carry may outgrow the tail: AB99 gives AB100.
    next.erase(0, std::min(next.find_first_not_of('0'), next.size() - 1));
    QString number = QString::fromStdString(next);
    if (number.size() < tailLength) number = number.rightJustified(tailLength, u'0');
    return prefix + number;
}

QString UrlEncodeUtf8(const QString& text) {
    QString out;
    out.reserve(text.size());
    auto put = [&out](uint byte) {
        out += u'%' + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        uint c = text[i].unicode();
        if (c < 0x80) {
            out += text[i];
        } else if (c < 0x800) {
            put(0xC0 + (c >> 6));
            put(0x80 + (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // A pair is one character: four bytes, as a browser expects.
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            // The low half is used up here; otherwise the next turn would encode it a second time.
            ++i;
            put(0xF0 + (c >> 18));
            put(0x80 + ((c >> 12) & 0x3F));
            put(0x80 + ((c >> 6) & 0x3F));
            put(0x80 + (c & 0x3F));
        } else {
            // The lead byte takes the top four bits, the other two take six each: 中 (0x4E2D) gives
            // %E4%B8%AD.
            put(0xE0 + (c >> 12));
            put(0x80 + ((c >> 6) & 0x3F));
            put(0x80 + (c & 0x3F));
        }
    }
    return out;
}

QString IdList(const QString& text) {
    QStringList ids;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qlonglong id = part.trimmed().toLongLong(&ok);
        // Written from the parsed number, not from the part, so 007 comes out as 7. A number
        // beyond 64 bits fails to parse and drops out; duplicates stay.
        if (ok) ids << QString::number(id);
    }
    return ids.join(QLatin1Char(','));
}

QStringList NameListItems(const QString& list) {
    QStringList names;
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        // The split skips empty parts but not blank ones, such as the middle of "a, ,b".
        if (!name.isEmpty()) names << name;
    }
    return names;
}

bool NameListHas(const QString& list, const QString& name) {
    // Trimmed like the entries, or a name with outer blanks could not match. A name containing a
    // comma is never found, as entries are cut at commas.
    const QString wanted = name.trimmed();
    return !wanted.isEmpty() && NameListItems(list).contains(wanted, Qt::CaseSensitive);
}

} // namespace mdlString
