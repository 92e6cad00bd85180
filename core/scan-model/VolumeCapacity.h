#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AggregateReclaimable.h"
#include "core/scan-model/DeletionDisposition.h"
#include "platform/Result.h"

namespace sorvi::platform {
class VolumeCapacitySource;
}

namespace sorvi::scan {

// The available bytes of one volume at one moment. `volumeIdentity` is opaque: equal for two
// locations on one volume, different between volumes (on Linux the decimal st_dev, or the
// standardised path when the volume cannot be told).
struct VolumeCapacitySample {
    std::string volumeIdentity;
    std::int64_t availableBytes = 0;

    friend bool operator==(const VolumeCapacitySample&, const VolumeCapacitySample&) = default;
};

struct VolumeCapacityDelta {
    std::string volumeIdentity;
    std::int64_t availableBefore = 0;
    std::int64_t availableAfter = 0;

    // after - before: positive when space was freed; nothing when it does not fit in 64 bits.
    [[nodiscard]] std::optional<std::int64_t> signedDelta() const noexcept;

    friend bool operator==(const VolumeCapacityDelta&, const VolumeCapacityDelta&) = default;
};

// What a cleanup expected to free beside what the volumes it touched observed.
// Invariant: a receipt built by the constructor or make() holds its deltas in ascending
// order of volume identity (equal identities keep their order).
class CleanupCapacityReceipt {
public:
    CleanupCapacityReceipt(DeletionMethod deletionMethod, AggregateReclaimable estimatedBefore,
                           std::optional<AggregateReclaimable> successfulEstimate, std::int64_t successfulItemCount,
                           std::int64_t failedItemCount, std::vector<VolumeCapacityDelta> volumeDeltas);

    // Pairs the samples taken before and after a cleanup by identity: the first `after`
    // sample of an identity is used, a repeated `before` identity is skipped, and a volume
    // sampled on one side only gives nothing.
    [[nodiscard]] static CleanupCapacityReceipt make(DeletionMethod deletionMethod, AggregateReclaimable estimatedBefore,
                                                     std::optional<AggregateReclaimable> successfulEstimate,
                                                     std::int64_t successfulItemCount, std::int64_t failedItemCount,
                                                     std::span<const VolumeCapacitySample> before,
                                                     std::span<const VolumeCapacitySample> after);

    // A receipt read back from a file: the deltas keep their stored order.
    [[nodiscard]] static CleanupCapacityReceipt fromStored(DeletionMethod deletionMethod,
                                                           AggregateReclaimable estimatedBefore,
                                                           std::optional<AggregateReclaimable> successfulEstimate,
                                                           std::int64_t successfulItemCount, std::int64_t failedItemCount,
                                                           std::vector<VolumeCapacityDelta> volumeDeltas);

    [[nodiscard]] DeletionMethod deletionMethod() const noexcept { return m_deletionMethod; }
    [[nodiscard]] const AggregateReclaimable& estimatedBefore() const noexcept { return m_estimatedBefore; }
    [[nodiscard]] const std::optional<AggregateReclaimable>& successfulEstimate() const noexcept {
        return m_successfulEstimate;
    }
    [[nodiscard]] std::int64_t successfulItemCount() const noexcept { return m_successfulItemCount; }
    [[nodiscard]] std::int64_t failedItemCount() const noexcept { return m_failedItemCount; }
    [[nodiscard]] const std::vector<VolumeCapacityDelta>& volumeDeltas() const noexcept { return m_volumeDeltas; }

    friend bool operator==(const CleanupCapacityReceipt&, const CleanupCapacityReceipt&) = default;

private:
    struct Stored {};
    CleanupCapacityReceipt(Stored, DeletionMethod deletionMethod, AggregateReclaimable estimatedBefore,
                           std::optional<AggregateReclaimable> successfulEstimate, std::int64_t successfulItemCount,
                           std::int64_t failedItemCount, std::vector<VolumeCapacityDelta> volumeDeltas);

    DeletionMethod m_deletionMethod;
    AggregateReclaimable m_estimatedBefore;
    std::optional<AggregateReclaimable> m_successfulEstimate;
    std::int64_t m_successfulItemCount;
    std::int64_t m_failedItemCount;
    std::vector<VolumeCapacityDelta> m_volumeDeltas;
};

// Samples the free space of the volumes holding a list of paths.
class VolumeCapacitySampling {
public:
    virtual ~VolumeCapacitySampling() = default;
    [[nodiscard]] virtual platform::Result<std::vector<VolumeCapacitySample>> samples(
        std::span<const std::string> paths) const = 0;
};

// One sample per volume, ascending by identity. A path that does not exist or whose volume
// has no available figure is left out; of several paths on one volume the last one gives
// the figure. Never fails. Queries the file system afresh on every call; thread-safe.
class LocalVolumeCapacitySampler final : public VolumeCapacitySampling {
public:
    LocalVolumeCapacitySampler();
    explicit LocalVolumeCapacitySampler(const platform::VolumeCapacitySource& source) : m_source(&source) {}

    [[nodiscard]] platform::Result<std::vector<VolumeCapacitySample>> samples(
        std::span<const std::string> paths) const override;

private:
    const platform::VolumeCapacitySource* m_source;
};

struct VolumeCapacityReading {
    std::optional<std::int64_t> total;
    std::optional<std::int64_t> used;  // total - available, never below 0
    std::optional<std::int64_t> available;
    std::optional<double> usedPercent;

    // The reading of a total and an available figure: used and its percentage when both are
    // known and their difference fits in 64 bits (0 % of a total below 1).
    [[nodiscard]] static VolumeCapacityReading of(std::optional<std::int64_t> total,
                                                  std::optional<std::int64_t> available);

    friend bool operator==(const VolumeCapacityReading&, const VolumeCapacityReading&) = default;
};

struct LocalSystemStatus {
    LocalSystemStatus() = delete;

    // Total, used and available bytes of the volume holding `path`, from the platform's
    // resource values and statvfs. On a file system whose type name contains "apfs" (any
    // case) the figure for important usage (counting purgeable space) is preferred. A
    // product or difference that does not fit in 64 bits is left absent. Never fails: every
    // part may be absent (a path that does not exist gives all four absent).
    [[nodiscard]] static VolumeCapacityReading volumeCapacity(std::string_view path,
                                                              std::optional<std::string> fileSystemType,
                                                              const platform::VolumeCapacitySource& source);
    [[nodiscard]] static VolumeCapacityReading volumeCapacity(std::string_view path,
                                                              std::optional<std::string> fileSystemType = std::nullopt);
};

}  // namespace sorvi::scan
