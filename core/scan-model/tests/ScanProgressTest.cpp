/*
 * Covers the state shared between a running scan and its observers: a cancellation flag, progress
 * counters and a task description. The token is shared between threads through a shared_ptr, while
 * progress and task state are compared as plain values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/ScanItemJson.h"
#include "core/scan-model/ScanProgress.h"

namespace sorvi::scan {
namespace {

using nlohmann::json;

TEST(ScanCancellationTokenTest, CancelIsSeenByEveryHolderAndIsFinal) {
    auto token = std::make_shared<ScanCancellationToken>();
    EXPECT_FALSE(token->isCancelled());
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // Each thread captures its own shared_ptr copy, so the token lives as long as any holder,
        // and simultaneous cancels must be harmless.
        threads.emplace_back([token] { token->cancel(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_TRUE(token->isCancelled());
    token->cancel();
    EXPECT_TRUE(token->isCancelled());

    // A poller on another thread sees the change.
    auto fresh = std::make_shared<ScanCancellationToken>();
    // If the change never became visible, this loop would not end and join() below would hang.
    std::thread poller([fresh] {
        while (!fresh->isCancelled()) {
            std::this_thread::yield();
        }
    });
    fresh->cancel();
    poller.join();
}

TEST(ScanProgressTest, ConstructorClampsButStoredValuesStay) {
    // Negative counters become 0, while valid ones such as the 4 discovered bytes pass through.
    const ScanProgress clamped(-5, 3, -1, 4, true, false);
    EXPECT_EQ(clamped.scannedItems(), 0);
    EXPECT_EQ(clamped.scannedBytes(), 0);
    EXPECT_EQ(clamped.discoveredBytes(), 4);
    EXPECT_EQ(ScanProgress::idle(), ScanProgress(0, 0, 0, 0, false, false));

    const ScanProgress p(1, 2, 3, 4, false, true);
    const json written = toJson(p);
    EXPECT_EQ(written.dump(),
              R"({"discoveredBytes":4,"discoveredItems":2,"isCancelled":true,"isComplete":false,"scannedBytes":3,"scannedItems":1})");
    EXPECT_EQ(fromJson<ScanProgress>(written).value(), p);

    json negative = written;
    // Decoding bypasses the clamp, so readers of stored progress can meet negative numbers.
    negative["scannedItems"] = -5;
    EXPECT_EQ(fromJson<ScanProgress>(negative)->scannedItems(), -5);
    json wrongType = written;
    // A number is not accepted as a boolean.
    wrongType["isComplete"] = 1;
    EXPECT_FALSE(fromJson<ScanProgress>(wrongType).ok());
    json missing = written;
    missing.erase("isCancelled");
    EXPECT_FALSE(fromJson<ScanProgress>(missing).ok());
}

TEST(TaskStateTest, EqualityComparesProgressNumerically) {
    const TaskState a{"Scan", "Step", std::nullopt, true};
    EXPECT_EQ(a, (TaskState{"Scan", "Step", std::nullopt, true}));
    // Unknown progress differs from progress of zero.
    EXPECT_NE(a, (TaskState{"Scan", "Step", 0.0, true}));
    EXPECT_NE(a, (TaskState{"Scan", "Step", std::nullopt, false}));
    // NaN never equals itself, so such a state differs even from itself.
    const TaskState nan{"Scan", "Step", std::nan(""), true};
    EXPECT_NE(nan, nan);
}

}  // namespace
}  // namespace sorvi::scan
