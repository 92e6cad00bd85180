#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/TrashItemFailure.h"
#include "platform/ProcessTable.h"

namespace sorvi::cleanup {

// A running application as the Trash mover sees it: the process, and the place it runs from.
struct RunningApplication {
    std::int64_t pid = 0;
    std::uint64_t startTicks = 0;  // with pid, identifies the process (a recycled pid is another one)
    std::int64_t processGroup = 0;
    std::optional<std::string> bundlePath;  // resolved and standardised; absent when unknown
};

// The running applications of this user and the one way to ask one of them to quit.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;

    // The applications of this user, in a stable order (ascending pid).
    [[nodiscard]] virtual std::vector<RunningApplication> running() = 0;
    // The applications with this bundle identifier (none where the system has no such notion).
    [[nodiscard]] virtual std::vector<RunningApplication> withBundleIdentifier(std::string_view identifier) = 0;
    // An ordinary quit request (SIGTERM); never a forced one. False when it could not be sent.
    virtual bool requestQuit(const RunningApplication& application) = 0;
    [[nodiscard]] virtual bool isTerminated(const RunningApplication& application) = 0;

    [[nodiscard]] virtual std::int64_t ownPid() = 0;
    [[nodiscard]] virtual std::int64_t ownProcessGroup() = 0;
    // Where this application runs from, standardised.
    [[nodiscard]] virtual std::string ownBundlePath() = 0;
};

// Running applications from the process table: the processes whose real user is ours, each
// with its executable as its bundle path. A quit request is SIGTERM through the table (pinned
// by a pidfd and checked against the start time), and is refused for pid 1, for our own
// process group and for processes of other users.
class ProcessTableApplications final : public RunningApplications {
public:
    ProcessTableApplications(platform::ProcessTable& table, platform::CurrentProcess self, std::string ownBundlePath);

    [[nodiscard]] std::vector<RunningApplication> running() override;
    [[nodiscard]] std::vector<RunningApplication> withBundleIdentifier(std::string_view identifier) override;
    bool requestQuit(const RunningApplication& application) override;
    [[nodiscard]] bool isTerminated(const RunningApplication& application) override;
    [[nodiscard]] std::int64_t ownPid() override { return m_self.pid; }
    [[nodiscard]] std::int64_t ownProcessGroup() override { return m_self.pgrp; }
    [[nodiscard]] std::string ownBundlePath() override { return m_ownBundlePath; }

private:
    platform::ProcessTable& m_table;
    platform::CurrentProcess m_self;
    std::string m_ownBundlePath;
};

// Time for the quit wait; tests replace both.
struct QuitClock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
    std::chrono::milliseconds deadline{8000};
    std::chrono::milliseconds pollInterval{100};

    [[nodiscard]] static QuitClock real();
};

// Quits the applications that run from `path` (their bundle path equals it or lies beneath it)
// or that own it (the bundle identifiers of a sandbox container), then waits up to the
// deadline for all of them to end. Quits nothing and succeeds when none runs, when one of
// them is this process (or in this process group), or when `path` is this application's own
// bundle. Fails with AppInUse when one still runs after the deadline.
[[nodiscard]] TrashOutcome quitRunningApplications(std::string_view path, RunningApplications& applications,
                                                   const QuitClock& clock);

}  // namespace sorvi::cleanup
