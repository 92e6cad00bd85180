/*
 * Picks from a receipt the paths whose rows leave a list and the paths the removal took; both
 * results are sets, so a path that occurs twice is held once.
 */
#include "core/cleanup/ReceiptRows.h"

namespace sorvi::cleanup {

bool ReceiptRows::isGone(const CleanupItemReceipt& item) {
    switch (item.result) {
        // A row removed in part keeps what stayed of it.
        case CleanupItemResult::Succeeded: return !item.removedPart;
        case CleanupItemResult::Failed: return false;
        case CleanupItemResult::Skipped: break;
    }
    // Only skipped items get here. Without a reason, or with one fromStored does not recognise,
    // the item counts as still there and keeps its row.
    if (!item.reason) return false;
    const auto code = scan::ReceiptReasons::fromStored(*item.reason);
    return code && scan::ReceiptReasons::group(*code) == scan::SkipGroup::Missing;
}

std::set<std::string> ReceiptRows::gonePaths(const CleanupExecutionReceipt& receipt) {
    std::set<std::string> out;
    for (const auto& item : receipt.itemReceipts) {
        if (isGone(item)) out.insert(item.path);
    }
    return out;
}

std::set<std::string> ReceiptRows::succeededPaths(const CleanupExecutionReceipt& receipt) {
    std::set<std::string> out;
    for (const auto& item : receipt.itemReceipts) {
        if (item.result == CleanupItemResult::Succeeded) out.insert(item.path);
    }
    return out;
}

}  // namespace sorvi::cleanup
