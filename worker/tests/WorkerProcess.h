#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace sorvi::worker::testing {

// The worker executable run as a child with pipes on all three standard streams, the way
// the application runs it. Every call that waits has a deadline, so a hung worker fails the
// test instead of hanging it.
class WorkerProcess {
public:
    // Runs in the child between fork and exec (only async-signal-safe calls); false makes the
    // child exit with status kNotPossibleHere (77), which tests treat as "not possible here".
    using ChildSetup = std::function<bool()>;
    static constexpr int kNotPossibleHere = 77;

    explicit WorkerProcess(const std::vector<std::string>& extraEnvironment = {}, ChildSetup inChild = nullptr);

    // A ChildSetup that runs the worker as user and group 65534 when the tests run as root
    // (CI does), so permission checks apply to it; as any other user it changes nothing.
    static bool dropPrivileges();
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // Throws when the bytes cannot be written, unless the worker ended with kNotPossibleHere
    // first: then it writes nothing more and finish() answers kNotPossibleHere.
    void write(std::string_view bytes);
    void closeInput();
    void closeOutput();

    // The next complete output line (without its newline); "" with `ok` false at the end or
    // after `timeoutMs`.
    std::string readLine(bool& ok, int timeoutMs = 60000);

    // Waits, at most `timeoutMs`, until the worker's output pipe is full, so that the worker
    // stays blocked in its write until the test reads on; false when it did not fill in time.
    bool waitUntilOutputBlocks(int timeoutMs = 60000);
    // Waits, at most `timeoutMs`, until no thread of the worker is named `name` (the thread
    // has ended); false when one still is.
    bool waitUntilThreadEnds(std::string_view name, int timeoutMs = 60000);

    // Reads the rest of standard output and standard error, waits for the exit, and returns
    // the exit status (-1 when the worker did not end within the deadline: it is killed).
    int finish(int timeoutMs = 60000);

    [[nodiscard]] const std::vector<std::string>& lines() const { return m_lines; }
    [[nodiscard]] const std::string& standardError() const { return m_stderr; }
    [[nodiscard]] std::string describe() const;  // output and stderr, for failure messages

private:
    bool pump(int timeoutMs);

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_outBuffer;
    std::string m_stderr;
    std::vector<std::string> m_lines;
    std::size_t m_delivered = 0;
    std::optional<int> m_status;  // the exit status, once the worker has ended
};

// Runs the worker with one request line (the input stays open until the worker ends) and
// returns its exit status; lines and stderr are in `process`.
int runRequestLine(WorkerProcess& process, std::string_view line);

// Runs a program with an argument vector and returns its standard output (tests' oracles).
std::string runProgram(const std::vector<std::string>& argv);

}  // namespace sorvi::worker::testing
