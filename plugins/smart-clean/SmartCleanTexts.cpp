/*
 * Builds the wording of the Smart Clean page, its confirmation and its cleanup results in Chinese
 * and English. Fixed texts come back as references to function-local statics holding both
 * languages, and the caller picks one; lines with counts, sizes or paths are composed for the
 * language passed in and returned as new strings. Each bilingual pair is written Chinese first,
 * English second, and a swapped pair would still compile. The functions keep no state besides
 * these constants, so they can be called in any order, and everything that varies, such as the
 * current time or the home folder, is an argument.
 */
#include "plugins/smart-clean/SmartCleanTexts.h"

#include <cmath>

#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/SizeText.h"
#include "core/scan-model/SystemMessageText.h"
#include "ui-kit/rules/CapacityTexts.h"
#include "ui-kit/rules/KitTexts.h"
#include "ui-kit/rules/ReceiptLines.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::smartclean {

using scan::EnglishCount;

namespace {

using previews::SmartCleanReviewBucket;

const std::string& pickText(const LocalizedText& text, AppResolvedLanguage language) { return text.in(language); }

// The composed lines have two branches only: a language other than English gets the Chinese
// wording.
bool isEnglishLanguage(AppResolvedLanguage language) { return language == AppResolvedLanguage::English; }

}  // namespace

std::string SmartCleanTexts::lastCleanLine(double lastCleanDate, std::int64_t count,
                                           std::chrono::system_clock::time_point now, AppResolvedLanguage language) {
    // Written as a negated comparison so that NaN also counts as never cleaned, along with zero,
    // the model's initial value, and negative numbers.
    if (!(lastCleanDate > 0)) {
        return isEnglishLanguage(language) ? "Not cleaned yet" : "还没清理过";
    }
    // The stored date is in seconds since the system clock's epoch, with a fraction. duration_cast
    // is needed because a floating-point duration doesn't convert implicitly to the clock's
    // integer ticks; it cuts off what is finer than one tick.
    const auto date = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(lastCleanDate)));
    // The page's language, not the process's: the line is built for the language asked for.
    const std::string when = scan::AppDateFormatting::relativeTime(
        date, now, scan::RelativeUnitsStyle::Short,
        isEnglishLanguage(language) ? scan::AppLanguagePreference::English : scan::AppLanguagePreference::Chinese, {});
    // Only English needs a singular and a plural form; the Chinese line puts the bare number in
    // front of its measure word.
    if (isEnglishLanguage(language)) {
        return "Last cleaned " + when + " · " + EnglishCount::text(count, "item", "items");
    }
    return "上次清理 " + when + " · 处理 " + std::to_string(count) + " 项";
}

// Joins an optional warning, the three bucket counts, an optional partial size and the reclaimable
// text. Each optional piece carries its own trailing separator, so an absent one leaves no stray
// dot in the line.
std::string SmartCleanTexts::summaryLine(const previews::CleanPreviewReport& report,
                                         const previews::SmartCleanReviewPlan& plan, AppResolvedLanguage language) {
    const bool english = isEnglishLanguage(language);
    const std::string s = std::to_string(plan.suggested.size());
    const std::string r = std::to_string(plan.needsReview.size());
    const std::string e = std::to_string(plan.excluded.size());
    std::string partial;
    // Both conditions are needed: "at least" is right only for an incomplete measurement, and
    // there must be a size to print.
    if (report.hasPartialCapacityEvidence() && report.observedAllocatedBytes()) {
        const std::string size = scan::SizeText::bytes(report.observedAllocatedBytes());
        partial = english ? "At least " + size + " disk usage counted · " : "已统计磁盘占用至少 " + size + " · ";
    }
    // A partial count is the one figure the line gives: the reclaimable estimate is then
    // unavailable, and the selection's own line below tells how much the chosen rows free.
    std::string reclaimable;
    // Three outcomes: without a partial size the reclaimable text is added whatever the estimate
    // holds; with a partial size and an estimate in bytes both are shown; with a partial size
    // alone the line ends there.
    if (partial.empty() || report.estimatedReclaimable().bytes()) {
        reclaimable = kit::CapacityTexts::reclaimableDetail(report.estimatedReclaimable(), language);
    } else {
        // The partial text is now last, so its separator has to go. The length is counted in
        // bytes, not characters: in UTF-8 the middle dot takes two, so " · " is 4 bytes long and
        // cutting 3 would leave a space behind. Both languages end with this same separator, so
        // one cut fits both.
        partial.resize(partial.size() - std::string_view(" · ").size());
    }
    std::string unreadable;
    // Stands before the counts and can always end with a separator, because the counts follow it
    // in every case.
    if (report.isProtectionListUnreadable()) {
        unreadable = english ? "The protection list could not be read, so nothing is offered for cleaning · "
                             : "无法读取保护名单，因此不提供任何清理项 · ";
    }
    if (english) {
        return unreadable + "Suggested " + s + " · Review " + r + " · Excluded " + e + " · " + partial + reclaimable;
    }
    return unreadable + "建议 " + s + " · 复核 " + r + " · 排除 " + e + " · " + partial + reclaimable;
}

