/*
 * Turns a removal's receipt into the one a page shows. of() drops the items told apart, rewords
 * the reasons of the others and sets the counts by the chosen Counting; forBanner() then shortens
 * the item list of a receipt already built. Counting by item or by row gathers results in an
 * Outcome, which count() turns into one tally.
 */
#include "core/cleanup/ShownReceipt.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/cleanup/ReceiptRows.h"

namespace sorvi::cleanup {

namespace {

// What became of one counted thing.
struct Outcome {
    // Several flags can be set at once when a row holds several items; count() decides which one
    // wins.
    bool failed = false;
    bool kept = false;
    bool went = false;

    void add(const CleanupItemReceipt& item) {
        switch (item.result) {
            case CleanupItemResult::Failed: failed = true; break;
            case CleanupItemResult::Succeeded: went = true; break;
            // An item already gone sets no flag, so it neither holds its row back nor makes it a
            // success.
            case CleanupItemResult::Skipped: kept = kept || !ReceiptRows::isGone(item); break;
        }
    }
};

void count(CleanupExecutionReceipt& out, const Outcome& outcome) {
    // Failure outranks kept, and kept outranks went: three removed items and one failed give one
    // failed row. A removed item with a missing one gives a success, and missing items alone give
    // a skipped row.
    if (outcome.failed) {
        ++out.failedCount;
    } else if (outcome.kept || !outcome.went) {
        ++out.skippedCount;
    } else {
        ++out.succeededCount;
    }
}

}  // namespace

ShownReceipt ShownReceipt::of(const CleanupExecutionReceipt& receipt, const Options& options) {
    CleanupExecutionReceipt out = receipt;
    out.itemReceipts.clear();
    out.itemReceipts.reserve(receipt.itemReceipts.size());
    // The items counted, as the removal answered them.
    std::vector<const CleanupItemReceipt*> counted;
    // Points into the caller's receipt, not into the shown copies: ReceiptRows::isGone reads the
    // stored reason, which rewording below may replace.
    counted.reserve(receipt.itemReceipts.size());
    std::int64_t apartSucceeded = 0;
    std::int64_t apartFailed = 0;
    std::int64_t apartSkipped = 0;
    for (const CleanupItemReceipt& item : receipt.itemReceipts) {
        if (options.toldApart.contains(item.path)) {
            apartSucceeded += item.result == CleanupItemResult::Succeeded ? 1 : 0;
            apartFailed += item.result == CleanupItemResult::Failed ? 1 : 0;
            apartSkipped += item.result == CleanupItemResult::Skipped ? 1 : 0;
            continue;
        }
        counted.push_back(&item);
        CleanupItemReceipt shown = item;
        if (shown.reason && options.ownReasonText) {
            if (auto text = options.ownReasonText(*shown.reason)) shown.reason = std::move(*text);
        }
        out.itemReceipts.push_back(std::move(shown));
    }

    switch (options.counting) {
        case Counting::AsCounted:
            // The receipt's counts need not match its items one for one. A count of 1 with two
            // such items told apart would give -1, so it is held at 0.
            out.succeededCount = std::max<std::int64_t>(0, receipt.succeededCount - apartSucceeded);
            out.failedCount = std::max<std::int64_t>(0, receipt.failedCount - apartFailed);
            out.skippedCount = std::max<std::int64_t>(0, receipt.skippedCount - apartSkipped);
            break;
        case Counting::ByItem:
        case Counting::ByRow: {
            out.succeededCount = 0;
            out.failedCount = 0;
            out.skippedCount = 0;
            // An item no row holds is a row of its own.
            std::map<std::string, Outcome> rows;
            for (std::size_t index = 0; index < counted.size(); ++index) {
                const CleanupItemReceipt& item = *counted[index];
                if (options.counting == Counting::ByItem) {
                    Outcome one;
                    one.add(item);
                    count(out, one);
                    continue;
                }
                const std::optional<std::string> row = options.rowOf ? options.rowOf(item.path) : std::nullopt;
                // The prefixes keep a row named "3" from merging with the item at index 3.
                rows[row ? "row:" + *row : "item:" + std::to_string(index)].add(item);
            }
            for (const auto& [key, outcome] : rows) count(out, outcome);
            break;
        }
    }
    // Summed anew so that the total agrees with the three counts, whichever way they were made.
    out.requestedCount = out.succeededCount + out.failedCount + out.skippedCount;
    return ShownReceipt(std::move(out));
}

ShownReceipt ShownReceipt::forBanner() const {
    CleanupExecutionReceipt out = m_receipt;
    out.itemReceipts.clear();
    bool oneSuccess = false;
    for (const CleanupItemReceipt& item : m_receipt.itemReceipts) {
        const bool plainSuccess = item.result == CleanupItemResult::Succeeded && !item.reason && !item.removedPart;
        // Only the first plain success is kept, so 500 of them and two failures leave three items.
        // The counts are copied unchanged and can exceed the length of the list.
        if (plainSuccess && oneSuccess) continue;
        oneSuccess = oneSuccess || plainSuccess;
        out.itemReceipts.push_back(item);
    }
    return ShownReceipt(std::move(out));
}

}  // namespace sorvi::cleanup
