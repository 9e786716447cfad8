/*
 * Puts a compiled-in folder before the relative path, which must bring its own slash.
 */
#include "support/test_dirs.h"

namespace vrtest {

QString SourcePath(const char* relative) {
    return QStringLiteral(VR_SOURCE_DIR) + QString::fromUtf8(relative);
}

QString BinaryPath(const char* relative) {
    return QStringLiteral(VR_BINARY_DIR) + QString::fromUtf8(relative);
}

} // namespace vrtest
