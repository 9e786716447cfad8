/*
 * Reads numbers from text in two steps: a strict reader takes plain decimals, and whatever it
 * refuses goes to Qt.
 */
#include "platform/vb/plain_number.h"

#include <charconv>

namespace vb {

bool PlainDecimal(QStringView s, double& value) {
    // At this length such a form can neither overflow nor underflow.
    const qsizetype n = s.size();
    // The limit is also the buffer's size, so no copy below can run past its end.
    if (n == 0 || n > 40) return false;
    char buf[40];
    qsizetype i = 0, digits = 0;
    if (s[0] == u'-') buf[i++] = '-';
    for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i, ++digits)
        buf[i] = char(s[i].unicode());
    if (digits == 0) return false;
    if (i < n && s[i] == u'.') {
        buf[i++] = '.';
        const qsizetype start = i;
        for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i)
            buf[i] = char(s[i].unicode());
        // "5." ends here; ".5" has already failed for want of leading digits.
        if (i == start) return false;
    }
    if (i != n) return false;
    const auto r = std::from_chars(buf, buf + n, value);
    return r.ec == std::errc() && r.ptr == buf + n;
}

double ToDouble(QStringView text, bool* ok) {
    double v = 0;
    if (PlainDecimal(text, v)) {
        if (ok) *ok = true;
        return v;
    }
    return text.toDouble(ok);
}

} // namespace vb
