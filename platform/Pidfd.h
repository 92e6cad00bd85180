#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace sorvi::platform {

// pidfd system calls, made directly: glibc 2.36's <sys/pidfd.h> declares its wrappers without
// extern "C" (fixed in glibc 2.37), so C++ code cannot link against them. Both return -1 and
// set errno on failure; the descriptor of pidfdOpen is always close-on-exec.
inline int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U)); }
inline int pidfdSendSignal(int pidfd, int signo) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signo, nullptr, 0U));
}

}  // namespace sorvi::platform
