/*
 * Builds the wording of the page in Chinese or English from counts, sizes and preview data. Fixed
 * texts come from one table indexed by an enum, and the others are joined together on each call.
 * Where a size is shown, the code first asks whether the scan was complete: if so it gives the
 * full capacity, otherwise a lower bound when some usage was observed, and failing that a plain
 * statement that the figure is missing. ProjectCleanupTotals does the summing for the subtitle
 * once, so that summaryLine can be called repeatedly without walking the report.
 */
#include "plugins/project-cleanup/ProjectCleanupTexts.h"

#include <algorithm>
#include <array>

#include "core/previews/DeveloperCleanupRules.h"
#include "core/previews/ProjectCleanupGrouping.h"
#include "core/previews/ProjectCleanupReport.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/SizeText.h"
#include "ui-kit/rules/CapacityTexts.h"

namespace sorvi::projectcleanup {

namespace {

// The choice is two-way throughout: whatever is not English gets the Chinese text.
bool isEnglish(AppResolvedLanguage language) { return language == AppResolvedLanguage::English; }

using scan::EnglishCount;

std::string sizeOf(std::int64_t bytes) { return scan::SizeText::bytes(bytes); }

// The disk usage of a capacity when it is known and not negative.
std::optional<std::int64_t> knownUsage(const scan::CapacitySummary& capacity) {
    return capacity.allocated.bytes();
}

}  // namespace

const LocalizedText& ProjectCleanupTexts::fixed(Fixed text) {
    // Rows are found by position, so their order must be that of the Fixed enum: PageTitle is row
    // 0 and ProjectToggleTip row 32. A text added in the middle of one needs the same place in the
    // other, and the array size must grow with it. Too few rows would still compile and leave
    // empty texts at the end, while a swapped pair would silently show the wrong words. The table
    // is built once, on the first call, and the returned references stay valid afterwards.
    static const std::array<LocalizedText, 33> table{{
        {"项目瘦身", "Project Cleanup"},
        {"按生态识别可重建产物：每条规则说明来源与重建方式；源码目录不会作为建议清理项。",
         "Finds regenerable artifacts by ecosystem, with source and rebuild notes. Source trees are never suggested "
         "by default."},
        {"还没瘦身过", "Not cleaned yet"},
        {"预览不会改动电脑，先确认范围再处理。", "Preview will not change your computer. Confirm scope first."},
        {"预览", "Preview"},
        {"重新扫描", "Rescan"},
        {"选择文件夹", "Choose Folder"},
        {"预览", "preview"},
        {"预览结果", "Preview Results"},
        {"预览项目文件", "Preview Project Files"},
        {"正在扫描项目目录，请稍等。", "Scanning the project folder, please wait."},
        {"正在移到回收站", "Moving to Trash"},
        {"正在处理选中的项目，请稍等。", "Processing the selected items, please wait."},
        {"预览项目文件", "Preview Project Files"},
        {"重新预览", "Re-preview"},
        {"移到回收站？", "Move to Trash?"},
        {"取消", "Cancel"},
        {"移到回收站", "Move to Trash"},
        {"当前范围里没有明显可整理的项目产物", "No obvious cleanup targets in this scope"},
        {"换一个项目目录再试试。", "Try another project folder."},
        {"需复核", "Review"},
        {"在文件管理器中显示", "Show in File Manager"},
        {"打开", "Open"},
        {"检查说明", "About This Scan"},
        {"target、build、bin、vendor 等仅在附近存在 Cargo.toml / package.json / .xcodeproj "
         "等标记时才会出现；源文件目录不会默认勾选。",
         "Names like target, build, bin, and vendor appear only near markers such as Cargo.toml / package.json / "
         ".xcodeproj. Source directories are never default-selected."},
        {"不自动删除", "No auto-delete"},
        {"逐项确认", "Confirm each"},
        {"移到回收站", "To Trash only"},
        {"可随时重建", "Rebuildable"},
        {"名称", "Name"},
        {"类型", "Type"},
        {"磁盘占用", "Disk usage"},
        {"选择这个项目里默认可清理的产物", "Select this project's artifacts that are safe by default"},
    }};
    // The index is not range-checked, so the argument must be one of the named Fixed values.
    return table[static_cast<std::size_t>(text)];
}

std::string ProjectCleanupTexts::lastCleanup(double lastScanDate, std::int64_t count, std::int64_t bytes,
                                             std::chrono::system_clock::time_point now, AppResolvedLanguage language) {
    // Written as a negated comparison so that a NaN date also reads as not cleaned yet; a test for
    // <= 0 would let it through to the conversion below.
    if (!(lastScanDate > 0)) return fixed(Fixed::NotCleanedYet).in(language);
    // The stored date counts seconds from the system clock's epoch, with fractions. It goes
    // through a floating-point duration first and is then cut to the clock's own tick, because a
    // time_point does not take a double directly.
    const auto date = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(lastScanDate)));
    // relativeTime takes a language preference and not the resolved language, so the language is
    // mapped here. Both must agree, or the relative time would stand in one language inside a
    // sentence of the other.
    const std::string when = scan::AppDateFormatting::relativeTime(
        date, now, scan::RelativeUnitsStyle::Short,
        isEnglish(language) ? scan::AppLanguagePreference::English : scan::AppLanguagePreference::Chinese, {});
    if (isEnglish(language))
        return "Last cleanup " + when + " · moved " + EnglishCount::text(count, "item", "items") +
               " to Trash · disk usage " + sizeOf(bytes);
    return "上次瘦身 " + when + " · 移入回收站 " + std::to_string(count) + " 项 · 磁盘占用 " + sizeOf(bytes);
}

