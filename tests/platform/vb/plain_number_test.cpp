// Numbers read from cells: the direct reading of plain decimals against Qt's.
#include "platform/vb/plain_number.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

namespace {

// The quick reading of plain decimals gives Qt's own result, bit for bit, and Qt's answer for the rest.
TEST(PlainNumber, ToDoubleMatchesQtsReading) {
    QStringList texts{"0", "-0", "12.50", "007", "-3.25", "0.1", "9007199254740993", "123456789012345678901234567",
                      "0.000000000000000000000000000000001", "1.", ".5", "-.5", "+1.5", " 12 ", "\t-4.5\n", "1e5",
                      "1E-400", "1e400", "-", "", "1,234", "12abc", "0x10", "inf", "nan", "１２", "1.2.3", "--1",
                      QString(41, QLatin1Char('9')), QString(40, QLatin1Char('9')), "1" + QString(38, QLatin1Char('0')) + ".5"};
    QRandomGenerator rng(7);
    for (int i = 0; i < 2000; ++i) {
        const double v = std::ldexp(rng.generateDouble() - 0.5, int(rng.bounded(-60, 60)));
        texts << QString::number(v, 'f', int(rng.bounded(0, 20))) << QString::number(v, 'g', 17)
              << QString::number(qint64(rng.generate64() >> rng.bounded(0, 63)));
    }
    for (const QString& t : texts) {
        bool qtOk = false, ok = !qtOk;
        const double qt = t.toDouble(&qtOk), ours = vb::ToDouble(t, &ok);
        EXPECT_EQ(ok, qtOk) << qPrintable(t);
        EXPECT_EQ(std::memcmp(&qt, &ours, sizeof qt), 0) << qPrintable(t) << " " << qt << " " << ours;
    }
}

} // namespace
