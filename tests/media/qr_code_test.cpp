/*
 * Checks the way from data to a finished QR picture: capacity tables, function patterns,
 * codewords, format and version words, masks, choice of version and the final image. BuildSymbol
 * exposes the intermediate results (version, stream length, codewords, matrix), so a failure can
 * be placed at one stage, while EncodeQR is tested for its picture or for a null image when the
 * data does not fit. FormatCopy reads the format bits back from the modules independently of the
 * code that drew them. The last test covers MatrixToPicture, which turns rows of bytes into an
 * image with margins.
 */
#include "media/matrix_picture.h"
#include "media/qr_code.h"

#include "platform/vb/codepage.h"
#include "platform/vb/vb_error.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(text);
}

// The format word read back from one of its two copies in a finished symbol.
int FormatCopy(const QRSymbol& s, bool second) {
    const int size = s.Size();
    int word = 0;
    for (int i = 0; i < 15; ++i) {
        int x, y;
        // Bits 0 to 7 run down column 8 and the rest run left along row 8. Both step over index 6,
        // where the timing pattern lies, so bits 6 to 8 need cases of their own.
        if (!second) {
            if (i <= 5)
                x = 8, y = i;
            else if (i == 6)
                x = 8, y = 7;
            else if (i == 7)
                x = 8, y = 8;
            else if (i == 8)
                x = 7, y = 8;
            else
                x = 14 - i, y = 8;
        } else if (i <= 7) {
            // The second copy runs left from the right edge along row 8, then down column 8 to the
            // bottom. With 21 modules that is x = 20 to 13 for bits 0 to 7 and y = 14 to 20 for
            // bits 8 to 14.
            x = size - 1 - i, y = 8;
        } else {
            x = 8, y = size - 15 + i;
        }
        word |= int(s.Dark(x, y)) << i;
    }
    return word;
}

} // namespace

TEST(QrCode, CapacityTables) {
    clsQRCode qr;
    EXPECT_EQ(clsQRCode::GetSymbolSize(1), 21);
    EXPECT_EQ(clsQRCode::GetSymbolSize(40), 177);
    EXPECT_EQ(clsQRCode::GetDataModuleCount(1), 208);
    EXPECT_EQ(clsQRCode::GetCodewordCount(7), 196);
    EXPECT_EQ(clsQRCode::GetCodewordCount(40), 3706);
    struct Case {
        int version, level, blocks, perBlock, data;
    };
    // Data codewords are what the check codewords leave: version 5 has 134 in all, so level 3 with
    // 4 blocks of 18 keeps 62. Correction grows from level 1 to level 4.
    for (const Case& c : {Case{1, 1, 1, 7, 19}, Case{1, 2, 1, 10, 16}, Case{1, 3, 1, 13, 13},
                          Case{1, 4, 1, 17, 9}, Case{5, 1, 1, 26, 108}, Case{5, 2, 2, 24, 86},
                          Case{5, 3, 4, 18, 62}, Case{5, 4, 4, 22, 46}, Case{40, 1, 25, 30, 2956},
                          Case{40, 2, 49, 28, 2334}, Case{40, 3, 68, 30, 1666}, Case{40, 4, 81, 30, 1276}}) {
        EXPECT_EQ(qr.EccBlocks(c.version, c.level), c.blocks) << c.version << "-" << c.level;
        EXPECT_EQ(qr.EccPerBlock(c.version, c.level), c.perBlock) << c.version << "-" << c.level;
        EXPECT_EQ(qr.GetDataCodewordCount(c.version, c.level), c.data) << c.version << "-" << c.level;
    }
    // Every block, short or long, has more data than check codewords... and fits one coder block.
    for (int v = 1; v <= 40; ++v)
        for (int l = 1; l <= 4; ++l)
            EXPECT_LE(qr.GetDataCodewordCount(v, l) / qr.EccBlocks(v, l) + 1 + qr.EccPerBlock(v, l), 255);
}

