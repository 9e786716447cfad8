#pragma once
// The two refusals at start-up: a program folder on a network file system, and a second instance.
#include <QString>
#include <functional>
#include <memory>

namespace mdlMain {

// True when the folder lies on a network file system (NFS, SMB, CIFS), or is written as a
// network path ("\\server\share" or "//server/share").
bool IsNetworkPath(const QString& folder);
bool IsNetworkFsType(unsigned long fsType);

// Held for the whole run by the first instance; a later instance finds it taken.
class InstanceGuard {
public:
    // key: one per program and user, e.g. the executable's name.
    explicit InstanceGuard(const QString& key);
    ~InstanceGuard();
    // True for the first instance. A later one asks the first to come to the front.
    bool IsFirst() const { return m_first; }
    // Called in the first instance when a later one asks it to come to the front.
    void OnActivateRequest(std::function<void()> handler);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    bool m_first = false;
};

} // namespace mdlMain
