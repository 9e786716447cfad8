#pragma once
// Files of the source tree and of the build. The two folders are compiled into test_dirs.cpp alone,
// so no other object depends on where the tree lies and the compiler cache serves every clone.
#include <QString>

namespace vrtest {

// The folder followed by `relative` ("/schema/tmpvr.schema", or "" for the folder itself).
QString SourcePath(const char* relative);
QString BinaryPath(const char* relative);

} // namespace vrtest
