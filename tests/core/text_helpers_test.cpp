// Pinyin initials, capital-numeral amounts, next codes, percent-encoding and line-break removal.
#include "core/text_helpers.h"
#include "platform/vb/codepage.h"

#include <QByteArray>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The character of a double-byte code-page-936 code.
QString Gbk(quint16 code) {
    // The lead byte comes first, so 0xB0A1 becomes the bytes B0 and A1. The array has no
    // terminator, which is why the length 2 is passed on.
    const char bytes[] = {char(code >> 8), char(code & 0xFF)};
    return vb::FromCP936(QByteArray(bytes, 2));
}

TEST(PinyinInitials, MixedTextGivesOneLetterPerCharacter) {
    struct Case {
        QString text;
        QString expected;
    };
    // Hanzi give the capital initial of their pinyin, Latin letters keep their case, and
    // everything else, digits included, becomes "*". The result has one character per UTF-16 unit,
    // so an emoji, stored as a surrogate pair, gives two stars.
    const Case cases[] = {
        {"", ""},
        {"张三abc123", "ZSabc***"},
        {"设备管理", "SBGL"},
        {"啊", "A"},
        {"[{ ]}", "*****"},
        {"Ａ１", "**"}, // full-width letter and digit
        {"\t\r\n", "***"},
        {QString::fromUtf8("\xE0\xB8\x81"), "*"}, // no code-page-936 form
        {"€啊", "*A"},                            // the single-byte euro sign before a hanzi
        {"€", "*"},
        {QString::fromUtf8("\xF0\x9F\x98\x80") + "b", "**b"}, // one unit each of a surrogate pair
        {QString(QChar(0xD800)) + "a", "*a"},
        {"中国q", "ZGq"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mdlString::GetPYFirstLetters(c.text), c.expected) << c.text.toStdString();
}

// The initial is found from the range in which the character's code falls, so the rows sit on both
// sides of range limits: 0xB0C4 is the last A and 0xB0C5 the first B.
TEST(PinyinInitials, CodeRangeBoundaries) {
    struct Case {
        quint16 code;
        const char* expected;
    };
    // No pinyin syllable starts with I, U or V, so H is followed directly by J, and T by W. Codes
    // below 0xB0A1 give a star; those tested above the last range all give Z, whatever their real
    // reading.
    const Case cases[] = {
        {0xB0A0, "*"}, // the extension character just before 啊
        {0xA1A1, "*"}, // full-width space
        {0xB0A1, "A"}, {0xB0C4, "A"}, {0xB0C5, "B"}, {0xB2C0, "B"}, {0xB2C1, "C"}, {0xBBF6, "H"},
        {0xBBF7, "J"}, {0xC5B6, "O"}, {0xC5BD, "O"}, {0xC5BE, "P"}, {0xCDD9, "T"}, {0xCDDA, "W"},
        {0xD4D0, "Y"}, {0xD4D1, "Z"}, {0xD7F9, "Z"}, {0xD8A1, "Z"}, // second-level hanzi
        {0xFE4F, "Z"}, // extension character above the first-level block
    };
    for (const Case& c : cases) {
        const QString ch = Gbk(c.code);
        // Makes sure that the code really decodes to one character; otherwise the comparisons
        // below would test something else.
        ASSERT_EQ(ch.size(), 1) << std::hex << c.code;
        EXPECT_EQ(mdlString::GetPYFirstLetters(ch), c.expected) << std::hex << c.code;
        // The same character among Latin letters keeps its place.
        EXPECT_EQ(mdlString::GetPYFirstLetters("x" + ch + "Y"), QString("x") + c.expected + "Y")
            << std::hex << c.code;
    }
}

TEST(MoneyToChinese, AmountsInCapitalNumerals) {
    struct Case {
        double amount;
        const char* expected;
    };
    // A run of zeros inside the number is written as a single 零, as in 1005, and 整 closes an
    // amount that has no 分. Rounding to 分 comes before the wording: 0.995 carries over into 壹元整,
    // and -0.001 becomes zero and loses its 负. From 1e16 upwards, and for NaN or infinity, the
    // result is empty.
    const Case cases[] = {
        {100, "壹佰元整"},
        {1005, "壹仟零伍元整"},
        {10010, "壹万零壹拾元整"},
        {1000100, "壹佰万零壹佰元整"},
        {120000000, "壹亿贰仟万元整"},
        {1.05, "壹元伍分"},
        {10.5, "壹拾元伍角整"},
        {0.5, "伍角整"},
        {20.07, "贰拾元柒分"},
        {-12.34, "负壹拾贰元叁角肆分"},
        {10, "壹拾元整"},
        {0, "零元整"},
        {0.001, "零元整"},
        {-0.001, "零元整"},
        {0.05, "伍分"},
        {0.1, "壹角整"},
        {0.56, "伍角陆分"},
        // An empty 万 group writes no 万.
        {100000000, "壹亿元整"},
        {100000001, "壹亿零壹元整"},
        {100500000, "壹亿零伍拾万元整"},
        {100010000, "壹亿零壹万元整"},
        {1e12, "壹万亿元整"},
        {1000100000000, "壹万零壹亿元整"},
        {1234567890123456, "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌亿玖仟零壹拾贰万叁仟肆佰伍拾陆元整"},
        {1e16, ""},
        {12345678901234567.0, ""},
        // Halves go away from zero on the amount as written.
        {1.005, "壹元壹分"},
        {2.675, "贰元陆角捌分"},
        {-2.675, "负贰元陆角捌分"},
        {0.995, "壹元整"},
        {9999.995, "壹万元整"},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mdlString::MoneyToChinese(c.amount), QString::fromUtf8(c.expected)) << c.amount;
}

// The part before the first digit is kept. The number at the start of the tail goes up by one and
// is padded with zeros to the length of the whole tail: in AB12C3 the tail 12C3 has four
// characters, so 12 becomes 0013.
TEST(NextCode, CountsUpTheTailFromTheFirstDigit) {
    // A carry may make the code longer, as from AB99 to AB100. Without any digit the old text is
    // dropped and the result is "1". The last row is too long for a 64-bit integer, so the count
    // cannot go through one.
    const std::pair<QString, QString> cases[] = {
        {"AB0012", "AB0013"},
        {"AB99", "AB100"},
        {"0099", "0100"},
        {"AB12C3", "AB0013"},
        {"", "1"},
        {"ABC", "1"},
        {"009", "010"},
        {"999", "1000"},
        {"0", "1"},
        {"编码7", "编码8"},
        {"A1-", "A02"},
        {"X-9y", "X-10"},
        {"A99999999999999999999999", "A100000000000000000000000"},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(mdlString::GetNextCode(code), expected) << code.toStdString();
}

TEST(UrlEncodeUtf8, EscapesOnlyNonAscii) {
    // ASCII passes unchanged, including blanks and "%", so text that already holds escapes is not
    // escaped twice. The single characters mark the UTF-8 length limits: 0x80 and 0x7FF take two
    // bytes, 0x800 and 0xFFFF three, and a surrogate pair is joined into one four-byte sequence.
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {"http://a b/c%d?e=1&f#g", "http://a b/c%d?e=1&f#g"},
        {QString(QChar(0xE9)), "%C3%A9"},
        {QString(QChar(0x80)), "%C2%80"},
        {QString(QChar(0x7FF)), "%DF%BF"},
        {QString(QChar(0x800)), "%E0%A0%80"},
        {"a中b", "a%E4%B8%ADb"},
        {QString(QChar(0xFFFF)), "%EF%BF%BF"},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "%F0%9F%98%80"},
        {QString(QChar(0xDC00)) + "x", "%ED%B0%80x"}, // a lone unit: three bytes of its own
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(mdlString::UrlEncodeUtf8(text), expected) << expected.toStdString();
}

TEST(StripCRLF, RemovesEveryLineBreakOnly) {
    // CR and LF are removed one by one, not only as a pair, and nothing is put in their place:
    // "x\ry\nz" becomes "xyz". Tabs and blanks stay.
    const std::pair<QString, QString> cases[] = {
        {"a\r\nb\r\nc", "abc"}, {"\r\r\n\n", ""}, {"x\ry\nz", "xyz"}, {"a\tb c", "a\tb c"}, {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(mdlString::StripCRLF(text), expected);
}

} // namespace
