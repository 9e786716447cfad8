#pragma once
// Test hook: called with every statement a record set is opened for, on the caller's thread (any
// connection); an empty function turns it off.
#include <QString>
#include <functional>

namespace vdb {
void SetOpenHook(std::function<void(const QString&)> hook);
} // namespace vdb
