/*
 * Supplies the wording of the space-history page in Chinese and English. Fixed texts live in one
 * table built on first use and looked up by name, or in static pairs handed out by reference, so
 * callers choose the language themselves. The remaining functions take a language where the
 * wording depends on it and build a new string, joining counts, sizes, relative times and failure
 * messages to short phrases. Nothing changes after its first initialisation, so calls need no
 * particular order.
 */
#include "plugins/space-history/SpaceHistoryTexts.h"

#include <map>

#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/SizeText.h"
#include "core/scan-model/SystemMessageText.h"

namespace sorvi::spacehistory {

using scan::EnglishCount;

namespace {

using Language = AppResolvedLanguage;

// The choice is two-way: a value other than English is treated as Chinese throughout this code.
bool isEnglish(Language language) { return language == Language::English; }

// Takes the Chinese text first and the English second, the same order as the pairs in the table.
// Swapping the arguments would compile and show the wrong language. The result is an owned string,
// so callers can append to it directly.
std::string pick(Language language, std::string_view zh, std::string_view en) {
    return std::string(isEnglish(language) ? en : zh);
}

std::string size(std::int64_t bytes) { return scan::SizeText::bytes(bytes); }

// Keys are views, which works because they point at string literals that live as long as the
// program; a key taken from a temporary string would dangle. Each name must appear once, since a
// map silently drops a second entry with the same key. The table is built on the first call, and
// the language guarantees that this happens once even when threads race for it.
const std::map<std::string_view, LocalizedText>& fixedTable() {
    static const std::map<std::string_view, LocalizedText> table{
        {"pageTitle", {"空间变化", "Space History"}},
        {"pageSubtitle",
         {"用本机快照回答“最近是谁占满了磁盘”，并用清理历史看效果趋势。数据只留在这台电脑。",
          "Local snapshots answer what filled the disk, and cleanup history shows effect trends. Data stays on this computer."}},
        {"coverage",
         {"快照覆盖桌面、文档、下载、影音、缓存、开发与用户应用等常用位置。",
          "Snapshots cover Desktop, Documents, Downloads, media, caches, developer paths, and user apps."}},
        {"recordDaily", {"每天自动记录", "Record daily"}},
        {"recordDailyHelp",
         {"Sorvi 开着时，每天在后台记录一次快照，不打扰你正在进行的操作。",
          "While Sorvi is open, record one snapshot a day in the background without interrupting what you're doing."}},
        {"recordSnapshot", {"记录快照", "Record Snapshot"}},
        {"recordBlockedAction", {"记录快照", "record a snapshot"}},
        {"recording", {"正在记录", "Recording"}},
        {"trendTitle", {"可用空间走势", "Available Space Trend"}},
        {"trendSubtitle", {"纵轴按这段时间的变化缩放，小幅涨跌也能看清。", "The axis is scaled to this window so small moves stay visible."}},
        {"available", {"可用空间", "Available"}},
        {"currentVolume", {"当前卷", "Current volume"}},
        {"windowChange", {"窗口变化", "Window Change"}},
        {"firstVsLatest", {"首尾快照对比", "First vs latest snapshot"}},
        {"volumeSize", {"卷容量", "Volume Size"}},
        {"thisDisk", {"本机磁盘", "This computer's disk"}},
        {"recordAnother",
         {"再记录一次快照后，这里会画出可用空间如何变化。", "Record another snapshot to see how available space moved."}},
        {"growthTitle", {"增长最多", "Largest Growth"}},
        {"noGrowthTitle", {"还没有可对比的变化", "No Comparable Changes Yet"}},
        {"noGrowthSubtitle",
         {"至少记录两次快照，并拉开一段时间后，这里会列出增长最多的位置。",
          "Record at least two snapshots spaced apart to see what grew the most."}},
        {"newTag", {"新增", "New"}},
        {"cleanupTitle", {"清理效果趋势", "Cleanup Effect Trends"}},
        {"cleanupSubtitle",
         {"观测到的可用空间变化是瞬时值；缓存再生后不会继续算作永久节省。",
          "Observed free-space changes are momentary. Regenerated caches are not counted as permanent savings."}},
        {"cleanups", {"清理次数", "Cleanups"}},
        {"thisWindow", {"当前窗口", "This window"}},
        {"succeededFailed", {"成功 / 失败项", "Succeeded / Failed"}},
        {"itemTotals", {"条目合计", "Item totals"}},
        {"observedFreed", {"观测释放", "Observed Freed"}},
        {"noCleanupTitle", {"还没有清理记录", "No Cleanup Records Yet"}},
        {"noCleanupSubtitle",
         {"完成一次智能清理、分类清理或其他清理后，这里会留下成功/失败与预计对比。",
          "After a Smart Clean, Category Cleanup, or other cleanup, success/failure and estimate comparisons appear here."}},
        {"privacyTitle", {"隐私与数据", "Privacy & Data"}},
        {"privacyText",
         {"只保存路径标识、大小、时间、类型和清理回执摘要。不会上传文件内容。",
          "Only path identifiers, sizes, times, kinds, and cleanup receipt summaries are stored. File contents are never "
          "uploaded."}},
        {"clearSnapshots", {"清除空间快照", "Clear Space Snapshots"}},
        {"clearCleanupHistory", {"清除清理历史", "Clear Cleanup History"}},
        {"exportCleanupHistory", {"导出清理历史", "Export Cleanup History"}},
        {"clearSnapshotsTitle", {"清除空间快照？", "Clear Space Snapshots?"}},
        {"clearSnapshotsMessage",
         {"会删除这台电脑上保存的全部空间快照。此操作不能撤销。",
          "All space snapshots stored on this computer will be deleted. This cannot be undone."}},
        {"clearCleanupTitle", {"清除清理历史？", "Clear Cleanup History?"}},
        {"clearCleanupMessage",
         {"会删除所有功能的清理记录。此操作不能撤销。", "The cleanup records of every feature will be deleted. This cannot be undone."}},
        {"clear", {"清除", "Clear"}},
        {"cancel", {"取消", "Cancel"}},
        {"ok", {"好", "OK"}},
        {"alertTitle", {"Sorvi", "Sorvi"}},
        {"time", {"时间", "Time"}},
        {"growth", {"增长", "Growth"}},
        {"location", {"位置", "Location"}},
        {"availableChart", {"可用空间走势图", "Available space trend chart"}},
        {"growthChart", {"增长最多位置对比图", "Largest growth comparison chart"}},
        {"freedChart", {"清理释放趋势图", "Cleanup freed-space chart"}},
        {"windowPicker", {"时间范围", "Time window"}},
    };
    return table;
}

}  // namespace

// An unknown name gives a null pointer, not an empty text, so callers must check before reading. A
// pointer that is found stays valid until the program ends, because the table is static and is
// never modified.
const LocalizedText* SpaceHistoryTexts::fixed(std::string_view name) {
    const auto& table = fixedTable();
    const auto found = table.find(name);
    return found == table.end() ? nullptr : &found->second;
}

// The names are gathered from the table itself, so a new entry shows up here without a second list
// to maintain. They come in the map's sorted order, not the order written above: "alertTitle"
// leads, although "pageTitle" is written first.
const std::vector<std::string_view>& SpaceHistoryTexts::fixedNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> all;
        // Copying the views is enough, as they refer to the literals and not to storage owned by
        // the map.
        for (const auto& [name, text] : fixedTable()) all.push_back(name);
        return all;
    }();
    return names;
}

