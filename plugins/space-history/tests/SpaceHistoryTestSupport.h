/*
 * Lets tests steer asynchronous work: waits keep the Qt event loop turning, snapshots take
 * explicit times, folder trees become comparable maps, and a gate holds a worker thread until the
 * test releases it.
 */
#pragma once

#include <QFuture>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <chrono>
#include <string>
#include <thread>

#include "core/system-status/StorageHistory.h"
#include "platform/Sha256.h"
#include "platform/testing/TempDir.h"

namespace sorvi::spacehistory::testing {

using Clock = std::chrono::system_clock;

template <typename T>
T settled(QFuture<T> future) {
    // Blocking here would starve continuations queued to this thread; qWaitFor processes events
    // between its checks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000)) << "the future never finished";
    if constexpr (!std::is_void_v<T>) return future.result();
}

// 2026-12-01T00:00:00Z.
inline Clock::time_point baseTime() { return Clock::time_point(std::chrono::seconds(1796083200)); }

inline status::StorageHistorySnapshot snapshotAt(Clock::time_point at, std::string id,
                                                 std::optional<std::int64_t> available = 500'000'000,
                                                 std::vector<status::StorageHistoryEntry> entries = {}) {
    return status::StorageHistorySnapshot::make(std::move(id), at, available, 1'000'000'000'000, std::move(entries));
}

// Every entry below `root` (links not followed): a folder, or a file's size and digest.
inline std::map<std::string, std::string> describeTree(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> state;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(item.path(), root).generic_string();
        // Links are tested first, by their own status: is_directory() follows a link, so one to a
        // folder would otherwise be recorded as "folder".
        if (fs::is_symlink(item.symlink_status())) state[relative] = "link";
        else if (item.is_directory()) state[relative] = "folder";
        else {
            const std::string bytes = sorvi::testing::readFileText(item.path().string());
            state[relative] = std::to_string(bytes.size()) + " " + platform::sha256Hex(bytes);
        }
    }
    return state;
}

// A gate a capture waits at until the test opens it.
struct Gate {
    // Both flags are shared between threads and nothing here resets them, so once open is set,
    // later waits return at once.
    std::atomic<bool> reached{false};
    std::atomic<bool> open{false};
    void wait() {
        // Set before the loop, so the test can tell the worker has arrived. The loop has no
        // timeout: set open before waiting for the worker's result.
        reached = true;
        while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bool waitReached() {
        return QTest::qWaitFor([&] { return reached.load(); }, 30000);
    }
};

}  // namespace sorvi::spacehistory::testing
