#include "platform/testing/ProcessBeside.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace sorvi::testing {

ProcessBeside::ProcessBeside(Dumpable dumpable, const std::string& heldFile, Lease lease) {
    int ready[2];
    int talk[2];  // questions and answers; a socket, so that asking a process that ended fails
                  // with EPIPE instead of raising SIGPIPE
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, talk) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(ready[0]);
        ::close(talk[0]);
        // Opens first and hides after, as a program that opens its files and then locks itself
        // down does: what it opened stays open, and /proc shows nothing of it any more.
        const int held = heldFile.empty() ? -1 : ::open(heldFile.c_str(), O_RDONLY);
        if (!heldFile.empty() && held < 0) ::_exit(1);
        if (lease == Lease::Write) {
            // A break is told by SIGURG, which is ignored: the process stays, and so does what
            // the lease then reads.
            if (held < 0 || ::fcntl(held, F_SETSIG, SIGURG) != 0 || ::fcntl(held, F_SETLEASE, F_WRLCK) != 0) ::_exit(1);
        }
        if (::prctl(PR_SET_DUMPABLE, dumpable == Dumpable::Yes ? 1 : 0, 0, 0, 0) != 0) ::_exit(1);
        const char started = 's';
        if (::write(ready[1], &started, 1) != 1) ::_exit(1);
        for (;;) {
            char question = 0;
            const ssize_t got = ::read(talk[1], &question, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got != 1) break;
            const int holds = held < 0 ? F_UNLCK : ::fcntl(held, F_GETLEASE);
            const char reply = holds == F_WRLCK ? 'w' : holds == F_RDLCK ? 'r' : 'u';
            if (::send(talk[1], &reply, 1, MSG_NOSIGNAL) != 1) break;
        }
        for (;;) ::pause();
    }
    ::close(ready[1]);
    ::close(talk[1]);
    m_talk = talk[0];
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
    if (m_talk >= 0) ::close(m_talk);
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

namespace sorvi::testing {

bool ProcessBeside::holdsWholeWriteLease() const {
    if (!m_ready || m_talk < 0) return false;
    const char question = '?';
    if (::send(m_talk, &question, 1, MSG_NOSIGNAL) != 1) return false;
    char reply = 0;
    ssize_t got = 0;
    // The process answers at once; its end closes the socket, so this cannot wait for ever.
    do {
        got = ::read(m_talk, &reply, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1 && reply == 'w';
}

}  // namespace sorvi::testing