// This text and the next two are static pairs outside the table, so fixed() does not find them
// under their method names and fixedNames() does not list them. Being static also keeps the
// returned reference valid.
const LocalizedText& SpaceHistoryTexts::recordingTitle() {
    static const LocalizedText text{"正在记录空间快照", "Recording Space Snapshot"};
    return text;
}

const LocalizedText& SpaceHistoryTexts::recordingDetail() {
    static const LocalizedText text{"只读取常用位置的占用，不会上传或删除文件。",
                                    "Measuring common locations only. Nothing is uploaded or deleted."};
    return text;
}

// Repeats the wording of the table's "recordSnapshot" entry. The two are separate objects, so a
// change to one has to be made in the other if they are to keep reading alike.
const LocalizedText& SpaceHistoryTexts::primaryActionTitle() {
    static const LocalizedText text{"记录快照", "Record Snapshot"};
    return text;
}

// The prefix carries its own separator, a full-width colon in Chinese and a colon with a space in
// English, so the message is appended without adding anything. The message goes through
// SystemMessageText with the same language as the prefix. The three methods after this one follow
// the same pattern.
std::string SpaceHistoryTexts::saveFailed(std::string_view message, Language language) {
    return pick(language, "无法保存空间快照：", "Could not save the space snapshot: ") + scan::SystemMessageText::in(message, language);
}

