/*
 * Checks how data becomes the bit string of a QR symbol: the split into segments, their headers
 * and characters, and the terminator, kept as one quint8 per bit. Written lets BuildBitStream fill
 * a marked buffer and cuts it to the returned length; BitText makes it comparable with streams
 * worked out by hand. ShortestBySegments finds the least length by its own route, so a poor choice
 * of segment borders shows even when the stream is well formed. Estimates and real writes are held
 * to the same numbers.
 */
#include "media/qr_code.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The buffer starts full of 9s, which no bit can be: a position skipped inside the returned length
// stays 9 and appears as '?' in BitText instead of passing for a 0.
std::vector<quint8> Written(const QByteArray& data, int version, bool kanji = false) {
    std::vector<quint8> bits(clsQRCode::kBitBufferSize, 9);
    const int length = clsQRCode::BuildBitStream(bits, data, version, false, kanji);
    bits.resize(size_t(length));
    return bits;
}

QString BitText(const std::vector<quint8>& bits) {
    QString text;
    for (quint8 b : bits)
        text += b == 1 ? QLatin1Char('1') : b == 0 ? QLatin1Char('0') : QLatin1Char('?');
    return text;
}

// The shortest stream by another route: over whole segments, each costing its header and characters.
int ShortestBySegments(const QByteArray& data, int countWidthClassVersion) {
    // c sets the count field widths for bytes, digits and alphanumerics: 8, 10 and 9 bits up to
    // version 9 (c = 2), 16, 12 and 11 up to version 26 (c = 4), then 16, 14 and 13 (c = 6).
    const int c = countWidthClassVersion <= 9 ? 2 : countWidthClassVersion <= 26 ? 4 : 6;
    const int widths[3] = {8 + 2 * (c & 4), c + 8, c + 7};
    const int n = int(data.size());
    std::vector<int> best(size_t(n) + 1, 1 << 29);
    best[0] = 0;
    for (int end = 1; end <= n; ++end) {
        for (int start = 0; start < end; ++start) {
            const int count = end - start;
            bool numeric = true, alpha = true;
            for (int i = start; i < end; ++i) {
                numeric = numeric && clsQRCode::GetCharClass(quint8(data[i])) == 1;
                alpha = alpha && clsQRCode::GetCharClass(quint8(data[i])) != 0;
            }
            // Byte mode can hold anything, so its cost is the starting point. The limit of the
            // count field is not applied, so data must stay below 256 characters at versions 1 to
            // 9.
            int cost = 4 + widths[0] + 8 * count;
            if (numeric)
                cost = std::min(cost, 4 + widths[1] + 10 * (count / 3) +
                                          (count % 3 == 0   ? 0
                                           : count % 3 == 1 ? 4
                                                            : 7));
            // Digits are alphanumeric too. For "5" at version 1 three costs compete: 20 as a byte,
            // 18 as a digit, 19 here; 18 wins, and the terminator makes it 22.
            if (alpha) cost = std::min(cost, 4 + widths[2] + 11 * (count / 2) + 6 * (count % 2));
            best[end] = std::min(best[end], best[start] + cost);
        }
    }
    return best[n] + 4;
}

} // namespace

