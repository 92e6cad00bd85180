/*
 * Builds the Chinese and English wording of the installer cleanup page. Constant texts are
 * returned as references to pairs held in function-local statics, the largest being a table
 * indexed by the Fixed enum; texts that carry a count, a size or a relative time are put together
 * as new strings for one language. Methods that take a report choose the sentence from its
 * entries, its inaccessible count or both. Nothing is remembered between calls, so the caller
 * passes in the current time, the language and the stored cleanup figures.
 */
#include "plugins/installers/InstallersTexts.h"

#include <array>

#include "core/app-previews/InstallerPreviewReport.h"
#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/SizeText.h"
#include "platform/TextFields.h"
#include "ui-kit/rules/CapacityTexts.h"
#include "ui-kit/rules/KitTexts.h"

namespace sorvi::installers {

namespace {

// Language choices here are two-way: whatever is not English gets the Chinese text.
bool isEnglish(AppResolvedLanguage language) { return language == AppResolvedLanguage::English; }

std::string decimal(std::int64_t value) { return std::to_string(value); }

using scan::EnglishCount;

}  // namespace

// The enumerator's value is the row number, so the rows must stand in the order of the enum:
// PageTitle is 0 and reads the first row, SizeColumn is 23 and reads "Disk usage". A row inserted
// without an enumerator at the same place shifts the texts after it.
const LocalizedText& InstallersTexts::fixed(Fixed text) {
    // Each pair is Chinese first, then English. The size equals the number of enumerators: a
    // surplus row does not compile, while a missing one does and leaves the last text empty.
    static const std::array<LocalizedText, 35> table{{
        {"安装包整理", "Installer Cleanup"},
        {"查找下载的安装包文件，帮你释放磁盘空间。", "Find downloaded installer files and help free disk space."},
        {"还没整理过", "Not cleaned yet"},
        {"预览只列出文件，不会改动电脑。", "Preview only lists files and does not change your computer."},
        {"选择文件", "Choose Files"},
        {"完成选择", "Done Selecting"},
        {"预览", "preview"},
        {"安装包列表", "Installer List"},
        {"扫描说明", "About This Scan"},
        {"文件类型", "File types"},
        {"不自动删除", "No auto-delete"},
        {"清理前确认", "Confirm first"},
        {"移到回收站", "To Trash only"},
        {"选择后可统一移到回收站。", "Selected files can be moved to Trash together."},
        {"当前没有发现明显可整理的安装包。", "No obvious installer files were found."},
        {"扫描未完整，未读取位置不计入合计。", "The scan is incomplete; unread locations are excluded from totals."},
        {"没有发现明显可整理的安装包", "No obvious installer files found"},
        {"下载、桌面和常见附件位置没有可列出的安装文件。",
         "There are no installer files to show in Downloads, Desktop, or common attachment locations."},
        {"扫描未完整", "Scan Incomplete"},
        {"部分位置未能在本次扫描中完整读取，请重试。", "Some locations were not fully read during this scan. Try again."},
        {"名称", "Name"},
        {"来源", "Source"},
        {"种类", "Type"},
        {"磁盘占用", "Disk usage"},
        {"按大小排序", "Sort by Size"},
        {"从大到小", "Descending"},
        {"从小到大", "Ascending"},
        {"移到回收站", "Move to Trash"},
        {"移到回收站？", "Move to Trash?"},
        {"取消", "Cancel"},
        {"预览安装包", "Preview Installer Files"},
        {"正在处理，请稍等。", "Working, please wait."},
        {"正在移到回收站", "Moving to Trash"},
        {"正在处理选中的项目，请稍等。", "Processing the selected items, please wait."},
        {"下载、桌面、文档、公共文件夹和 Telegram 等应用的下载文件夹里的安装包",
         "Installers in Downloads, the Desktop, Documents, the Public folder, and download folders of apps such as Telegram"},
    }};
    return table[static_cast<std::size_t>(text)];
}

const LocalizedText& InstallersTexts::scanButtonTitle(bool hasReport) {
    // Kept apart from the table, whose BlockedAction row has the same Chinese but a lower-case
    // English "preview".
    static const LocalizedText preview{"预览", "Preview"};
    static const LocalizedText rescan{"重新扫描", "Rescan"};
    return hasReport ? rescan : preview;
}

const LocalizedText& InstallersTexts::primaryActionTitle(bool hasReport) {
    static const LocalizedText repreview{"重新预览", "Re-preview"};
    // Before the first report the title is the scan task's own, so rewording that row changes
    // both.
    return hasReport ? repreview : fixed(Fixed::ScanTaskTitle);
}

std::optional<std::string> InstallersTexts::lastCleanupLine(double lastScanDate, std::int64_t count, std::int64_t bytes,
                                                            std::chrono::system_clock::time_point now,
                                                            AppResolvedLanguage language) {
    // The negated comparison also turns away NaN, for which "greater than" is false.
    if (!(lastScanDate > 0)) return std::nullopt;
    // The date is kept as fractional seconds, while the system clock counts whole ticks, so the
    // conversion needs an explicit cast and drops whatever is finer than one tick.
    const auto date = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(lastScanDate)));
    const std::string relative = kit::relativeTime(date, now);
    const std::string size = scan::SizeText::bytes(bytes);
    if (isEnglish(language)) {
        return "Last cleanup " + relative + " · moved " + EnglishCount::text(count, "file", "files") +
               " to Trash · disk usage " + size;
    }
    return "上次整理 " + relative + " · 移入回收站 " + decimal(count) + " 个 · 磁盘占用 " + size;
}

