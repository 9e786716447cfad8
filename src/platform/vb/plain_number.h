#pragma once
// Numbers read from text where it is done per row or per cell. Qt's general reading (QString::
// toDouble) costs about 0.4 µs a call on the processors we run on; a plain decimal read directly,
// a twentieth of that.
#include <QStringView>

namespace vb {

// A sign, up to 40 characters of digits and a point with digits after it ("-12.50", "007"): its
// value, rounded exactly as Qt's reading rounds it. False for any other text, which then needs
// Qt's reading.
bool PlainDecimal(QStringView text, double& value);

// QString::toDouble (blanks around allowed, the C locale, ok false when no number), read directly
// when the text is a plain decimal.
double ToDouble(QStringView text, bool* ok = nullptr);

} // namespace vb