TEST(QrBitStream, CharacterClassesAndValues) {
    struct Case {
        char c;
        int charClass, value;
    };
    // Class 1 is a digit, 2 another alphanumeric character, 0 a character for byte mode. The value
    // 0 belongs to '0' and to class 0 alike, so it says nothing without the class.
    for (const Case& k :
         {Case{'0', 1, 0}, Case{'9', 1, 9}, Case{'A', 2, 10}, Case{'Z', 2, 35}, Case{' ', 2, 36},
          Case{'$', 2, 37}, Case{'%', 2, 38}, Case{'*', 2, 39}, Case{'+', 2, 40}, Case{'-', 2, 41},
          Case{'.', 2, 42}, Case{'/', 2, 43}, Case{':', 2, 44}, Case{'a', 0, 0}, Case{'#', 0, 0},
          Case{',', 0, 0}, Case{'\xFF', 0, 0}, Case{'\0', 0, 0}}) {
        EXPECT_EQ(clsQRCode::GetCharClass(quint8(k.c)), k.charClass) << k.c;
        EXPECT_EQ(clsQRCode::GetAlphanumericValue(quint8(k.c)), k.value) << k.c;
    }
    struct Pair {
        int first, second;
        bool kanji;
    };
    for (const Pair& p :
         {Pair{0x81, 0x40, true}, Pair{0x9F, 0xFC, true}, Pair{0xE0, 0x40, true}, Pair{0xEA, 0xFC, true},
          Pair{0xEB, 0xBF, true}, Pair{0xEB, 0xC0, false}, Pair{0x80, 0x40, false}, Pair{0x81, 0x3F, false},
          Pair{0xA0, 0x80, false}, Pair{0xEC, 0x40, false}})
        EXPECT_EQ(clsQRCode::IsKanjiPair(quint8(p.first), quint8(p.second)), p.kanji)
            << p.first << " " << p.second;
}

TEST(QrBitStream, WorkedStreams) {
    struct Case {
        const char* data;
        int version, bits;
        const char* start; // the stream's first bits, blanks ignored
    };
    // The totals include the 4-bit terminator: "01234567" is a header of 4 + 10, then 10 + 10 + 7
    // for 012, 345 and 67, then 4, in all 45. In "AC-42" the pair AC is 10 * 45 + 12 = 462, or
    // 00111001110.
    const Case cases[] = {
        {"", 1, 4, "0000"},
        {"01234567", 1, 45, "0001 0000001000 0000001100 0101011001 1000011 0000"},
        {"AC-42", 1, 45, "0010 000000101 00111001110 11100111001 000010 0000"},
        {"a", 1, 24, "0100 00000001 01100001 0000"},
        {"HELLO WORLD", 1, 78, "0010 000001011"},
        {"Hello, world! 123456789012", 1, 182, "0100 00001110 01001000"},
        {"ABCDEFG1234567890123", 1, 114, "0010 000000111"},
        {"5", 1, 22, "0001 0000000001 0101 0000"},
        {"5", 10, 24, "0001 000000000001 0101 0000"},
        {"5", 27, 26, "0001 00000000000001 0101 0000"},
        {"a", 10, 32, "0100 0000000000000001 01100001 0000"},
    };
    for (const Case& c : cases) {
        const QByteArray data(c.data);
        const std::vector<quint8> bits = Written(data, c.version);
        EXPECT_EQ(int(bits.size()), c.bits) << c.data;
        EXPECT_EQ(clsQRCode::BuildBitStream({}, data, c.version, true), c.bits) << c.data;
        const QString start = QString::fromLatin1(c.start).remove(QLatin1Char(' '));
        EXPECT_EQ(BitText(bits).left(start.size()), start) << c.data;
    }
    // The mixed ones: a second segment right where the first one ends.
    EXPECT_EQ(BitText(Written("Hello, world! 123456789012", 1)).mid(124, 14),
              QStringLiteral("00010000001100"));
    EXPECT_EQ(BitText(Written("ABCDEFG1234567890123", 1)).mid(4 + 9 + 33 + 6, 14),
              QStringLiteral("00010000001101"));
}

TEST(QrBitStream, RunsLongerThanACountFieldGetASecondSegment) {
    const QByteArray digits(1030, '7');
    const std::vector<quint8> bits = Written(digits, 1);
    // 1023 digits (341 groups) then 7 digits (two groups and a single one).
    EXPECT_EQ(int(bits.size()), 14 + 3410 + 14 + 24 + 4);
    EXPECT_EQ(BitText(bits).mid(3424, 14), QStringLiteral("00010000000111"));
    // At versions 10..26 the count field takes the whole run.
    EXPECT_EQ(clsQRCode::BuildBitStream({}, digits, 10, true), 16 + 3434 + 4);

    const QByteArray bytes(300, 'x');
    EXPECT_EQ(int(Written(bytes, 1).size()), 12 + 255 * 8 + 12 + 45 * 8 + 4);
    EXPECT_EQ(int(Written(bytes, 10).size()), 20 + 300 * 8 + 4);
}