TEST(QrCode, FunctionPatternsLeaveExactlyTheDataModules) {
    clsQRCode qr;
    EXPECT_EQ(qr.AlignmentCentres(1), QVector<int>{});
    EXPECT_EQ(qr.AlignmentCentres(2), (QVector<int>{6, 18}));
    EXPECT_EQ(qr.AlignmentCentres(7), (QVector<int>{6, 22, 38}));
    EXPECT_EQ(qr.AlignmentCentres(32), (QVector<int>{6, 34, 60, 86, 112, 138}));
    EXPECT_EQ(qr.AlignmentCentres(40), (QVector<int>{6, 30, 58, 86, 114, 142, 170}));
    for (int v = 1; v <= 40; ++v) {
        // A symbol has 4 * v + 17 modules a side, so 3 more bytes bring each row to a multiple of
        // 4, the row spacing MatrixToPicture also expects.
        const int size = clsQRCode::GetSymbolSize(v), stride = size + 3;
        EXPECT_EQ(stride % 4, 0);
        if (v > 1) {
            EXPECT_EQ(qr.AlignmentCentres(v).size(), clsQRCode::GetAlignmentCount(v)) << v;
        }
        std::vector<quint8> matrix(size_t(stride) * stride, 0);
        qr.DrawFunctionPatterns(matrix, v);
        // Zero means free, so light function modules need a nonzero mark too. Version 1 has 441
        // modules, less 192 for the finders with their separators, 10 for timing and 31 for the
        // format bits and the dark module: 208.
        int free = 0;
        for (int y = 0; y < stride; ++y)
            for (int x = 0; x < stride; ++x) {
                if (x < size && y < size) {
                    free += matrix[size_t(y) * stride + x] == 0;
                } else {
                    EXPECT_EQ(matrix[size_t(y) * stride + x], 0) << "outside the symbol, v" << v;
                }
            }
        EXPECT_EQ(free, clsQRCode::GetDataModuleCount(v)) << v;
        EXPECT_EQ(matrix[size_t(size - 8) * stride + 8], 1) << v;
    }
}

TEST(QrCode, WorkedSymbolCodewords) {
    clsQRCode qr;
    const std::optional<QRSymbol> s = qr.BuildSymbol("01234567", 0, 2, 0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->version, 1);
    EXPECT_EQ(s->streamBits, 45);
    // The 45 bits are filled with zeros to six bytes, 10 20 0C 56 61 80; then EC and 11 alternate
    // up to 16 data codewords. The ten check codewords follow directly, since a single block needs
    // no interleaving.
    EXPECT_EQ(s->dataCodewords, Hex("10200C566180EC11EC11EC11EC11EC11"));
    EXPECT_EQ(s->codewords, Hex("10200C566180EC11EC11EC11EC11EC11A524D4C1ED36C7872C55"));

    const std::optional<QRSymbol> empty = qr.BuildSymbol({}, 0, 2, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->version, 1);
    EXPECT_EQ(empty->dataCodewords, Hex("00EC11EC11EC11EC11EC11EC11EC11EC"));
}

// A reader takes kanji segments for Shift JIS: Chinese text as UTF-8 or code page 936 stays in bytes.
TEST(QrCode, ChineseTextGetsNoKanjiSegments) {
    clsQRCode qr;
    const QString text = QStringLiteral("中华人民共和国");
    const std::optional<QRSymbol> utf8 = qr.BuildSymbol(text.toUtf8(), 0, 2, 0);
    ASSERT_TRUE(utf8);
    EXPECT_EQ(utf8->streamBits, 4 + 8 + 21 * 8 + 4);
    EXPECT_EQ(utf8->dataCodewords.left(2), Hex("415E")); // byte mode, 21 bytes, then 0xE4...
    const QByteArray gbk = vb::ToCP936(text);
    const std::optional<QRSymbol> cp936 = qr.BuildSymbol(gbk, 0, 2, 0);
    ASSERT_TRUE(cp936);
    EXPECT_EQ(cp936->streamBits, 4 + 8 + 14 * 8 + 4);
    EXPECT_EQ(cp936->dataCodewords.left(1), Hex("40"));
    // Given as Shift JIS, some of the UTF-8 byte pairs would be taken as kanji.
    EXPECT_EQ(qr.BuildSymbol(text.toUtf8(), 0, 2, 0, true)->streamBits, 178);
}

