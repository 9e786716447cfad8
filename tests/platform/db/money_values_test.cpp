// A money value read from a file keeps four decimals: the same double the text of four decimals
// gives, for values on a half of the fourth decimal, beyond it, huge or negative alike.
#include "platform/db/db_values.h"

#include <QRandomGenerator>
#include <cmath>
#include <gtest/gtest.h>

namespace {

double byText(double v) {
    return QString::number(v, 'f', 4).toDouble();
}

TEST(MoneyValues, FourDecimalsAreThoseOfTheTextOfFourDecimals) {
    const double cases[] = {0,       -0.0,         0.00005,        -0.00005,     1.23445,     1.23455,
                            2.675,   0.1 + 0.2,    12345.67895,    -9.99995,     1e11 + 0.00005,
                            4.4e11,  4.6e11 + 0.5, 9.2e14 + 0.125, 1e300,        -1e300,      5e-324,
                            0.00014999999999999999,  0.00015000000000000001,     123.456789};
    for (const double v : cases)
        EXPECT_EQ(std::signbit(vdb::FourDecimals(v)), std::signbit(byText(v))) << v;
    for (const double v : cases)
        EXPECT_EQ(vdb::FourDecimals(v), byText(v)) << QString::number(v, 'g', 17).toStdString();
    // Values on and next to every half of the fourth decimal, and values of any size.
    QRandomGenerator rng(20261216);
    for (int i = 0; i < 200000; ++i) {
        const double half = (double(rng.bounded(2000000)) - 1000000 + 0.5) / 1e4;
        const double near = std::nextafter(half, (i & 1) ? 1e300 : -1e300);
        const double any = (rng.generateDouble() - 0.5) * std::pow(10.0, rng.bounded(16));
        for (const double v : {half, near, any})
            ASSERT_EQ(vdb::FourDecimals(v), byText(v)) << QString::number(v, 'g', 17).toStdString();
    }
}

} // namespace
