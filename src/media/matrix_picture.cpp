/*
 * Copies a padded byte matrix into a 32-bit image with white margins. Sizes are checked before any
 * pixel is touched: a sum too large for an int raises, while a negative size, an empty picture or
 * a short buffer gives a null image.
 */
#include "media/matrix_picture.h"

#include "platform/vb/vb_error.h"

#include <limits>

namespace mdlFakeBarCode {

namespace {

int CheckedSum(qint64 a, qint64 b, qint64 c) {
    // Adding in 64 bits keeps the sum itself from overflowing. Negative sizes pass through here
    // and are refused by the caller.
    const qint64 sum = a + b + c;
    if (sum > std::numeric_limits<int>::max()) vb::Err().Raise(vb::ErrNo::Overflow, QStringLiteral("溢出"));
    return int(sum);
}

} // namespace

QImage MatrixToPicture(const QByteArray& pixels, int width, int height, int left, int top, int right,
                       int bottom) {
    const int fullWidth = CheckedSum(width, left, right);
    const int fullHeight = CheckedSum(height, top, bottom);
    if (width < 0 || height < 0 || left < 0 || top < 0 || right < 0 || bottom < 0 || fullWidth == 0 ||
        fullHeight == 0)
        return {};
    const qint64 stride = (qint64(width) + 3) / 4 * 4;
    // The last row needs no padding: width 5 gives stride 8, and three rows need 8·2 + 5 = 21
    // bytes.
    if (height > 0 && pixels.size() < stride * (height - 1) + width) return {};
    QImage picture(fullWidth, fullHeight, QImage::Format_RGB32);
    if (picture.isNull()) return {};
    picture.fill(Qt::white);
    static const QRgb kGrey = qRgb(128, 128, 128), kBlack = qRgb(0, 0, 0), kWhite = qRgb(255, 255, 255);
    const auto* bytes = reinterpret_cast<const uchar*>(pixels.constData());
    for (int y = 0; y < height; ++y) {
        const uchar* row = bytes + stride * y;
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(top + y)) + left;
        for (int x = 0; x < width; ++x)
            line[x] = row[x] == 0 ? kWhite : row[x] == 2 ? kGrey : kBlack;
    }
    return picture;
}

} // namespace mdlFakeBarCode
