/*
 * Reads and lowers the calling thread's niceness, addressing it by its kernel thread id.
 */
#include "platform/ThreadPriority.h"

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sorvi::platform {

namespace {

id_t threadPriorityCallingThread() { return static_cast<id_t>(::syscall(SYS_gettid)); }

}  // namespace

Result<int> threadNiceness() {
    // -1 is both a valid niceness and the failure result; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    const int niceness = ::getpriority(PRIO_PROCESS, threadPriorityCallingThread());
    if (niceness == -1 && errno != 0) return Error::fromErrno(errno, "getpriority");
    return niceness;
}

Status lowerThreadPriority(int niceness) {
    auto current = threadNiceness();
    if (!current) return current.error();
    // A larger number means a lower priority: at 10, a request for 5 changes nothing.
    if (current.value() >= niceness) return {};
    if (::setpriority(PRIO_PROCESS, threadPriorityCallingThread(), niceness) != 0) return Error::fromErrno(errno, "setpriority");
    return {};
}

}  // namespace sorvi::platform
