/*
 * Builds the alert for a removal that left an item in place. A caller finds the item with
 * refusedItem and hands it to text, which joins an opening chosen by destination and language, the
 * item's place, its cause and a closing remark. That remark is the page's advice or, when none is
 * given, what explanation derives from the skip reason. Nothing is kept between calls.
 */
#include "ui-kit/rules/RefusalAlert.h"

#include <algorithm>

#include "core/cleanup/CleanupReceipt.h"
#include "core/cleanup/SkipReasonClassifier.h"
#include "ui-kit/rules/ReceiptBanner.h"
#include "ui-kit/rules/ReceiptLines.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::kit {

namespace {

// Whether `text` already ends a sentence, in either language.
bool endsASentence(std::string_view text) {
    for (const std::string_view end : {".", "!", "?", "。", "！", "？"}) {
        if (text.ends_with(end)) return true;
    }
    return false;
}

}  // namespace

// The pointer leads into receipt.itemReceipts, so it holds only while the receipt lives and that
// container is unchanged; an empty receipt gives null.
const cleanup::CleanupItemReceipt* RefusalAlert::refusedItem(const cleanup::CleanupExecutionReceipt& receipt) {
    const auto refused = std::find_if(receipt.itemReceipts.begin(), receipt.itemReceipts.end(), [](const auto& item) {
        return item.result != cleanup::CleanupItemResult::Succeeded;
    });
    return refused == receipt.itemReceipts.end() ? nullptr : &*refused;
}

std::optional<scan::LocalizedText> RefusalAlert::explanation(const cleanup::CleanupItemReceipt& item) {
    if (item.result != cleanup::CleanupItemResult::Skipped) return std::nullopt;
    const cleanup::CleanupSkipKind kind = cleanup::CleanupSkipClassifier::kind(item.reason, item.path);
    if (kind == cleanup::CleanupSkipKind::Unknown) return std::nullopt;
    return cleanup::CleanupSkipClassifier::detail(kind, 1);
}

std::string RefusalAlert::text(const cleanup::CleanupItemReceipt& item, scan::CleanupDestination destination,
                               scan::AppResolvedLanguage language, std::string_view home,
                               const std::optional<std::string>& advice) {
    const bool en = language == scan::AppResolvedLanguage::English;
    const bool trash = destination == scan::CleanupDestination::Trash;
    std::string out = en ? (trash ? "Not moved to Trash: " : "Not deleted: ") : (trash ? "没有移到回收站：" : "没有删除：");
    if (item.result == cleanup::CleanupItemResult::Failed) {
        // A failure is named as the banner's example names it: the entry that failed, from "~" on.
        const ReceiptLineItem failed = ReceiptLines::failed(item.path, item.reason, home, language);
        out += failed.name + " — " + failed.reason;
    } else {
        out += ReviewRowRules::abbreviatedPath(item.path, home) + " — " + ReceiptBannerContent::itemReason(item, language);
    }
    // The cause may bring its own end mark, so one is added only when neither language's mark is
    // there: "Changed since scan" gains a ".", while "Really?" stays as it is.
    if (!endsASentence(out)) out += en ? "." : "。";
    std::optional<std::string> after = advice;
    // Advice that is present but empty still counts as given: it keeps the explanation out, and
    // the alert ends after the cause.
    if (!after) {
        if (const auto explained = explanation(item)) after = explained->in(language);
    }
    if (after && !after->empty()) out += (en ? " " : "") + *after;
    return out;
}

}  // namespace sorvi::kit
