#pragma once
// QR code symbols (versions 1 to 40, levels L, M, Q, H) from a string of bytes, as a picture with
// one pixel per module and four modules of quiet zone. The version is searched by version class
// when not given; the mask is the caller's, never chosen by scoring.
#include "media/finite_field.h"

#include <QByteArray>
#include <QImage>
#include <QVector>

#include <array>
#include <memory>
#include <optional>
#include <span>

// A symbol laid out, before it becomes a picture.
struct QRSymbol {
    int version = 0;
    int level = 0; // 1 = L, 2 = M, 3 = Q, 4 = H
    int mask = 0;
    int streamBits = 0;       // the data bit stream, terminator included, before padding
    QByteArray dataCodewords; // padded data, before the blocks are interleaved
    QByteArray codewords;     // data and error correction, interleaved as placed
    QByteArray matrix;        // (size + 3)² modules, 0 light, 1 dark, rows of size + 3 bytes

    int Size() const { return 4 * version + 17; }
    int Stride() const { return Size() + 3; }
    bool Dark(int x, int y) const { return matrix.at(y * Stride() + x) != 0; }
};

class clsQRCode {
public:
    // One byte per bit; a stream longer than this fits no version.
    static constexpr int kBitBufferSize = 32768;

    clsQRCode();

    static int GetDataModuleCount(int version);
    static int GetCodewordCount(int version);
    static int GetSymbolSize(int version);
    static int GetAlignmentCount(int version);
    // Data codewords of a version at a level (1..4).
    int GetDataCodewordCount(int version, int level) const;
    int EccBlocks(int version, int level) const { return m_eccBlocks[version - 1][level - 1]; }
    int EccPerBlock(int version, int level) const { return m_eccPerBlock[version - 1][level - 1]; }
    // The centres of the alignment patterns along either axis, the corner ones included.
    QVector<int> AlignmentCentres(int version) const;

    // version 0 or above 40 chooses the smallest that holds the data, 1..40 is that version, a negative
    // one makes no symbol; level outside 1..4 means M; mask outside 0..7 means 0. Kanji segments are
    // made only when the bytes are Shift JIS text. A null picture when the data fits no version (or
    // not the one given).
    QImage EncodeQR(const QByteArray& data, int version, int level, int mask, bool shiftJis = false);
    // The same, without the picture.
    std::optional<QRSymbol> BuildSymbol(const QByteArray& data, int version, int level, int mask,
                                        bool shiftJis = false);

    // The remainder of value·2^steps divided by the polynomial whose top bit is topBit.
    static int GetBchCode(int value, int polynomial, int topBit, int steps);
    // The 15-bit format word of a level (1..4) and a mask, and the 18-bit version word (7..40).
    static int FormatWord(int level, int mask);
    static int VersionWord(int version);
    // Inverts the modules of a size × size matrix where the mask pattern says; returns the mask used.
    static int ApplyMask(std::span<quint8> matrix, int size, int mask);
    // Draws the function patterns into a matrix of (size + 3)² bytes: 1 dark, 2 light, 0 free.
    void DrawFunctionPatterns(std::span<quint8> matrix, int version) const;

    // The data bit stream: classes 1 digit, 2 other alphanumeric, 0 the rest.
    static int GetAlphanumericValue(quint8 c);
    static int GetCharClass(quint8 c);
    static bool IsKanjiPair(quint8 first, quint8 second);
    // The length in bits, 4-bit terminator included, of the shortest stream of the data with the count
    // widths of the version's class; unless estimating, also writes it to bits (one byte per bit,
    // never beyond the span). Kanji segments only when kanji is set.
    static int BuildBitStream(std::span<quint8> bits, const QByteArray& data, int version, bool estimate,
                              bool kanji = false);

private:
    clsFiniteField m_field;
    std::unique_ptr<clsReedSolomon> m_coder;
    std::array<quint8, 40> m_alignStep{};
    std::array<std::array<quint8, 4>, 40> m_eccBlocks{};
    std::array<std::array<quint8, 4>, 40> m_eccPerBlock{};
};
