#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/CleanupDestination.h"

namespace sorvi::cleanup {
struct CleanupExecutionReceipt;
struct CleanupItemReceipt;
}

namespace sorvi::kit {

// The alert of a removal that took nothing: one form for every cause, in the receipt banner's
// words. It names the first item that did not go by its place (the home folder written "~", as
// the banner's gone line names it) and gives the cause the banner gives that item
// (ReceiptBannerContent::itemReason), whether the item failed, was kept or was already gone:
//   "Not moved to Trash: ~/Archive/kept.iso — Changed since scan. <explanation>"
//   "没有移到回收站：~/Archive/kept.iso — 扫描后有变化。<explanation>"
// Every page that alerts a refused or failed removal builds its text here. Pure; thread-safe.
struct RefusalAlert {
    RefusalAlert() = delete;

    // The first item of `receipt` that failed or was skipped; none when every item went.
    [[nodiscard]] static const cleanup::CleanupItemReceipt* refusedItem(const cleanup::CleanupExecutionReceipt& receipt);
    // What a skip of a known kind means, said of one item (the words of the banner's skip
    // tooltip); none for a failure and for a skip whose reason is of no kind (its reason says it).
    [[nodiscard]] static std::optional<scan::LocalizedText> explanation(const cleanup::CleanupItemReceipt& item);
    // The alert for `item`, refused by a removal to `destination`. `advice`: what the page says
    // after the cause, in `language`; none: explanation(item).
    [[nodiscard]] static std::string text(const cleanup::CleanupItemReceipt& item, scan::CleanupDestination destination,
                                          scan::AppResolvedLanguage language, std::string_view home,
                                          const std::optional<std::string>& advice = std::nullopt);
};

}  // namespace sorvi::kit