// The heads end with a space, so the number is appended directly: NeedsReview with a count of 3
// gives "Needs Review 3". A bucket that is neither Suggested nor NeedsReview takes the excluded
// label, and emptyTitle() and emptySubtitle() fall back in the same way.
std::string SmartCleanTexts::bucketLabel(SmartCleanReviewBucket bucket, std::size_t count,
                                         AppResolvedLanguage language) {
    static const LocalizedText suggested{"建议清理 ", "Suggested "};
    static const LocalizedText review{"需要复核 ", "Needs Review "};
    static const LocalizedText excluded{"不会自动清理 ", "Won't Auto-Clean "};
    const LocalizedText& head = bucket == SmartCleanReviewBucket::Suggested     ? suggested
                                : bucket == SmartCleanReviewBucket::NeedsReview ? review
                                                                                : excluded;
    return pickText(head, language) + std::to_string(count);
}

const LocalizedText& SmartCleanTexts::emptyTitle(SmartCleanReviewBucket bucket) {
    static const LocalizedText suggested{"没有建议清理项", "No Suggested Items"};
    static const LocalizedText review{"没有需要复核的项", "No Items Need Review"};
    static const LocalizedText excluded{"没有排除项", "No Excluded Items"};
    return bucket == SmartCleanReviewBucket::Suggested     ? suggested
           : bucket == SmartCleanReviewBucket::NeedsReview ? review
                                                           : excluded;
}

const LocalizedText& SmartCleanTexts::emptySubtitle(SmartCleanReviewBucket bucket) {
    static const LocalizedText suggested{"可以查看“需要复核”或重新预览。", "Check Needs Review or run preview again."};
    static const LocalizedText review{"当前没有高风险待确认项。",
                                      "There are no high-risk items waiting for confirmation."};
    static const LocalizedText excluded{
        "跳过、说明类结果会显示在这里，不会自动清理。",
        "Skipped and informational rows appear here and are never cleaned automatically."};
    return bucket == SmartCleanReviewBucket::Suggested     ? suggested
           : bucket == SmartCleanReviewBucket::NeedsReview ? review
                                                           : excluded;
}

// Gives section, note and path, in that order. An absent or empty note is skipped together with
// its separator, so section "Logs" without a note is followed by one dot and then the path.
std::string SmartCleanTexts::excludedDetail(const previews::CleanPreviewEntry& entry, const std::string& home,
                                            AppResolvedLanguage language) {
    std::string detail = entry.sectionIn(language);
    if (const auto note = entry.noteIn(language); note && !note->empty()) detail += " · " + *note;
    detail += " · " + kit::ReviewRowRules::abbreviatedPath(entry.pathIn(language), home);
    return detail;
}

