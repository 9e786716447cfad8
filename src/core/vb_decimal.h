#pragma once
// The exact decimal number of the JSON tree: a 96-bit whole number with a decimal scale of 0 to 28,
// as the automation DECIMAL kind. Numbers are kept exact from text to text.
#include <QMetaType>
#include <QString>
#include <cstdint>

class Decimal {
public:
    Decimal() = default;
    static Decimal FromInt64(std::int64_t value);

    // An optional sign, digits with a full stop as decimal separator, an optional exponent.
    // Throws vb::VbError: Type mismatch (13) for a text that is no number, Overflow (6) for a
    // number beyond 96 bits; digits beyond 28 decimal places are rounded half to even.
    static Decimal FromString(const QString& text);

    // Plain digits with "." as separator, no exponent, no trailing fraction zeros.
    QString ToString() const;
    double ToDouble() const;

    bool IsZero() const { return m_mant == 0; }
    bool IsNegative() const { return m_neg && m_mant != 0; }
    int Scale() const { return m_scale; }

    // By value: 1.50 equals 1.5.
    friend bool operator==(const Decimal& a, const Decimal& b);
    friend bool operator!=(const Decimal& a, const Decimal& b) { return !(a == b); }

private:
    unsigned __int128 m_mant = 0; // below 2^96
    int m_scale = 0;
    bool m_neg = false;
};

Q_DECLARE_METATYPE(Decimal)
