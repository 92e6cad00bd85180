#include "platform/testing/ProcessBeside.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace sorvi::testing {

ProcessBeside::ProcessBeside(Dumpable dumpable, const std::string& heldFile) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(ready[0]);
        // Opens first and hides after, as a program that opens its files and then locks itself
        // down does: what it opened stays open, and /proc shows nothing of it any more.
        if (!heldFile.empty() && ::open(heldFile.c_str(), O_RDONLY) < 0) ::_exit(1);
        if (::prctl(PR_SET_DUMPABLE, dumpable == Dumpable::Yes ? 1 : 0, 0, 0, 0) != 0) ::_exit(1);
        const char started = 's';
        if (::write(ready[1], &started, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char started = 0;
    // The child's end closes when it stops early, so this read cannot wait for ever.
    if (m_pid > 0) {
        ssize_t got = 0;
        do {
            got = ::read(ready[0], &started, 1);
        } while (got < 0 && errno == EINTR);
        m_ready = got == 1;
    }
    ::close(ready[0]);
}

ProcessBeside::~ProcessBeside() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool ProcessBeside::descriptorsClosedToUs() const {
    if (!m_ready) return false;
    const std::string folder = "/proc/" + std::to_string(m_pid) + "/fd";
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return errno == EACCES || errno == EPERM;
    ::closedir(listing);
    return false;
}

}  // namespace sorvi::testing