std::string SpaceHistoryTexts::clearSpaceFailed(std::string_view message, Language language) {
    return pick(language, "无法清除空间历史：", "Could not clear space history: ") + scan::SystemMessageText::in(message, language);
}

std::string SpaceHistoryTexts::clearCleanupFailed(std::string_view message, Language language) {
    return pick(language, "无法清除清理历史：", "Could not clear cleanup history: ") + scan::SystemMessageText::in(message, language);
}

std::string SpaceHistoryTexts::exportFailed(std::string_view message, Language language) {
    return pick(language, "无法导出清理历史：", "Could not export cleanup history: ") + scan::SystemMessageText::in(message, language);
}

std::string SpaceHistoryTexts::latestSnapshotLine(std::optional<std::chrono::system_clock::time_point> newest,
                                                  std::size_t count, std::chrono::system_clock::time_point now,
                                                  Language language) {
    // Returning here keeps the dereference of newest below valid. The count is ignored in this
    // case, even if it is not zero.
    if (!newest) return pick(language, "还没有快照", "No snapshots yet");
    // The date formatter takes a language preference, not a resolved language, so the choice is
    // translated back. This keeps the relative time in the same language as the words around it.
    const auto preference =
        isEnglish(language) ? scan::AppLanguagePreference::English : scan::AppLanguagePreference::Chinese;
    // The current time is the caller's argument and not read from the clock here, so the caller
    // decides the moment the age is measured from.
    const std::string relative =
        scan::AppDateFormatting::relativeTime(*newest, now, scan::RelativeUnitsStyle::Short, preference, {});
    // "total" follows the number without a noun, so one snapshot reads "1 total" and needs no
    // plural form.
    if (isEnglish(language)) return "Last snapshot " + relative + " · " + std::to_string(count) + " total";
    return "上次快照 " + relative + " · 共 " + std::to_string(count) + " 次";
}

// English needs a singular and a plural form and passes both to EnglishCount. Chinese uses the
// same measure word for every number, so the plain count is enough.
std::string SpaceHistoryTexts::growthSubtitle(std::size_t count, Language language) {
    if (isEnglish(language)) return "Versus window start · " + EnglishCount::text(count, "item", "items");
    return "相对窗口起点 · " + std::to_string(count) + " 项";
}

// Both languages put the number first, so only the tail is chosen. Each tail begins with its own
// space; without it the number would run into the words.
std::string SpaceHistoryTexts::capacitySamples(std::int64_t count, Language language) {
    return std::to_string(count) + pick(language, " 次有容量样本", " with capacity samples");
}

// Takes no language because the digits and the slash read the same in both: 3 and 1 give "3 / 1".
std::string SpaceHistoryTexts::succeededFailed(std::int64_t succeeded, std::int64_t failed) {
    return std::to_string(succeeded) + " / " + std::to_string(failed);
}

