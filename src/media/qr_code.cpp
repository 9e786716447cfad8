/*
 * Builds a QR symbol from bytes and renders it as a picture. BuildSymbol picks a version, gets the
 * bit stream, pads it, splits it into blocks with Reed-Solomon check codewords, interleaves them,
 * and places the bits around the function patterns before masking. Two grids are in play: the
 * function grid, whose non-zero cells are reserved, and the plain module grid that ApplyMask works
 * on. They are merged before the version and format bits are written, which must stay unmasked.
 * The field, the tables and the coder belong to the object and are reused between calls.
 */
#include "media/qr_code.h"

#include "media/matrix_picture.h"

#include <vector>

namespace {

// The error-correction table of the standard, per version, in the order L, M, Q, H.
constexpr quint8 kEccPerBlock[40][4] = {
    {7, 10, 13, 17},  {10, 16, 22, 28}, {15, 26, 18, 22}, {20, 18, 26, 16}, {26, 24, 18, 22},
    {18, 16, 24, 28}, {20, 18, 18, 26}, {24, 22, 22, 26}, {30, 22, 20, 24}, {18, 26, 24, 28},
    {20, 30, 28, 24}, {24, 22, 26, 28}, {26, 22, 24, 22}, {30, 24, 20, 24}, {22, 24, 30, 24},
    {24, 28, 24, 30}, {28, 28, 28, 28}, {30, 26, 28, 28}, {28, 26, 26, 26}, {28, 26, 30, 28},
    {28, 26, 28, 30}, {28, 28, 30, 24}, {30, 28, 30, 30}, {30, 28, 30, 30}, {26, 28, 30, 30},
    {28, 28, 28, 30}, {30, 28, 30, 30}, {30, 28, 30, 30}, {30, 28, 30, 30}, {30, 28, 30, 30},
    {30, 28, 30, 30}, {30, 28, 30, 30}, {30, 28, 30, 30}, {30, 28, 30, 30}, {30, 28, 30, 30},
    {30, 28, 30, 30}, {30, 28, 30, 30}, {30, 28, 30, 30}, {30, 28, 30, 30}, {30, 28, 30, 30}};
constexpr quint8 kEccBlocks[40][4] = {
    {1, 1, 1, 1},     {1, 1, 1, 1},     {1, 1, 2, 2},     {1, 2, 2, 4},     {1, 2, 4, 4},
    {2, 4, 4, 4},     {2, 4, 6, 5},     {2, 4, 6, 6},     {2, 5, 8, 8},     {4, 5, 8, 8},
    {4, 5, 8, 11},    {4, 8, 10, 11},   {4, 9, 12, 16},   {4, 9, 16, 16},   {6, 10, 12, 18},
    {6, 10, 17, 16},  {6, 11, 16, 19},  {6, 13, 18, 21},  {7, 14, 21, 25},  {8, 16, 20, 25},
    {8, 17, 23, 25},  {9, 17, 23, 34},  {9, 18, 25, 30},  {10, 20, 27, 32}, {12, 21, 29, 35},
    {12, 23, 34, 37}, {12, 25, 34, 40}, {13, 26, 35, 42}, {14, 28, 38, 45}, {15, 29, 40, 48},
    {16, 31, 43, 51}, {17, 33, 45, 54}, {18, 35, 48, 57}, {19, 37, 51, 60}, {19, 38, 53, 63},
    {20, 40, 56, 66}, {21, 43, 59, 70}, {22, 45, 62, 74}, {24, 47, 65, 77}, {25, 49, 68, 81}};

// The highest bits of the two polynomials, 4096 and 1024, are the topBit values passed to
// GetBchCode and must change with them.
constexpr int kVersionPolynomial = 7973, kFormatPolynomial = 1335, kFormatMask = 21522;

// Levels 1 to 4 stand for L, M, Q and H in table order; anything else falls back to M.
int NormalLevel(int level) {
    return level >= 1 && level <= 4 ? level : 2;
}
int NormalMask(int mask) {
    return mask >= 0 && mask <= 7 ? mask : 0;
}

// The first version of the class a version belongs to: the class decides the count widths.
constexpr int kClassFirst[3] = {1, 10, 27};
// These limits have to agree with the ones in CountWidths, or the length estimated for a class
// would be wrong for some of its versions.
constexpr int kClassLast[3] = {9, 26, 40};

} // namespace

