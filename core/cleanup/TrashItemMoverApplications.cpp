/*
 * Finds the processes that run from an item bound for the Trash, asks them to quit and waits for
 * them to end. quitRunningApplications drives this through the RunningApplications interface,
 * which ProcessTableApplications answers from the process table. A process is followed from
 * listing to signal to polling by its pid and start ticks, and the table is read afresh at each of
 * these steps.
 */
#include "core/cleanup/TrashItemMoverApplications.h"

#include <csignal>
#include <set>
#include <thread>

#include "core/cleanup/CleanupProtectionListMatcher.h"
#include "core/cleanup/SandboxContainer.h"
#include "platform/Paths.h"

namespace sorvi::cleanup {

// The table is held by reference, so it must outlive this object.
ProcessTableApplications::ProcessTableApplications(platform::ProcessTable& table, platform::CurrentProcess self,
                                                   std::string ownBundlePath)
    : m_table(table), m_self(self), m_ownBundlePath(platform::standardizePath(ownBundlePath)) {}

std::vector<RunningApplication> ProcessTableApplications::running() {
    std::vector<RunningApplication> result;
    auto pids = m_table.pids();
    if (!pids) return result;
    for (const std::int64_t pid : pids.value()) {
        auto record = m_table.read(pid, platform::ProcessTable::Detail::Owner);
        // A process can end between the listing and this read; a failed read just skips it.
        if (!record || !record->owner || record->owner->realUid != m_self.realUid) continue;
        RunningApplication application;
        application.pid = record->pid;
        application.startTicks = record->startTicks;
        application.processGroup = record->pgrp;
        if (record->executable) {
            std::string executable = *record->executable;
            // The kernel marks an executable that was replaced or removed.
            constexpr std::string_view deleted = " (deleted)";
            // Cutting the 10-character mark turns the 22 characters of "/opt/app/run (deleted)"
            // into "/opt/app/run", so a program replaced while running still matches its folder.
            if (executable.size() > deleted.size() &&
                executable.compare(executable.size() - deleted.size(), deleted.size(), deleted) == 0) {
                executable.resize(executable.size() - deleted.size());
            }
            std::string standard = platform::standardizePath(executable);
            if (!standard.empty()) application.bundlePath = std::move(standard);
        }
        result.push_back(std::move(application));
    }
    return result;
}

std::vector<RunningApplication> ProcessTableApplications::withBundleIdentifier(std::string_view) {
    return {};  // Linux processes carry no bundle identifier.
}

bool ProcessTableApplications::requestQuit(const RunningApplication& application) {
    if (application.pid <= 1 || application.pid == m_self.pid || application.processGroup == m_self.pgrp) return false;
    // The listing may be stale by now, so owner, group and start ticks are checked again on a
    // fresh record before the signal.
    auto record = m_table.read(application.pid, platform::ProcessTable::Detail::Owner);
    if (!record || record->startTicks != application.startTicks || !record->owner ||
        record->owner->realUid != m_self.realUid || record->pgrp == m_self.pgrp) {
        return false;
    }
    return m_table.signal(application.pid, application.startTicks, SIGTERM).ok();
}

bool ProcessTableApplications::isTerminated(const RunningApplication& application) {
    auto record = m_table.read(application.pid, platform::ProcessTable::Detail::Listing);
    // A pid listed with start ticks 900 that now shows 1500 belongs to a newer process, so the
    // listed one has ended.
    return !record || record->startTicks != application.startTicks;
}

QuitClock QuitClock::real() {
    QuitClock clock;
    // The steady clock keeps changes of the system time from stretching or cutting the wait.
    clock.now = [] { return std::chrono::steady_clock::now(); };
    clock.sleep = [](std::chrono::milliseconds interval) { std::this_thread::sleep_for(interval); };
    return clock;
}

TrashOutcome quitRunningApplications(std::string_view path, RunningApplications& applications, const QuitClock& clock) {
    const std::string target = CleanWhitelistMatcher::standardizedPath(path);
    if (target.empty()) return {};

    std::vector<RunningApplication> candidates;
    for (RunningApplication& application : applications.running()) {
        if (application.bundlePath && platform::isWithin(*application.bundlePath, target)) {
            candidates.push_back(std::move(application));
        }
    }
    for (const std::string& identifier : AppSandboxContainer::bundleIdentifiers(target)) {
        for (RunningApplication& application : applications.withBundleIdentifier(identifier)) {
            candidates.push_back(std::move(application));
        }
    }
    // The path search and the identifier search can return the same process; the first entry for a
    // pid is kept, so it is asked once.
    std::set<std::int64_t> seen;
    std::vector<RunningApplication> unique;
    for (RunningApplication& candidate : candidates) {
        if (seen.insert(candidate.pid).second) unique.push_back(std::move(candidate));
    }
    if (unique.empty()) return {};
    // This runs over the whole list before the first request, so a match on our own process leaves
    // the others unsignalled too.
    for (const RunningApplication& application : unique) {
        // Never quit ourselves, nor the helpers of our own process group.
        if (application.pid == applications.ownPid() || application.processGroup == applications.ownProcessGroup()) {
            return {};
        }
    }
    if (target == applications.ownBundlePath()) return {};

    // Results are ignored because the polling below decides: a process that refused the request
    // but still runs ends in AppInUse.
    for (const RunningApplication& application : unique) applications.requestQuit(application);

    const auto allTerminated = [&] {
        for (const RunningApplication& application : unique) {
            if (!applications.isTerminated(application)) return false;
        }
        return true;
    };
    const auto deadline = clock.now() + clock.deadline;
    while (clock.now() < deadline) {
        if (allTerminated()) return {};
        clock.sleep(clock.pollInterval);
    }
    // Catches applications that ended during the last sleep, after the loop's final check.
    if (allTerminated()) return {};
    return RemovalError::from(TrashItemFailure::AppInUse);
}

}  // namespace sorvi::cleanup
