/*
 * Turns what the file system reports into readings, readings into one sample per volume, and two
 * rounds of samples into a receipt. LocalSystemStatus merges the platform's resource values with
 * the block statistics and lets VolumeCapacityReading::of work out the used part. The sampler asks
 * it for each volume and keeps only the available figure. CleanupCapacityReceipt::make then joins
 * the samples from before and after a cleanup by volume identity, so both rounds have to name a
 * volume the same way.
 */
#include "core/scan-model/VolumeCapacity.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/VolumeCapacitySource.h"
#include "platform/VolumeSpaceProbe.h"

namespace sorvi::scan {
namespace {

bool containsApfs(std::string_view name) { return platform::asciiLowercased(name).find("apfs") != std::string::npos; }

}  // namespace

std::optional<std::int64_t> VolumeCapacityDelta::signedDelta() const noexcept {
    std::int64_t result = 0;
    // Signed overflow would be undefined behaviour, so the builtin checks it: 9223372036854775807
    // after and -1 before do not fit and give nothing, while 150 after and 100 before give 50.
    if (__builtin_sub_overflow(availableAfter, availableBefore, &result)) {
        return std::nullopt;
    }
    return result;
}

// Takes the deltas exactly as given. The empty Stored tag only selects this overload, which lets
// fromStored skip the sorting that the public constructor adds.
CleanupCapacityReceipt::CleanupCapacityReceipt(Stored, DeletionMethod deletionMethod,
                                               AggregateReclaimable estimatedBefore,
                                               std::optional<AggregateReclaimable> successfulEstimate,
                                               std::int64_t successfulItemCount, std::int64_t failedItemCount,
                                               std::vector<VolumeCapacityDelta> volumeDeltas)
    : m_deletionMethod(deletionMethod),
      m_estimatedBefore(estimatedBefore),
      m_successfulEstimate(successfulEstimate),
      m_successfulItemCount(successfulItemCount),
      m_failedItemCount(failedItemCount),
      m_volumeDeltas(std::move(volumeDeltas)) {}

CleanupCapacityReceipt::CleanupCapacityReceipt(DeletionMethod deletionMethod, AggregateReclaimable estimatedBefore,
                                               std::optional<AggregateReclaimable> successfulEstimate,
                                               std::int64_t successfulItemCount, std::int64_t failedItemCount,
                                               std::vector<VolumeCapacityDelta> volumeDeltas)
    : CleanupCapacityReceipt(Stored{}, deletionMethod, estimatedBefore, successfulEstimate, successfulItemCount,
                             failedItemCount, std::move(volumeDeltas)) {
    // Sorts the member, as the parameter was already moved from by the delegation. Equality
    // compares the vectors element by element, so a fixed order makes receipts equal whatever
    // order the volumes were sampled in. Identities compare as text: "10" comes before "9".
    std::stable_sort(m_volumeDeltas.begin(), m_volumeDeltas.end(),
                     [](const VolumeCapacityDelta& a, const VolumeCapacityDelta& b) {
                         return a.volumeIdentity < b.volumeIdentity;
                     });
}

CleanupCapacityReceipt CleanupCapacityReceipt::fromStored(DeletionMethod deletionMethod,
                                                          AggregateReclaimable estimatedBefore,
                                                          std::optional<AggregateReclaimable> successfulEstimate,
                                                          std::int64_t successfulItemCount, std::int64_t failedItemCount,
                                                          std::vector<VolumeCapacityDelta> volumeDeltas) {
    // With no sorting here, a receipt read back equals the one that was written only if the deltas
    // were stored in that receipt's order.
    return CleanupCapacityReceipt(Stored{}, deletionMethod, estimatedBefore, successfulEstimate, successfulItemCount,
                                  failedItemCount, std::move(volumeDeltas));
}

CleanupCapacityReceipt CleanupCapacityReceipt::make(DeletionMethod deletionMethod, AggregateReclaimable estimatedBefore,
                                                    std::optional<AggregateReclaimable> successfulEstimate,
                                                    std::int64_t successfulItemCount, std::int64_t failedItemCount,
                                                    std::span<const VolumeCapacitySample> before,
                                                    std::span<const VolumeCapacitySample> after) {
    std::unordered_map<std::string, std::int64_t> afterByIdentity;
    for (const auto& sample : after) {
        afterByIdentity.try_emplace(sample.volumeIdentity, sample.availableBytes);  // first one wins
    }
    std::unordered_set<std::string> seen;
    std::vector<VolumeCapacityDelta> deltas;
    for (const auto& sample : before) {
        // The identity is marked before the lookup below, so the first `before` sample decides for
        // its volume and no volume can get two deltas.
        if (!seen.insert(sample.volumeIdentity).second) {
            continue;
        }
        const auto match = afterByIdentity.find(sample.volumeIdentity);
        if (match == afterByIdentity.end()) {
            continue;
        }
        deltas.push_back({sample.volumeIdentity, sample.availableBytes, match->second});
    }
    return CleanupCapacityReceipt(deletionMethod, estimatedBefore, successfulEstimate, successfulItemCount,
                                  failedItemCount, std::move(deltas));
}

// m_source is a plain pointer that the sampler does not own, so the source must outlive it.
LocalVolumeCapacitySampler::LocalVolumeCapacitySampler() : m_source(&platform::systemVolumeCapacitySource()) {}

platform::Result<std::vector<VolumeCapacitySample>> LocalVolumeCapacitySampler::samples(
    std::span<const std::string> paths) const {
    // Of several paths on one volume the last one with a figure gives it, so walk the list
    // backwards and read each volume's figure once: one statvfs per volume, not per path.
    std::map<std::string, VolumeCapacitySample> byIdentity;
    // A path met again (the folder of many removed items) would only be asked the same.
    std::unordered_set<std::string_view> asked;
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        const std::string& path = *it;
        // The set holds views into the caller's strings, which is enough because it does not
        // outlive this call.
        if (!asked.insert(path).second) {
            continue;
        }
        if (!m_source->exists(path)) {
            continue;
        }
        const auto identifier = m_source->volumeIdentifier(path);
        // Without an identifier the path stands in for the volume, so two such paths give two
        // samples even if they share one.
        std::string identity = identifier ? *identifier : platform::standardizePath(path);
        if (identity.empty()) {
            identity = path;
        }
        if (byIdentity.contains(identity)) {
            continue;
        }
        const auto reading = LocalSystemStatus::volumeCapacity(path, std::nullopt, *m_source);
        // Nothing is recorded for the identity here, so a path earlier in the list can still
        // supply the volume's figure: for {a, b} on one volume, a is tried when b has none.
        if (!reading.available) {
            continue;
        }
        byIdentity.emplace(identity, VolumeCapacitySample{identity, *reading.available});
    }
    std::vector<VolumeCapacitySample> out;
    out.reserve(byIdentity.size());
    // The map iterates in key order, which is what makes the result ascending by identity.
    for (auto& [identity, sample] : byIdentity) {
        out.push_back(std::move(sample));
    }
    return out;
}

