#pragma once
// The program's own icon, drawn here rather than shipped as a picture: a gear on a blue tile, the
// sign of upkeep. The build writes it to a file for the desktop entry as well.
#include <QImage>

namespace mdlIcon {

// The icon at one size (square, transparent corners). Needs no application object.
QImage DrawAppIcon(int size);

} // namespace mdlIcon
