// QR symbols read back by an independent reader: every level, mask and version, and texts from a few
// characters to nearly the largest symbol.
#include "media/qr_code.h"
#include "symbol_reader.h"

#include "platform/vb/codepage.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Characters are drawn by remainder, so the alphabet must not be empty. A given seed yields the
// same text on every run, which keeps a failing case repeatable.
QByteArray RandomText(std::mt19937& random, int length, const char* alphabet) {
    const int size = int(strlen(alphabet));
    QByteArray text;
    for (int i = 0; i < length; ++i)
        text += alphabet[random() % size];
    return text;
}

// Zero bytes, line ends and values above 127 all occur, so such data passes only if encoder and
// reader treat it as raw bytes.
QByteArray RandomBytes(std::mt19937& random, int length) {
    QByteArray bytes;
    for (int i = 0; i < length; ++i)
        bytes += char(random() & 0xFF);
    return bytes;
}

// Forty of the 84 characters are digits; the rest are capitals, the symbols QR alphanumeric mode
// allows, and nine characters only byte mode can hold. One random text therefore calls for more
// than one mode.
constexpr const char* kMixed =
    "0123456789012345678901234567890123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:abcxyz,;#";
// Indexed by level - 1, so level 1 is L and level 4 is H.
const char* const kLevels = "LMQH";

} // namespace

TEST(QrReadBack, EveryLevelAndMask) {
    std::mt19937 random(1214);
    clsQRCode qr;
    QList<mediatest::ReadCase> cases;
    for (int level = 1; level <= 4; ++level) {
        for (int mask = 0; mask <= 7; ++mask) {
            // Each of the 32 cases is nine characters longer than the one before: 3 for level 1
            // mask 0, 282 for level 4 mask 7. Version 0 leaves the size to the encoder, hence the
            // version in the label.
            const QByteArray text = RandomText(random, 3 + 9 * (8 * (level - 1) + mask), kMixed);
            const std::optional<QRSymbol> s = qr.BuildSymbol(text, 0, level, mask);
            ASSERT_TRUE(s);
            ASSERT_EQ(s->mask, mask);
            cases.append({QStringLiteral("%1 mask %2 v%3")
                              .arg(QLatin1Char(kLevels[level - 1]))
                              .arg(mask)
                              .arg(s->version),
                          qr.EncodeQR(text, 0, level, mask), text});
        }
    }
    mediatest::ExpectReadBack(cases, 3, 3);
}

TEST(QrReadBack, EveryFixedVersion) {
    std::mt19937 random(58);
    clsQRCode qr;
    QList<mediatest::ReadCase> cases;
    for (int version = 1; version <= 40; ++version) {
        // Level repeats every four versions and mask every eight, since 3 and 8 share no factor.
        // Version 1 gets level 2 with mask 3, version 5 level 2 with mask 7.
        const int level = version % 4 + 1, mask = (version * 3) % 8;
        // Random bytes filling most of the symbol: every block layout of the version and level.
        const int room = (8 * qr.GetDataCodewordCount(version, level) - 4 - (version <= 9 ? 8 : 16)) / 8;
        // The room left after a byte segment's header: 4 mode bits and a length field of 8 bits up
        // to version 9, 16 above. With 16 data codewords that is (128 - 4 - 8) / 8 = 14 bytes.
        // Dropping up to two varies the padding.
        const QByteArray bytes = RandomBytes(random, room - int(random() % 3));
        const std::optional<QRSymbol> s = qr.BuildSymbol(bytes, version, level, mask);
        ASSERT_TRUE(s) << version;
        ASSERT_EQ(s->version, version);
        cases.append(
            {QStringLiteral("v%1 %2 mask %3").arg(version).arg(QLatin1Char(kLevels[level - 1])).arg(mask),
             qr.EncodeQR(bytes, version, level, mask), bytes});
    }
    mediatest::ExpectReadBack(cases, 3, 3);
}

TEST(QrReadBack, TextsUpToTheLargestSymbol) {
    std::mt19937 random(7);
    clsQRCode qr;
    const QString chinese = QStringLiteral("设备编号：ZJ-2026-0042，中华人民共和国，检修记录");
    struct Case {
        QString label;
        QByteArray data;
        int level;
    };
    const QVector<Case> inputs = {
        {QStringLiteral("digits and letters"), "EQ-2026-0042 PUMP 12345678901234567890 abc/ABC:99", 2},
        {QStringLiteral("Chinese as UTF-8"), chinese.toUtf8(), 2},
        {QStringLiteral("Chinese as code page 936"), vb::ToCP936(chinese), 3},
        {QStringLiteral("long Chinese as UTF-8"), chinese.repeated(20).toUtf8(), 1},
        {QStringLiteral("near-largest digits"), RandomText(random, 7000, "0123456789"), 1},
        {QStringLiteral("near-largest alphanumeric"),
         RandomText(random, 4200, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 $%*+-./:"), 1},
        {QStringLiteral("near-largest bytes"), RandomBytes(random, 2900), 1},
        {QStringLiteral("near-largest mixed, level H"), RandomText(random, 1000, kMixed), 4},
        {QStringLiteral("a few characters"), "ok", 4},
    };
    QList<mediatest::ReadCase> cases;
    for (const Case& c : inputs) {
        const QImage picture = qr.EncodeQR(c.data, 0, c.level, 5);
        ASSERT_FALSE(picture.isNull()) << c.label.toStdString();
        cases.append({c.label, picture, c.data});
    }
    // Index 4 is the 7000 digits, so the order of inputs matters here. Version 40 has 177 modules
    // a side; a border of four on each side makes 185, at one pixel per module.
    EXPECT_EQ(cases.at(4).picture.width(), 185);
    mediatest::ExpectReadBack(cases, 3, 3);
}

// Shift JIS text given as such gets kanji segments, which a reader turns back into the same bytes.
TEST(QrReadBack, ShiftJisKanji) {
    clsQRCode qr;
    // The literal is split after \xA0 because a hex escape takes every hex digit that follows, and
    // would swallow ABC123.
    const QByteArray sjis("\x93\x5F\xE4\xAA\x82\xA0"
                          "ABC123"
                          "\x88\x9F");
    const std::optional<QRSymbol> kanji = qr.BuildSymbol(sjis, 0, 2, 2, true);
    ASSERT_TRUE(kanji);
    // A kanji segment packs a two-byte character into 13 bits instead of 16, so the same bytes
    // must give a shorter stream with the flag than without it.
    EXPECT_LT(kanji->streamBits, qr.BuildSymbol(sjis, 0, 2, 2)->streamBits);
    mediatest::ExpectReadBack({{QStringLiteral("Shift JIS"), qr.EncodeQR(sjis, 0, 2, 2, true), sjis}}, 3, 3);
}
