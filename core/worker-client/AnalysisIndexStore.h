#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/worker-client/AnalysisIndexRecord.h"
#include "core/scan-model/WalkStart.h"
#include "core/worker-client/AnalysisReport.h"
#include "platform/Result.h"

namespace sorvi::workerclient {

// The analysis index's own failures. They travel in platform::Error with `operation` set to
// the case's name and no message; file-system failures keep their errno and operation.
enum class AnalysisIndexError {
    OpenFailed,       // a database or lock file cannot be opened, or the lock is held
    WriteFailed,      // a statement or transaction command failed
    SessionFinished,  // the session is finished, cancelled or handed off
    UnsafeDirectory,  // the store's folder, or a folder on the way to it, is a symbolic link
};

[[nodiscard]] platform::Error makeAnalysisIndexError(AnalysisIndexError error);
// The case an Error stands for; nothing for a file-system error.
[[nodiscard]] std::optional<AnalysisIndexError> analysisIndexErrorOf(const platform::Error& error);

class AnalysisIndexSession;

// The index of the last analysed folder — `current.sqlite` in the store's folder — plus an
// in-memory live view of the analysis that runs or ran last, so the folder browser can open
// any subfolder without walking the disk again. A cheap, copyable handle: copies share one
// store. Every operation is synchronous and thread-safe; one lock guards the live view and
// every use of `current.sqlite` in the process. Between processes, staging files belong to
// whoever holds the flock on their lock file.
class AnalysisIndexStore {
public:
    // The store on `directory` (standardized); nothing is created on disk yet.
    explicit AnalysisIndexStore(std::string directory);
    // The process-wide store on the user's caches folder ($XDG_CACHE_HOME/Sorvi/AnalysisIndex).
    [[nodiscard]] static AnalysisIndexStore live();

    [[nodiscard]] const std::string& directory() const;
    [[nodiscard]] std::string currentIndexPath() const;

    // Starts writing a new index of `rootPath`: prepares the folder (0700, no symbolic link on
    // the way), sweeps staging files nobody owns, resets the live view to the root, and creates
    // a locked staging file with the schema and an open transaction. The index keeps the moment
    // its walk began, `walkStart` or else now (so the walk must start after begin returns): its
    // reports carry it (AnalysisReport::walkStartedAt).
    [[nodiscard]] platform::Result<std::unique_ptr<AnalysisIndexSession>> begin(
        std::string_view rootPath, std::optional<scan::WalkStart> walkStart = std::nullopt);

    // Empties the live view for a walk of `rootPath` that begins at `walkStart`, or else now
    // (after this returns); returns that moment, which the live view's reports carry.
    scan::WalkStart resetLive(std::string_view rootPath, std::optional<scan::WalkStart> walkStart = std::nullopt);
    void ingest(const std::vector<AnalysisIndexRecord>& records);
    void completeLive(std::int64_t totalSize, std::int64_t totalFiles);

    // The folder at or below an analysed root: its children and largest files (80 at most)
    // with its totals, from `current.sqlite` or, failing that, from the live view.
    [[nodiscard]] std::optional<AnalysisReport> snapshot(std::string_view path) const;
    // The index of exactly `path` when it is complete and at most `maxAge` old at `now`.
    [[nodiscard]] std::optional<std::pair<AnalysisReport, std::chrono::system_clock::time_point>> recentSnapshot(
        std::string_view path, std::chrono::seconds maxAge, std::chrono::system_clock::time_point now) const;
    // Forgets the paths and everything below them (index file and live view). What a path held
    // (its size; one file, or a folder's file count) is taken off every folder above it and
    // off the totals of the root it lies in, never below 0.
    void remove(const std::set<std::string>& paths);
    // Forgets everything and deletes the store's folder.
    void removeAll();

    struct State;

private:
    friend class AnalysisIndexSession;
    std::shared_ptr<State> m_state;
};

// Writes one new index. Order: begin -> append* -> optionally handOffRows (then only the other
// writer adds rows) -> exactly one of finish or cancel. Destroying an unfinished session
// cancels it. Thread-safe.
class AnalysisIndexSession {
public:
    AnalysisIndexSession(const AnalysisIndexSession&) = delete;
    AnalysisIndexSession& operator=(const AnalysisIndexSession&) = delete;
    ~AnalysisIndexSession();

    [[nodiscard]] const std::string& rootPath() const noexcept { return m_rootPath; }
    [[nodiscard]] const std::string& stagingPath() const noexcept { return m_stagingPath; }
    [[nodiscard]] scan::WalkStart walkStartedAt() const noexcept { return m_walkStartedAt; }

    // Adds rows in the open transaction (insert or replace by path). An empty list does nothing.
    [[nodiscard]] platform::Status append(const std::vector<AnalysisIndexRecord>& records);
    // Commits, closes the connection and returns the staging file's path for another writer.
    [[nodiscard]] platform::Result<std::string> handOffRows();
    // Adds the indexes and the totals, commits and swaps the file in as `current.sqlite`.
    [[nodiscard]] platform::Status finish(const AnalysisReport& report, bool partial,
                                          std::chrono::system_clock::time_point completedAt);
    // Rolls back and removes the staging files; nothing after finish.
    void cancel();

    struct Connection;
    struct StagingLock;

private:
    friend class AnalysisIndexStore;
    AnalysisIndexSession(std::shared_ptr<AnalysisIndexStore::State> store, std::string rootPath,
                         std::string stagingPath, scan::WalkStart walkStartedAt, std::unique_ptr<StagingLock> lock,
                         std::unique_ptr<Connection> connection);
    void failAndCleanUp();  // with m_mutex held

    std::shared_ptr<AnalysisIndexStore::State> m_store;
    const std::string m_rootPath;
    const std::string m_stagingPath;
    const scan::WalkStart m_walkStartedAt;
    mutable std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection;
    bool m_finished = false;
    bool m_inTransaction = true;
    bool m_handedOff = false;
    std::unique_ptr<StagingLock> m_lock;
};

}  // namespace sorvi::workerclient
