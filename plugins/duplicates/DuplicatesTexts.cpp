/*
 * Builds the wording of the Duplicates feature in English or Chinese from a fixed table, scan
 * reports, groups and counts. The composed sentences choose their language branch here and leave
 * English plurals to EnglishCount and sizes to SizeText, while whole phrases come out of the table
 * through fixed(). scopeDetail and emptyState read the same report counters, so a tile and the
 * empty panel describe one scan consistently. Nothing is kept between calls except constant static
 * texts, so the methods can be called in any order.
 */
#include "plugins/duplicates/DuplicatesTexts.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>

#include "core/app-previews/DuplicateGroup.h"
#include "core/app-previews/DuplicateScanReport.h"
#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/SizeText.h"

namespace sorvi::duplicates {

using scan::EnglishCount;

namespace {

// Whatever is not English takes the Chinese branch in the composed texts below, so a further
// language would need more than this test.
bool isEnglish(AppResolvedLanguage language) { return language == AppResolvedLanguage::English; }

// The last path component of the kept copy, for use inside a sentence: "/d/a.bin" gives "a.bin". A
// path without a slash is returned whole, since there rfind yields npos and no component can be
// cut off.
std::string keptName(const apppreviews::DuplicateGroup& group) {
    const std::size_t slash = group.keepPath.rfind('/');
    return slash == std::string::npos ? group.keepPath : group.keepPath.substr(slash + 1);
}

}  // namespace

// The enumerator's integer value is the table index, so the rows must stand in exactly the order
// of Fixed. PageTitle is 0 and EmptyPartial is 44, which gives the 45 rows. Inserting an
// enumerator in the middle without its row at the same place shifts every later text. A row too
// few still compiles and leaves the last entry empty, while a row too many does not compile.
const LocalizedText& DuplicatesTexts::fixed(Fixed text) {
    // A function-local static is built once, on first use and under the language's own locking, so
    // the returned reference stays valid until the program exits.
    static const std::array<LocalizedText, 45> table{{
        {"重复文件", "Duplicates"},
        {"找出内容完全相同的文件；同名不算重复。默认每组至少保留一个副本。",
         "Find files with identical content. Same names alone do not count. Each group keeps at least one copy by default."},
        {"精确内容重复", "Exact Content Duplicates"},
        {"扫描只读取文件，不会改动内容；清理固定移到回收站。", "Scanning reads files only. Cleanup always moves items to Trash."},
        {"选择文件夹", "Choose Folder"},
        {"扫描", "scan"},
        {"扫描进度", "Scan Progress"},
        {"可随时取消；已确认的结果会保留。", "Cancel anytime. Confirmed results stay available."},
        {"扫描说明", "About This Scan"},
        {"只匹配内容完全一致的文件", "Only exact content matches count"},
        {"用户选择文件夹", "User-chosen folder"},
        {"排除系统与应用", "Excludes system & apps"},
        {"大小 → 指纹 → 哈希", "Size → fingerprint → hash"},
        {"每组至少保留 1 个", "Keep ≥ 1 per group"},
        {"默认保留：优先你选择的扫描根内路径、较新修改时间、较短路径。可在每组中改写选择。",
         "Default keep: prefer paths under the scan root, newer modification dates, then shorter paths. You can change "
         "selections per group."},
        {"重复组", "Groups"},
        {"预计可回收", "Reclaimable"},
        {"按独立占用估算", "Estimated from unique allocations"},
        {"已检查文件", "Files Checked"},
        {"范围完整", "Scope readable"},
        {"没有发现完全重复的文件", "No Exact Duplicates Found"},
        {"扫描已取消。可以调整范围后重新扫描。", "The scan was cancelled. Adjust the scope and scan again."},
        {"所选范围内没有内容完全一致的文件组。", "There are no groups of identical file content in this scope."},
        {"重复组", "Duplicate Groups"},
        {"移到回收站", "Move to Trash"},
        {"移到回收站？", "Move to Trash?"},
        {"取消", "Cancel"},
        {"保留", "Keep"},
        {"保留这一份", "Keep This"},
        {"改为保留这一份，其余副本可移到回收站", "Keep this copy instead; the others can move to Trash"},
        {"默认保留，不能整组清空", "Kept by default; the group cannot be emptied"},
        {"部分副本是和其他文件共用数据块的克隆（Btrfs、XFS 上的复制会这样），实际能释放的空间可能比显示的少。",
         "Some copies are clones that share disk blocks with other files (as copies on Btrfs and XFS can), so less "
         "space may be freed than shown."},
        {"快速查看", "Quick Look"},
        {"正在扫描重复文件", "Scanning for Duplicates"},
        {"按大小、指纹和完整内容哈希分阶段确认；可随时取消。",
         "Confirming by size, fingerprint, then full content hash. You can cancel anytime."},
        {"正在移到回收站", "Moving to Trash"},
        {"只会处理你确认的重复副本，每组至少保留一个文件。",
         "Only confirmed duplicate copies are moved. At least one file remains in each group."},
        {"选择要扫描重复文件的文件夹。系统目录、应用程序文件夹和照片库内部不会进入结果。",
         "Choose a folder to scan for exact duplicates. System folders, application folders, and photo libraries are excluded."},
        {"扫描重复文件", "Scan Duplicates"},
        {"按完整内容找出重复文件，每组至少保留一个。",
         "Find files with identical content and keep at least one in each group."},
        {"你选择的文件夹里的文件内容，用来计算哈希", "File contents in the folders you choose, to compute hashes"},
        {"没有检查任何文件", "Nothing Was Checked"},
        {"重复文件扫描不进入系统文件夹，而这个文件夹里没有其他可比较的文件。请选择你自己的文件夹。",
         "Duplicate scans leave system folders out, and this folder has no other files to compare. Choose a folder of "
         "your own."},
        {"无法读取这个文件夹，没有比较任何文件。请确认它存在并且可以读取，然后重新扫描。",
         "The folder could not be read, so no file was compared. Make sure it exists and can be read, then scan again."},
        {"已检查的文件里没有内容完全一致的文件组，但这个文件夹有一部分没有检查（见「已检查文件」）。",
         "No identical file content among the files checked, but part of this folder was not checked (see Files "
         "Checked)."},
    }};
    // The index is not range-checked, so the argument must be a declared enumerator and not an
    // arbitrary cast integer.
    return table[static_cast<std::size_t>(text)];
}

// Both titles are static because the caller receives a reference, which must outlive the call.
const LocalizedText& DuplicatesTexts::scanButtonTitle(bool hasReport) {
    static const LocalizedText scan{"开始扫描", "Scan"};
    static const LocalizedText rescan{"重新扫描", "Rescan"};
    return hasReport ? rescan : scan;
}

// The conditional binds more loosely than +, so the Chinese suffix belongs to the second branch
// alone.
std::string DuplicatesTexts::extraCopies(int count, AppResolvedLanguage language) {
    return isEnglish(language) ? EnglishCount::text(count, "extra copy", "extra copies") : std::to_string(count) + " 个多余副本";
}

// Collects up to three parts in a fixed order: unreadable directories, system folders, iCloud-only
// files. A count below 1 adds nothing, and a separator is written only when an earlier part
// exists, so there is never a leading "; ". With counts 1, 1 and 0 the English result is "1
// unreadable directory; 1 system folder left out".
std::string DuplicatesTexts::scopeDetail(const apppreviews::DuplicateScanReport& report, AppResolvedLanguage language) {
    const bool english = isEnglish(language);
    std::string out;
    if (report.inaccessibleDirectoryCount >= 1) {
        const auto unreadable = report.inaccessibleDirectoryCount;
        out = english ? EnglishCount::text(unreadable, "unreadable directory", "unreadable directories")
                      : std::to_string(unreadable) + " 个目录不可读";
    }
    if (report.excludedSystemFolderCount >= 1) {
        if (!out.empty()) out += english ? "; " : "；";
        out += english ? EnglishCount::text(report.excludedSystemFolderCount, "system folder", "system folders") + " left out"
                       : "跳过 " + std::to_string(report.excludedSystemFolderCount) + " 个系统文件夹";
    }
    if (report.cloudOnlySkippedCount >= 1) {
        if (!out.empty()) out += english ? "; " : "；";
        // The pronoun has to agree with the count as the noun does: 1 file gives "would download
        // it", 3 files give "would download them".
        out += english ? "Skipped " + EnglishCount::text(report.cloudOnlySkippedCount, "iCloud-only file", "iCloud-only files") +
                             " (comparing would download " + EnglishCount::noun(report.cloudOnlySkippedCount, "it", "them") + ")"
                       : "跳过 " + std::to_string(report.cloudOnlySkippedCount) + " 个仅在 iCloud 的文件（比较需要先下载）";
    }
    // An empty string means that none of the three counters was raised, and that alone earns the
    // "Scope readable" wording.
    return out.empty() ? fixed(Fixed::ScopeReadable).in(language) : out;
}

// The checks run from the most specific answer to the most general, and their order matters.
// Cancellation comes first, so a cancelled scan that visited nothing is not reported as an
// unreadable folder. The complete answer comes last and is reached only when nothing was
// cancelled, unreadable, left out or skipped.
DuplicatesTexts::EmptyState DuplicatesTexts::emptyState(const apppreviews::DuplicateScanReport& report,
                                                       AppResolvedLanguage language) {
    const auto in = [language](Fixed text) { return fixed(text).in(language); };
    if (report.isCancelled) return {in(Fixed::EmptyTitle), in(Fixed::EmptyCancelled), "checkmark.circle"};
    // Cloud-only files are not part of this flag: a scan with 0 visited files and 3 cloud-only
    // ones gets the partial answer below, not "Nothing Was Checked".
    const bool unread = report.inaccessibleDirectoryCount > 0 || report.excludedSystemFolderCount > 0;
    // Both conditions are needed. An empty but readable folder also has 0 visited files, and it
    // should fall through to the complete answer. When unreadable directories and system folders
    // occur together, the system folder explanation wins.
    if (report.visitedFiles == 0 && unread) {
        return {in(Fixed::NothingCheckedTitle),
                in(report.excludedSystemFolderCount > 0 ? Fixed::NothingCheckedSystem : Fixed::NothingCheckedUnreadable),
                "exclamationmark.triangle"};
    }
    if (unread || report.cloudOnlySkippedCount > 0) return {in(Fixed::EmptyTitle), in(Fixed::EmptyPartial), "info.circle"};
    return {in(Fixed::EmptyTitle), in(Fixed::EmptyComplete), "checkmark.circle"};
}

// The parentheses around the conditional make the size follow both languages; without them it
// would be appended to the Chinese text alone.
std::string DuplicatesTexts::groupsSubtitle(std::size_t groups, std::int64_t bytes, AppResolvedLanguage language) {
    return (isEnglish(language) ? EnglishCount::text(groups, "group", "groups") + " · Estimated reclaimable "
                                : std::to_string(groups) + " 组 · 预计可回收 ") +
           scan::SizeText::bytes(bytes);
}

// An empty selection yields no value rather than "0 selected", so the caller can tell that there
// is no detail to show.
std::optional<std::string> DuplicatesTexts::selectionDetail(std::size_t selected, AppResolvedLanguage language) {
    if (selected == 0) return std::nullopt;
    const std::string n = std::to_string(selected);
    return isEnglish(language) ? EnglishCount::text(selected, "duplicate copy", "duplicate copies") + " selected"
                               : "已选 " + n + " 项副本";
}

// Takes the count as given and has no special case for 0. The closing sentence about hard links
// explains why the estimate can be lower than the number of selected copies suggests.
std::string DuplicatesTexts::confirmationMessage(std::size_t selected, AppResolvedLanguage language) {
    const std::string n = std::to_string(selected);
    if (isEnglish(language)) {
        return "The selected " + EnglishCount::text(selected, "duplicate copy", "duplicate copies") +
               " will move to Trash. Each group keeps at least one file. A copy that is only another name for the "
               "kept file's data (a hard link) frees no space and is not counted.";
    }
    return "会把选中的 " + n + " 个重复副本移到回收站。每组已保留至少一个文件。只是同一份数据另一个名字的副本（硬链接）不会释放空间，也不计入可回收空间。";
}

std::string DuplicatesTexts::showMore(std::size_t more, AppResolvedLanguage language) {
    return isEnglish(language) ? "Show " + EnglishCount::text(more, "more group", "more groups") : "再显示 " + std::to_string(more) + " 组";
}

std::string DuplicatesTexts::copies(int count, AppResolvedLanguage language) {
    return isEnglish(language) ? EnglishCount::text(count, "copy", "copies") : std::to_string(count) + " 个副本";
}

// The second number counts distinct stored files, not paths, so it can be smaller than the number
// of copies when some of them are hard links.
std::string DuplicatesTexts::space(std::int64_t reclaimable, int uniqueIdentities, AppResolvedLanguage language) {
    const std::string size = scan::SizeText::bytes(reclaimable);
    const std::string unique = std::to_string(uniqueIdentities);
    return isEnglish(language) ? "Reclaimable " + size + " · " + EnglishCount::text(uniqueIdentities, "unique allocation", "unique allocations")
                               : "可回收 " + size + " · 独立占用 " + unique;
}

// Puts the recorded reason into words and does not weigh the copies again, so the sentence is as
// accurate as keepReason and keepPath are together. Both must therefore change in step when
// another copy is kept.
std::string DuplicatesTexts::keepReason(const apppreviews::DuplicateGroup& group, AppResolvedLanguage language) {
    using Reason = apppreviews::DuplicateKeepReason;
    const bool english = isEnglish(language);
    const std::string name = keptName(group);
    // There is no default branch, which lets compilers warn here when a new reason is added
    // without a sentence.
    switch (group.keepReason) {
    case Reason::PreferredRoot:
        return english ? "Keeping “" + name + "” by default: it is in the folder you chose to scan."
                       : "默认保留「" + name + "」：它在你选择扫描的文件夹里。";
    case Reason::Newest:
        return english ? "Keeping “" + name + "” by default: it was modified most recently."
                       : "默认保留「" + name + "」：修改时间最新。";
    case Reason::ShortestPath:
        return english ? "Keeping “" + name + "” by default: it has the shortest path, usually the original."
                       : "默认保留「" + name + "」：路径最短，通常是原始文件。";
    // No file is named here although keepPath may hold one, because a tie means that path is not a
    // decision.
    case Reason::Ambiguous:
        return english ? "These copies have the same modification time and path length, so there's no way to tell which "
                         "to keep. Nothing is selected until you choose Keep This."
                       : "这组副本的修改时间和路径长度都一样，看不出该留哪一份，所以默认不选。请先点「保留这一份」。";
    case Reason::UserChosen:
        return english ? "Keeping “" + name + "”: your choice." : "保留「" + name + "」：你选择的。";
    }
    // Reached only by a value outside the handled reasons; the caller then gets an empty line.
    return {};
}

// Formats in ICU's default time zone, so the same instant can read differently on two machines. If
// no formatter can be made, the result is the prefix with no date after it.
std::string DuplicatesTexts::modified(std::chrono::system_clock::time_point date, AppResolvedLanguage language) {
    const bool english = isEnglish(language);
    const icu::Locale locale = english ? icu::Locale("en_US") : icu::Locale("zh_Hans");
    // ICU calls do nothing when the status they receive already holds a failure, so it has to
    // start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    // Year, abbreviated month, day, hour (with the locale's day period where it uses one), minute.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString::fromUTF8("yMMMdjmm"), locale, status));
    std::string text;
    if (U_SUCCESS(status) && format) {
        // UDate counts milliseconds since the Unix epoch, whereas the clock's own tick may be
        // finer.
        const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
        icu::UnicodeString formatted;
        format->format(static_cast<UDate>(millis), formatted);
        // toUTF8String appends to its target, which is why the text starts out empty.
        formatted.toUTF8String(text);
    }
    return (english ? "Modified " : "修改于 ") + text;
}

// Joins the parts with ", " in both languages, for example "a.bin, Keep, <size>,
// ~/Downloads/a.bin" for the kept copy. The path is the caller's shown form, not the member's own,
// and it stays last, where the model tests look for it.
std::string DuplicatesTexts::rowLabel(const apppreviews::DuplicateFileMember& member, bool keptCopy,
                                      std::string_view shownPath, AppResolvedLanguage language) {
    std::string label = member.name();
    if (keptCopy) label += ", " + fixed(Fixed::KeepBadge).in(language);
    // The view is copied into a string first, because it cannot be appended with + directly.
    return label + ", " + scan::SizeText::bytes(member.byteCount) + ", " + std::string(shownPath);
}

const LocalizedText& DuplicatesTexts::markTooltip(bool keptCopy) {
    // Has the same words as Fixed::MoveToTrash but is a separate text, so rewording that entry
    // does not change this tooltip.
    static const LocalizedText trash{"移到回收站", "Move to Trash"};
    return keptCopy ? fixed(Fixed::KeptTooltip) : trash;
}

}  // namespace sorvi::duplicates