TEST(QrBitStream, EstimateMatchesTheShortestSegmentationAndTheWrittenLength) {
    // The fixed seed gives the same strings on each run. With 1 to 40 characters no count field
    // overflows, which ShortestBySegments relies on; 1, 10 and 27 are the first versions of the
    // three count widths.
    std::mt19937 random(58);
    const char alphabet[] = "0123456789ABC :$az,";
    for (int round = 0; round < 300; ++round) {
        QByteArray data;
        const int length = 1 + int(random() % 40);
        for (int i = 0; i < length; ++i)
            data += alphabet[random() % (sizeof alphabet - 1)];
        for (int version : {1, 10, 27}) {
            const int estimate = clsQRCode::BuildBitStream({}, data, version, true);
            ASSERT_EQ(estimate, ShortestBySegments(data, version)) << data.constData() << " v" << version;
            ASSERT_EQ(int(Written(data, version).size()), estimate) << data.constData() << " v" << version;
        }
    }
}

TEST(QrBitStream, KanjiSegmentsOnlyForShiftJis) {
    // Chinese text as UTF-8: some byte pairs pass the kanji test, but they are no Shift JIS text.
    const QByteArray utf8 = QStringLiteral("中华人民共和国").toUtf8();
    ASSERT_EQ(utf8.size(), 21);
    const std::vector<quint8> bits = Written(utf8, 1);
    EXPECT_EQ(int(bits.size()), 4 + 8 + 21 * 8 + 4);
    EXPECT_EQ(BitText(bits).left(12), QStringLiteral("010000010101"));
    EXPECT_EQ(clsQRCode::BuildBitStream({}, utf8, 1, true), 184);
    // Asked for, those pairs would become a 9-byte and a 12-byte kanji segment.
    EXPECT_EQ(clsQRCode::BuildBitStream({}, utf8, 1, true, true), 4 + 8 + 72 + 4 + 8 + 6 * 13 + 4);

    // Shift JIS text: two kanji, 13 bits each.
    const QByteArray sjis("\x93\x5F\xE4\xAA");
    // The count is 2 characters, not 4 bytes. 0x935F less 0x8140 is 0x121F, and 0x12 * 0xC0 + 0x1F
    // = 3487 is the first 13-bit group; 0xE4AA less 0xC140 gives 6826 the same way.
    const std::vector<quint8> kanji = Written(sjis, 1, true);
    EXPECT_EQ(BitText(kanji), QStringLiteral("1000"
                                             "00000010"
                                             "0110110011111"
                                             "1101010101010"
                                             "0000"));
    EXPECT_EQ(clsQRCode::BuildBitStream({}, sjis, 1, true, true), int(kanji.size()));
}

TEST(QrBitStream, NeverWritesBeyondTheBuffer) {
    std::vector<quint8> buffer(40, 9);
    const QByteArray data("HELLO WORLD");
    // The span covers half the buffer. The returned 78 is the length needed, not the 20 bits
    // stored, so a caller must compare it with the room it gave.
    const int length = clsQRCode::BuildBitStream(std::span<quint8>(buffer).first(20), data, 1, false);
    EXPECT_EQ(length, 78);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 20, [](quint8 b) { return b <= 1; }));
    EXPECT_TRUE(std::all_of(buffer.begin() + 20, buffer.end(), [](quint8 b) { return b == 9; }));
    // Estimating writes nothing at all.
    std::vector<quint8> untouched(100, 9);
    EXPECT_EQ(clsQRCode::BuildBitStream(untouched, data, 1, true), 78);
    EXPECT_EQ(untouched, std::vector<quint8>(100, 9));
}
