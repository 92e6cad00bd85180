#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/cleanup/CleanupReceipt.h"
#include "core/scan-model/AggregateReclaimable.h"
#include "core/scan-model/ScanItemID.h"
#include "core/scan-model/VolumeCapacity.h"
#include "platform/Result.h"

namespace sorvi::cleanup {

// A point in time as plans store it: milliseconds since 1970-01-01T00:00:00Z in a 64-bit
// float. Plans keep the stored number itself (not seconds), so a plan written and read back
// compares and digests exactly as it was sealed.
struct PlanTime {
    double milliseconds = 0;

    [[nodiscard]] static PlanTime fromSeconds(double secondsSince1970) noexcept { return {secondsSince1970 * 1000.0}; }
    // The system clock, to the nanosecond it reports.
    [[nodiscard]] static PlanTime now() noexcept;
    [[nodiscard]] double seconds() const noexcept { return milliseconds / 1000.0; }
    // This time plus a number of seconds.
    [[nodiscard]] PlanTime plusSeconds(double seconds) const noexcept { return {milliseconds + seconds * 1000.0}; }

    friend bool operator==(const PlanTime&, const PlanTime&) = default;
    friend auto operator<=>(const PlanTime&, const PlanTime&) = default;
};

class CleanupPlanID {
public:
    CleanupPlanID() = default;
    explicit CleanupPlanID(std::string rawValue) : m_rawValue(std::move(rawValue)) {}
    [[nodiscard]] const std::string& rawValue() const noexcept { return m_rawValue; }
    [[nodiscard]] const std::string& description() const noexcept { return m_rawValue; }
    friend bool operator==(const CleanupPlanID&, const CleanupPlanID&) = default;
    friend auto operator<=>(const CleanupPlanID&, const CleanupPlanID&) = default;

private:
    std::string m_rawValue;
};

struct CleanupPlanItemReceipt {
    scan::ScanItemID itemID;
    CleanupItemResult result = CleanupItemResult::Skipped;
    std::optional<std::string> reason;

    friend bool operator==(const CleanupPlanItemReceipt&, const CleanupPlanItemReceipt&) = default;
};

// The receipt of one application of a plan, stored in the plan's record and replayed (marked
// as a replay) when an applied plan is applied again.
struct CleanupPlanExecutionReceipt {
    CleanupPlanID planID;
    PlanTime startedAt;
    PlanTime finishedAt;
    CleanupDestination destination = CleanupDestination::Permanent;
    scan::AggregateReclaimable requestedEstimate;
    scan::AggregateReclaimable successfulEstimate;
    std::vector<CleanupPlanItemReceipt> itemReceipts;
    std::vector<scan::VolumeCapacityDelta> volumeDeltas;
    bool isReplay = false;

    [[nodiscard]] std::int64_t succeededCount() const noexcept { return count(CleanupItemResult::Succeeded); }
    [[nodiscard]] std::int64_t skippedCount() const noexcept { return count(CleanupItemResult::Skipped); }
    [[nodiscard]] std::int64_t failedCount() const noexcept { return count(CleanupItemResult::Failed); }
    [[nodiscard]] bool isPartial() const noexcept { return failedCount() != 0 || skippedCount() != 0; }
    [[nodiscard]] CleanupPlanExecutionReceipt replayed() const {
        CleanupPlanExecutionReceipt copy = *this;
        copy.isReplay = true;
        return copy;
    }

    friend bool operator==(const CleanupPlanExecutionReceipt&, const CleanupPlanExecutionReceipt&) = default;

private:
    [[nodiscard]] std::int64_t count(CleanupItemResult result) const noexcept {
        std::int64_t n = 0;
        for (const auto& item : itemReceipts) n += item.result == result ? 1 : 0;
        return n;
    }
};

// JSON forms; points in time are millisecond numbers.
[[nodiscard]] nlohmann::json toJson(const CleanupPlanItemReceipt& receipt);
[[nodiscard]] nlohmann::json toJson(const CleanupPlanExecutionReceipt& receipt);
[[nodiscard]] platform::Result<CleanupPlanItemReceipt> cleanupPlanItemReceiptFromJson(const nlohmann::json& json);
[[nodiscard]] platform::Result<CleanupPlanExecutionReceipt> cleanupPlanExecutionReceiptFromJson(const nlohmann::json& json);

}  // namespace sorvi::cleanup
