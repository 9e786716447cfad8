// Code page 936 conversion: Chinese text both ways, unconvertible characters and broken bytes.
#include "platform/vb/codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage936, ChineseTextBothWays) {
    const QString text = QStringLiteral("卓衡设备管理系统 A1-\"x\"");
    // Each of the eight Chinese characters takes two bytes, which gives the 16 escaped bytes,
    // while the ASCII tail keeps one byte per character.
    const QByteArray bytes("\xd7\xbf\xba\xe2\xc9\xe8\xb1\xb8\xb9\xdc\xc0\xed\xcf\xb5\xcd\xb3 A1-\"x\"");
    // Starts at the opposite of the expected value, so the check below passes only if the call
    // really writes the flag.
    bool lossless = false;
    EXPECT_EQ(vb::ToCP936(text, &lossless), bytes);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(vb::FromCP936(bytes), text);
    EXPECT_EQ(vb::ToCP936(QString()), QByteArray());
    EXPECT_EQ(vb::FromCP936(QByteArray()), QString());
}

TEST(CodePage936, CharacterWithoutFormBecomesQuestionMark) {
    bool lossless = true;
    // An emoji (outside the basic plane) and a Hangul syllable have no code-page-936 form.
    const QByteArray bytes = vb::ToCP936(QStringLiteral("设\U0001F600备한"), &lossless);
    // The emoji is two UTF-16 units in the QString but gives one question mark, and its neighbours
    // keep their bytes.
    EXPECT_EQ(bytes, QByteArray("\xc9\xe8?\xb1\xb8?"));
    EXPECT_FALSE(lossless);
}

TEST(CodePage936, InvalidBytesBecomeReplacementCharacters) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    // Literals are split after an escape because \xff followed directly by B would be read as one
    // longer hex escape.
    const std::vector<Case> cases = {
        {"undefined byte in the middle",
         QByteArray("A\xff"
                    "B"),
         QStringLiteral("A\uFFFDB")},
        {"lead byte cut off at the end", QByteArray("\xc9\xe8\xb1"), QStringLiteral("设\uFFFD")},
        {"lead byte with a bad trail",
         QByteArray("\xb1\x0a"
                    "C"),
         QStringLiteral("\uFFFD\nC")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vb::FromCP936(c.bytes), c.text);
    }
}

} // namespace
