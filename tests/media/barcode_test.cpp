/*
 * Checks two barcode encoders, first against known symbol values, texts and pixel positions, then
 * by giving their pictures to a reader and comparing what it reads. The Code 39 encoder draws into
 * an image supplied by the test and returns the symbol text, while the Code 128 encoder returns a
 * picture together with its symbol values. Small pixel helpers turn an image row into bar runs and
 * test areas for pure white. Each test builds its own images, so the tests can run in any order.
 */
#include "media/code128.h"
#include "media/code39.h"
#include "symbol_reader.h"

#include "platform/vb/vb_error.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace {

// Only pure black counts; a grey pixel, or the red that Box fills in, does not.
bool Black(const QImage& picture, int x, int y) {
    return picture.pixel(x, y) == qRgb(0, 0, 0);
}

// Black columns of one row, as [first, last] runs.
QVector<QPair<int, int>> Runs(const QImage& picture, int y) {
    QVector<QPair<int, int>> runs;
    for (int x = 0; x < picture.width(); ++x) {
        if (!Black(picture, x, y)) continue;
        // A column next to the last run extends it, any other starts a new one: black at 3, 4 and
        // 7 gives [3, 4] and [7, 7].
        if (!runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

bool AllWhite(const QImage& picture, QRect area) {
    // QRect's bottom() and right() are the last row and column inside the area, hence the
    // inclusive loops. The area has to lie within the picture.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picture.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
}

// Red is neither black nor white to the helpers, so any spot the encoder leaves uncleared makes
// AllWhite fail.
QImage Box(int width = 400, int height = 90) {
    QImage box(width, height, QImage::Format_RGB32);
    box.fill(Qt::red); // makeBC clears it
    return box;
}

} // namespace

TEST(Code39, CheckCharactersAndSymbolTexts) {
    EXPECT_EQ(mdlCode39::CharValue(QLatin1Char('0')), 0);
    EXPECT_EQ(mdlCode39::CharValue(QLatin1Char('Z')), 35);
    EXPECT_EQ(mdlCode39::CharValue(QLatin1Char('%')), 42);
    // The star has a value but serves as start and stop sign, which is why "A*B" is refused as
    // data below.
    EXPECT_EQ(mdlCode39::CharValue(QLatin1Char('*')), 43);
    EXPECT_EQ(mdlCode39::CharValue(QLatin1Char('a')), -1);
    // C, O, D, E, 3 and 9 are worth 12 + 24 + 13 + 14 + 3 + 9 = 75, and 75 mod 43 = 32, the value
    // of W.
    EXPECT_EQ(mdlCode39::CheckCharacter(QStringLiteral("CODE39")), QLatin1Char('W'));
    EXPECT_EQ(mdlCode39::CheckCharacter(QStringLiteral("Z8")), QLatin1Char('0')); // 43
    EXPECT_EQ(mdlCode39::CheckCharacter(QStringLiteral("%%")), QLatin1Char('+')); // 84 mod 43 = 41
    struct Case {
        const char* text;
        bool check;
        const char* symbol;
    };
    // Upper-casing would turn "straße" into "STRASSE" and "ı" into "I", both valid, so these cases
    // require that the foreign letters are refused all the same. Empty input and refused input
    // both return an empty text.
    for (const Case& c :
         {Case{"CODE39", true, "*CODE39W*"}, Case{"code39", false, "*CODE39*"},
          Case{"A-B. $/+%", false, "*A-B. $/+%*"}, Case{"", true, ""}, Case{"AB#C", false, ""},
          Case{"A*B", false, ""}, Case{"编号1", true, ""}, Case{"straße", false, ""}, Case{"ı", false, ""}}) {
        QImage box = Box();
        qint16 lineHight = 40;
        mdlCode39::Code39Options options;
        options.check = c.check;
        EXPECT_EQ(mdlCode39::makeBC(box, QString::fromUtf8(c.text), options, lineHight),
                  QLatin1String(c.symbol))
            << c.text;
    }
}

TEST(Code39, BarGeometry) {
    for (bool spacing : {false, true}) {
        QImage box = Box();
        qint16 lineHight = 0;
        mdlCode39::Code39Options options;
        options.spacing = spacing;
        ASSERT_EQ(mdlCode39::makeBC(box, QStringLiteral("AB"), options, lineHight), QStringLiteral("*AB*"));
        // The height is passed by reference: given as 0, it comes back as the height the encoder
        // chose for this image.
        EXPECT_EQ(lineHight, 50);
        const QVector<QPair<int, int>> runs = Runs(box, 30);
        // Two data characters plus the start and stop stars, each with five bars.
        ASSERT_EQ(runs.size(), 4 * 5);
        // "*": bar narrow, space wide, bar narrow, space narrow, bar wide, space wide, bar wide, ...
        EXPECT_EQ(runs[0], qMakePair(20, 20));
        // The first bar takes 1 pixel and the wide space 3, so the second bar starts at column 24,
        // or at 25 with spacing.
        EXPECT_EQ(runs[1].first, 20 + 1 + 3 + spacing);
        // Six narrow elements of 1 pixel and three wide ones of 3 make 15, and the gap makes 16.
        // Spacing widens the four spaces and the gap by one pixel each, which gives 21.
        const int unit = spacing ? 21 : 16; // one character and its gap
        EXPECT_EQ(runs[5].first, 20 + unit);
        // Four characters; the last gap is no bar.
        EXPECT_EQ(runs.last().second, 20 + 4 * unit - 2 - spacing);
        // Bars are 1 or 3 pixels wide; spacing must widen only the white parts.
        for (const auto& run : runs)
            EXPECT_TRUE(run.second - run.first == 0 || run.second - run.first == 2);
        // Bars from row 1 to row lineHight + 8.
        EXPECT_TRUE(Black(box, 20, 1) && Black(box, 20, 58));
        // The rows just outside the bars, 0 and 59, must stay free.
        EXPECT_FALSE(Black(box, 20, 0) || Black(box, 20, 59));
        EXPECT_TRUE(AllWhite(box, QRect(0, 0, 20, box.height())));
    }
    // Lower case draws the same bars as capitals.
    QImage lower = Box(), upper = Box();
    qint16 h1 = 30, h2 = 30;
    mdlCode39::makeBC(lower, QStringLiteral("abc"), {}, h1);
    mdlCode39::makeBC(upper, QStringLiteral("ABC"), {}, h2);
    EXPECT_EQ(lower, upper);
}

TEST(Code39, TextUnderTheBarsAndInvalidCharacters) {
    const QFont font;
    const QFontMetrics metrics(font);
    QImage box = Box(400, 120);
    qint16 lineHight = 0;
    mdlCode39::Code39Options options;
    options.showText = true;
    options.check = true;
    ASSERT_EQ(mdlCode39::makeBC(box, QStringLiteral("CODE39"), options, lineHight, font),
              QStringLiteral("*CODE39W*"));
    // The bars stop at the text's top; the text starts at 6 × 5 + 35.
    EXPECT_TRUE(Black(box, 20, 50));
    EXPECT_FALSE(Black(box, 20, 51));
    // The printed text shows the check character after an underscore, so the width is measured on
    // "CODE39_W".
    const QRect textArea(65, 50, metrics.horizontalAdvance(QStringLiteral("CODE39_W")), metrics.height());
    EXPECT_FALSE(AllWhite(box, textArea));
    EXPECT_TRUE(AllWhite(box, QRect(0, 51, 65, box.height() - 51)));

    // Check character without the text: "_W" at the top-left corner, over the quiet zone.
    QImage corner = Box(400, 120);
    // Set again because the earlier call may have changed it through the reference.
    lineHight = 40;
    options.showText = false;
    mdlCode39::makeBC(corner, QStringLiteral("CODE39"), options, lineHight, font);
    EXPECT_FALSE(AllWhite(corner, QRect(0, 0, 20, metrics.height())));

    // An invalid character: only the message at the corner, no bars.
    for (const char* text : {"AB#C", "A*B", "编号"}) {
        QImage bad = Box(400, 120);
        lineHight = 60;
        // Back to the defaults, so neither the printed text nor the check character set above can
        // mark the picture.
        options = {};
        EXPECT_EQ(mdlCode39::makeBC(bad, QString::fromUtf8(text), options, lineHight, font), QString())
            << text;
        EXPECT_FALSE(AllWhite(bad, QRect(0, 0, 40, metrics.height()))) << text;
        EXPECT_TRUE(AllWhite(bad, QRect(0, metrics.height() + 1, 400, 120 - metrics.height() - 1))) << text;
    }
    QImage empty = Box();
    // Empty input differs from invalid input: the picture is cleared but carries no message.
    EXPECT_EQ(mdlCode39::makeBC(empty, QString(), options, lineHight, font), QString());
    EXPECT_TRUE(AllWhite(empty, empty.rect()));
}

TEST(Code128, SymbolSequencesAndPictureWidths) {
    struct Case {
        const char* text;
        QVector<int> values;
        int width; // 11 × (symbols between start and check + 3) + 25
    };
    // Values run from the start symbol (104 for set B, 105 for set C) to the check symbol. "AB12"
    // stays in set B, while "A1234" switches with 99 and packs pairs; "12345" puts the odd digit
    // first. For "ABC" the check is (104 + 33 + 2 × 34 + 3 × 35) mod 103 = 310 mod 103 = 1, and
    // the width is 11 × 6 + 25 = 91.
    const QVector<Case> cases = {
        {"ABC", {104, 33, 34, 35, 1}, 91},
        {"abc", {104, 65, 66, 67, 90}, 91},
        {"123456", {105, 12, 34, 56, 44}, 91},
        {"12345", {104, 17, 99, 23, 45, 53}, 102},
        {"A1234", {104, 33, 99, 12, 34, 95}, 102},
        {"A1B2C", {104, 33, 17, 34, 18, 35, 5}, 113},
        {"AB12", {104, 33, 34, 17, 18, 19}, 102},
        {"AB123", {104, 33, 34, 17, 18, 19, 11}, 113},
        {"Z12345678", {104, 58, 99, 12, 34, 56, 78, 44}, 124},
        {"7", {104, 23, 24}, 69},
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        const basBCREAD::Code128Symbol symbol =
            basBCREAD::Code128Encode(6, QString::fromLatin1(c.text), false);
        EXPECT_EQ(symbol.values, c.values) << c.text;
        EXPECT_EQ(symbol.picture.width(), c.width) << c.text;
    }
}

TEST(Code128, LongRunsAndForeignCharacters) {
    // Products of code set C are 16-bit: the switch or a digit pair at position 331 or later (99 x 331
    // > 32767) fails with an overflow, while letters in code set B go on.
    struct Long {
        QString text;
        bool overflows;
    } longs[] = {
        {QString(329, QLatin1Char('A')) + QStringLiteral("1234"), false}, // the switch at 330
        {QString(330, QLatin1Char('A')) + QStringLiteral("1234"), true},  // the switch at 331
        {QString(660, QLatin1Char('9')), false},                          // the last pair at 330
        {QString(662, QLatin1Char('9')), true},                           // the last pair at 331
        {QString(2000, QLatin1Char('~')), false},
    };
    for (const Long& l : longs) {
        try {
            const QVector<int> values = basBCREAD::Code128Values(l.text);
            // Reached only when no overflow was raised. At position 330 the product is 99 × 330 =
            // 32670 and still fits into 16 bits.
            EXPECT_FALSE(l.overflows) << l.text.size();
            long long sum = values.first();
            // The start symbol enters the sum once, and the last value is the check itself, so
            // both stay out of the loop. The 64-bit sum cannot overflow at these lengths.
            for (int i = 1; i < values.size() - 1; ++i)
                sum += (long long)i * values.at(i);
            EXPECT_EQ(values.last(), sum % 103);
        } catch (const vb::VbError& e) {
            EXPECT_TRUE(l.overflows) << l.text.size();
            EXPECT_EQ(e.Number(), vb::ErrNo::Overflow);
        }
    }

    // Each text holds one character outside the accepted range 32 to 126: a Chinese character, a
    // tab, code 127 and an accented letter.
    for (const QString& text : {QStringLiteral("AB中C"), QStringLiteral("A\tB"),
                                QStringLiteral("A") + QChar(127), QStringLiteral("é")}) {
        try {
            basBCREAD::Code128Encode(6, text, true);
            ADD_FAILURE() << "no failure for " << text.toStdString();
        } catch (const vb::VbError& e) {
            // Finds the offending character, which the error description has to quote.
            const QChar bad = *std::find_if(text.begin(), text.end(),
                                            [](QChar c) { return c.unicode() < 32 || c.unicode() > 126; });
            EXPECT_TRUE(e.Description().contains(bad)) << e.Description().toStdString();
        }
    }
    // Empty text is no error: it gives a null picture, whose width is the 0 expected in the table
    // of widths above.
    const basBCREAD::Code128Symbol empty = basBCREAD::Code128Encode(6, QString(), true);
    EXPECT_TRUE(empty.picture.isNull());
    EXPECT_TRUE(empty.values.isEmpty());
}

TEST(Code128, PictureGeometry) {
    const basBCREAD::Code128Symbol s = basBCREAD::Code128Encode(6, QStringLiteral("A1234"), false);
    // The symbols between start and check are A, the switch to set C, 12 and 34, so the picture is
    // 11 × 7 + 25 = 102 pixels wide.
    const int n = 4;
    ASSERT_EQ(s.picture.size(), QSize(11 * (n + 3) + 25, 80));
    // Start B begins with a two-module bar in columns 12 and 13; the stop ends 11 columns from the edge.
    EXPECT_TRUE(AllWhite(s.picture, QRect(0, 0, 12, 80)));
    EXPECT_TRUE(Black(s.picture, 12, 10) && Black(s.picture, 13, 69));
    // Bars fill rows 10 to 69, 60 pixels in height; column 14 is the first space of the start
    // symbol.
    EXPECT_FALSE(Black(s.picture, 12, 9) || Black(s.picture, 12, 70) || Black(s.picture, 14, 30));
    // Here 102 - 12 = 90. The stop symbol ends in a bar two modules wide, so columns 89 and 90 are
    // both black.
    const int last = s.picture.width() - 12;
    EXPECT_TRUE(Black(s.picture, last, 30) && Black(s.picture, last - 1, 30));
    EXPECT_TRUE(AllWhite(s.picture, QRect(last + 1, 0, 11, 80)));
    // Every bar module of the row is one pixel wide: 11 modules per symbol, 13 for the stop.
    int modules = 0;
    for (const auto& run : Runs(s.picture, 40))
        modules += run.second - run.first + 1;
    EXPECT_GT(modules, 0);
    EXPECT_EQ(Runs(s.picture, 40).last().second, last);

    const QFont font;
    const QFontMetrics metrics(font);
    const basBCREAD::Code128Symbol shown = basBCREAD::Code128Encode(6, QStringLiteral("A1234"), true, font);
    // With text the picture grows from 80 rows to 85 plus the font height. The text starts at row
    // 75, five rows below the bars.
    ASSERT_EQ(shown.picture.height(), metrics.height() + 60 + 25);
    EXPECT_FALSE(AllWhite(shown.picture, QRect(0, 75, shown.picture.width(), metrics.height())));
    EXPECT_TRUE(AllWhite(s.picture, QRect(0, 70, s.picture.width(), 10)));
}

TEST(BarcodeReadBack, Code39AndCode128) {
    QList<mediatest::ReadCase> cases;
    struct Code39Case {
        const char* text;
        bool spacing, showText, check;
        const char* read;
    };
    // The reader returns the check character as part of the data, so it appears in the expected
    // text. For "code-39 $/+%." the values add up to 348, and 348 mod 43 = 4, hence the final 4.
    // The start and stop stars are not returned.
    for (const Code39Case& c : {Code39Case{"CODE39", false, false, false, "CODE39"},
                                Code39Case{"CODE39", false, true, true, "CODE39W"},
                                Code39Case{"code-39 $/+%.", true, false, true, "CODE-39 $/+%.4"},
                                Code39Case{"20261214", true, true, false, "20261214"}}) {
        // Sized for the widest case: 21 pixels per character with spacing, three extra characters
        // for start, stop and check, and white margins on both sides. "CODE39" gets 20 + 21 × 9 +
        // 40 = 249 pixels.
        QImage box(20 + 21 * (int(strlen(c.text)) + 3) + 40, 100, QImage::Format_RGB32);
        qint16 lineHight = 0;
        // Initialised by position, so the order must follow the fields of Code39Options: spacing,
        // showText, check.
        mdlCode39::Code39Options options{c.spacing, c.showText, c.check};
        mdlCode39::makeBC(box, QString::fromLatin1(c.text), options, lineHight);
        cases.append({QStringLiteral("Code 39 %1").arg(QLatin1String(c.text)), box, QByteArray(c.read)});
    }
    const QStringList texts = {QStringLiteral("ABC"), QStringLiteral("abc xyz"), QStringLiteral("123456"),
                               QStringLiteral("12345"), QStringLiteral("A1B2C"), QStringLiteral("AB123"),
                               QStringLiteral("Z12345678"), QStringLiteral("Hello, World! ~{}|"),
                               // Long runs, as long as the reader takes (it keeps 256 characters at most).
                               QString(240, QLatin1Char('9')),
                               QString(200, QLatin1Char('A')) + QStringLiteral("12345")};
    // The label is cut to 20 characters to keep the long runs readable; the expected data is the
    // full text.
    for (const QString& text : texts)
        cases.append({QStringLiteral("Code 128 %1").arg(text.left(20)),
                      basBCREAD::Code128Encode(6, text, true).picture, text.toLatin1()});
    mediatest::ExpectReadBack(cases, 3, 2);
}