std::string ProjectCleanupTexts::idleText(std::optional<std::int64_t> idleDays, AppResolvedLanguage language) {
    if (!idleDays) return {};
    // A negative count, as from a change dated after now, is treated like 0 and never printed as a
    // number of days.
    if (*idleDays <= 0) return isEnglish(language) ? "Changed today" : "今天有变动";
    // 1 gives "Unchanged for 1 day" and 12 gives "Unchanged for 12 days"; Chinese needs no plural
    // form, so the bare number is enough.
    return isEnglish(language) ? "Unchanged for " + EnglishCount::text(*idleDays, "day", "days")
                               : std::to_string(*idleDays) + " 天没有变动";
}

bool ProjectCleanupTexts::idleIsLong(std::optional<std::int64_t> idleDays) noexcept {
    // An unknown day count is not long. The limit is inclusive: 29 is false, 30 is true.
    return idleDays && *idleDays >= 30;
}

std::string ProjectCleanupTexts::countAndSize(std::size_t entries, std::int64_t bytes, AppResolvedLanguage language) {
    return (isEnglish(language) ? EnglishCount::text(entries, "item", "items") : std::to_string(entries) + " 项") +
           " · " + sizeOf(bytes);
}

std::string ProjectCleanupTexts::projectLabel(const previews::PurgeProjectGroup& group, std::int64_t totalBytes,
                                              std::chrono::system_clock::time_point now, AppResolvedLanguage language) {
    return group.name() + ". " + idleText(group.idleDays(now), language) + ". " + sizeOf(totalBytes);
}

std::string ProjectCleanupTexts::selectionValue(ProjectSelection selection, AppResolvedLanguage language) {
    // There is no default case, so a compiler that warns about unhandled enum values can point
    // here when a selection state is added. None leaves the switch and takes the return below it.
    switch (selection) {
        case ProjectSelection::All: return isEnglish(language) ? "All selected" : "已全选";
        case ProjectSelection::Some: return isEnglish(language) ? "Partly selected" : "部分已选";
        case ProjectSelection::None: break;
    }
    return isEnglish(language) ? "Not selected" : "未选择";
}

std::string ProjectCleanupTexts::selectionSymbol(ProjectSelection selection) {
    switch (selection) {
        case ProjectSelection::All: return "checkmark.circle.fill";
        case ProjectSelection::Some: return "minus.circle.fill";
        case ProjectSelection::None: break;
    }
    return "circle";
}

