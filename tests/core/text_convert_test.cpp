// The "whole" and "leading" conversions of stored settings.
#include "core/text_convert.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using mdlConvert::ConvertFault;

struct Case {
    const char* text;
    std::optional<qint32> expected;
    ConvertFault fault;
};

TEST(TextConvert, WholeRoundsHalvesToEvenAndRejectsNonNumbers) {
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
        ConvertFault fault = ConvertFault::None;
        EXPECT_EQ(mdlConvert::WholeOf(QString::fromUtf8(c.text), &fault), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(fault, c.fault) << '"' << c.text << '"';
    }
}

TEST(TextConvert, LeadingTakesTheLongestNumberAtTheStart) {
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
        ConvertFault fault = ConvertFault::TypeMismatch;
        EXPECT_EQ(mdlConvert::LeadingOf(QString::fromUtf8(c.text), &fault), c.expected)
            << '"' << c.text << '"';
        EXPECT_EQ(fault, c.fault) << '"' << c.text << '"';
    }
}

} // namespace