std::string SpaceHistoryTexts::estimate(const scan::AggregateReclaimable& value) {
    switch (value.kind()) {
        // Reading bytes() without a check relies on the exact and upper-bound kinds carrying a
        // value. The unavailable kind leaves the switch before its bytes are touched and ends at
        // the dash.
        case scan::AggregateReclaimable::Kind::Exact: return size(*value.bytes());
        case scan::AggregateReclaimable::Kind::UpperBound: return "≤ " + size(*value.bytes());
        case scan::AggregateReclaimable::Kind::Unavailable: break;
    }
    return "—";
}

// The recovery route decides first. The event's kind matters only when there is no route: a
// cleanup then reads "Permanent", while other kinds read "Not recoverable".
std::string SpaceHistoryTexts::recoveryLabel(const cleanup::CleanupHistoryEvent& event, Language language) {
    switch (event.recovery) {
        case cleanup::CleanupHistoryRecovery::Trash: return pick(language, "回收站", "Trash");
        case cleanup::CleanupHistoryRecovery::OriginalsKept: return pick(language, "原文件保留", "Originals kept");
        case cleanup::CleanupHistoryRecovery::PhotosRecentlyDeleted:
            return pick(language, "照片「最近删除」", "Photos Recently Deleted");
        case cleanup::CleanupHistoryRecovery::None: break;
    }
    if (event.kind == cleanup::CleanupHistoryKind::Cleanup) return pick(language, "直接删除", "Permanent");
    return pick(language, "不可恢复", "Not recoverable");
}

// Builds the line from left to right: the three counts, then one optional size, then the recovery
// label. An event that is not a cleanup and has no written bytes skips the size, as in "Succeeded
// 3 · Failed 1 · Skipped 2 · Originals kept".
std::string SpaceHistoryTexts::eventDetail(const cleanup::CleanupHistoryEvent& event, Language language) {
    const bool english = isEnglish(language);
    std::string text = (english ? "Succeeded " : "成功 ") + std::to_string(event.succeededCount) +
                       (english ? " · Failed " : " · 失败 ") + std::to_string(event.failedCount) +
                       (english ? " · Skipped " : " · 跳过 ") + std::to_string(event.skippedCount);
    if (event.kind == cleanup::CleanupHistoryKind::Cleanup) {
        text += english ? " · Est. " : " · 预计 ";
        // The estimate for the items that succeeded is preferred, and the estimate made beforehand
        // stands in when there is none. An unavailable estimate still leaves its label in place,
        // giving "Est. —".
        text += estimate(event.successfulEstimate.value_or(event.estimatedBytesBefore));
    } else if (event.bytesWritten) {
        text += (english ? " · Wrote " : " · 写入 ") + size(*event.bytesWritten);
    }
    return text + " · " + recoveryLabel(event, language);
}

// The returned view points at a literal, so it can be kept. The return after the switch covers a
// value outside the listed kinds, which is shown as a folder.
std::string_view SpaceHistoryTexts::kindSymbol(status::StorageHistoryKind kind) {
    switch (kind) {
        case status::StorageHistoryKind::directory: return "folder";
        case status::StorageHistoryKind::file: return "doc";
        case status::StorageHistoryKind::application: return "app";
        case status::StorageHistoryKind::project: return "hammer";
        case status::StorageHistoryKind::cache: return "internaldrive";
    }
    return "folder";
}

const LocalizedText& SpaceHistoryTexts::windowTitle(status::StorageHistoryWindow window) {
    // The three titles are static because the method returns a reference; plain locals would be
    // gone by the time the caller reads them.
    static const LocalizedText day{"最近一天", "Past Day"};
    static const LocalizedText week{"最近一周", "Past Week"};
    static const LocalizedText month{"最近一个月", "Past Month"};
    switch (window) {
        case status::StorageHistoryWindow::day: return day;
        case status::StorageHistoryWindow::week: return week;
        case status::StorageHistoryWindow::month: return month;
    }
    // A value outside the three windows falls back to the week's title.
    return week;
}

}  // namespace sorvi::spacehistory
