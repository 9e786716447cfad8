#pragma once
// Compacting the single-user account-set file in place.
#include <memory>

namespace vdb {
class Vollex11Conn;
}

namespace mdlSystem {

// Closes and releases the account-set connection (conn is empty afterwards, whatever happens),
// compacts its file and tells the user how it went. True when the file was compacted. A server
// account set is not compacted here and counts as a failure.
bool CompactDatabase(std::shared_ptr<vdb::Vollex11Conn>& conn);

} // namespace mdlSystem
