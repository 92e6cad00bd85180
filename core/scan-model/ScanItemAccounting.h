#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/scan-model/ByteMeasurement.h"
#include "core/scan-model/FileIdentity.h"
#include "core/scan-model/ScanItem.h"

namespace sorvi::scan {

// What a list of scan items holds, with nothing counted twice: the same path listed twice,
// one file under two hard-linked names, and a path written in two forms are each counted
// once. Every total the system shows follows these rules.
struct ScanItemAccounting {
    // How the reclaimable bytes of the distinct objects split up.
    struct ReclaimableSummary {
        std::int64_t exactBytes = 0;
        std::int64_t upperBoundBytes = 0;
        std::int64_t sharedBytes = 0;
        std::int64_t upperBoundItemCount = 0;
        std::int64_t sharedItemCount = 0;
        // Objects whose reclaimable bytes cannot be told, plus one when a byte sum overflowed
        // (the three byte sums are then all 0).
        std::int64_t unavailableItemCount = 0;
        // Distinct-path items whose disposition is blocked.
        std::int64_t blockedItemCount = 0;

        friend bool operator==(const ReclaimableSummary&, const ReclaimableSummary&) = default;
    };

    // Which merged items are one object: the same device and inode, or — for an item
    // without identity — the same standardised path.
    using ObjectKey = std::variant<FileIdentity, std::string>;

    std::int64_t rowCount = 0;
    std::int64_t uniquePathCount = 0;
    std::int64_t uniqueObjectCount = 0;
    std::int64_t unidentifiedPathCount = 0;
    ByteMeasurement logicalBytes = ByteMeasurement::exact(0);
    ByteMeasurement allocatedBytes = ByteMeasurement::exact(0);
    ReclaimableSummary reclaimable;

    friend bool operator==(const ScanItemAccounting&, const ScanItemAccounting&) = default;

    // Pure and order-independent (apart from which item's id and source a path merge keeps,
    // which does not reach the result); linear in the number of items. Never fails:
    // contradictions become unavailable values, blocked items or unavailable counts.
    // Paths are standardised lexically (byte for byte); a path that cannot be standardised
    // (relative or empty) is taken as written.
    [[nodiscard]] static ScanItemAccounting aggregate(std::span<const ScanItem> items);

    // aggregate()'s byte figures and reclaimable summary summed object by object, for callers
    // that keep objects apart and add each of them when it is in a set: an object is added with
    // its merged items (one per distinct standardised path, as mergePath gives them), all of one
    // device and inode, or the one item of an object known by its path (`keyedByPath`). Adding
    // the objects of a set, in any order, gives the figures aggregate() gives for their items.
    class ObjectTotals {
    public:
        void add(std::span<const ScanItem* const> members, bool keyedByPath);
        // Sets `out`'s byte figures and reclaimable summary (its counts stay as they are).
        void finishInto(ScanItemAccounting& out) const;

    private:
        struct Sum {
            std::int64_t bytes = 0;
            bool failed = false;
            bool estimated = false;
        };
        void addMeasurement(Sum& sum, std::span<const ScanItem* const> members, bool logical);

        Sum m_logical;
        Sum m_allocated;
        bool m_anyKeyedByPath = false;
        ReclaimableSummary m_reclaimable;
        bool m_overflowed = false;
        // Reused between objects.
        std::vector<ByteMeasurement> m_values;
        std::vector<const ScanItem*> m_allowed;
    };

    // The merge of several reports of one path into one item (exposed for tests and for
    // callers that need the merged view of a path). `items` must be non-empty and share one
    // standardised path.
    [[nodiscard]] static ScanItem mergePath(std::span<const ScanItem* const> items, const std::string& standardizedPath);
};

// Both merges of several reports of one object, as the accounting applies them:
// measurement: any unavailable (or negative) -> unavailable; any estimated -> estimated(max);
// all exact -> exact(v) when they agree, unavailable when they differ.
[[nodiscard]] ByteMeasurement mergeMeasurements(std::span<const ByteMeasurement> values);
// reclaimable: any unavailable (or negative) -> unavailable; any shared -> shared(max, the
// common reason or other); any upper bound -> upperBound(max); all exact -> exact(v) when they
// agree, unavailable when they differ.
[[nodiscard]] ReclaimableBytes mergeReclaimable(std::span<const ReclaimableBytes> values);

}  // namespace sorvi::scan