clsQRCode::clsQRCode() {
    m_field.Init(256, 285, 2);
    for (int v = 1; v <= 40; ++v) {
        // The distance between alignment centres. 255 exceeds the distance to the edge, so
        // versions 2 to 6 get a single centre besides 6. The divisions round down before the
        // multiplication, which keeps the other steps even: version 14 gives 32 / 3 · 2 = 20.
        int step;
        if (v <= 6)
            step = 255;
        else if (v <= 13)
            step = 2 * v + 2;
        else if (v <= 20)
            step = (2 * v + 4) / 3 * 2;
        else if (v <= 27)
            step = (v + 2) / 2 * 2;
        else if (v <= 34)
            step = v / 3 * 2 + 6;
        else
            step = v / 3 * 2 + 2;
        m_alignStep[v - 1] = quint8(step);
        for (int l = 0; l < 4; ++l) {
            m_eccBlocks[v - 1][l] = kEccBlocks[v - 1][l];
            m_eccPerBlock[v - 1][l] = kEccPerBlock[v - 1][l];
        }
    }
}

int clsQRCode::GetSymbolSize(int version) {
    return 4 * version + 17;
}

int clsQRCode::GetAlignmentCount(int version) {
    return version > 1 ? version / 7 + 2 : 1;
}

int clsQRCode::GetDataModuleCount(int version) {
    // The polynomial counts modules without alignment patterns. With a centres per side there are
    // a² - 3 patterns of 25 modules, and 2(a - 2) of them share 5 with the timing lines, so 25a² -
    // 10a - 55 go; from version 7 two version blocks of 18 go as well. Version 7 has 1744 - 140 -
    // 36 = 1568 modules, or 196 codewords.
    int modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int a = GetAlignmentCount(version);
        modules -= 25 * a * a - 10 * a - 55;
        if (version >= 7) modules -= 36;
    }
    return modules;
}

int clsQRCode::GetCodewordCount(int version) {
    return GetDataModuleCount(version) / 8;
}

int clsQRCode::GetDataCodewordCount(int version, int level) const {
    return GetCodewordCount(version) - EccBlocks(version, level) * EccPerBlock(version, level);
}

QVector<int> clsQRCode::AlignmentCentres(int version) const {
    const int size = GetSymbolSize(version);
    QVector<int> centres;
    if (version < 2) return centres;
    // Counts back from the far edge, and 6 is added by hand. Version 7 has size 45 and step 16:
    // 38, 22, then 6 ends the loop, giving 6, 22, 38.
    for (int c = size - 7; c >= 18; c -= m_alignStep[version - 1])
        centres.prepend(c);
    centres.prepend(6);
    return centres;
}

int clsQRCode::GetBchCode(int value, int polynomial, int topBit, int steps) {
    // Computes value·2^steps modulo the polynomial, one doubling at a time; value must start below
    // topBit. For version 7 the tenth doubling gives 7168, reduced to 805, and two more make 3220,
    // so VersionWord is 28672 + 3220 = 31892.
    for (int i = 0; i < steps; ++i) {
        value *= 2;
        if (value & topBit) value = (value ^ polynomial) & (topBit - 1);
    }
    return value;
}

int clsQRCode::FormatWord(int level, int mask) {
    // The XOR with 1 swaps the levels in pairs, because the format code numbers L, M, Q, H as 1,
    // 0, 3, 2. Level M with mask 0 has d = 0, so its word is the format mask itself.
    const int d = ((NormalLevel(level) - 1) ^ 1) * 8 + NormalMask(mask);
    return (d * 1024 | GetBchCode(d, kFormatPolynomial, 1024, 10)) ^ kFormatMask;
}

int clsQRCode::VersionWord(int version) {
    return version * 4096 | GetBchCode(version, kVersionPolynomial, 4096, 12);
}