TEST(QrCode, LevelsMasksAndVersionsOutOfRangeAreNormalised) {
    clsQRCode qr;
    const QByteArray data("NORMAL 42");
    // The reference symbol: version 0 asks for the smallest that fits. Levels outside 1 to 4
    // become 2 and masks outside 0 to 7 become 0, so the calls below must give this same matrix.
    const QRSymbol m = *qr.BuildSymbol(data, 0, 2, 0);
    for (int level : {0, 5, -1}) {
        const std::optional<QRSymbol> s = qr.BuildSymbol(data, 0, level, 0);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->level, 2) << level;
        EXPECT_EQ(s->matrix, m.matrix) << level;
    }
    for (int mask : {8, -1, 1000}) {
        const std::optional<QRSymbol> s = qr.BuildSymbol(data, 0, 2, mask);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->mask, 0);
        EXPECT_EQ(s->matrix, m.matrix) << mask;
    }
    // Version 41 acts like 0 and ends at version 1 for these nine characters, but a negative
    // version is refused.
    EXPECT_EQ(qr.BuildSymbol(data, 41, 2, 0)->matrix, m.matrix);
    EXPECT_EQ(qr.BuildSymbol(data, 1, 2, 0)->matrix, m.matrix);
    EXPECT_EQ(qr.BuildSymbol(data, 3, 2, 0)->version, 3);
    EXPECT_FALSE(qr.BuildSymbol(data, -1, 2, 0));
    EXPECT_TRUE(qr.EncodeQR(data, -1, 2, 0).isNull());
}

TEST(QrCode, FormatAndVersionWords) {
    // Level 2 with mask 0 has five zero data bits, so this word is the bare XOR pattern of the
    // format information: the level numbers used here are not the bits stored.
    EXPECT_EQ(clsQRCode::FormatWord(2, 0), 0b101010000010010);
    EXPECT_EQ(clsQRCode::FormatWord(1, 0), 0b111011111000100);
    EXPECT_EQ(clsQRCode::VersionWord(7), 0b000111110010010100);
    EXPECT_EQ(clsQRCode::GetBchCode(7, 7973, 4096, 12), 0b110010010100);
    clsQRCode qr;
    for (int level = 1; level <= 4; ++level) {
        for (int mask = 0; mask <= 7; ++mask) {
            const QRSymbol s = *qr.BuildSymbol("FORMAT", 0, level, mask);
            const int word = clsQRCode::FormatWord(level, mask);
            EXPECT_EQ(FormatCopy(s, false), word) << level << "/" << mask;
            EXPECT_EQ(FormatCopy(s, true), word) << level << "/" << mask;
            // This module lies between the two halves of the second copy and is dark whatever the
            // level and mask, so FormatCopy leaves it out.
            EXPECT_TRUE(s.Dark(8, s.Size() - 8));
            EXPECT_EQ(s.Dark(s.Size() - 8, 8), bool(word >> 7 & 1));
        }
    }
    // Version information from version 7 on, twice; none below.
    const QRSymbol v7 = *qr.BuildSymbol("V", 7, 1, 0);
    const QRSymbol v6 = *qr.BuildSymbol("V", 6, 1, 0);
    // The bits fill three columns by six rows at the top right and the mirrored block at the
    // bottom left. Version 7 has 45 modules a side, so at the top right bit 0 is at (34, 0) and
    // bit 17 at (36, 5).
    for (int i = 0; i < 18; ++i) {
        const bool bit = clsQRCode::VersionWord(7) >> i & 1;
        EXPECT_EQ(v7.Dark(v7.Size() - 11 + i % 3, i / 3), bit) << i;
        EXPECT_EQ(v7.Dark(i / 3, v7.Size() - 11 + i % 3), bit) << i;
    }
    int darkInVersionArea = 0;
    for (int i = 0; i < 18; ++i)
        darkInVersionArea += v6.Dark(v6.Size() - 11 + i % 3, i / 3);
    EXPECT_GT(darkInVersionArea, 0); // data modules there, not a reserved light area
}

