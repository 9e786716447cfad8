#include "core/password_text.h"
#include "platform/vb/codepage.h"

#include <gtest/gtest.h>

#include <QSet>

using mdlString::DecodeText;
using mdlString::EncodeText;

namespace {

const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz");

// Builds the pair of a byte with a chosen r, as the encoder would write it.
QString Pair(int byte, int r) {
    const int v = byte ^ r;
    return QString(kAlphabet[v % 62]) + kAlphabet[8 * (v / 62) + r];
}

} // namespace

TEST(PasswordText, RoundTripsAndKeepsTheEncodedForm) {
    const QString cases[] = {
        QStringLiteral("a"),
        QStringLiteral("Passw0rd!"),
        QStringLiteral("管理员密码"),
        QStringLiteral("混合 mixed 文本 123 ~`|\\\""),
        QString(QChar(0x01)) + QChar(0x7F), // bytes at the edges of the single-byte range
        QStringLiteral("€"),                // single byte 0x80 in code page 936
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        for (int round = 0; round < 20; ++round) {
            const QString enc = EncodeText(text);
            EXPECT_EQ(enc.size(), 2 * vb::ToCP936(text).size());
            for (int i = 0; i < enc.size(); ++i) {
                const int pos = kAlphabet.indexOf(enc[i]);
                ASSERT_GE(pos, 0) << "character " << i << " outside the alphabet";
                if (i % 2 == 1) {
                    EXPECT_LT(pos, 38) << "second character of a pair beyond 'b'";
                }
            }
            EXPECT_EQ(DecodeText(enc), text);
        }
    }
}

TEST(PasswordText, LengthIsTwoPerSingleByteAndFourPerChineseCharacter) {
    EXPECT_EQ(EncodeText(QStringLiteral("abc")).size(), 6);
    EXPECT_EQ(EncodeText(QStringLiteral("设备")).size(), 8);
    EXPECT_EQ(EncodeText(QStringLiteral("a设")).size(), 6);
}

TEST(PasswordText, EmptyTextBothWays) {
    EXPECT_EQ(EncodeText(QString()), QString());
    EXPECT_EQ(DecodeText(QString()), QString());
}

TEST(PasswordText, EncodingIsRandomisedPerByte) {
    const QString text = QStringLiteral("samepassword");
    QSet<QString> seen;
    for (int i = 0; i < 10; ++i)
        seen.insert(EncodeText(text));
    EXPECT_GT(seen.size(), 1);
}

TEST(PasswordText, EveryRValueDecodes) {
    // The pair carries its own r, so each of 0..5 must give the byte back.
    for (int byte : {0x01, 0x3D, 0x41, 0x7A, 0x7F}) {
        for (int r = 0; r <= 5; ++r) {
            SCOPED_TRACE(testing::Message() << "byte " << byte << " r " << r);
            EXPECT_EQ(DecodeText(Pair(byte, r)), QString(QChar(byte)));
        }
    }
    // A Chinese character from pairs built by hand: "中" is D6 D0 in code page 936.
    EXPECT_EQ(DecodeText(Pair(0xD6, 3) + Pair(0xD0, 5)), QStringLiteral("中"));
}

TEST(PasswordText, InvalidEncodingsDecodeToEmpty) {
    const QString valid = EncodeText(QStringLiteral("abc"));
    struct Case {
        const char* name;
        QString input;
    } cases[] = {
        {"space", valid.left(2) + QStringLiteral(" A")},
        {"punctuation", QStringLiteral("A!")},
        {"chinese character", QStringLiteral("中A")},
        {"second character z gives more than 255", QStringLiteral("Az")},
        {"value just above 255", QString(kAlphabet[256 % 62]) + kAlphabet[8 * 4]}, // 4*62+8 = 256
        {"valid prefix, bad tail", valid + QStringLiteral("A-")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeText(c.input), QString());
    }
}

TEST(PasswordText, OddLengthLastCharacterIsItsOwnPosition) {
    // "z" is position 61 = '=' ; "a" position 36 = '$'.
    EXPECT_EQ(DecodeText(Pair('x', 2) + QStringLiteral("z")), QStringLiteral("x="));
    EXPECT_EQ(DecodeText(QStringLiteral("a")), QStringLiteral("$"));
}

TEST(PasswordText, CharacterOutsideCodePage936SurvivesTheRoundTrip) {
    // Code page 936 has no form for these; they travel as four-byte GB18030 sequences so that a
    // password set with them can still be typed in again.
    const QString cases[] = {QStringLiteral("😀"), QStringLiteral("pw😀设备"),
                             QString(QChar(0x20AC)) + QChar(0x0E01)};
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        const QString enc = EncodeText(text);
        EXPECT_FALSE(enc.isEmpty());
        EXPECT_EQ(DecodeText(enc), text);
    }
    EXPECT_EQ(EncodeText(QStringLiteral("😀")).size(), 8);
}
