#pragma once
// A matrix of palette indexes (one byte per module) as a picture, one pixel per module.
#include <QByteArray>
#include <QImage>

namespace mdlFakeBarCode {

// pixels holds height rows of width bytes, each row starting at a multiple of 4 bytes: 0 white,
// 2 grey, any other index black. The picture is (left + width + right) × (top + height + bottom),
// white outside the matrix. A null picture when the bytes do not cover the matrix or no picture
// can be made; sizes whose sums overflow fail.
QImage MatrixToPicture(const QByteArray& pixels, int width, int height, int left, int top, int right,
                       int bottom);

} // namespace mdlFakeBarCode
