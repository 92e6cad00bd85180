/*
 * Starts a worker process with its standard streams on pipes, feeds it requests and collects its
 * answers under deadlines. The constructor launches it; after that write() sends bytes, while
 * readLine() and finish() both take output through pump(), which splits stdout into m_lines and
 * gathers stderr. A descriptor of -1 means that stream is closed, and a set m_status means the
 * exit has been collected. finish() ends the exchange, and the destructor kills and reaps a worker
 * that finish() did not collect.
 */
#include "worker/tests/WorkerProcess.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/TreeWalker.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/WaitUntil.h"

extern char** environ;

namespace sorvi::worker::testing {

namespace {

void makePipe(int fds[2]) {
    // Close-on-exec keeps the raw pipe ends out of the child, which gets only its dup2 copies.
    // Otherwise the worker would hold the write end of its own stdin and never see end of input
    // after closeInput().
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int in, int out, int err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A negative `in` leaves the child with the caller's standard input, as runProgram() does.
    if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        bool replaced = false;
        for (const auto& extra : env) {
            const std::size_t eq = extra.find('=');
            // Names are compared up to and including the '=', so an extra "TMP=/x" replaces
            // "TMP=/tmp" but leaves "TMPDIR=/tmp" alone.
            replaced = replaced || entry.substr(0, entry.find('=') + 1) == std::string_view(extra).substr(0, eq + 1);
        }
        if (!replaced) envp.push_back(*e);
    }
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    // The program is not searched for in PATH, so argv[0] must be a path. The pointer arrays
    // borrow the strings of argv and env. Failure comes back as the return value, not in errno.
    const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("posix_spawn failed: " + std::string(std::strerror(rc)));
    return pid;
}

std::vector<std::string> mergedEnvironment(const std::vector<std::string>& env) {
    std::vector<std::string> merged;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        bool replaced = false;
        for (const auto& extra : env) {
            replaced = replaced || entry.substr(0, entry.find('=') + 1) == std::string_view(extra).substr(0, extra.find('=') + 1);
        }
        if (!replaced) merged.emplace_back(entry);
    }
    merged.insert(merged.end(), env.begin(), env.end());
    return merged;
}

pid_t forkAndExec(const char* program, const std::vector<std::string>& env, const WorkerProcess::ChildSetup& inChild,
                  int in, int out, int err) {
    // Everything that allocates happens before the fork: in the child, another thread's copy of
    // the heap lock could stay locked forever.
    const std::vector<std::string> merged = mergedEnvironment(env);
    std::vector<char*> envp;
    for (const auto& e : merged) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // _exit skips the exit handlers and stdio buffers copied from the test process, which
        // would otherwise run or be flushed twice.
        if (!inChild()) ::_exit(WorkerProcess::kNotPossibleHere);
        char* const argv[] = {const_cast<char*>(program), nullptr};
        ::execve(program, argv, envp.data());
        ::_exit(127);
    }
    return pid;
}

}  // namespace

bool WorkerProcess::dropPrivileges() {
    if (::geteuid() != 0) return true;
    // The order matters: setuid comes last because, once root is given up, changing the groups is
    // no longer permitted.
    return ::setgroups(0, nullptr) == 0 && ::setgid(sorvi::testing::kUnprivilegedUser) == 0 &&
           ::setuid(sorvi::testing::kUnprivilegedUser) == 0;
}

// SIGPIPE is ignored in the whole test process, so writing to a worker that has ended gives
// write() an error to report instead of killing the tests.
WorkerProcess::WorkerProcess(const std::vector<std::string>& extraEnvironment, ChildSetup inChild) {
    int in[2], out[2], err[2];
    makePipe(in);
    makePipe(out);
    makePipe(err);
    ::signal(SIGPIPE, SIG_IGN);
    const std::string worker = sorvi::testing::buildPath(SORVI_WORKER_EXECUTABLE);
    if (inChild) {
        m_pid = forkAndExec(worker.c_str(), extraEnvironment, inChild, in[0], out[1], err[1]);
    } else {
        m_pid = spawn({worker}, extraEnvironment, in[0], out[1], err[1]);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The parent has closed its copies of the child's ends by now; while it held a write end of
    // stdout or stderr, pump() could never see end of file there.
    m_in = in[1];
    m_out = out[0];
    m_err = err[0];
}

WorkerProcess::~WorkerProcess() {
    // finish() sets m_pid to -1 after reaping, so a process id the system may have reused is never
    // signalled.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    for (int fd : {m_in, m_out, m_err}) {
        if (fd >= 0) ::close(fd);
    }
}

void WorkerProcess::write(std::string_view bytes) {
    if (m_status) return;  // the worker ended without its request: finish() tells how
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_in, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string cause = n < 0 ? std::strerror(errno) : "nothing written";
            // A worker that ended before reading its request says why by its exit: 77 (it could
            // not be run here) is for the test to read from finish(), as when it ends later.
            const int status = finish(10000);
            if (status == kNotPossibleHere) return;
            throw std::runtime_error("write to worker failed (" + cause + "); the worker " +
                                     (status < 0 ? std::string("did not end") : "ended with status " + std::to_string(status)) +
                                     "\n" + describe());
        }
        // A pipe may take only part of the data: if 65536 of 100000 bytes are accepted, the loop
        // goes on with the other 34464.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void WorkerProcess::closeInput() {
    if (m_in >= 0) ::close(m_in);
    m_in = -1;
}

void WorkerProcess::closeOutput() {
    if (m_out >= 0) ::close(m_out);
    m_out = -1;
}

