#pragma once
// Compacting the single-user account-set file in place.
#include <memory>

namespace vdb {
class Vollex11Conn;
}

namespace mdlSystem {

// Closes the document windows, then closes and releases the account-set connection (conn is empty
// afterwards, whatever happens), compacts its file and tells the user how it went. True when the
// file was compacted. A server account set is not compacted here and counts as a failure. When a
// window keeps its unsaved work open, the user is told and nothing is touched (conn stays).
bool CompactDatabase(std::shared_ptr<vdb::Vollex11Conn>& conn);

} // namespace mdlSystem
