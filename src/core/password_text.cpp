#include "core/password_text.h"

#include "platform/vb/codepage.h"

#include <QByteArray>
#include <QList>
#include <cerrno>
#include <iconv.h>
#include <mutex>
#include <random>

namespace mdlString {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";
constexpr int kAlphabetSize = 62;

int AlphabetPos(QChar c) {
    const ushort u = c.unicode();
    if (u >= 'A' && u <= 'Z') return u - 'A';
    if (u >= '0' && u <= '9') return 26 + (u - '0');
    if (u >= 'a' && u <= 'z') return 36 + (u - 'a');
    return -1;
}

// One iconv conversion between UTF-8 and GB18030, for the characters code page 936 lacks.
QByteArray ConvertGb18030(const QByteArray& in, bool toGb) {
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    iconv_t cd = toGb ? iconv_open("GB18030", "UTF-8") : iconv_open("UTF-8", "GB18030");
    if (cd == (iconv_t)-1) return {};
    QByteArray out(in.size() * 4 + 16, '\0');
    char* inp = const_cast<char*>(in.constData());
    size_t inLeft = size_t(in.size());
    char* outp = out.data();
    size_t outLeft = size_t(out.size());
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (r == (size_t)-1 || inLeft != 0) return {};
    out.truncate(out.size() - int(outLeft));
    return out;
}

QByteArray ToBytes(const QString& text) {
    QByteArray out;
    for (uint u : text.toUcs4()) {
        const char32_t cp = char32_t(u);
        const QString ch = QString::fromUcs4(&cp, 1);
        bool lossless = true;
        const QByteArray gbk = vb::ToCP936(ch, &lossless);
        if (lossless) {
            out += gbk;
            continue;
        }
        const QByteArray four = ConvertGb18030(ch.toUtf8(), true);
        out += four.isEmpty() ? gbk : four;
    }
    return out;
}

bool IsLead(uchar b) {
    return b >= 0x81 && b <= 0xFE;
}
bool IsDigitByte(uchar b) {
    return b >= 0x30 && b <= 0x39;
}

QString FromBytes(const QByteArray& bytes) {
    QString out;
    QByteArray run; // code-page-936 bytes not yet converted
    const int n = bytes.size();
    for (int i = 0; i < n;) {
        const uchar b0 = uchar(bytes[i]);
        if (IsLead(b0) && i + 3 < n && IsDigitByte(uchar(bytes[i + 1])) && IsLead(uchar(bytes[i + 2])) &&
            IsDigitByte(uchar(bytes[i + 3]))) {
            const QString four = QString::fromUtf8(ConvertGb18030(bytes.mid(i, 4), false));
            if (!four.isEmpty()) {
                out += vb::FromCP936(run);
                run.clear();
                out += four;
                i += 4;
                continue;
            }
        }
        // A GBK pair stays together so its trail byte is never read as a lead.
        const int len = (IsLead(b0) && i + 1 < n) ? 2 : 1;
        run += bytes.mid(i, len);
        i += len;
    }
    out += vb::FromCP936(run);
    return out;
}

int DrawR() {
    thread_local std::mt19937 gen{std::random_device{}()};
    std::uniform_real_distribution<double> dist(0.0, 5.0);
    return int(std::lround(dist(gen)));
}

} // namespace

QString EncodeText(const QString& text) {
    if (text.isEmpty()) return {};
    try {
        const QByteArray bytes = ToBytes(text);
        QString out;
        out.reserve(bytes.size() * 2);
        for (char c : bytes) {
            const int r = DrawR();
            const int v = uchar(c) ^ r;
            const int lo = v % kAlphabetSize;
            const int hi = v / kAlphabetSize;
            out += QLatin1Char(kAlphabet[lo]);
            out += QLatin1Char(kAlphabet[8 * hi + r]);
        }
        return out;
    } catch (...) {
        return {};
    }
}

QString DecodeText(const QString& encoded, bool* ok) {
    if (ok) *ok = true;
    if (encoded.isEmpty()) return {};
    QByteArray bytes;
    bytes.reserve(encoded.size() / 2 + 1);
    for (int i = 0; i < encoded.size(); i += 2) {
        const int lo = AlphabetPos(encoded[i]);
        // A last character without a partner pairs with position 0.
        const int m = i + 1 < encoded.size() ? AlphabetPos(encoded[i + 1]) : 0;
        const int hi = m / 8;
        const int r = m - 8 * hi;
        const int v = hi * kAlphabetSize + lo;
        if (lo < 0 || m < 0 || v > 255) {
            if (ok) *ok = false;
            return {};
        }
        bytes += char(uchar(v ^ r));
    }
    return FromBytes(bytes);
}

} // namespace mdlString