int clsQRCode::ApplyMask(std::span<quint8> matrix, int size, int mask) {
    mask = NormalMask(mask);
    // i is the row and j the column. A matrix that is too small is left alone, yet the mask number
    // is still returned.
    if (size <= 0 || matrix.size() < size_t(size) * size_t(size)) return mask;
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
            bool invert = false;
            switch (mask) {
            case 0:
                invert = (i + j) % 2 == 0;
                break;
            case 1:
                invert = i % 2 == 0;
                break;
            case 2:
                invert = j % 3 == 0;
                break;
            case 3:
                invert = (i + j) % 3 == 0;
                break;
            case 4:
                invert = (i / 2 + j / 3) % 2 == 0;
                break;
            case 5:
                invert = (i * j) % 2 + (i * j) % 3 == 0;
                break;
            case 6:
                invert = ((i * j) % 2 + (i * j) % 3) % 2 == 0;
                break;
            default:
                invert = ((i + j) % 2 + (i * j) % 3) % 2 == 0;
                break;
            }
            // An XOR, so applying the same mask again restores the matrix.
            if (invert) matrix[size_t(i) * size + j] ^= 1;
        }
    }
    return mask;
}

void clsQRCode::DrawFunctionPatterns(std::span<quint8> matrix, int version) const {
    if (version < 1 || version > 40) return;
    const int size = GetSymbolSize(version), stride = size + 3;
    if (matrix.size() < size_t(stride) * size_t(stride)) return;
    // Cells are 0 for free, 1 for dark and 2 for light but reserved. The low bit is the colour,
    // and any non-zero value keeps data out.
    auto set = [&](int x, int y, quint8 value) { matrix[size_t(y) * stride + x] = value; };
    // One finder with its light separator (index 7), mirrored into the other two corners.
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            quint8 value = 2;
            if (i != 7 && j != 7) {
                const bool outer = i == 0 || i == 6 || j == 0 || j == 6;
                const bool centre = i >= 2 && i <= 4 && j >= 2 && j <= 4;
                value = outer || centre ? 1 : 2;
            }
            set(i, j, value);
            set(size - 1 - i, j, value);
            set(i, size - 1 - j, value);
        }
    }
    // Reserves the places of the format bits beside the finders; their values come at the end of
    // BuildSymbol.
    for (int i = 0; i < 8; ++i) {
        set(i, 8, 2);
        set(8, i, 2);
        set(size - 1 - i, 8, 2);
        set(8, size - 1 - i, 2);
    }
    set(8, 8, 2);
    set(8, size - 8, 1);
    if (version >= 7) {
        for (int y = size - 11; y <= size - 9; ++y) {
            for (int x = 0; x <= 6; ++x) {
                set(x, y, 2);
                set(y, x, 2);
            }
        }
    }
    // Must follow the reservations above, which also cover cells of row and column 6 that belong
    // to the timing lines.
    for (int k = 8; k <= size - 9; ++k) {
        set(k, 6, k % 2 == 0 ? 1 : 2);
        set(6, k, k % 2 == 0 ? 1 : 2);
    }
    if (version < 2) return;
    auto alignment = [&](int cx, int cy) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                set(cx + dx, cy + dy, qMax(qAbs(dx), qAbs(dy)) == 1 ? 2 : 1);
    };
    QVector<int> centres = AlignmentCentres(version);
    centres.removeFirst(); // 6: only beside the timing patterns, below
    for (int x : centres)
        for (int y : centres)
            alignment(x, y);
    for (int c : centres) {
        // The last centre beside a timing line would land on a finder.
        if (c == size - 7) continue;
        alignment(c, 6);
        alignment(6, c);
    }
}

QImage clsQRCode::EncodeQR(const QByteArray& data, int version, int level, int mask, bool shiftJis) {
    const std::optional<QRSymbol> symbol = BuildSymbol(data, version, level, mask, shiftJis);
    if (!symbol) return {};
    // The stride is size + 3 = 4·version + 20, a multiple of 4 as MatrixToPicture requires. The
    // three spare light columns and rows plus the margin of 1 make a border of 4 on each side:
    // version 1 gives 4 + 24 + 1 = 29 = 21 + 8.
    return mdlFakeBarCode::MatrixToPicture(symbol->matrix, symbol->Stride(), symbol->Stride(), 4, 4, 1, 1);
}

