/*
 * Fills Qt's font database by asking for its families and discarding the answer.
 */
#include "font_list_read.h"

#include <QFontDatabase>

namespace mdlUiSetup {

void ReadFontList() {
    (void)QFontDatabase::families();
}

} // namespace mdlUiSetup