// Any destination other than Trash gets the permanent wording. confirmationTitle() and
// confirmationMessage() make the same choice, so the button and the dialog agree as long as all
// three are given the same destination.
const LocalizedText& SmartCleanTexts::destructiveTitle(scan::CleanupDestination destination) {
    static const LocalizedText trash{"移到回收站", "Move to Trash"};
    static const LocalizedText permanent{"直接删除", "Delete Permanently"};
    return destination == scan::CleanupDestination::Trash ? trash : permanent;
}

const LocalizedText& SmartCleanTexts::confirmationTitle(scan::CleanupDestination destination) {
    static const LocalizedText trash{"移到回收站？", "Move to Trash?"};
    static const LocalizedText permanent{"直接删除？", "Delete Permanently?"};
    return destination == scan::CleanupDestination::Trash ? trash : permanent;
}

std::string SmartCleanTexts::confirmationMessage(scan::CleanupDestination destination, std::size_t count,
                                                 TrashRow trashRow, AppResolvedLanguage language) {
    const std::string n = std::to_string(count);
    const bool english = isEnglishLanguage(language);
    // trashRow matters only in this branch. The permanent message below already says that nothing
    // selected can be restored, so it needs no extra sentence for the Trash row.
    if (destination == scan::CleanupDestination::Trash) {
        std::string message = english ? "The selected " + EnglishCount::text(count, "item", "items") + " will move to Trash."
                                      : "会把选中的 " + n + " 项移到回收站。";
        // Moving the Trash into itself frees nothing, so the Trash row is emptied for good.
        if (trashRow == TrashRow::Selected) {
            // The English sentence begins with a space because it is appended straight after a
            // full stop; Chinese needs none there.
            message += english ? " The Trash will be emptied: its contents are permanently deleted and cannot be restored."
                               : "回收站会被清空，其中的内容将被永久删除，无法恢复。";
        }
        return message;
    }
    return english ? "The selected " + EnglishCount::text(count, "item", "items") +
                         " will be permanently deleted and cannot be restored from Trash."
                   : "会直接删除选中的 " + n + " 项，无法从回收站恢复。";
}

// A task that can be cancelled is described as a preview, whose earlier result stays on
// cancelling; one that can't is described as the cleanup at work.
const LocalizedText& SmartCleanTexts::taskSubtitle(bool canCancel) {
    static const LocalizedText cancellable{"可随时取消；取消后保留上一次预览的结果。",
                                           "Cancel anytime. The previous preview stays when you do."};
    static const LocalizedText processing{"正在处理选中的清理项。", "Processing the selected cleanup items."};
    return canCancel ? cancellable : processing;
}

// `count` and `bytes` describe what was removed from the row, `stayed` the entries left behind.
// With a count of 3, 2 stayed and the Trash as destination, the English line reads "<path>: 3
// items moved to Trash (<size>), 2 stayed". The opening bracket sits in the removal phrase and the
// closing one after the size, so they must be changed as a pair; Chinese uses full-width brackets.
std::string SmartCleanTexts::partialRowTitle(const std::string& path, const std::string& home, std::int64_t count,
                                             std::int64_t bytes, std::size_t stayed, bool permanent,
                                             AppResolvedLanguage language) {
    const std::string where = kit::ReviewRowRules::abbreviatedPath(path, home);
    const std::string size = scan::SizeText::bytes(bytes);
    if (isEnglishLanguage(language)) {
        return where + ": " + EnglishCount::text(count, "item", "items") +
               (permanent ? " permanently deleted (" : " moved to Trash (") + size + "), " + std::to_string(stayed) +
               " stayed";
    }
    return where + "：" + std::to_string(count) + (permanent ? " 项已永久删除（" : " 项已移到回收站（") + size + "），" +
           std::to_string(stayed) + " 项保留";
}

std::string SmartCleanTexts::stayedLine(const std::string& path, const std::string& home,
                                        const std::optional<std::string>& reason, AppResolvedLanguage language) {
    const bool english = isEnglishLanguage(language);
    // Named by the entry that stayed (the one inside a folder its cause names), from "~" on.
    const kit::ReceiptLineItem named = kit::ReceiptLines::failed(path, reason, home, language);
    // A missing reason is passed on as it is, so the text after the dash comes from ReceiptLines
    // in every case.
    return (english ? "Stayed: " : "保留：") + named.name + " — " + named.reason;
}