std::string InstallersTexts::headline(double lastScanDate, std::int64_t count, std::int64_t bytes,
                                      std::chrono::system_clock::time_point now, AppResolvedLanguage language) {
    if (auto line = lastCleanupLine(lastScanDate, count, bytes, now, language)) return *line;
    return fixed(Fixed::NotCleanedYet).in(language);
}

// Uses the same threshold as lastCleanupLine, so the symbol and the headline change together.
std::string_view InstallersTexts::headerSymbol(double lastScanDate) {
    return lastScanDate > 0 ? "clock.arrow.circlepath" : "shippingbox";
}

std::string InstallersTexts::contractSubtitle(std::size_t locations, AppResolvedLanguage language) {
    const std::string n = std::to_string(locations);
    return isEnglish(language) ? "Checks " + EnglishCount::text(locations, "location", "locations") : "共检查 " + n + " 处位置";
}

std::string InstallersTexts::listSubtitle(const apppreviews::InstallerPreviewReport& report, bool selectionMode,
                                          AppResolvedLanguage language) {
    const std::int64_t unread = report.inaccessibleItemCount();
    // The empty case is decided before the mode, so an empty list in selection mode still says why
    // it is empty instead of inviting a choice.
    if (report.entries().empty()) {
        return fixed(unread == 0 ? Fixed::NothingFoundSubtitle : Fixed::IncompleteSubtitle).in(language);
    }
    // The selection hint replaces the whole line, including the note about unread places.
    if (selectionMode) return fixed(Fixed::SelectionSubtitle).in(language);
    const std::size_t count = report.entries().size();
    // Two files and two unread places give "2 files · <capacity detail> · 2 locations were not
    // fully read; totals may be low"; with none unread the line ends after the capacity detail.
    std::string text = (isEnglish(language) ? EnglishCount::text(count, "file", "files") : std::to_string(count) + " 个") +
                       " · " + kit::CapacityTexts::summaryDetail(report.capacity(), language);
    if (unread != 0) {
        text += isEnglish(language) ? " · " + EnglishCount::text(unread, "location", "locations") + " " +
                                          EnglishCount::noun(unread, "was", "were") + " not fully read; totals may be low"
                                    : " · " + decimal(unread) + " 个位置未能完整读取，合计可能偏低";
    }
    return text;
}

// Looks at the unread count and not at the entries, so the answer fits only a report whose list is
// empty.
const LocalizedText& InstallersTexts::emptyTitle(const apppreviews::InstallerPreviewReport& report) {
    return fixed(report.inaccessibleItemCount() != 0 ? Fixed::IncompleteTitle : Fixed::NothingFoundTitle);
}

const LocalizedText& InstallersTexts::emptyText(const apppreviews::InstallerPreviewReport& report) {
    return fixed(report.inaccessibleItemCount() != 0 ? Fixed::IncompleteText : Fixed::NothingFoundText);
}

std::string_view InstallersTexts::emptySymbol(const apppreviews::InstallerPreviewReport& report) {
    return report.inaccessibleItemCount() != 0 ? "exclamationmark.triangle" : "checkmark.circle";
}

// The name is cut out before the dot is looked for, so "/h/Down.loads/README" gives "File" and not
// a piece of the folder name. In "tools.tar.gz" the last dot is at index 9, so the text from index
// 10 becomes "GZ".
std::string InstallersTexts::typeText(std::string_view path, AppResolvedLanguage language) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A leading dot names a hidden file, not an extension; a trailing one leaves none.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        return isEnglish(language) ? "File" : "文件";
    }
    return platform::asciiUppercased(name.substr(dot + 1));
}

// The detail is set in as a sentence and gets its full stop here, so it must come without one and
// already in the same language.
std::string InstallersTexts::confirmationMessage(std::size_t count, std::string_view selectionDetail,
                                                 AppResolvedLanguage language) {
    const std::string n = std::to_string(count);
    if (isEnglish(language)) {
        return "The selected " + EnglishCount::text(count, "installer file", "installer files") +
               " will be moved to Trash, not permanently deleted. " +
               std::string(selectionDetail) + ". Moving to Trash does not mean space was immediately reclaimed.";
    }
    return "会把选中的 " + n + " 个安装包移到回收站，不会直接永久删除。" + std::string(selectionDetail) +
           "。移入回收站不代表已立即释放空间。";
}

}  // namespace sorvi::installers
