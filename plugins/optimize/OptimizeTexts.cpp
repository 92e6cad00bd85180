/*
 * Turns run results, counts and error reasons into the sentences of the Optimize page, and holds
 * its fixed wording. Functions that take a language return a finished string in it, while those
 * without one return a reference to a static text holding both languages, for the caller to choose
 * from. The one piece of real logic is resultLine, which collects fragments and joins them; the
 * error lines first pass their path and reason through SystemMessageText.
 */
#include "plugins/optimize/OptimizeTexts.h"

#include "core/app-previews/OptimizePreviewCatalog.h"
#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/ListSeparator.h"
#include "core/scan-model/SizeText.h"
#include "core/scan-model/SystemMessageText.h"

namespace sorvi::optimize {

using scan::EnglishCount;

namespace {

bool isEnglish(AppResolvedLanguage language) { return language == AppResolvedLanguage::English; }

// A catalogue step is named in the language asked for, whatever language the entry was made
// in; any other step keeps the name it came with.
std::string stepName(const OptimizePreviewEntry& entry, AppResolvedLanguage language) {
    // The lookup is by id and gives null for a step outside the catalogue.
    const auto* item = apppreviews::OptimizePreviewCatalog::item(entry.id);
    return item == nullptr ? entry.name : (language == AppResolvedLanguage::English ? item->enName : item->zhName);
}

// Keeps the order of the entries; the separator between names depends on the language.
std::string joinedNames(const std::vector<OptimizePreviewEntry>& entries, AppResolvedLanguage language) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(stepName(entry, language));
    return scan::joinedList(names, language);
}

}  // namespace

std::optional<std::string> OptimizeTexts::lastRunLine(double lastOptimizeDate, std::int64_t count,
                                                      std::chrono::system_clock::time_point now,
                                                      AppResolvedLanguage language) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // dates; a test for <= 0 would let NaN through to the cast below.
    if (!(lastOptimizeDate > 0)) return std::nullopt;
    // The stored date is seconds since the system clock's epoch, with a fraction. The cast drops
    // what is finer than the clock's tick, so 1.5 becomes one and a half seconds after the epoch.
    const auto date = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(lastOptimizeDate)));
    const std::string when = scan::AppDateFormatting::relativeTime(
        date, now, scan::RelativeUnitsStyle::Short,
        isEnglish(language) ? scan::AppLanguagePreference::English : scan::AppLanguagePreference::Chinese, {});
    // Only English needs the singular and plural forms; the Chinese measure word is the same for
    // every count.
    if (isEnglish(language)) return "Last optimized " + when + " · " + EnglishCount::text(count, "item", "items");
    return "上次优化 " + when + " · 执行 " + std::to_string(count) + " 项";
}

