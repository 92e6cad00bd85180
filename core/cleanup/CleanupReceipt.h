#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/scan-model/AggregateReclaimable.h"
#include "core/scan-model/CleanupDestination.h"
#include "core/scan-model/DeletionDisposition.h"
#include "core/scan-model/RawValue.h"
#include "core/scan-model/ReceiptReason.h"
#include "platform/Result.h"

namespace sorvi::cleanup {

// Where a removal sends its items (Permanent is the default): the scan vocabulary's type, so
// that plans, receipts and the previews speak of one destination.
using scan::CleanupDestination;

// The outcome of one item of a removal.
enum class CleanupItemResult { Succeeded, Skipped, Failed };

}  // namespace sorvi::cleanup

template <>
struct sorvi::scan::RawValueTraits<sorvi::cleanup::CleanupItemResult> {
    static constexpr std::string_view typeName = "CleanupItemResult";
    static constexpr std::array<std::string_view, 3> names{"succeeded", "skipped", "failed"};
};

namespace sorvi::cleanup {

inline constexpr CleanupDestination defaultCleanupDestination = scan::kDefaultCleanupDestination;

// "trash" gives Trash; every other text (another letter case included) and no text give the
// default, Permanent. Never fails.
using scan::resolveCleanupDestination;
using scan::deletionMethod;

// The reason a succeeded item receipt carries when the item was a Trash that a run to the Trash
// emptied: its contents were deleted for good, not moved anywhere they can be restored from.
inline constexpr std::string_view kTrashEmptiedReason = scan::ReceiptReasons::english(scan::ReceiptReason::TrashEmptied);

// What went of a requested folder of which only a part was removed: how many of the entries it
// held went, and their size on disk as measured right before they were removed.
struct CleanupRemovedPart {
    std::int64_t count = 0;
    std::int64_t bytes = 0;

    friend bool operator==(const CleanupRemovedPart&, const CleanupRemovedPart&) = default;
};

struct CleanupItemReceipt {
    std::string path;
    CleanupItemResult result = CleanupItemResult::Skipped;
    std::optional<std::string> reason;
    // Set on a succeeded receipt when only a part of the item went; what stayed of it has
    // receipts of its own, under their own paths.
    std::optional<CleanupRemovedPart> removedPart{};

    friend bool operator==(const CleanupItemReceipt&, const CleanupItemReceipt&) = default;
};

// The record of one removal run. The counts and the item receipts are set by the producer;
// the record itself enforces no relation between them.
struct CleanupExecutionReceipt {
    std::int64_t requestedCount = 0;
    std::int64_t succeededCount = 0;
    std::int64_t skippedCount = 0;
    std::int64_t failedCount = 0;
    scan::AggregateReclaimable estimatedBytesBefore;
    std::vector<CleanupItemReceipt> itemReceipts;
    CleanupDestination destination = CleanupDestination::Permanent;

    // True when something went to the Trash and can be restored from it: a Trash emptied under
    // a run to the Trash does not count. The item receipts tell it where there are any (a run may
    // count the entries of its rows, so its counts need not match its receipts one to one);
    // a receipt of counts alone, by its succeeded count.
    [[nodiscard]] bool canRecoverFromTrash() const noexcept {
        if (destination != CleanupDestination::Trash) return false;
        if (itemReceipts.empty()) return succeededCount > 0;
        for (const auto& item : itemReceipts) {
            if (item.result == CleanupItemResult::Succeeded && item.reason != kTrashEmptiedReason) return true;
        }
        return false;
    }
    // The succeeded item receipts that emptied a Trash for good.
    [[nodiscard]] std::int64_t emptiedTrashCount() const noexcept {
        std::int64_t count = 0;
        for (const auto& item : itemReceipts) {
            count += item.result == CleanupItemResult::Succeeded && item.reason == kTrashEmptiedReason ? 1 : 0;
        }
        return count;
    }

    // A new receipt with `skipped` in front of the item receipts, skippedCount raised by the
    // number of those skipped and failedCount by those failed (an item refused before the road
    // because it could not be read), and requestedCount replaced (not added to). The receipts are
    // taken as they are.
    [[nodiscard]] CleanupExecutionReceipt addingSkipped(const std::vector<CleanupItemReceipt>& skipped,
                                                        std::int64_t newRequestedCount) const;

    // `more` joined to this receipt, as one removal made of two: the counts summed and its item
    // receipts after these.
    void join(const CleanupExecutionReceipt& more);

    friend bool operator==(const CleanupExecutionReceipt&, const CleanupExecutionReceipt&) = default;
};

[[nodiscard]] nlohmann::json toJson(const CleanupItemReceipt& receipt);
[[nodiscard]] nlohmann::json toJson(const CleanupExecutionReceipt& receipt);
[[nodiscard]] platform::Result<CleanupItemReceipt> cleanupItemReceiptFromJson(const nlohmann::json& json);
[[nodiscard]] platform::Result<CleanupExecutionReceipt> cleanupExecutionReceiptFromJson(const nlohmann::json& json);

// Reads a bare raw-value string of a CleanupDestination / CleanupItemResult; anything else fails.
[[nodiscard]] platform::Result<CleanupDestination> cleanupDestinationFromJson(const nlohmann::json& json);
[[nodiscard]] platform::Result<CleanupItemResult> cleanupItemResultFromJson(const nlohmann::json& json);

}  // namespace sorvi::cleanup
