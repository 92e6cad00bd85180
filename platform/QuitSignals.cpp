#include "platform/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace sorvi::platform {

namespace {

// The pipe lives as long as the process: a handler may run on any thread at any time, so its
// write end is never closed.
std::atomic<int> s_writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the write end lock-free");

extern "C" void writeQuitSignal(int signalNumber) {
    const int saved = errno;
    const int fd = s_writeEnd.load(std::memory_order_acquire);
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A full pipe drops the byte: the reader is woken by the ones already in it.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

const std::array<int, 3>& quitSignalNumbers() {
    static const std::array<int, 3> numbers{SIGTERM, SIGHUP, SIGINT};
    return numbers;
}

Result<int> catchQuitSignals() {
    static std::mutex lock;
    static int readEnd = -1;
    const std::lock_guard guard(lock);
    if (readEnd >= 0) return readEnd;

    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return Error::fromErrno(errno, "pipe2");
    s_writeEnd.store(ends[1], std::memory_order_release);

    struct sigaction action {};
    action.sa_handler = writeQuitSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int number : quitSignalNumbers()) sigaddset(&action.sa_mask, number);
    std::array<struct sigaction, 3> previous{};
    for (std::size_t i = 0; i < quitSignalNumbers().size(); ++i) {
        if (::sigaction(quitSignalNumbers()[i], &action, &previous[i]) == 0) continue;
        const int failure = errno;
        for (std::size_t undo = 0; undo < i; ++undo) (void)::sigaction(quitSignalNumbers()[undo], &previous[undo], nullptr);
        s_writeEnd.store(-1, std::memory_order_release);
        ::close(ends[0]);
        ::close(ends[1]);
        return Error::fromErrno(failure, "sigaction", quitSignalName(quitSignalNumbers()[i]));
    }
    readEnd = ends[0];
    return readEnd;
}

std::vector<int> takeCaughtQuitSignals(int readEnd) {
    std::vector<int> caught;
    unsigned char bytes[64];
    for (;;) {
        const ssize_t got = ::read(readEnd, bytes, sizeof bytes);
        if (got > 0) {
            caught.insert(caught.end(), bytes, bytes + got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return caught;  // empty (EAGAIN) or a descriptor that is not the pipe
    }
}

std::string quitSignalName(int signalNumber) {
    switch (signalNumber) {
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGINT: return "SIGINT";
        default: return "signal " + std::to_string(signalNumber);
    }
}

}  // namespace sorvi::platform