// `count` is the number of entries not listed: 5 stayed with 3 shown makes 2. Zero has no special
// case and would read "And 0 more stayed.", so the caller has to leave the line out then. The
// wording has no noun, so 1 needs no singular form.
std::string SmartCleanTexts::moreStayedLine(std::size_t count, AppResolvedLanguage language) {
    if (isEnglishLanguage(language)) return "And " + std::to_string(count) + " more stayed.";
    return "另有 " + std::to_string(count) + " 项保留。";
}

const LocalizedText& SmartCleanTexts::previewButtonTitle(bool hasReport) {
    static const LocalizedText first{"预览", "Preview"};
    static const LocalizedText again{"重新预览", "Re-preview"};
    return hasReport ? again : first;
}

// Differs from previewButtonTitle() only before the first report, where the host's action names
// what is previewed; afterwards both read "Re-preview".
const LocalizedText& SmartCleanTexts::primaryActionTitle(bool hasReport) {
    static const LocalizedText first{"预览清理项目", "Preview Cleanup Items"};
    static const LocalizedText again{"重新预览", "Re-preview"};
    return hasReport ? again : first;
}

const SmartCleanTexts::PageTexts& SmartCleanTexts::page() {
    // C++20 requires the designators in the order the members are declared, so a new text takes
    // the same position here as in PageTexts. The QML gadget SmartCleanPageTexts has the same ten
    // names and needs the new member too.
    static const PageTexts texts{
        .title = {"智能清理", "Smart Clean"},
        .subtitle = {"一次预览后完成复核、清理与结果确认；缓存、日志、浏览器残留与回收站内容都会进入统一流程。",
                     "Preview once, then review, clean, and confirm results. Caches, logs, browser leftovers, and "
                     "Trash contents share one flow."},
        .previewNote = {"预览不会删除任何内容。", "Preview does not delete anything."},
        .protectionList = {"保护名单", "Protection List"},
        .blockedAction = {"预览", "preview"},
        .progressTitle = {"扫描进度", "Scan Progress"},
        .reviewTitle = {"统一清理流程", "Unified Cleanup Flow"},
        .cancel = {"取消", "Cancel"},
        .contractTitle = {"清理说明", "About This Cleanup"},
        .contractSubtitle = {"检查以下 6 类残留", "Checks 6 categories of leftovers"},
    };
    return texts;
}

const std::vector<SmartCleanTexts::SymbolText>& SmartCleanTexts::checkedCategories() {
    // These six entries are what the hand-written 6 in page()'s contractSubtitle counts; adding or
    // removing one means changing that text in both languages.
    static const std::vector<SymbolText> categories{
        {{"用户缓存", "User Caches"}, "internaldrive"},
        {{"日志文件", "Log Files"}, "text.alignleft"},
        {{"网页临时数据", "Web Temp Data"}, "globe"},
        {{"崩溃诊断", "Crash Reports"}, "exclamationmark.triangle"},
        {{"开发缓存", "Developer Cache"}, "hammer"},
        {{"回收站", "Trash"}, "trash"},
    };
    return categories;
}

const std::vector<SmartCleanTexts::SymbolText>& SmartCleanTexts::safeguards() {
    // These lines describe behaviour that lives elsewhere, and nothing here checks them, so they
    // must be kept in step when that behaviour changes.
    static const std::vector<SymbolText> safeguards{
        {{"先预览再清理", "Preview before clean"}, "eye"},
        {{"可设置保护名单", "Protection list available"}, "checklist.checked"},
        {{"系统文件自动跳过", "System files skipped"}, "checkmark.shield"},
        {{"删除方式可在设置中更改", "Deletion mode is configurable in Settings"}, "gearshape"},
    };
    return safeguards;
}

}  // namespace sorvi::smartclean
