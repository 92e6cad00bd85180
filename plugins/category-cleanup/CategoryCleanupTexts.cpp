/*
 * Builds the page's wording in Chinese or English from the state passed in. Per-category texts
 * come from one table indexed by display order, page-wide texts from another indexed by the Fixed
 * enum, and the status lines join counts, sizes and optional warnings with a middle dot. Only
 * constant tables are kept between calls, so a caller must ask again after a change of language or
 * state.
 */
#include "plugins/category-cleanup/CategoryCleanupTexts.h"

#include <array>

#include "core/previews/CategoryCleanupReport.h"
#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/ScanProgress.h"
#include "core/scan-model/SizeText.h"
#include "ui-kit/rules/CapacityTexts.h"

namespace sorvi::categorycleanup {

using scan::EnglishCount;

namespace {

using scan::CleanupDestination;

struct CategoryPresentation {
    LocalizedText title;
    LocalizedText description;
    LocalizedText empty;
    std::string_view symbol;
    std::string_view tint;
};

// In the order of the kinds (display order).
const std::array<CategoryPresentation, 8>& presentations() {
    // Each LocalizedText is Chinese first, then English. The rows do not name their kind, so a row
    // moved out of step with previews::displayIndex gives a category another one's texts without
    // an error.
    static const std::array<CategoryPresentation, 8> table{{
        {{"开发者", "Developer"},
         {"Cursor / VS Code 等编辑器和编程工具的可重建缓存。",
          "Regenerable caches of editors and coding tools such as Cursor and VS Code."},
         {"没有发现可列出的开发构建产物。", "No developer build artifacts were found."},
         "hammer.fill",
         "accent"},
        {{"创作者缓存", "Creator Caches"},
         {"DaVinci Resolve 等视频剪辑软件的可重建缓存与代理，以及视频、桌面和文档中的旧导出；不打开工程文件。",
          "Regenerable caches and proxies of video editors such as DaVinci Resolve, and old exports in Videos, "
          "Desktop, and Documents. Project files stay closed."},
         {"没有发现可列出的创作者缓存或代理媒体目录。", "No creator caches or proxy media folders were found."},
         "video.fill",
         "info"},
        {{"文档", "Documents"},
         {"文档、桌面和下载中的文件；应用程序和 AppImage 会自动跳过。",
          "Files in Documents, Desktop, and Downloads. Applications and AppImages are skipped."},
         {"文档、桌面和下载中没有可列出的文件。", "No files were found in Documents, Desktop, or Downloads."},
         "doc.fill",
         "quiet"},
        {{"音乐", "Music"},
         {"音乐目录等个人目录中的音频文件。", "Audio files in Music and your other personal folders."},
         {"音乐目录等个人目录中没有可列出的音频文件。", "No audio files were found in Music or your other personal folders."},
         "music.note",
         "danger"},
        {{"视频", "Videos"},
         {"视频和图片目录等个人目录中的视频文件。", "Video files in Videos, Pictures, and your other personal folders."},
         {"视频和图片目录等个人目录中没有可列出的视频。",
          "No videos were found in Videos, Pictures, or your other personal folders."},
         "film.fill",
         "danger"},
        {{"照片", "Photos"},
         {"图片目录等个人目录中的照片。", "Photos in Pictures and your other personal folders."},
         {"图片目录等个人目录中没有可列出的照片。", "No photos were found in Pictures or your other personal folders."},
         "photo.on.rectangle.angled",
         "amber"},
        {{"邮件", "Mail"},
         {"邮件下载的附件；邮件数据库和邮件正文不会被列出。",
          "Downloaded mail attachments. Mail databases and messages are never listed."},
         {"没有发现已下载的邮件附件。", "No downloaded mail attachments were found."},
         "envelope.fill",
         "info"},
        {{"其他", "Other"},
         {"无法可靠识别类型的文件；不会为了分类而猜测。",
          "Files whose type cannot be identified reliably. Sorvi does not guess."},
         {"没有发现无法识别类型的文件。", "No files with an unknown type were found."},
         "questionmark.folder.fill",
         "quiet"},
    }};
    return table;
}

const CategoryPresentation& presentation(CategoryCleanupKind kind) {
    // Index 0 is the Developer row and 7 the Other row. at() throws std::out_of_range outside that
    // range; a negative index becomes a huge size_t in the cast and is caught too.
    return presentations().at(static_cast<std::size_t>(previews::displayIndex(kind)));
}

bool isEnglish(AppResolvedLanguage language) { return language == AppResolvedLanguage::English; }

std::string itemsText(std::int64_t count, AppResolvedLanguage language) {
    return isEnglish(language) ? EnglishCount::text(count, "item", "items") : std::to_string(count) + " 项";
}

}  // namespace

const LocalizedText& CategoryCleanupTexts::title(CategoryCleanupKind kind) { return presentation(kind).title; }
const LocalizedText& CategoryCleanupTexts::description(CategoryCleanupKind kind) {
    return presentation(kind).description;
}
const LocalizedText& CategoryCleanupTexts::emptyMessage(CategoryCleanupKind kind) { return presentation(kind).empty; }
std::string_view CategoryCleanupTexts::symbol(CategoryCleanupKind kind) { return presentation(kind).symbol; }
std::string_view CategoryCleanupTexts::tint(CategoryCleanupKind kind) { return presentation(kind).tint; }

std::string CategoryCleanupTexts::tabStatus(const previews::CategoryCleanupSummary* summary, bool isScanning,
                                            AppResolvedLanguage language) {
    static const LocalizedText waiting{"等待扫描", "Waiting"};
    static const LocalizedText notScanned{"尚未扫描", "Not scanned"};
    // A missing summary is not a count of zero: a scanned category that found nothing still shows
    // its size and zero items.
    if (summary == nullptr) return (isScanning ? waiting : notScanned).in(language);
    return summary->sizeText() + " · " + itemsText(summary->discoveredCount, language);
}

std::string CategoryCleanupTexts::summaryLine(const previews::CategoryCleanupSummary& summary,
                                              scan::CleanupDestination method, AppResolvedLanguage language) {
    // Takes the same road as CategoryCleanupRules::offeredPaths, so the capacity and the
    // selectable rows are judged alike.
    const scan::CapacitySummary offered = summary.offered(previews::destination(summary.kind, method));
    std::string line = itemsText(summary.discoveredCount, language) + " · " +
                       kit::CapacityTexts::summaryDetail(offered, language);
    // The line opens with the discovered count, while this suffix gives the number of entries in
    // the list. A truncated summary with 1200 discovered and 500 entries starts with the 1200 and
    // adds "Showing the largest 500".
    if (summary.isTruncated()) {
        const std::string listed = std::to_string(summary.entries.size());
        line += isEnglish(language) ? " · Showing the largest " + listed : " · 显示最大的 " + listed + " 项";
    }
    // Independent of truncation, so both suffixes can appear, in this order. A single unreadable
    // root is enough to put the totals in doubt.
    if (summary.inaccessibleRootCount > 0) {
        line += isEnglish(language) ? " · Some locations were unreadable; totals may be incomplete"
                                    : " · 部分位置无法读取，合计可能不完整";
    }
    return line;
}

CategoryReviewArea CategoryCleanupTexts::reviewArea(const previews::CategoryCleanupSummary* summary, bool running) {
    // The summary is tested before `running`, so during a scan a category that already has its
    // summary shows it, and only those without one wait.
    if (summary == nullptr) return running ? CategoryReviewArea::Waiting : CategoryReviewArea::ChooseCategory;
    return summary->entries.empty() ? CategoryReviewArea::Empty : CategoryReviewArea::List;
}

const std::string& CategoryCleanupTexts::emptyStateText(const previews::CategoryCleanupSummary& summary,
                                                        AppResolvedLanguage language) {
    static const LocalizedText unreadable{
        "部分位置当前无法读取；请确认你的账户可以读取这些位置后重试。",
        "Some locations could not be read. Check that your account can read them, then try again."};
    // Tested first, because "nothing was found" would be misleading when part of the category
    // could not be read. One such root among readable ones is enough.
    if (summary.inaccessibleRootCount > 0) return unreadable.in(language);
    return emptyMessage(summary.kind).in(language);
}

std::string CategoryCleanupTexts::headline(bool running, double lastScanDate, std::chrono::system_clock::time_point now,
                                           AppResolvedLanguage language) {
    if (running) return isEnglish(language) ? "Scanning Categories" : "正在扫描分类";
    // The negated comparison makes NaN count as never scanned, along with zero and negative
    // values; `lastScanDate <= 0` would let NaN through to the conversion below.
    if (!(lastScanDate > 0)) return isEnglish(language) ? "Not scanned yet" : "还没有扫描过";
    // lastScanDate is in seconds from the system clock's epoch and may have a fraction: 90.5
    // becomes the point 90.5 seconds after it. The cast is explicit because a floating-point
    // duration does not convert implicitly to integer clock ticks.
    const auto date = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(lastScanDate)));
    // The page's language, not the process's: the line is built for the language asked for.
    const std::string when = scan::AppDateFormatting::relativeTime(
        date, now, scan::RelativeUnitsStyle::Short,
        isEnglish(language) ? scan::AppLanguagePreference::English : scan::AppLanguagePreference::Chinese, {});
    // The parentheses matter: + binds tighter than ?:, so without them the English line would lose
    // the time.
    return (isEnglish(language) ? "Last scanned " : "上次扫描 ") + when;
}