// Fills just one of the two capacities: capacity for a complete report, observed for an incomplete
// one. The other keeps its default value, so readers must look at complete before choosing which
// to use.
ProjectCleanupTotals ProjectCleanupTotals::of(const previews::PurgePreviewReport& report) {
    // The figures count what the page offers: an entry its road refuses is left out.
    // Copied only when one is locked: the entries hold every file their scan counted.
    const bool anyLocked = std::any_of(report.entries.begin(), report.entries.end(),
                                       [](const auto& entry) { return entry.removalRefusal.has_value(); });
    previews::PurgePreviewReport offered;
    if (anyLocked) {
        // Only this flag and the offered entries are carried over; the other fields of the copy
        // keep their defaults. A field that isComplete, capacity or observedCapacity comes to
        // depend on must be copied here too, or the totals would differ as soon as one entry is
        // locked.
        offered.discoveryIsComplete = report.discoveryIsComplete;
        for (const auto& entry : report.entries) {
            if (!entry.removalRefusal) offered.entries.push_back(entry);
        }
    }
    // Both sides are lvalues of the same type, so this binds to one of them without copying the
    // report. The filtered report is declared outside the if above because this reference is used
    // until the end of the function.
    const previews::PurgePreviewReport& counted = anyLocked ? offered : report;
    ProjectCleanupTotals totals;
    totals.entries = counted.entries.size();
    totals.complete = counted.isComplete();
    if (totals.complete) {
        totals.capacity = counted.capacity();
    } else {
        totals.observed = counted.observedCapacity();
    }
    return totals;
}

std::string ProjectCleanupTexts::summaryLine(std::size_t groups, const previews::PurgePreviewReport& report,
                                             AppResolvedLanguage language) {
    // Sums the whole report again on each call; code that shows the line often should keep the
    // totals and use the overload below.
    return summaryLine(groups, ProjectCleanupTotals::of(report), language);
}

std::string ProjectCleanupTexts::summaryLine(std::size_t groups, const ProjectCleanupTotals& totals,
                                             AppResolvedLanguage language) {
    const bool english = isEnglish(language);
    const std::size_t entries = totals.entries;
    // The project count is printed as the caller gives it, while the item count comes from the
    // totals and leaves locked entries out. Two groups with five offered entries start the line
    // with "2 projects · 5 items · ", and one of the three endings below completes it.
    std::string line = english ? EnglishCount::text(groups, "project", "projects") + " · " +
                                     EnglishCount::text(entries, "item", "items") + " · "
                               : std::to_string(groups) + " 个项目 · " + std::to_string(entries) + " 项 · ";
    if (totals.complete) return line + kit::CapacityTexts::summaryDetail(totals.capacity, language);
    // An incomplete scan can only give a lower bound, hence "at least", and no reclaimable figure
    // is derived from it.
    if (const auto observed = knownUsage(totals.observed)) {
        return line + (english ? "Incomplete scan · At least " + sizeOf(*observed) +
                                     " disk usage observed · Estimated reclaimable unavailable"
                               : "扫描未完整 · 已统计磁盘占用至少 " + sizeOf(*observed) + " · 预计可释放不可用");
    }
    return line + (english ? "Incomplete scan · Capacity unavailable" : "扫描未完整 · 容量不可用");
}

std::string ProjectCleanupTexts::entrySize(const previews::PurgePreviewEntry& entry, AppResolvedLanguage language) {
    // A complete entry hands over the measurement itself and not a byte count, so CapacityTexts
    // also decides the wording when the usage is unknown. The observed usage is consulted only for
    // incomplete entries.
    if (entry.isComplete) return kit::CapacityTexts::measurementDetail(entry.capacity().allocated, language);
    if (const auto observed = knownUsage(entry.observedCapacity()))
        return (isEnglish(language) ? "At least " : "至少 ") + sizeOf(*observed);
    return isEnglish(language) ? "Incomplete" : "未完整";
}

std::optional<std::string> ProjectCleanupTexts::entryExplanation(const previews::PurgePreviewEntry& entry,
                                                                 const previews::DeveloperCleanupRule* rule,
                                                                 AppResolvedLanguage language) {
    // A known rule wins over the counts, even when the entry has both.
    if (rule != nullptr) {
        return isEnglish(language) ? rule->sourceEN + " · " + rule->regenerateEN
                                   : rule->sourceZH + " · " + rule->regenerateZH;
    }
    // The line is dropped only when both counts are missing. If one is known the other is written
    // as 0: 12 files without a folder count give "12 files / 0 folders".
    if (!entry.fileCount && !entry.directoryCount) return std::nullopt;
    const std::int64_t files = entry.fileCount.value_or(0);
    const std::int64_t folders = entry.directoryCount.value_or(0);
    return isEnglish(language)
               ? EnglishCount::text(files, "file", "files") + " / " + EnglishCount::text(folders, "folder", "folders")
               : std::to_string(files) + " 文件 / " + std::to_string(folders) + " 文件夹";
}

