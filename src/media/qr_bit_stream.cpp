// The data bit stream of a QR symbol: the bytes split into byte, numeric, alphanumeric and kanji
// segments by a shortest path over the byte positions, then written segment by segment.
#include "media/qr_code.h"

#include <array>
#include <vector>

namespace {

// The values index kIndicator, the count widths, the first-character costs and the cells of the
// path table, so all of these must keep this order.
enum Mode { Byte = 0, Numeric = 1, Alphanumeric = 2, Kanji = 3 };
constexpr int kModes = 4;
constexpr int kIndicator[kModes] = {0b0100, 0b0001, 0b0010, 0b1000};
constexpr int kUnavailable = 0x70000000;

// Count-field widths of a version's class; a segment holds at most 2^width - 1 characters.
std::array<int, kModes> CountWidths(int version) {
    // c is 2, 4 or 6, which gives byte widths 8, 16, 16, numeric 10, 12, 14, alphanumeric 9, 11,
    // 13 and kanji 8, 10, 12.
    const int c = version <= 9 ? 2 : version <= 26 ? 4 : 6;
    return {8 + 2 * (c & 4), c + 8, c + 7, c + 6};
}

// Bits of the character that the cell adds, with the predecessor's count when it continues.
int ContinuedBits(int mode, int count) {
    // Group costs are spread over their characters: three digits take 4 + 3 + 3 = 10 bits, two
    // alphanumerics 6 + 5 = 11. Five digits thus cost 10 + 7 = 17, just what WriteSegment puts
    // out.
    switch (mode) {
    case Byte:
        return 8;
    case Numeric:
        return count % 3 == 0 ? 4 : 3;
    case Alphanumeric:
        return count % 2 == 1 ? 5 : 6;
    default:
        return 13;
    }
}
// Bits of a new segment's header and first character.
int StartBits(int mode, int width) {
    constexpr int first[kModes] = {8, 4, 6, 13};
    return 4 + width + first[mode];
}

// The cheapest way to encode everything up to one byte with that byte in a given mode. prev is the
// mode of the cell before (-1 at the start), and count is the characters in the current segment, a
// kanji pair counting as one.
struct Cell {
    int cost = kUnavailable;
    int prev = -1;
    int count = 0;
};

class BitWriter {
public:
    explicit BitWriter(std::span<quint8> bits) : m_bits(bits) {}
    void Put(int value, int width) {
        for (int b = width - 1; b >= 0; --b) {
            // Bits beyond the span are counted but not stored, so Length still reports the full
            // need and the caller can detect a stream that is too long.
            if (size_t(m_length) < m_bits.size()) m_bits[m_length] = (value >> b) & 1;
            ++m_length;
        }
    }
    int Length() const { return m_length; }

private:
    std::span<quint8> m_bits;
    int m_length = 0;
};

bool Available(int mode, const QByteArray& data, int w, bool kanji) {
    const quint8 c = quint8(data.at(w));
    switch (mode) {
    case Byte:
        return true;
    case Numeric:
        return clsQRCode::GetCharClass(c) == 1;
    case Alphanumeric:
        return clsQRCode::GetCharClass(c) != 0;
    default:
        // A kanji cell sits on the second byte of its pair, hence the look back.
        return kanji && w >= 1 && clsQRCode::IsKanjiPair(quint8(data.at(w - 1)), c);
    }
}

void WriteSegment(BitWriter& out, int mode, const QByteArray& data, int start, int end, int width) {
    const auto at = [&](int i) { return quint8(data.at(i)); };
    const int bytes = end - start;
    out.Put(kIndicator[mode], 4);
    out.Put(mode == Kanji ? bytes / 2 : bytes, width);
    switch (mode) {
    case Byte:
        for (int i = start; i < end; ++i)
            out.Put(at(i), 8);
        break;
    case Numeric:
        for (int i = start; i < end; i += 3) {
            const int n = qMin(3, end - i);
            int value = 0;
            // The low four bits of an ASCII digit are its value. "12345" goes out as 123 in 10
            // bits and 45 in 7.
            for (int k = 0; k < n; ++k)
                value = value * 10 + (at(i + k) & 0x0F);
            out.Put(value, n == 3 ? 10 : n == 2 ? 7 : 4);
        }
        break;
    case Alphanumeric:
        for (int i = start; i < end; i += 2) {
            if (i + 1 < end)
                out.Put(45 * clsQRCode::GetAlphanumericValue(at(i)) +
                            clsQRCode::GetAlphanumericValue(at(i + 1)),
                        11);
            else
                out.Put(clsQRCode::GetAlphanumericValue(at(i)), 6);
        }
        break;
    default:
        for (int i = start; i + 1 < end; i += 2) {
            const int first = at(i), second = at(i + 1);
            // The two bases close the gap between the lead-byte ranges: 0x9F gives 0x1E and 0xE0
            // gives 0x1F. The highest pair, 0xEB 0xBF, gives 42·192 + 127 = 8191, which just fills
            // 13 bits.
            const int base = first <= 0x9F ? 0x81 : 0xC1;
            out.Put((first - base) * 0xC0 + (second - 0x40), 13);
        }
        break;
    }
}

} // namespace

