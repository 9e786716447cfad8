#include "codepage.h"

#include <algorithm>

#include <QList>
#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace vb {
namespace {

// iconv descriptors are not reentrant; each direction is guarded by its own mutex.
struct Converter {
    iconv_t cd;
    std::mutex m;
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter() {
        if (cd != (iconv_t)-1) iconv_close(cd);
    }
};

Converter& toGbk() {
    static Converter c("CP936", "UTF-8");
    return c;
}
Converter& fromGbk() {
    static Converter c("UTF-8", "CP936");
    return c;
}

} // namespace

QByteArray ToCP936(const QString& text, bool* lossless) {
    if (lossless) *lossless = true;
    QByteArray out;
    out.reserve(text.size() * 2);
    Converter& c = toGbk();
    std::lock_guard<std::mutex> lock(c.m);
    if (c.cd == (iconv_t)-1) return text.toLatin1();
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    // Convert code point by code point, so one unconvertible character costs only itself.
    const auto ucs4 = text.toUcs4();
    for (uint u : ucs4) {
        const char32_t cp = char32_t(u);
        QByteArray in = QString::fromUcs4(&cp, 1).toUtf8();
        char buf[16];
        char* inp = in.data();
        size_t inLeft = in.size();
        char* outp = buf;
        size_t outLeft = sizeof buf;
        size_t r = iconv(c.cd, &inp, &inLeft, &outp, &outLeft);
        if (r == (size_t)-1 || inLeft != 0) {
            iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
            out.append('?');
            if (lossless) *lossless = false;
            continue;
        }
        out.append(buf, int(sizeof buf - outLeft));
    }
    return out;
}

QString FromCP936(const QByteArray& bytes) {
    // Plain ASCII reads the same in the code page: most lines of the settings files are.
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char ch) { return uchar(ch) < 0x80; }))
        return QString::fromLatin1(bytes);
    Converter& c = fromGbk();
    std::lock_guard<std::mutex> lock(c.m);
    if (c.cd == (iconv_t)-1) return QString::fromLatin1(bytes);
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    QByteArray out;
    out.reserve(bytes.size() * 2);
    QByteArray in = bytes;
    char* inp = in.data();
    size_t inLeft = in.size();
    char buf[4096];
    while (inLeft > 0) {
        char* outp = buf;
        size_t outLeft = sizeof buf;
        size_t r = iconv(c.cd, &inp, &inLeft, &outp, &outLeft);
        out.append(buf, int(sizeof buf - outLeft));
        if (r == (size_t)-1) {
            if (errno == E2BIG) continue;
            // Invalid or incomplete sequence: mark it and go on after the byte.
            out.append("\xEF\xBF\xBD");
            ++inp;
            --inLeft;
            iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return QString::fromUtf8(out);
}

} // namespace vb
