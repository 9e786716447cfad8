#pragma once
// The two ways settings and parameters stored as text become whole numbers.
#include <QString>
#include <optional>

namespace mdlConvert {

// Why a conversion gave no number: the text is no number, or the number does not fit 32 bits.
enum class ConvertFault { None, TypeMismatch, Overflow };

// "whole": the text as a number (blanks around it, a sign, a decimal point and an exponent are
// allowed), rounded to the nearest whole number with halves to the even neighbour. Nothing when the
// text is no number or the result does not fit 32 bits; fault, when given, says which.
std::optional<qint32> WholeOf(const QString& text, ConvertFault* fault = nullptr);

// "leading": the longest leading part of the text (after leading blanks) that reads as a decimal
// number, 0 when there is none, rounded like WholeOf. Nothing only when it does not fit 32 bits.
std::optional<qint32> LeadingOf(const QString& text, ConvertFault* fault = nullptr);

// The number of the longest leading decimal part, 0 when there is none (not rounded).
double LeadingValue(const QString& text);

} // namespace mdlConvert