int clsQRCode::GetCharClass(quint8 c) {
    if (c >= '0' && c <= '9') return 1;
    if (c >= 'A' && c <= 'Z') return 2;
    switch (c) {
    case ' ':
    case '$':
    case '%':
    case '*':
    case '+':
    case '-':
    case '.':
    case '/':
    case ':':
        return 2;
    default:
        return 0;
    }
}

int clsQRCode::GetAlphanumericValue(quint8 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    static const char kSigns[] = " $%*+-./:";
    for (int i = 0; kSigns[i]; ++i)
        if (c == quint8(kSigns[i])) return 36 + i;
    return 0;
}

bool clsQRCode::IsKanjiPair(quint8 first, quint8 second) {
    if (second < 0x40) return false;
    return (first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xEA) ||
           (first == 0xEB && second <= 0xBF);
}

int clsQRCode::BuildBitStream(std::span<quint8> bits, const QByteArray& data, int version, bool estimate,
                              bool kanji) {
    BitWriter out(bits);
    const int length = int(data.size());
    if (length == 0) {
        if (!estimate) out.Put(0, 4);
        return 4;
    }
    const std::array<int, kModes> widths = CountWidths(version);
    std::array<int, kModes> largest{};
    for (int m = 0; m < kModes; ++m)
        largest[m] = (1 << widths[m]) - 1;

    std::vector<std::array<Cell, kModes>> table(static_cast<size_t>(length));
    for (int w = 0; w < length; ++w) {
        for (int m = 0; m < kModes; ++m) {
            if (!Available(m, data, w, kanji)) continue;
            Cell& cell = table[w][m];
            const int back = m == Kanji ? 2 : 1;
            // Nothing comes before this character, so it opens the first segment; for kanji that
            // happens at w = 1.
            if (w - back < 0) {
                cell = {StartBits(m, widths[m]), -1, 1};
                continue;
            }
            for (int p = 0; p < kModes; ++p) {
                const Cell& before = table[w - back][p];
                if (before.cost >= kUnavailable) continue;
                // A full segment cannot grow, so the same mode must pay for a new header. In
                // versions 1 to 9, byte 256 of a byte segment costs 4 + 8 + 8 = 20 bits and not 8.
                const bool continuing = p == m && before.count < largest[m];
                const int cost =
                    before.cost + (continuing ? ContinuedBits(m, before.count) : StartBits(m, widths[m]));
                if (cost < cell.cost) cell = {cost, p, continuing ? before.count + 1 : 1};
            }
        }
    }
    // Byte mode is open to every byte, so the last position has at least one finite cost. Ties
    // keep the lower mode.
    int best = Byte;
    for (int m = 1; m < kModes; ++m)
        if (table[length - 1][m].cost < table[length - 1][best].cost) best = m;
    if (estimate) return table[length - 1][best].cost + 4;

    std::vector<qint8> marks(static_cast<size_t>(length), Byte);
    // Walks back along prev. A kanji cell marks both of its bytes and steps over two, matching the
    // distance used when the table was filled.
    for (int w = length - 1, m = best; w >= 0 && m >= 0;) {
        marks[w] = qint8(m);
        const int prev = table[w][m].prev;
        if (m == Kanji) marks[--w] = Kanji;
        --w;
        m = prev;
    }
    for (int t = 0; t < length;) {
        const int mode = marks[t];
        // Equal neighbouring marks merge into one segment up to the count limit, which is where
        // the path search also opened a new one. The kanji limit is in bytes and even, so no pair
        // is split.
        const int most = mode == Kanji ? 2 * largest[mode] : largest[mode];
        int end = t + 1;
        while (end < length && end - t < most && marks[end] == mode)
            ++end;
        WriteSegment(out, mode, data, t, end, widths[mode]);
        t = end;
    }
    out.Put(0, 4);
    return out.Length();
}
