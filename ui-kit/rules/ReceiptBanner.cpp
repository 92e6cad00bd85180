#include "ui-kit/rules/ReceiptBanner.h"

#include <algorithm>

#include "core/cleanup/CleanupReceipt.h"
#include "core/cleanup/SkipReasonClassifier.h"
#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/ListSeparator.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/SizeText.h"
#include "core/scan-model/SystemMessageText.h"
#include "ui-kit/rules/ReceiptLines.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::kit {

std::string ReceiptBannerContent::keptReason(const cleanup::SkippedItem& item, scan::AppResolvedLanguage language) {
    const cleanup::CleanupSkipKind kind = cleanup::CleanupSkipClassifier::kind(item.reason, item.path);
    return kind == cleanup::CleanupSkipKind::Unknown && item.reason && !item.reason->empty()
               ? scan::SystemMessageText::in(*item.reason, language)
               : cleanup::CleanupSkipClassifier::title(kind).in(language);
}

std::string ReceiptBannerContent::itemReason(const cleanup::CleanupItemReceipt& item, scan::AppResolvedLanguage language) {
    switch (item.result) {
    case cleanup::CleanupItemResult::Succeeded:
        break;
    case cleanup::CleanupItemResult::Failed:
        // The reason is the system's or the removal layer's own English message.
        if (item.reason && !item.reason->empty()) return scan::SystemMessageText::in(*item.reason, language);
        return language == scan::AppResolvedLanguage::English ? "Unknown reason" : "未知原因";
    case cleanup::CleanupItemResult::Skipped:
        if (cleanup::CleanupSkipClassifier::kind(item.reason, item.path) == cleanup::CleanupSkipKind::Missing)
            return ReceiptLines::goneTitle(language);
        return keptReason({item.path, item.reason}, language);
    }
    return {};
}

