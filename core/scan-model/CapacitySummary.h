#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/scan-model/AggregateReclaimable.h"
#include "core/scan-model/ByteMeasurement.h"
#include "core/scan-model/ReclaimableBytes.h"
#include "core/scan-model/ScanItem.h"

namespace sorvi::scan {

// The three measurements of one item.
struct CapacitySnapshot {
    ByteMeasurement logical;
    ByteMeasurement allocated;
    ReclaimableBytes reclaimable;

    [[nodiscard]] static CapacitySnapshot fromItem(const ScanItem& item);

    // A file whose content lives in the cloud, of which only a placeholder or part of the
    // content is on disk: logical exact when not negative; with a local allocation of zero or
    // more, allocated exact and reclaimable upperBound of it; otherwise both unavailable.
    [[nodiscard]] static CapacitySnapshot iCloudPlaceholder(std::int64_t logicalBytes,
                                                            std::optional<std::int64_t> localAllocatedBytes);

    friend bool operator==(const CapacitySnapshot&, const CapacitySnapshot&) = default;
};

// How a summary counts the items that are symbolic links.
enum class LinkCounting {
    // As their items say: a link's item is blocked (no removal follows a link), so a link among
    // the items leaves the reclaimable figure unavailable.
    AsBlocked,
    // The removal takes each link as the link itself, never what it leads to (as the uninstall
    // road does with an AppImage link and an application's own desktop entry): a link counts
    // exactly the bytes it occupies itself; one whose own size is unknown leaves the figure
    // unavailable.
    AsTheLinkItself,
};

// The three measurements summed over a set of items, each object counted once.
struct CapacitySummary {
    ByteMeasurement logical;
    ByteMeasurement allocated;
    AggregateReclaimable reclaimable;

    // ScanItemAccounting::aggregate, with its reclaimable summary folded by
    // AggregateReclaimable::fromSummary. Pure; never fails.
    [[nodiscard]] static CapacitySummary aggregate(std::span<const ScanItem> items);
    // The same, with the links counted as `links` says.
    [[nodiscard]] static CapacitySummary aggregate(std::span<const ScanItem> items, LinkCounting links);

    // The aggregate of several item sets from the aggregates of each, for sets that are disjoint:
    // no path and no object (device and inode, so no hard link either) in more than one set.
    // Then it equals aggregate() over all their items, at the cost of one addition per set:
    // a measurement is unavailable when one set's is or the sum overflows, estimated when one
    // set's is; the reclaimable figure likewise, and an upper bound when one set's is. For sets
    // that may share an object the result means nothing: aggregate their items. Pure.
    [[nodiscard]] static CapacitySummary ofDisjointSets(std::span<const CapacitySummary> sets);
    // Whether the sets are disjoint as ofDisjointSets needs: no path (standardised as aggregate()
    // does) and no device and inode in more than one of them. Linear in the items.
    [[nodiscard]] static bool areDisjoint(std::span<const std::span<const ScanItem>> sets);

    friend bool operator==(const CapacitySummary&, const CapacitySummary&) = default;
};

}  // namespace sorvi::scan