std::string CategoryCleanupTexts::detailLine(bool running, const scan::ScanProgress& progress,
                                             AppResolvedLanguage language) {
    // `progress` is not read when idle, so its counts from an earlier scan cannot show up here.
    if (!running) return fixed(Fixed::IdleDetail).in(language);
    const std::string scanned = std::to_string(progress.scannedItems());
    const std::string found = std::to_string(progress.discoveredItems());
    const std::string size = scan::SizeText::bytes(progress.discoveredBytes());
    if (isEnglish(language)) {
        // The scanned items are whole categories here, the discovered ones what was found in them:
        // 3 and 12 give "Scanned 3 categories · Found 12 items" and then the size.
        return "Scanned " + EnglishCount::text(progress.scannedItems(), "category", "categories") + " · Found " +
               EnglishCount::text(progress.discoveredItems(), "item", "items") + " · " + size;
    }
    return "已扫 " + scanned + " 类 · 发现 " + found + " 项 · " + size;
}

const LocalizedText& CategoryCleanupTexts::scanButtonTitle(bool hasReport) {
    static const LocalizedText before{"扫描分类", "Scan Categories"};
    static const LocalizedText after{"重新扫描", "Rescan"};
    return hasReport ? after : before;
}

// Differs from scanButtonTitle only while there is no report: "Scan" here, the longer "Scan
// Categories" there.
const LocalizedText& CategoryCleanupTexts::primaryActionTitle(bool hasReport) {
    static const LocalizedText before{"开始扫描", "Scan"};
    static const LocalizedText after{"重新扫描", "Rescan"};
    return hasReport ? after : before;
}

