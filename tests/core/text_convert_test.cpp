// The "whole" and "leading" conversions of stored settings.
#include "core/text_convert.h"

#include <gtest/gtest.h>
#include <cmath>
#include <optional>

namespace {

using mdlConvert::ConvertFault;

// Shared by the whole and leading tests. An empty expected value goes with a fault, and a number
// with None.
struct Case {
    const char* text;
    std::optional<qint32> expected;
    ConvertFault fault;
};

// WholeOf needs the entire text to be one number, apart from blanks around it, and then rounds
// with ties to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, while 2.51 is no
// tie and gives 3.
TEST(TextConvert, WholeRoundsHalvesToEvenAndRejectsNonNumbers) {
    // The two faults must stay apart. 2147483648 is one above the largest 32-bit value and 1e400
    // is beyond a double, yet both are well-formed numbers and so count as Overflow. Empty text,
    // an exponent without digits, hexadecimal and the words inf and nan are TypeMismatch.
    const Case cases[] = {
        {"2.5", 2, ConvertFault::None},
        {"3.5", 4, ConvertFault::None},
        {"-1.5", -2, ConvertFault::None},
        {"-2.5", -2, ConvertFault::None},
        {"2.51", 3, ConvertFault::None},
        {" 7", 7, ConvertFault::None},
        {"7 ", 7, ConvertFault::None},
        {"+4", 4, ConvertFault::None},
        {".5", 0, ConvertFault::None},
        {"1e3", 1000, ConvertFault::None},
        {"2147483647", 2147483647, ConvertFault::None},
        {"-2147483648", -2147483647 - 1, ConvertFault::None},
        {"2147483648", std::nullopt, ConvertFault::Overflow},
        {"1e400", std::nullopt, ConvertFault::Overflow},
        {"12abc", std::nullopt, ConvertFault::TypeMismatch},
        {"abc", std::nullopt, ConvertFault::TypeMismatch},
        {"", std::nullopt, ConvertFault::TypeMismatch},
        {" ", std::nullopt, ConvertFault::TypeMismatch},
        {"-", std::nullopt, ConvertFault::TypeMismatch},
        {".", std::nullopt, ConvertFault::TypeMismatch},
        {"1 2", std::nullopt, ConvertFault::TypeMismatch},
        {"1e", std::nullopt, ConvertFault::TypeMismatch},
        {"inf", std::nullopt, ConvertFault::TypeMismatch},
        {"nan", std::nullopt, ConvertFault::TypeMismatch},
        {"0x10", std::nullopt, ConvertFault::TypeMismatch},
    };
    for (const Case& c : cases) {
        // Starting from None means the failing rows pass only if WholeOf sets the fault itself.
        ConvertFault fault = ConvertFault::None;
        EXPECT_EQ(mdlConvert::WholeOf(QString::fromUtf8(c.text), &fault), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(fault, c.fault) << '"' << c.text << '"';
    }
}

// LeadingOf rounds like WholeOf but reads only the number at the start and ignores the rest. Text
// without such a number gives 0 and no fault, so Overflow is the one fault expected here.
TEST(TextConvert, LeadingTakesTheLongestNumberAtTheStart) {
    // An exponent counts only when digits follow it: "1.5e1x" is 15, but "1e" is just 1. A value
    // too small for a double, 1e-400, becomes 0 and is not an overflow.
    const Case cases[] = {
        {"2.5", 2, ConvertFault::None},
        {"3.5", 4, ConvertFault::None},
        {"-1.5", -2, ConvertFault::None},
        {" 7", 7, ConvertFault::None},
        {"12abc", 12, ConvertFault::None},
        {"3.5kg", 4, ConvertFault::None},
        {"abc", 0, ConvertFault::None},
        {"", 0, ConvertFault::None},
        {"-", 0, ConvertFault::None},
        {"1e3", 1000, ConvertFault::None},
        {"1e", 1, ConvertFault::None},
        {"1.5e1x", 15, ConvertFault::None},
        {"1 2", 1, ConvertFault::None},
        {"a12", 0, ConvertFault::None},
        {"1e-400", 0, ConvertFault::None},
        {"99999999999", std::nullopt, ConvertFault::Overflow},
        {"-1e400", std::nullopt, ConvertFault::Overflow},
    };
    for (const Case& c : cases) {
        // Starts from a fault that no row expects, so LeadingOf has to write None on success and
        // may not leave the variable alone.
        ConvertFault fault = ConvertFault::TypeMismatch;
        EXPECT_EQ(mdlConvert::LeadingOf(QString::fromUtf8(c.text), &fault), c.expected)
            << '"' << c.text << '"';
        EXPECT_EQ(fault, c.fault) << '"' << c.text << '"';
    }
}

TEST(TextConvert, ValOfReadsTypedNumbersWithBlanksAnywhere) {
    // Blanks, tabs and line feeds are skipped even between digits, so "1 234" is 1234, while a
    // comma or a second point ends the number. D works as an exponent sign like E. Four
    // hexadecimal digits are read as a signed 16-bit value, which makes &HFFFF -1. Full-width
    // digits are not digits here.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"12abc", 12},      {"  3.5", 3.5},   {"", 0},          {"abc", 0},       {"1,234", 1},
        {"1 234", 1234},    {"1\t2\n3", 123}, {"-4.25x", -4.25}, {"+.5", 0.5},     {"1e3", 1000},
        {"1D2", 100},       {"2d", 2},        {"1e", 1},        {"&H1F", 31},     {"&hff", 255},
        {"&HFFFF", -1},     {"&O17", 15},     {"&O8", 0},       {"&H", 0},        {"&X12", 0},
        {"- 5", -5},        {"1.2.3", 1.2},   {"．5", 0},       {"１２", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(mdlConvert::ValOf(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(TextConvert, RoundEvenSendsTiesToTheEvenDigit) {
    // Ties are judged on the decimal text of the value, not on its binary form. 2.675 is stored
    // slightly below the tie but still goes to 2.68, as 7 is odd; 1.005 goes to 1.00, as 0 is
    // even.
    const struct {
        double value;
        int places;
        double expected;
    } cases[] = {
        {2.5, 0, 2},      {3.5, 0, 4},        {-2.5, 0, -2},      {-3.5, 0, -4},    {2.51, 0, 3},
        {0.125, 2, 0.12}, {0.135, 2, 0.14},   {2.675, 2, 2.68},   {1.005, 2, 1},    {3.7035, 2, 3.7},
        {1.23456, 4, 1.2346}, {1.23455, 4, 1.2346}, {1.23445, 4, 1.2344}, {-0.125, 2, -0.12},
        {-0.001, 2, 0},   {1e20, 2, 1e20},    {123.456, 0, 123},  {0, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.places);
        const double r = mdlConvert::RoundEven(c.value, c.places);
        EXPECT_DOUBLE_EQ(r, c.expected);
        // Zero and negative zero compare equal, so the sign bit has to be tested as well. Rounding
        // -0.001 to two places is the row that would give "-0".
        EXPECT_FALSE(std::signbit(r) && r == 0); // never a negative zero shown as "-0"
    }
    // The range is checked after rounding: 2147483647.4 lies above the limit but rounds down to it
    // and fits, while 2147483648.0 does not.
    EXPECT_EQ(mdlConvert::WholeOfNumber(2147483647.4), 2147483647);
    mdlConvert::ConvertFault fault{};
    EXPECT_EQ(mdlConvert::WholeOfNumber(2147483648.0, &fault), std::nullopt);
    EXPECT_EQ(fault, mdlConvert::ConvertFault::Overflow);
    EXPECT_EQ(mdlConvert::WholeOfNumber(-2.5), -2);
}

TEST(TextConvert, NumberTextIsTheShortestGeneralForm) {
    // At most 15 significant digits are written, which hides binary noise: 0.1 + 0.2 gives "0.3".
    // Fifteen digits before the point still appear in full; larger values such as 1e20 change to
    // the exponent form. Negative zero loses its sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},         {-0.0, "0"},          {2.5, "2.5"},     {3, "3"},          {-4, "-4"},
        {3.70, "3.7"},    {0.1 + 0.2, "0.3"},   {1234567, "1234567"}, {1e20, "1e+20"}, {0.0001, "0.0001"},
        {123456789012345678.0, "1.23456789012346e+17"}, {-2.05, "-2.05"}, {0.0105, "0.0105"},
        {-0.5, "-0.5"},   {999999999999999.0, "999999999999999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mdlConvert::NumberText(c.value), QString::fromLatin1(c.text));
}

} // namespace
