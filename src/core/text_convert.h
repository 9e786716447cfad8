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

// The number a cell or box begins with, read the way the order model reads typed numbers: blanks,
// tabs and line breaks are ignored wherever they stand ("1 234" is 1234), a sign, digits with one
// "." and an exponent after E or D; "&H" and "&O" start a hexadecimal or octal whole number.
// Reading stops at the first character that cannot go on ("1,234" is 1, "12abc" 12); 0 when the
// text does not begin with a number.
double ValOf(const QString& text);

// Rounded to n decimal places (0: a whole number), an exact tie going to the even last digit:
// 2.5 gives 2, 0.125 to two places 0.12. Ties are judged on the value's 15 significant digits,
// so 2.675 (stored a hair below) still counts as a tie.
double RoundEven(double value, int places = 0);

// The value rounded to a whole number with ties to even; nothing when it does not fit 32 bits.
std::optional<qint32> WholeOfNumber(double value, ConvertFault* fault = nullptr);

// QString::number(v, 'g', 15), faster for whole numbers and short decimals.
QString GeneralText15(double v);
// The general number form: at most 15 significant digits, "." as the point, no grouping, no
// trailing zeros, an exponent only where the magnitude needs it; zero (also -0) is "0".
QString NumberText(double value);

} // namespace mdlConvert
