#pragma once
// Threads that read ahead for the windows run below the window's thread: when every core is busy,
// what the user sees is painted first (the painter's own helper threads included), and the reading
// takes the time left over. Nice 10: at 5 a reader kept a core for milliseconds while the painter's
// helpers, woken on it, waited with the window's thread; lower still, a reader would crawl on a
// computer whose every core is busy with other programs.
#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace mdlSystem {

// Called first on such a thread. Lowering a thread's own priority cannot be refused; a failure is
// of no consequence and is passed over.
inline void RunBelowWindowThread() {
#ifdef __linux__
    constexpr int kNice = 10;
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kNice);
#endif
}

} // namespace mdlSystem