const LocalizedText& CategoryCleanupTexts::destructiveTitle(CleanupDestination destination) {
    static const LocalizedText trash{"移到回收站", "Move to Trash"};
    static const LocalizedText permanent{"直接删除", "Delete Permanently"};
    // Only Trash gets the recoverable wording; every other destination falls to the permanent one.
    // confirmationTitle, confirmationMessage and removalTaskTitle split the same way and must stay
    // in step, or the button, the question and the running task would name different actions.
    return destination == CleanupDestination::Trash ? trash : permanent;
}

const LocalizedText& CategoryCleanupTexts::confirmationTitle(CleanupDestination destination) {
    static const LocalizedText trash{"移到回收站？", "Move to Trash?"};
    static const LocalizedText permanent{"直接删除？", "Delete Permanently?"};
    return destination == CleanupDestination::Trash ? trash : permanent;
}

std::string CategoryCleanupTexts::confirmationMessage(CleanupDestination destination, std::size_t count,
                                                      std::string_view selectionDetail, AppResolvedLanguage language) {
    const std::string n = std::to_string(count);
    // Copied into a std::string so that it can be joined with +. The detail becomes a sentence of
    // its own and gets its full stop below, so it must come without one.
    const std::string d(selectionDetail);
    // Both Trash texts say that space does not grow at once, since trashed files still occupy the
    // disk until the Trash is emptied.
    if (destination == CleanupDestination::Trash) {
        if (isEnglish(language)) {
            return "The selected " + EnglishCount::text(count, "item", "items") + " will move to Trash. " + d +
                   ". Moving to Trash does not immediately increase available space.";
        }
        return "会把选中的 " + n + " 项移到回收站。" + d + "。移入回收站不会立即增加可用空间。";
    }
    if (isEnglish(language)) {
        return "The selected " + EnglishCount::text(count, "item", "items") +
               " will be permanently deleted and cannot be restored from Trash. " + d + ".";
    }
    return "会直接删除选中的 " + n + " 项，无法从回收站恢复。" + d + "。";
}