// Pieces come in a fixed order: completed, skipped, partial, failed with a cause, failed without
// one, unavailable. With three steps completed, one skipped and a step X failed without a
// shortfall, the English line is "Completed 3, skipped 1 safeguarded, X did not succeed."
std::string OptimizeTexts::resultLine(const LocalOptimizeResult& result, AppResolvedLanguage language) {
    const bool english = isEnglish(language);
    std::vector<std::string> pieces;
    const std::string completed = std::to_string(result.completed.size());
    // Added even when nothing completed, so the line has a beginning in every case; the other
    // pieces appear only when their list has entries.
    pieces.push_back(english ? "Completed " + completed : "已完成 " + completed + " 项");
    if (!result.skipped.empty()) {
        const std::string skipped = std::to_string(result.skipped.size());
        pieces.push_back(english ? "skipped " + skipped + " safeguarded" : "按保护项跳过 " + skipped + " 项");
    }
    // A step done in part says what went, what stayed and why; a failed step with a known cause
    // says it on its own; the other failed steps are named together.
    for (const auto& entry : result.partial) {
        // The shortfall is found by the entry's id, and null means no cause was recorded. The
        // first flag is true here for a step done in part and false for the failed steps below;
        // the last one asks for Chinese, hence the negation.
        if (const auto* shortfall = result.shortfallOf(entry.id)) {
            pieces.push_back(apppreviews::optimizeShortfallText(stepName(entry, language), *shortfall, true, !english));
        } else {
            pieces.push_back(stepName(entry, language) + (english ? " partly done" : " 只完成了一部分"));
        }
    }
    // Gathered first so that these steps share one ending: failures A and B give a single piece
    // naming both, not two pieces.
    std::vector<OptimizePreviewEntry> unexplained;
    for (const auto& entry : result.failed) {
        if (const auto* shortfall = result.shortfallOf(entry.id)) {
            pieces.push_back(apppreviews::optimizeShortfallText(stepName(entry, language), *shortfall, false, !english));
        } else {
            unexplained.push_back(entry);
        }
    }
    if (!unexplained.empty()) {
        pieces.push_back(joinedNames(unexplained, language) + (english ? " did not succeed" : " 没有成功"));
    }
    if (!result.unavailable.empty()) {
        pieces.push_back(joinedNames(result.unavailable, language) +
                         (english ? " not available on this system" : " 在此系统上不可用"));
    }
    std::string line;
    for (const auto& piece : pieces) {
        // The line is empty only before the first piece, so the separator falls between pieces and
        // never at the start.
        if (!line.empty()) line += english ? ", " : "，";
        line += piece;
    }
    return line + (english ? "." : "。");
}

const LocalizedText& OptimizeTexts::previewButtonTitle(bool hasReport) {
    static const LocalizedText before{"预览", "Preview"};
    static const LocalizedText after{"重新预览", "Re-preview"};
    return hasReport ? after : before;
}

// Before a report this title is longer than the page button's "Preview"; afterwards both return
// the same "Re-preview" text.
const LocalizedText& OptimizeTexts::primaryActionTitle(bool hasReport) {
    static const LocalizedText before{"预览优化项目", "Preview Optimization Items"};
    return hasReport ? previewButtonTitle(true) : before;
}

std::string OptimizeTexts::contractSubtitle(std::size_t steps, AppResolvedLanguage language) {
    const std::string count = std::to_string(steps);
    return isEnglish(language) ? EnglishCount::text(steps, "step", "steps") : "共 " + count + " 项";
}

// The pronoun follows the count as well as the noun: one entry reads "1 item. You will confirm
// again before running it."
std::string OptimizeTexts::previewSubtitle(std::size_t entries, AppResolvedLanguage language) {
    const std::string count = std::to_string(entries);
    return isEnglish(language) ? EnglishCount::text(entries, "item", "items") + ". You will confirm again before running " +
                                     EnglishCount::noun(entries, "it", "them") + "."
                               : count + " 项，正式执行前仍会再次确认。";
}

// The verb is part of the singular and plural forms, so it agrees with the count: "1 custom item
// is", "2 custom items are".
std::string OptimizeTexts::customKeysLine(std::size_t count, AppResolvedLanguage language) {
    const std::string number = std::to_string(count);
    return isEnglish(language) ? EnglishCount::text(count, "custom item is", "custom items are") + " also preserved."
                               : "另外保留了 " + number + " 个自定义项。";
}

std::string OptimizeTexts::safeguardDetail(const OptimizeStep& step, AppResolvedLanguage language) {
    return isEnglish(language) ? "Skipped during optimization: " + step.description.en
                               : "优化执行时会跳过：" + step.description.zh;
}

// The text states that no step was run, so it fits only a run stopped before its first step.
std::string OptimizeTexts::unreadableListForRun(const std::string& path, const std::string& reason,
                                                AppResolvedLanguage language) {
    const std::string place = scan::SystemMessageText::place(path);
    const std::string cause = scan::SystemMessageText::in(reason, language);
    return isEnglish(language) ? "The optimization safeguard list " + place + " cannot be read (" + cause +
                                     "). No step was run; fix or remove the list and try again."
                               : "无法读取优化保护项 " + place + "（" + cause + "）。没有执行任何步骤；请修复或移除该名单后重试。";
}