// Reads what is available on stdout/stderr; false when both are at their end.
bool WorkerProcess::pump(int timeoutMs) {
    // poll() skips entries with a negative descriptor, so a closed stream needs no special case.
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    if (m_out < 0 && m_err < 0) return false;
    const int rc = ::poll(fds, 2, timeoutMs);
    // A timeout or an interrupted poll is not the end of output; callers check their own deadline
    // and call again.
    if (rc <= 0) return true;
    char chunk[65536];
    for (int i = 0; i < 2; ++i) {
        // A hang-up can arrive while data is still queued, so read() decides: it returns the
        // remaining bytes first and 0 only at the end.
        if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
        if (n <= 0) {
            ::close(fds[i].fd);
            (i == 0 ? m_out : m_err) = -1;
            continue;
        }
        if (i == 0) {
            m_outBuffer.append(chunk, static_cast<std::size_t>(n));
            std::size_t newline;
            // One read can hold several lines or part of one: "ab\ncd" yields the line "ab" and
            // keeps "cd" until its newline arrives.
            while ((newline = m_outBuffer.find('\n')) != std::string::npos) {
                m_lines.push_back(m_outBuffer.substr(0, newline));
                m_outBuffer.erase(0, newline + 1);
            }
        } else {
            m_stderr.append(chunk, static_cast<std::size_t>(n));
        }
    }
    return m_out >= 0 || m_err >= 0;
}

std::string WorkerProcess::readLine(bool& ok, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Delivered lines stay in m_lines and only the index moves, so lines() and describe() still
    // show the whole output. An unterminated last line is not returned here; finish() adds it.
    while (m_delivered >= m_lines.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !pump(static_cast<int>(left.count()))) {
            ok = false;
            return {};
        }
    }
    ok = true;
    return m_lines[m_delivered++];
}

int WorkerProcess::finish(int timeoutMs) {
    if (m_status) return *m_status;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Output is drained before waiting for the exit, because a worker blocked on a full pipe could
    // not end.
    while (m_out >= 0 || m_err >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pump(static_cast<int>(left.count()));
    }
    if (!m_outBuffer.empty()) {
        m_lines.push_back(m_outBuffer + "<no newline>");
        m_outBuffer.clear();
    }
    int status = 0;
    // waitpid() has no timeout, so it is polled without blocking until the deadline.
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_pid = -1;
            // Death by signal is reported the way shells do: SIGKILL, signal 9, becomes 137.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return *m_status;
        }
        ::usleep(2000);
    }
    // m_pid and m_status are unchanged here, so finish() can be called again, and otherwise the
    // destructor kills the worker.
    return -1;
}

bool WorkerProcess::waitUntilOutputBlocks(int timeoutMs) {
    if (m_out < 0) return false;
    const int capacity = ::fcntl(m_out, F_GETPIPE_SZ);
    if (capacity <= 0) return false;
    // A writer blocks once fewer bytes are free than its next piece needs; a page of slack
    // covers a pipe that fills from small writes.
    const int full = capacity - static_cast<int>(::sysconf(_SC_PAGESIZE));
    // FIONREAD counts the unread bytes without consuming them. With a 65536-byte pipe and
    // 4096-byte pages, 61440 queued bytes count as full.
    return sorvi::testing::waitUntil([&] {
        int queued = 0;
        return ::ioctl(m_out, FIONREAD, &queued) == 0 && queued >= full;
    }, std::chrono::milliseconds(timeoutMs));
}

bool WorkerProcess::waitUntilThreadEnds(std::string_view name, int timeoutMs) {
    if (m_pid < 0) return false;
    const std::string tasks = "/proc/" + std::to_string(m_pid) + "/task";
    return sorvi::testing::waitUntil([&] {
        auto threads = platform::listDirectoryNames(tasks);
        if (!threads) return true;  // the process has ended
        for (const std::string& thread : threads.value()) {
            std::string comm;
            try {
                comm = sorvi::testing::readFileText(tasks + "/" + thread + "/comm");
            } catch (const std::exception&) {
                continue;  // the thread ended between the listing and the read (ESRCH): not the one waited on
            }
            if (!comm.empty() && comm.back() == '\n') comm.pop_back();
            // The kernel keeps at most 15 bytes of a thread name, so a longer `name` never
            // matches. A thread that has not started yet also counts as ended, so the test must
            // know beforehand that it was running.
            if (comm == name) return false;
        }
        return true;
    }, std::chrono::milliseconds(timeoutMs));
}

std::string WorkerProcess::describe() const {
    std::string text = "stdout:\n";
    for (const auto& line : m_lines) {
        // A 350-byte line is shown as its first 300 bytes followed by its full size.
        text += "  " + (line.size() > 300 ? line.substr(0, 300) + "… (" + std::to_string(line.size()) + " bytes)" : line) + "\n";
    }
    text += "stderr:\n" + m_stderr;
    return text;
}

int runRequestLine(WorkerProcess& process, std::string_view line) {
    // If the worker ends with kNotPossibleHere during this write, m_status is set, the newline
    // write does nothing and finish() returns the stored status.
    process.write(line);
    process.write("\n");
    const int status = process.finish();
    return status;
}

// Reads to end of file before reaping, so output larger than the pipe cannot block the program.
// Its stderr is discarded and its exit status is not reported.
std::string runProgram(const std::vector<std::string>& argv) {
    int out[2];
    makePipe(out);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = spawn(argv, {}, -1, out[1], devNull);
    ::close(out[1]);
    ::close(devNull);
    std::string text;
    char chunk[65536];
    ssize_t n;
    while ((n = ::read(out[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    return text;
}

}  // namespace sorvi::worker::testing
