/*
 * Turns text or a 64-bit integer into a sign, a 96-bit whole number and a decimal scale, and turns
 * these back into text or a double. The value is m_mant divided by ten to the power of m_scale, so
 * 1.50 may be held as 150 with scale 2 or as 15 with scale 1. FromString gathers the digits first
 * and decides on size, scale and rounding afterwards. ToString and the comparison strip trailing
 * fraction zeros, so the form a number is held in does not show.
 */
#include "vb_decimal.h"

#include "platform/vb/vb_error.h"

#include <cmath>

namespace {

using u128 = unsigned __int128;
constexpr u128 kMax96 = (u128(1) << 96) - 1;
constexpr int kMaxScale = 28;
constexpr int kExpCap = 100000; // far beyond any representable exponent; keeps the sums small

[[noreturn]] void typeMismatch() {
    throw vb::VbError(vb::ErrNo::TypeMismatch, QStringLiteral("Type mismatch"));
}
[[noreturn]] void overflow() {
    throw vb::VbError(vb::ErrNo::Overflow, QStringLiteral("Overflow"));
}

// The digits as a number; false when they do not fit 96 bits.
bool digitsToMant(const QString& digits, u128& out) {
    // The test after each digit keeps v below ten times 2^96 plus ten, so the 128-bit sum cannot
    // wrap however long the text is.
    u128 v = 0;
    for (QChar c : digits) {
        v = v * 10 + u128(c.unicode() - '0');
        if (v > kMax96) return false;
    }
    out = v;
    return true;
}

} // namespace

Decimal Decimal::FromInt64(std::int64_t value) {
    Decimal d;
    d.m_neg = value < 0;
    // The lowest 64-bit value has no positive counterpart, so one is added before negating and put
    // back in 128 bits: -5 gives 4 + 1.
    d.m_mant = value < 0 ? u128(-(value + 1)) + 1 : u128(value);
    return d;
}

Decimal Decimal::FromString(const QString& text) {
    int i = 0;
    const int n = int(text.size());
    bool neg = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) neg = text[i++] == u'-';
    QString digits;
    int fraction = 0;
    bool dot = false;
    int mantissaDigits = 0;
    for (; i < n; ++i) {
        const QChar c = text[i];
        // isDigit also accepts digits of other scripts, which would break the subtraction of '0'
        // later.
        if (c.isDigit() && c.unicode() < 128) {
            ++mantissaDigits;
            if (dot) ++fraction;
            // Leading zeros are left out but still count as fraction places: "0.05" gives digits
            // "5" and fraction 2.
            if (!digits.isEmpty() || c != u'0') digits += c;
        } else if (c == u'.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0) typeMismatch();
    int exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNeg = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) expNeg = text[i++] == u'-';
        int expDigits = 0;
        for (; i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9'; ++i, ++expDigits)
            exponent = std::min(kExpCap, exponent * 10 + (text[i].unicode() - '0'));
        if (expDigits == 0) typeMismatch();
        if (expNeg) exponent = -exponent;
    }
    if (i != n) typeMismatch();

    Decimal d;
    d.m_neg = neg;
    if (digits.isEmpty()) return d;
    // Trailing zeros of the digits only lengthen the number; fold them into the exponent.
    int e = exponent - fraction;
    while (digits.endsWith(u'0')) {
        digits.chop(1);
        ++e;
    }
    if (e >= 0) {
        // 2^96 - 1 has 29 digits, so anything longer cannot fit, and the multiplying loop stays
        // short even for a huge exponent.
        if (digits.size() + e > 29) overflow();
        u128 v;
        if (!digitsToMant(digits, v)) overflow();
        for (int k = 0; k < e; ++k) {
            v *= 10;
            if (v > kMax96) overflow();
        }
        d.m_mant = v;
        return d;
    }
    const int scale = -e;
    const int len = int(digits.size());
    // Drop as few trailing digits as it takes to reach a scale of 28 and 96 bits, rounding once.
    for (int drop = std::max(0, scale - kMaxScale);; ++drop) {
        if (scale - drop < 0) overflow();
        // With drop equal to len nothing is kept, yet the first digit still rounds: 6e-29 becomes
        // 1 at scale 28.
        if (drop > len) return d; // rounds to zero
        const QString kept = digits.left(len - drop);
        u128 v = 0;
        if (kept.size() <= 30 && digitsToMant(kept, v)) {
            if (drop > 0) {
                const int roundDigit = digits[len - drop].unicode() - '0';
                bool sticky = false;
                for (int k = len - drop + 1; k < len && !sticky; ++k)
                    sticky = digits[k] != u'0';
                const bool odd = (v & 1) != 0;
                // Half to even: 2.5e-28 is 25 at scale 29, drops the 5 and stays 2, while 3.5e-28
                // becomes 4.
                if (roundDigit > 5 || (roundDigit == 5 && (sticky || odd))) ++v;
            }
            // Rounding up can reach 2^96; the next turn then cuts the original digits again, so no
            // rounded value is rounded twice.
            if (v <= kMax96) {
                d.m_mant = v;
                d.m_scale = scale - drop;
                return d;
            }
        }
    }
}

QString Decimal::ToString() const {
    u128 v = m_mant;
    int scale = m_scale;
    while (scale > 0 && v % 10 == 0) {
        v /= 10;
        --scale;
    }
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(v % 10)));
        v /= 10;
    } while (v != 0);
    if (scale > 0) {
        // Pads so that a digit stands before the point: 5 with scale 2 becomes "005", then "0.05".
        if (digits.size() <= scale) digits = QString(scale - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - scale, u'.');
    }
    if (IsNegative()) digits.prepend(u'-');
    return digits;
}

double Decimal::ToDouble() const {
    // Through the text: strtod rounds correctly, the product of two doubles may not.
    return ToString().toDouble();
}

bool operator==(const Decimal& a, const Decimal& b) {
    auto norm = [](Decimal d) {
        while (d.m_scale > 0 && d.m_mant % 10 == 0) {
            d.m_mant /= 10;
            --d.m_scale;
        }
        // FromString keeps the sign of "-0", which must still equal 0.
        if (d.m_mant == 0) d.m_neg = false;
        return d;
    };
    const Decimal x = norm(a), y = norm(b);
    return x.m_mant == y.m_mant && x.m_scale == y.m_scale && x.m_neg == y.m_neg;
}
