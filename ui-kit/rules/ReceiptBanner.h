#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::cleanup {
struct CleanupExecutionReceipt;
struct CleanupItemReceipt;
struct SkippedItem;
}

namespace sorvi::kit {

// One group of the skip tooltip.
struct ReceiptSkipGroupText {
    std::string heading;                 // "<title> (<count>)"
    std::string detail;
    std::optional<std::string> examples; // "Example: a, b" when the group names any

    friend bool operator==(const ReceiptSkipGroupText&, const ReceiptSkipGroupText&) = default;
};

// Everything the cleanup receipt banner shows for one receipt in one language.
struct ReceiptBannerContent {
    bool warning = false;              // something failed or was skipped
    std::string symbol;                // "exclamationmark.triangle.fill" or "checkmark.circle.fill"
    std::string title;                 // "Cleanup Receipt"
    std::string countsText;            // "Requested 12 · Succeeded 9"
    std::optional<std::string> skippedText;   // "Skipped 3" when skippedCount >= 1
    std::optional<std::string> failedText;    // "Failed 2" when failedCount >= 1
    std::optional<std::string> estimateText;  // "Estimated before 1.2 GB" unless unavailable
    std::optional<std::string> trashNote;     // when items went to the Trash
    // Every failure, each named by the entry that failed from "~" on, with its reason:
    // "Failed: ~/a, ~/b — Permission denied" (ReceiptLines::failures).
    std::optional<std::string> failureExample;
    // What the run left where it was and why, by skip group: "Kept: a, b — <title>; c — <title>".
    // Shown whenever an item receipt is skipped, whatever the counts say (a page that counts
    // rows counts a row that kept one file and removed the rest as succeeded). An item found
    // already gone is not kept: goneText names where it was.
    std::optional<std::string> keptText;
    // "Already gone: ~/code/app/node_modules": the items another program removed before the run
    // came to them (ReceiptLines::gone).
    std::optional<std::string> goneText;
    // The chosen rows not taken on their own whose files went with a chosen folder above them
    // (ReceiptLines::wentWith).
    std::optional<std::string> wentWithText;
    std::optional<std::string> openTrashTitle;// the button, when items went to the Trash
    // The skip tooltip: either groups, or the two fallback lines when no group was derived.
    std::vector<ReceiptSkipGroupText> skipGroups;
    std::optional<std::string> skipFallbackHeading;
    std::optional<std::string> skipFallbackDetail;
    // The skipped badge as one accessible element.
    std::string skippedAccessibleValue;
    std::string skippedAccessibleHint;

    // `home`: the home folder, written "~" where the banner names a place; empty: paths as they are.
    [[nodiscard]] static ReceiptBannerContent of(const cleanup::CleanupExecutionReceipt& receipt,
                                                 scan::AppResolvedLanguage language, std::string_view home = {});
    // The words the Kept line gives the reason of one item that stayed: its kind's title, or the
    // item's own reason where it is of no kind. A page that says why an item stayed says it so.
    [[nodiscard]] static std::string keptReason(const cleanup::SkippedItem& item, scan::AppResolvedLanguage language);
    // The words the banner gives the cause of one item that did not go: a failure's reason
    // through the one cause rule (scan::SystemMessageText), what was already gone in the words of
    // its line ("Already gone"), the Kept line's reason of any other skip. Empty for an item that went.
    [[nodiscard]] static std::string itemReason(const cleanup::CleanupItemReceipt& item, scan::AppResolvedLanguage language);
};

}  // namespace sorvi::kit