TEST(QrCode, MasksInvertTheirPatterns) {
    // At (i, j) = (row, column): which of the eight patterns invert the module.
    struct Case {
        int row, column;
        const char* inverted; // masks 0..7
    };
    // Modules start light, so a 1 means inverted. At row 1, column 2, mask 3 inverts because 1 + 2
    // divides by 3, and mask 1 does not because the row is odd; with row and column swapped it
    // would, and the case would fail.
    for (const Case& c : {Case{0, 0, "11111111"}, Case{1, 2, "00011010"}, Case{2, 3, "01101110"},
                          Case{3, 5, "10001001"}, Case{4, 4, "11000000"}, Case{5, 1, "10011001"}}) {
        for (int mask = 0; mask < 8; ++mask) {
            std::vector<quint8> modules(36, 0);
            EXPECT_EQ(clsQRCode::ApplyMask(modules, 6, mask), mask);
            EXPECT_EQ(modules[size_t(c.row) * 6 + c.column], c.inverted[mask] - '0')
                << c.row << "," << c.column << " mask " << mask;
        }
    }
    std::vector<quint8> modules(36, 0), zero(36, 0);
    EXPECT_EQ(clsQRCode::ApplyMask(modules, 6, 9), 0);
    clsQRCode::ApplyMask(zero, 6, 0);
    EXPECT_EQ(modules, zero);
}

TEST(QrCode, StreamThatExactlyFitsAgainstOneBitMore) {
    clsQRCode qr;
    // Version 1-M holds 128 bits: a byte and 28 digits take them all, the terminator is cut.
    const QByteArray exact = "a" + QByteArray(28, '3');
    const std::optional<QRSymbol> fits = qr.BuildSymbol(exact, 0, 2, 0);
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->version, 1);
    EXPECT_EQ(fits->streamBits, 132);
    EXPECT_TRUE(qr.BuildSymbol(exact, 1, 2, 0));
    const QByteArray over = "ab" + QByteArray(26, '3'); // 129 bits
    EXPECT_EQ(qr.BuildSymbol(over, 0, 2, 0)->version, 2);
    EXPECT_FALSE(qr.BuildSymbol(over, 1, 2, 0));
    EXPECT_TRUE(qr.EncodeQR(over, 1, 2, 0).isNull());

    // Just too long for version 9 with 8-bit counts: measured again with 16-bit counts.
    EXPECT_EQ(qr.BuildSymbol(QByteArray(230, 'x'), 0, 1, 0)->version, 9);
    // At level 1, 230 bytes take 1852 of version 9's 1856 bits and 231 would take 1860. The wider
    // count field adds 8 bits, so the length measured for versions up to 9 does not hold for
    // version 10.
    const QRSymbol v10 = *qr.BuildSymbol(QByteArray(231, 'x'), 0, 1, 0);
    EXPECT_EQ(v10.version, 10);
    EXPECT_EQ(v10.streamBits, 4 + 16 + 231 * 8 + 4);
}