VolumeCapacityReading VolumeCapacityReading::of(std::optional<std::int64_t> total,
                                                std::optional<std::int64_t> available) {
    VolumeCapacityReading reading{total, std::nullopt, available, std::nullopt};
    std::int64_t used = 0;
    // When the difference overflows, total and available are still reported and only the two
    // derived parts stay absent.
    if (total && available && !__builtin_sub_overflow(*total, *available, &used)) {
        // Available may exceed total: 100 and 120 give -20, reported as 0 used and 0 %. A total of
        // 200 with 50 available gives 150 used and 75 %.
        reading.used = std::max<std::int64_t>(used, 0);
        reading.usedPercent = *total < 1 ? 0.0 : static_cast<double>(*reading.used) / static_cast<double>(*total) * 100.0;
    }
    return reading;
}

VolumeCapacityReading LocalSystemStatus::volumeCapacity(std::string_view path, std::optional<std::string> fileSystemType,
                                                        const platform::VolumeCapacitySource& source) {
    const std::string p(path);
    // Failed or missing resource values become an empty set, so the choices below fall through to
    // the statistics.
    const platform::VolumeResourceValues resources = source.resourceValues(p).value_or(platform::VolumeResourceValues{});

    std::optional<std::int64_t> statsTotal;
    std::optional<std::int64_t> statsAvailable;
    std::optional<std::string> statsType;
    // A block size of 0 is treated like a failed call: the totals and the type name are all left
    // absent.
    if (const auto stats = source.statistics(p); stats.ok() && stats->blockSize != 0) {
        statsTotal = platform::bytesFromBlocks(stats->totalBlocks, stats->blockSize, platform::ByteOverflow::Absent);
        statsAvailable =
            platform::bytesFromBlocks(stats->availableBlocks, stats->blockSize, platform::ByteOverflow::Absent);
        if (!stats->typeName.empty()) {
            statsType = stats->typeName;
        }
    }

    std::optional<std::int64_t> firstChoice = resources.availableCapacity;
    // A resource figure of 0 or less gives way to the statistics, but stands when there are none:
    // 0 and 500 give 500, 0 alone stays 0.
    if (!(firstChoice && *firstChoice > 0) && statsAvailable) {
        firstChoice = statsAvailable;
    }
    const std::optional<std::int64_t> total = resources.totalCapacity ? resources.totalCapacity : statsTotal;
    // The caller's type name wins over the detected one, and so decides which branch below is
    // taken.
    const std::optional<std::string> typeName = fileSystemType ? fileSystemType : statsType;
    const auto& important = resources.availableCapacityForImportantUsage;

    std::optional<std::int64_t> available;
    // Both branches use the same two figures and differ only in which comes first. With 80 for
    // important usage and 50 as first choice, the result is 80 on apfs and 50 elsewhere; if one is
    // absent, both branches give the other.
    if (typeName && containsApfs(*typeName)) {
        available = important ? important : firstChoice;
    } else {
        available = firstChoice ? firstChoice : important;
    }

    return VolumeCapacityReading::of(total, available);
}

VolumeCapacityReading LocalSystemStatus::volumeCapacity(std::string_view path, std::optional<std::string> fileSystemType) {
    return volumeCapacity(path, std::move(fileSystemType), platform::systemVolumeCapacitySource());
}

}  // namespace sorvi::scan