ReceiptBannerContent ReceiptBannerContent::of(const cleanup::CleanupExecutionReceipt& receipt,
                                              scan::AppResolvedLanguage language, std::string_view home) {
    const bool en = language == scan::AppResolvedLanguage::English;
    ReceiptBannerContent c;
    c.warning = receipt.failedCount > 0 || receipt.skippedCount > 0;
    c.symbol = c.warning ? "exclamationmark.triangle.fill" : "checkmark.circle.fill";
    c.title = en ? "Cleanup Receipt" : "清理回执";
    const std::string requested = std::to_string(receipt.requestedCount);
    const std::string succeeded = std::to_string(receipt.succeededCount);
    c.countsText = en ? "Requested " + requested + " · Succeeded " + succeeded
                      : "请求 " + requested + " 项 · 成功 " + succeeded;
    const std::string skipped = std::to_string(receipt.skippedCount);
    if (receipt.skippedCount >= 1) {
        c.skippedText = (en ? "Skipped " : "跳过 ") + skipped;
    }
    if (receipt.failedCount >= 1) {
        c.failedText = (en ? "Failed " : "失败 ") + std::to_string(receipt.failedCount);
    }
    if (const auto bytes = receipt.estimatedBytesBefore.bytes()) {
        c.estimateText = (en ? "Estimated before " : "清理前预计 ") + scan::SizeText::bytes(*bytes);
    }
    // A Trash emptied by the run is gone for good, whatever else went to the Trash with it.
    const std::string emptied = en ? "The Trash was emptied: its contents were permanently deleted and cannot be restored."
                                   : "回收站已清空，其中的内容已被永久删除，无法恢复。";
    if (receipt.canRecoverFromTrash()) {
        c.trashNote = en ? "Moved to Trash. You can restore from Trash." : "已移到回收站，可从回收站恢复。";
        if (receipt.emptiedTrashCount() > 0) *c.trashNote += (en ? " " : "") + emptied;
        c.openTrashTitle = en ? "Open Trash" : "打开回收站";
    } else if (receipt.emptiedTrashCount() > 0) {
        c.trashNote = emptied;
    }
    // Every failure, each named by the entry that failed, from "~" on; the reason through the one
    // cause rule.
    std::vector<ReceiptLineItem> failures;
    for (const cleanup::CleanupItemReceipt& item : receipt.itemReceipts) {
        if (item.result == cleanup::CleanupItemResult::Failed) {
            failures.push_back(ReceiptLines::failed(item.path, item.reason, home, language));
        }
    }
    c.failureExample = ReceiptLines::failures(failures, language);
    // What stayed, by reason in the order the reasons first come: the kind's title, or the
    // item's own reason where it is of no kind (a page's own reason, already in its language),
    // each named by where it is (the home folder written "~"), as the gone line names them.
    // What was already gone did not stay: it has its own line, naming where it was.
    std::vector<ReceiptLineItem> kept;
    std::vector<std::string> gone;
    for (const cleanup::SkippedItem& item : cleanup::CleanupSkipClassifier::skippedItems(receipt)) {
        const cleanup::CleanupSkipKind kind = cleanup::CleanupSkipClassifier::kind(item.reason, item.path);
        if (kind == cleanup::CleanupSkipKind::Missing) {
            gone.push_back(item.path);
            continue;
        }
        kept.push_back({ReviewRowRules::abbreviatedPath(item.path, home), keptReason(item, language), {}});
    }
    // A row not taken on its own whose files went with a chosen folder above it: neither kept
    // nor failed.
    std::vector<ReceiptLines::WentWith> wentWith;
    const std::string withFolder = scan::ReceiptReasons::stored(scan::ReceiptReason::WentWithFolderAbove) + ": ";
    for (const cleanup::CleanupItemReceipt& item : receipt.itemReceipts) {
        if (item.result != cleanup::CleanupItemResult::Succeeded || !item.reason || !item.reason->starts_with(withFolder)) {
            continue;
        }
        wentWith.push_back({item.path, item.reason->substr(withFolder.size())});
    }
    c.wentWithText = ReceiptLines::wentWith(wentWith, home, language);
    c.keptText = ReceiptLines::kept(kept, language);
    c.goneText = ReceiptLines::gone(gone, home, language);
    const std::vector<cleanup::CleanupSkipGroup> groups = cleanup::CleanupSkipClassifier::groups(receipt);
    for (const auto& group : groups) {
        ReceiptSkipGroupText text;
        text.heading = cleanup::CleanupSkipClassifier::title(group.kind).in(language) + " (" +
                       std::to_string(group.count) + ")";
        text.detail = cleanup::CleanupSkipClassifier::detail(group.kind, group.count).in(language);
        if (!group.exampleNames.empty()) {
            text.examples = (en ? "Example: " : "例如：") + scan::joinedList(group.exampleNames, language);
        }
        c.skipGroups.push_back(std::move(text));
    }
    if (c.skipGroups.empty()) {
        c.skipFallbackHeading = en ? "Skipped " + scan::EnglishCount::text(receipt.skippedCount, "item", "items") +
                                         ". Sorvi did not move " + scan::EnglishCount::noun(receipt.skippedCount, "it", "them") +
                                         " to Trash."
                                   : "跳过 " + skipped + " 项。Sorvi 没有把它们移到回收站。";
        c.skipFallbackDetail = en ? "This is usually a protection rule, a permissions limit, or a file that is no "
                                    "longer at that path."
                                  : "原因通常是保护规则、权限或文件已经不在原路径。";
    }
    const auto summary = cleanup::CleanupSkipClassifier::tooltip(
        receipt.skippedCount, cleanup::CleanupSkipClassifier::skippedItems(receipt), language);
    c.skippedAccessibleValue = summary.value_or(en ? "Sorvi skipped these items." : "Sorvi 跳过了这些项目。");
    c.skippedAccessibleHint = en ? "Shows why these items were skipped" : "查看跳过原因";
    return c;
}

}  // namespace sorvi::kit