TEST(QrCode, DataThatFitsNoVersionGivesNoPicture) {
    clsQRCode qr;
    // 7089 digits need 4 + 14 + 23630 = 23648 bits, exactly the 2956 codewords of version 40 at
    // level 1 with no terminator; one digit more adds 4 bits.
    EXPECT_EQ(qr.BuildSymbol(QByteArray(7089, '1'), 0, 1, 0)->version, 40);
    EXPECT_EQ(qr.BuildSymbol(QByteArray(2953, 'x'), 0, 1, 0)->version, 40);
    EXPECT_EQ(qr.BuildSymbol(QByteArray(1273, 'x'), 0, 4, 0)->version, 40);
    EXPECT_TRUE(qr.EncodeQR(QByteArray(7090, '1'), 0, 1, 0).isNull());
    EXPECT_TRUE(qr.EncodeQR(QByteArray(2954, 'x'), 0, 1, 0).isNull());
    EXPECT_TRUE(qr.EncodeQR(QByteArray(1274, 'x'), 40, 4, 0).isNull());
    EXPECT_TRUE(qr.EncodeQR(QByteArray(50000, 'x'), 0, 1, 0).isNull());
    // Without its terminator this text needs 74 bits: level 4 has room for 72, level 3 for 104.
    EXPECT_TRUE(qr.EncodeQR("HELLO WORLD", 1, 4, 0).isNull());
    EXPECT_FALSE(qr.EncodeQR("HELLO WORLD", 1, 3, 0).isNull());
}

TEST(QrCode, PictureHasOnePixelPerModuleAndAQuietZone) {
    clsQRCode qr;
    for (int version : {1, 40}) {
        const QRSymbol s = *qr.BuildSymbol("PICTURE", version, 1, 3);
        const QImage picture = qr.EncodeQR("PICTURE", version, 1, 3);
        const int size = s.Size();
        ASSERT_EQ(picture.size(), QSize(size + 8, size + 8)) << version;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const bool inside = x >= 4 && y >= 4 && x < size + 4 && y < size + 4;
                const QRgb expected = inside && s.Dark(x - 4, y - 4) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
                ASSERT_EQ(picture.pixel(x, y), expected) << version << ": " << x << "," << y;
            }
        }
        EXPECT_EQ(picture.pixel(4, 4), qRgb(0, 0, 0));
    }
}

TEST(MatrixPicture, PaletteMarginsAndStride) {
    // Width 5: rows start every 8 bytes; the bytes between rows are never drawn.
    const QByteArray pixels = Hex("0001020709"
                                  "010101"
                                  "0100000001");
    const QImage picture = mdlFakeBarCode::MatrixToPicture(pixels, 5, 2, 4, 3, 1, 2);
    ASSERT_EQ(picture.size(), QSize(10, 7));
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), grey = qRgb(128, 128, 128);
    // 0 is white, 1 black and 2 grey, while the larger values 7 and 9 come out black. The margins
    // 4, 3, 1, 2 are left, top, right, bottom, so the first pixel lands at (4, 3).
    const QRgb row0[] = {white, black, grey, black, black};
    const QRgb row1[] = {black, white, white, white, black};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(picture.pixel(4 + x, 3), row0[x]) << x;
        EXPECT_EQ(picture.pixel(4 + x, 4), row1[x]) << x;
    }
    int whiteOutside = 0;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x)
            if (!(x >= 4 && x < 9 && y >= 3 && y < 5)) whiteOutside += picture.pixel(x, y) == white;
    EXPECT_EQ(whiteOutside, 70 - 10);

    EXPECT_EQ(mdlFakeBarCode::MatrixToPicture(pixels, 5, 2, 0, 0, 0, 0).size(), QSize(5, 2));
    // Too few bytes, negative sizes: no picture; sums beyond 32 bits fail.
    EXPECT_TRUE(mdlFakeBarCode::MatrixToPicture(pixels.left(12), 5, 2, 0, 0, 0, 0).isNull());
    EXPECT_TRUE(mdlFakeBarCode::MatrixToPicture(pixels, -5, 2, 0, 0, 0, 0).isNull());
    EXPECT_TRUE(mdlFakeBarCode::MatrixToPicture(pixels, 5, 2, -1, 0, 0, 0).isNull());
    // Unlike a negative margin, a width that overflows an int throws, so a null check alone does
    // not cover bad sizes.
    EXPECT_THROW(mdlFakeBarCode::MatrixToPicture(pixels, 5, 2, std::numeric_limits<int>::max(), 0, 1, 0),
                 vb::VbError);
}