std::string ProjectCleanupTexts::entryLabel(const previews::PurgePreviewEntry& entry, AppResolvedLanguage language) {
    // Takes the size from entrySize, so the spoken label says the same as the size column,
    // including "At least" and "Incomplete".
    return entry.name + ". " + entry.target + ". " + entrySize(entry, language) + ". " + entry.path;
}

std::string ProjectCleanupTexts::singleConfirmation(const previews::PurgePreviewEntry& entry,
                                                    AppResolvedLanguage language) {
    const bool english = isEnglish(language);
    std::string detail;
    // Each branch leaves its detail without a final full stop, because the closing sentence
    // appended at the end begins with one.
    if (entry.isComplete) {
        detail = kit::CapacityTexts::selectionDetail(entry.capacity(), language);
    } else if (const auto observed = knownUsage(entry.observedCapacity())) {
        detail = english ? "The scan is incomplete; at least " + sizeOf(*observed) +
                               " of disk usage was observed, and estimated reclaimable space is unavailable"
                         : "扫描未完整；已统计磁盘占用至少 " + sizeOf(*observed) + "，预计可释放不可用";
    } else {
        detail = english ? "The scan is incomplete; disk usage and estimated reclaimable space are unavailable"
                         : "扫描未完整；磁盘占用和预计可释放均不可用";
    }
    return entry.path + "\n" + detail +
           (english ? ". Moving to Trash does not mean space was immediately reclaimed." : "。移入回收站不代表已立即释放空间。");
}

std::string ProjectCleanupTexts::batchConfirmation(std::size_t count, const scan::CapacitySummary& capacity,
                                                   AppResolvedLanguage language) {
    // Completeness is not examined here, unlike in singleConfirmation: the wording follows from
    // the given capacity alone, so the caller must pass one that covers the same artifacts as the
    // count.
    const std::string detail = kit::CapacityTexts::selectionDetail(capacity, language);
    // The count steers both the noun and the start of the second sentence: 1 gives "1 project
    // artifact" and "It can be regenerated", 3 gives "3 project artifacts" and "They can all be
    // regenerated".
    if (isEnglish(language))
        return "The selected " + EnglishCount::text(count, "project artifact", "project artifacts") + " will move to Trash (" +
               detail + "). " + EnglishCount::noun(count, "It can", "They can all") +
               " be regenerated, but the next build or dependency install will take longer.";
    return "会把选中的 " + std::to_string(count) + " 项项目产物移到回收站（" + detail +
           "）。它们都能重新生成，但下次构建或安装依赖会慢一些。";
}

std::string ProjectCleanupTexts::explanationSubtitle(std::size_t ruleCount, AppResolvedLanguage language) {
    // Used by the Chinese text only; the English one has EnglishCount write the number together
    // with its noun.
    const std::string n = std::to_string(ruleCount);
    return isEnglish(language) ? EnglishCount::text(ruleCount, "rule", "rules") + " · ambiguous names need project markers"
                               : "共 " + n + " 条规则 · 模糊目录名需项目标记";
}

std::string ProjectCleanupTexts::ecosystemTitle(previews::DeveloperCleanupEcosystem ecosystem,
                                                AppResolvedLanguage language) {
    // The title is converted explicitly so that the caller receives a string of its own in either
    // language.
    return std::string(isEnglish(language) ? previews::titleEN(ecosystem) : previews::titleZH(ecosystem));
}

// Passes on the reference from matchKey without a copy, so use it only while the rule is alive.
const std::string& ProjectCleanupTexts::ruleTag(const previews::DeveloperCleanupRule& rule) { return rule.matchKey(); }

}  // namespace sorvi::projectcleanup