// The text says that saving is off but does not switch it off; the sheet showing it has to keep
// that true.
std::string OptimizeTexts::unreadableListForSheet(const std::string& path, const std::string& reason,
                                                  AppResolvedLanguage language) {
    const std::string place = scan::SystemMessageText::place(path);
    const std::string cause = scan::SystemMessageText::in(reason, language);
    return isEnglish(language) ? "The list " + place + " cannot be read (" + cause +
                                     "). Optimization will not run until it can be read; saving is off so it is not replaced."
                               : "无法读取名单 " + place + "（" + cause + "）。在能读取之前不会执行优化；为免覆盖，已停用保存。";
}

// Promises that the edits are still there, so the caller must keep them after the failed save.
std::string OptimizeTexts::saveFailed(const std::string& path, const std::string& reason, AppResolvedLanguage language) {
    const std::string place = scan::SystemMessageText::place(path);
    const std::string cause = scan::SystemMessageText::in(reason, language);
    return isEnglish(language) ? "Could not save " + place + " (" + cause + "). Your changes are still here."
                               : "无法保存 " + place + "（" + cause + "）。你的修改仍保留在这里。";
}

const LocalizedText& OptimizeTexts::previewTaskTitle() {
    static const LocalizedText text{"预览优化项目", "Preview Optimization Items"};
    return text;
}

// Borrows the start button's text, so the task and the button that starts it keep the same
// wording.
const LocalizedText& OptimizeTexts::runTaskTitle() { return page().startButton; }

const LocalizedText& OptimizeTexts::taskDetail() {
    static const LocalizedText text{"正在处理，请稍等。", "Working, please wait."};
    return text;
}

const OptimizeTexts::PageTexts& OptimizeTexts::page() {
    // The values are matched to the fields of PageTexts by position. All fields have the same
    // type, so a swapped or missing row still compiles and shows the wrong text. The two "Start
    // Optimizing" rows are separate fields: the fifth is startButton, the twelfth
    // confirmationTitle. Within each row Chinese comes first, then English.
    static const PageTexts texts{
        {"优化", "Optimize"},
        {"重置几个常见的系统缓存，解决网络解析或缩略图显示异常。不会让电脑变快，也不会删除你的文件。",
         "Reset a few common system caches to fix name resolution or thumbnail glitches. It won't speed up "
         "your computer and doesn't delete your files."},
        {"还没优化过", "Not optimized yet"},
        {"预览只展示会处理的内容，不会立刻改动电脑。",
         "Preview only shows what would be handled and does not change your computer right away."},
        {"开始优化", "Start Optimizing"},
        {"优化保护项", "Optimization Safeguards"},
        {"预览或优化", "preview or optimize"},
        {"预览结果", "Preview Results"},
        {"当前没有需要展示的优化内容", "No optimization items to show"},
        {"系统当前状态比较稳定。", "The system looks fairly stable right now."},
        {"优化说明", "About Optimization"},
        {"开始优化", "Start Optimizing"},
        {"确认后刷新系统服务、重建缓存并整理诊断数据。",
         "After confirmation, refresh services, rebuild caches, and organize diagnostics."},
        {"取消", "Cancel"},
        {"勾选后，优化执行时会跳过对应步骤。此名单仅用于优化，与清理保护名单无关。",
         "Checked items will be skipped during optimization. This list applies to optimization only and is separate "
         "from the cleanup protection list."},
        {"恢复默认", "Restore Defaults"},
        {"保存", "Save"},
    };
    return texts;
}

// The second value of each note is a symbol name, the same in both languages, and is not text to
// translate.
const std::vector<OptimizeTexts::SymbolText>& OptimizeTexts::contractNotes() {
    static const std::vector<SymbolText> notes{
        {{"先预览再执行", "Preview before run"}, "eye"},
        {{"可设置保护项", "Safeguards available"}, "slider.horizontal.3"},
        {{"不删除你的文件", "Your files are not deleted"}, "checkmark.shield"},
    };
    return notes;
}

}  // namespace sorvi::optimize
