#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sorvi::scan {

// How far a scan has come. The constructor raises negative counters to 0; a value read back
// from JSON keeps its counters as stored (fromStored).
class ScanProgress {
public:
    ScanProgress() = default;  // idle
    ScanProgress(std::int64_t scannedItems, std::int64_t discoveredItems, std::int64_t scannedBytes,
                 std::int64_t discoveredBytes, bool isComplete, bool isCancelled);

    // All counters 0, both flags false.
    [[nodiscard]] static ScanProgress idle() { return {}; }

    // The values exactly as given, negative counters included.
    [[nodiscard]] static ScanProgress fromStored(std::int64_t scannedItems, std::int64_t discoveredItems,
                                                 std::int64_t scannedBytes, std::int64_t discoveredBytes,
                                                 bool isComplete, bool isCancelled);

    [[nodiscard]] std::int64_t scannedItems() const noexcept { return m_scannedItems; }
    [[nodiscard]] std::int64_t discoveredItems() const noexcept { return m_discoveredItems; }
    [[nodiscard]] std::int64_t scannedBytes() const noexcept { return m_scannedBytes; }
    [[nodiscard]] std::int64_t discoveredBytes() const noexcept { return m_discoveredBytes; }
    [[nodiscard]] bool isComplete() const noexcept { return m_isComplete; }
    [[nodiscard]] bool isCancelled() const noexcept { return m_isCancelled; }

    friend bool operator==(const ScanProgress&, const ScanProgress&) = default;

private:
    std::int64_t m_scannedItems = 0;
    std::int64_t m_discoveredItems = 0;
    std::int64_t m_scannedBytes = 0;
    std::int64_t m_discoveredBytes = 0;
    bool m_isComplete = false;
    bool m_isCancelled = false;
};

// What the interface shows for a running task. In memory only. Equality compares progress
// numerically, so a progress that is not a number never equals itself.
struct TaskState {
    std::string title;
    std::string detail;
    std::optional<double> progress;  // 0 … 1; nothing when the work cannot be measured
    bool canCancel = false;

    friend bool operator==(const TaskState&, const TaskState&) = default;
};

}  // namespace sorvi::scan
