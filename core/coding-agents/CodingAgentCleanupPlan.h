#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/cleanup/CleanupReceipt.h"
#include "core/coding-agents/CodingAgentEntry.h"
#include "core/scan-model/ReceiptReason.h"
#include "platform/HomeLayout.h"
#include "platform/PlaceAnswers.h"
#include "platform/ProcReader.h"

namespace sorvi::platform {
class CommandRunner;
}

// Turns the entries the user selected into the paths that may be removed now, checking each
// against the live state right before the removal (the agent runs, a history item changed
// since the scan, a worktree is in use or holds work) and explaining every path it holds back
// with a skip receipt. Every doubt holds a path back. Synchronous.
namespace sorvi::codingagents::CodingAgentCleanupPlan {

struct Plan {
    std::vector<std::string> regenerable;                    // members of suggested entries
    std::vector<std::string> toTrash;                        // members of review entries
    std::map<std::string, std::string> worktreeRepositories; // planned worktree -> its repository
    std::vector<cleanup::CleanupItemReceipt> skipped;        // result skipped, with the reason

    // Nothing to remove (receipts and the map do not count).
    [[nodiscard]] bool isEmpty() const noexcept { return regenerable.empty() && toTrash.empty(); }
    friend bool operator==(const Plan&, const Plan&) = default;
};

// The English skip reasons.
inline constexpr const char* kAgentRunning = scan::ReceiptReasons::english(scan::ReceiptReason::AgentRunning).data();
inline constexpr const char* kChangedSinceScan = scan::ReceiptReasons::english(scan::ReceiptReason::ChangedSinceScan).data();
inline constexpr const char* kUncommittedChanges = scan::ReceiptReasons::english(scan::ReceiptReason::UncommittedChanges).data();
inline constexpr const char* kInUse = scan::ReceiptReasons::english(scan::ReceiptReason::InUse).data();
inline constexpr const char* kDiskNotAnswering =
    scan::ReceiptReasons::english(scan::ReceiptReason::DiskNotAnswering).data();

// The live checks `make` calls during the call only.
struct Checks {
    std::set<std::string> runningAgents;
    std::function<std::optional<Date>(const std::string& path)> modifiedDate;
    std::function<bool(const std::string& path)> isWorktreeClean;
    std::function<bool(const std::string& path)> isInUse;
    // Whether another process holds a history path open (a session still being written):
    // its whole session stays, "in use". Absent: not asked.
    std::function<bool(const std::string& path)> isOpen;
    // Whether another process holds any of `paths` open, in one look at every process (doubt:
    // true). Asked once for all the history of a clean first; only when it says yes is each
    // session asked about on its own. Absent: each session is asked about directly.
    std::function<bool(const std::vector<std::string>& paths)> anyOpen;
    // Whether the disk of a member answers a look in time (platform::PlaceAnswers::ask), asked
    // of every member first: one whose disk does not answer (a share that stopped answering)
    // holds its whole session back, "the disk did not answer", and nothing else is asked of
    // it, so that it holds up none of the others; one a stop met holds it back as stopped.
    // Absent: every disk answers.
    std::function<platform::PlaceAnswer(const std::string& path)> diskAnswers;
};

[[nodiscard]] Plan make(const std::vector<CodingAgentEntry>& entries, std::int64_t retentionDays, Date now,
                        const Checks& checks);

// Where the real checks look: the process table, the runner for git and where git may be.
struct LiveSystem {
    platform::ProcReader proc{"/proc"};
    // Whose process names count for the catalogue's agents; absent: this machine's layout.
    std::optional<platform::HomeLayout> layout;
    std::shared_ptr<platform::CommandRunner> runner;  // null: the Linux runner
    std::vector<std::string> gitLocations;            // empty: CodingAgentGit::defaultLocations()
    // How long each member's disk may take to answer (Checks::diskAnswers).
    std::chrono::milliseconds placeAnswerDeadline = platform::kPlaceAnswerDeadline;
    // A cancel or a quit: ends a wait for a disk at once, the members not yet asked held back.
    std::function<bool()> stopRequested;
};

// `make` with the real checks: running agents from the process table, modification dates from
// the file system (a folder's newest file), worktrees clean only when git says so and their link
// is intact both ways, and in use when a process works inside; each member's disk asked first
// within the system's deadline.
[[nodiscard]] Plan makeChecked(const std::vector<CodingAgentEntry>& entries, std::int64_t retentionDays, Date now,
                               const LiveSystem& system = LiveSystem{});

// The path with the extension of its last component removed ("a.tar.gz" -> "a.tar"); a name
// whose only dot leads it (".env") has no extension.
[[nodiscard]] std::string unit(const std::string& path);

}  // namespace sorvi::codingagents::CodingAgentCleanupPlan