std::optional<QRSymbol> clsQRCode::BuildSymbol(const QByteArray& data, int version, int level, int mask,
                                               bool shiftJis) {
    level = NormalLevel(level);
    if (version < 0) return std::nullopt;
    // Far more bytes than the largest symbol holds (7089 digits) are refused before any search.
    if (data.size() > kBitBufferSize) return std::nullopt;
    std::vector<quint8> bits(kBitBufferSize);
    if (version == 0 || version > 40) {
        version = 0;
        // Count widths are fixed within a class, so one estimate serves all its versions. Going
        // upwards finds the smallest version that fits; the next class is estimated anew with its
        // wider counts.
        for (int c = 0; c < 3 && version == 0; ++c) {
            const int length = BuildBitStream({}, data, kClassFirst[c], true, shiftJis);
            for (int v = kClassFirst[c]; v <= kClassLast[c]; ++v) {
                // The terminator may be cut short when only it does not fit.
                if (length - 4 <= 8 * GetDataCodewordCount(v, level)) {
                    version = v;
                    break;
                }
            }
        }
        if (version == 0) return std::nullopt;
    }
    const int dataCodewords = GetDataCodewordCount(version, level);
    const int length = BuildBitStream(bits, data, version, false, shiftJis);
    // A fixed version that is too small ends here, since it is not raised to a larger one.
    if (length - 4 > 8 * dataCodewords || length > kBitBufferSize) return std::nullopt;

    QRSymbol symbol;
    symbol.version = version;
    symbol.level = level;
    symbol.mask = NormalMask(mask);
    symbol.streamBits = length;

    // Padding: zero bits to a whole codeword, then the two pad codewords in turn.
    const int capacity = 8 * dataCodewords;
    // The smaller value cuts the terminator. Version 1 at level L holds 19 codewords, 152 bits:
    // 150 bits of content plus 4 make 154, and only two terminator bits stay.
    int filled = qMin(length, capacity);
    while (filled % 8 != 0)
        bits[filled++] = 0;
    for (int pad = 0; filled < capacity; pad ^= 1)
        for (int b = 7; b >= 0; --b)
            bits[filled++] = ((pad ? 0x11 : 0xEC) >> b) & 1;
    symbol.dataCodewords.resize(dataCodewords);
    for (int i = 0; i < dataCodewords; ++i) {
        int value = 0;
        for (int b = 0; b < 8; ++b)
            value = value * 2 + bits[8 * i + b];
        symbol.dataCodewords[i] = char(value);
    }

    // Blocks: the short ones first; each gets its check codewords.
    const int blocks = EccBlocks(version, level), ecc = EccPerBlock(version, level);
    // Version 5 at level Q has 62 data codewords in 4 blocks: the long length rounds up to 16, and
    // 62 % 4 = 2 leaves 2 short blocks of 15 before 2 long ones.
    const int longLength = (dataCodewords + blocks - 1) / blocks;
    const int shortBlocks = dataCodewords % blocks == 0 ? 0 : blocks - dataCodewords % blocks;
    if (!m_coder) m_coder = std::make_unique<clsReedSolomon>();
    // The coder is set up once for the long length. A short block then has a zero as its leading
    // symbol, which does not change the remainder. As the coder is shared, one object must not
    // build two symbols at the same time.
    m_coder->Init(longLength, ecc, &m_field, 0, 0);
    std::vector<QByteArray> blockData(blocks), blockEcc(blocks);
    std::array<qint32, 256> symbols{};
    for (int b = 0, start = 0; b < blocks; ++b) {
        const int blockLength = b < shortBlocks ? longLength - 1 : longLength;
        blockData[b] = symbol.dataCodewords.mid(start, blockLength);
        start += blockLength;
        // Clears what the block before left behind, above all the leading place that a short block
        // does not fill.
        symbols.fill(0);
        for (int j = 0; j < blockLength; ++j)
            symbols[blockLength + ecc - 1 - j] = quint8(blockData[b].at(j));
        m_coder->Encode(symbols);
        // Encode leaves the first check symbol at ecc - 1, so they are read downwards.
        blockEcc[b].resize(ecc);
        for (int j = 0; j < ecc; ++j)
            blockEcc[b][j] = char(symbols[ecc - 1 - j]);
    }
    // Codeword j of each block in turn; in the last round the short blocks have nothing left and
    // are passed over.
    for (int j = 0; j < longLength; ++j)
        for (int b = 0; b < blocks; ++b)
            if (j < blockData[b].size()) symbol.codewords.append(blockData[b].at(j));
    for (int j = 0; j < ecc; ++j)
        for (int b = 0; b < blocks; ++b)
            symbol.codewords.append(blockEcc[b].at(j));

    const int size = GetSymbolSize(version), stride = size + 3;
    symbol.matrix = QByteArray(stride * stride, 0);
    std::span<quint8> function(reinterpret_cast<quint8*>(symbol.matrix.data()), size_t(symbol.matrix.size()));
    DrawFunctionPatterns(function, version);
    std::vector<quint8> modules(size_t(size) * size, 0);

    // Placement: column pairs from the right, upward and downward in turn, skipping the timing column.
    const int totalBits = 8 * int(symbol.codewords.size());
    int bit = 0;
    bool upward = true;
    for (int right = size - 1; right >= 1 && bit < totalBits; right -= 2) {
        // Column 6 is the timing line. Moving to 5 keeps the pairs whole from there on: 5 and 4, 3
        // and 2, 1 and 0.
        if (right == 6) right = 5;
        for (int step = 0; step < size && bit < totalBits; ++step) {
            const int y = upward ? size - 1 - step : step;
            for (int dx = 0; dx < 2 && bit < totalBits; ++dx) {
                const int x = right - dx;
                // Works only because the patterns were drawn first and their light cells hold 2,
                // not 0.
                if (function[size_t(y) * stride + x] != 0) continue;
                const int byte = quint8(symbol.codewords.at(bit / 8));
                modules[size_t(y) * size + x] = (byte >> (7 - bit % 8)) & 1;
                ++bit;
            }
        }
        upward = !upward;
    }
    // Masks the whole square, cells under the patterns included; the merge below takes those from
    // the function grid, so the patterns stay unmasked.
    ApplyMask(modules, size, symbol.mask);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            quint8& m = function[size_t(y) * stride + x];
            m = (m != 0 ? m : modules[size_t(y) * size + x]) & 1;
        }
    }

    auto set = [&](int x, int y, int value) { function[size_t(y) * stride + x] = quint8(value & 1); };
    if (version >= 7) {
        const int word = VersionWord(version);
        // The 18 bits go out lowest first into a block three wide and six high at the upper right,
        // and transposed at the lower left.
        for (int i = 0; i < 18; ++i) {
            set(size - 11 + i % 3, i / 3, word >> i);
            set(i / 3, size - 11 + i % 3, word >> i);
        }
    }
    const int format = FormatWord(level, symbol.mask);
    for (int i = 0; i < 15; ++i) {
        const int b = format >> i;
        // The first copy runs down column 8 and then left along row 8, stepping over the timing
        // line at 6: bit 6 goes to row 7, and bit 9 to column 5.
        if (i <= 5)
            set(8, i, b);
        else if (i == 6)
            set(8, 7, b);
        else if (i == 7)
            set(8, 8, b);
        else if (i == 8)
            set(7, 8, b);
        else
            set(14 - i, 8, b);
        // The second copy is split: bits 0 to 7 run leftwards from the right edge in row 8, bits 8
        // to 14 go down column 8 to the bottom edge.
        if (i <= 7)
            set(size - 1 - i, 8, b);
        else
            set(8, size - 15 + i, b);
    }
    set(8, size - 8, 1);
    return symbol;
}