const LocalizedText& CategoryCleanupTexts::removalTaskTitle(CleanupDestination destination) {
    static const LocalizedText trash{"正在移到回收站", "Moving to Trash"};
    static const LocalizedText permanent{"正在删除", "Deleting"};
    return destination == CleanupDestination::Trash ? trash : permanent;
}

const LocalizedText& CategoryCleanupTexts::fixed(Fixed text) {
    // Rows follow the order of the Fixed enum, whose value is the index: IdleDetail is 2 and takes
    // the third row, which detailLine shows when no scan runs. A new text must go to the same
    // place in both, and the array size must grow with it, or the later texts shift to the wrong
    // places.
    static const std::array<LocalizedText, 17> table{{
        {"分类清理", "Category Cleanup"},
        {"按常用存储分类整理个人文件；应用程序统一在“卸载应用”中处理。",
         "Review personal files by familiar storage categories. Applications remain in Uninstall Apps."},
        {"只统计 Sorvi 可以安全展示的内容，扫描不会改动文件。",
         "Only items Sorvi can safely present are counted. Scanning changes nothing."},
        {"扫描", "scan"},
        {"扫描进度", "Scan Progress"},
        {"可随时取消；已完成的分类会先显示出来。", "Cancel anytime. Finished categories appear as they complete."},
        {"选择一个分类", "Choose a Category"},
        {"扫描后会在这里列出可整理的项目。", "Safely manageable items will appear here after a scan."},
        {"先扫描存储分类", "Scan Storage Categories First"},
        {"不会扫描或列出应用程序，也不会自动删除任何内容。",
         "Applications are neither scanned nor listed, and nothing is deleted automatically."},
        {"等待这个分类…", "Waiting on This Category…"},
        {"上方会显示整体扫描进度；完成后会在这里列出可整理项目。",
         "Overall scan progress is above. Manageable items appear here when this category finishes."},
        {"没有可安全整理的项目", "No Safely Manageable Items"},
        {"正在扫描分类", "Scanning Categories"},
        {"会逐项显示结果，可随时取消；不会改动任何文件。",
         "Results appear as each category finishes. You can cancel anytime. No files will be changed."},
        {"正在处理选中的项目，请稍等。", "Processing the selected items, please wait."},
        {"取消", "Cancel"},
    }};
    // at() checks the range, so a value past Cancel, the last one, throws std::out_of_range
    // instead of reading beyond the table.
    return table.at(static_cast<std::size_t>(text));
}

}  // namespace sorvi::categorycleanup
