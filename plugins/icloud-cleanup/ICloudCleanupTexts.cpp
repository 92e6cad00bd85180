/*
 * Turns an iCloud listing into the words and numbers shown for it, in Chinese or in English. A
 * filter first narrows the report's entries; the label and the list subtitle then take that number
 * as an argument, while the tiles and the folder's size come from the report's own totals. Wording
 * without variable parts sits in function-local statics, built on first use and handed out by
 * reference as language pairs for the caller to resolve. Everything else is composed anew on each
 * call in the language passed in, and no function changes the report.
 */
#include "plugins/icloud-cleanup/ICloudCleanupTexts.h"

#include <map>

#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/SizeText.h"
#include "core/scan-model/SystemMessageText.h"
#include "ui-kit/rules/CapacityTexts.h"

namespace sorvi::icloudcleanup {

using scan::EnglishCount;

namespace {

using Fixed = ICloudCleanupTexts::Fixed;

// Two-way choice: any language other than Chinese gets the English wording.
bool iCloudChinese(AppResolvedLanguage language) { return language == AppResolvedLanguage::Chinese; }

std::string iCloudCount(std::int64_t value) { return std::to_string(value); }

// Both the file tile and the list subtitle quote this text, so the stated limit follows the
// report's constant. It is built once, and the reference stays valid for later calls.
const std::string& iCloudLargest() {
    static const std::string value = std::to_string(ICloudCleanupReport::maximumVisibleEntries);
    return value;
}

// CloudOnly and Downloaded split All without overlap, because an unreported state counts as
// downloaded. With three entries whose states are true, false and unreported, All shows 3,
// CloudOnly 1 and Downloaded 2. Changing one case without the other would make an entry appear
// under both filters or under neither.
bool iCloudShows(const CategoryCleanupEntry& entry, ICloudFileFilter filter) {
    switch (filter) {
        case ICloudFileFilter::All: return true;
        // The has_value test must come first, since reading an empty optional is undefined
        // behaviour.
        case ICloudFileFilter::CloudOnly: return entry.isDownloaded().has_value() && !*entry.isDownloaded();
        case ICloudFileFilter::Downloaded: return entry.isDownloaded().value_or(true);
    }
    // Reached only by a value outside the enumerators, which then hides nothing.
    return true;
}

}  // namespace

// A missing report and a filter without matches both give an empty vector, so a caller that must
// tell them apart has to check the report itself.
std::vector<const CategoryCleanupEntry*> visibleEntries(const ICloudCleanupReport* report, ICloudFileFilter filter) {
    std::vector<const CategoryCleanupEntry*> out;
    if (report == nullptr) return out;
    for (const auto& entry : report->entries()) {
        // Stores the entry's address, not a copy, so the result must not be used after the report
        // is destroyed or its entries change.
        if (iCloudShows(entry, filter)) out.push_back(&entry);
    }
    return out;
}

// The count is taken as given and not checked against the filter; it should be the size of
// visibleEntries for the same filter.
std::string ICloudCleanupTexts::filterLabel(ICloudFileFilter filter, std::size_t count, AppResolvedLanguage language) {
    // Each name ends with a blank because the count is appended directly: "All " and 3 give "All
    // 3". A new filter needs a row here, or at() throws std::out_of_range.
    static const std::map<ICloudFileFilter, LocalizedText> names{
        {ICloudFileFilter::All, {"全部 ", "All "}},
        {ICloudFileFilter::CloudOnly, {"仅云端 ", "Cloud Only "}},
        {ICloudFileFilter::Downloaded, {"已下载 ", "Downloaded "}},
    };
    return names.at(filter).in(language) + std::to_string(count);
}

std::array<ICloudMetric, 3> ICloudCleanupTexts::metrics(const ICloudCleanupReport& report, AppResolvedLanguage language) {
    const bool zh = iCloudChinese(language);
    // The value is the number of files discovered, which can exceed the number listed; the detail
    // then says that only the largest are shown.
    ICloudMetric files{zh ? "文件" : "Files", iCloudCount(report.discoveredCount()),
                       report.isTruncated() ? (zh ? "显示最大的 " + iCloudLargest() + " 项" : "Showing largest " + iCloudLargest())
                                            : (zh ? "所选文件夹内" : "In the chosen folder"),
                       "doc.on.doc"};
    // A single unreadable location is enough to replace the neutral detail with the warning that
    // the total may be low.
    ICloudMetric size{zh ? "总大小" : "Total Size", report.logicalSizeText(),
                      report.inaccessibleItemCount() < 1
                          ? (zh ? "文件逻辑大小" : "Logical file size")
                          : (zh ? "部分位置未读取，当前总计可能偏低" : "Partial scan; current total may be low"),
                      "icloud"};
    // Without a file kept in the cloud alone (no file provider keeps one here) the tile says that
    // every file is on this computer, rather than counting an empty kind.
    ICloudMetric state =
        report.cloudOnlyCount() > 0
            ? ICloudMetric{zh ? "存储状态" : "Storage Status",
                           iCloudCount(report.cloudOnlyCount()) + (zh ? " 项仅云端" : " cloud only"),
                           iCloudCount(report.downloadedCount()) + (zh ? " 项已下载" : " downloaded"),
                           "icloud.and.arrow.down"}
            : ICloudMetric{zh ? "存储状态" : "Storage Status",
                           iCloudCount(report.downloadedCount()) + (zh ? " 项在这台电脑上" : " on this computer"),
                           zh ? "没有只存在云端的文件" : "None kept only in the cloud", "internaldrive"};
    // The tile order is fixed as files, size, state. The locals are moved since they are not used
    // again.
    return {std::move(files), std::move(size), std::move(state)};
}

// The count follows the filter, but the size is that of the whole report. With 2 of 10 files
// visible, the text says 2 items beside the size of all 10, which is why it adds "in this folder".
std::string ICloudCleanupTexts::listSubtitle(const ICloudCleanupReport& report, std::size_t visibleCount,
                                             AppResolvedLanguage language) {
    const bool zh = iCloudChinese(language);
    std::string out = zh ? "当前显示 " + std::to_string(visibleCount) + " 项 · 这个文件夹共 " + report.logicalSizeText()
                         : "Showing " + EnglishCount::text(visibleCount, "item", "items") + " · " + report.logicalSizeText() +
                               " in this folder";
    // The two notes are independent: neither, one or both may follow, with the truncation note
    // first.
    if (report.isTruncated()) out += zh ? " · 显示最大的 " + iCloudLargest() + " 项" : " · Showing the largest " + iCloudLargest();
    if (report.inaccessibleItemCount() >= 1)
        out += zh ? " · 部分位置无法读取，当前总计可能偏低" : " · Some locations were unreadable; the current total may be low";
    return out;
}

std::string ICloudCleanupTexts::selectionDetail(const scan::CapacitySummary& selected, AppResolvedLanguage language) {
    const auto logical = selected.logical.value();
    // An unknown or negative logical size is shown as zero: no value gives 0, -5 gives 0 and 4096
    // stays 4096. The presence test comes before the value is read.
    const std::int64_t cloud = logical && *logical >= 0 ? *logical : 0;
    return (iCloudChinese(language) ? "文件大小 " : "File size ") + scan::SizeText::bytes(cloud) + " · " +
           kit::CapacityTexts::selectionDetail(selected, language);
}

// The detail is inserted in the middle of the message and the full stop after it is added here, so
// the passed text should not end with one.
std::string ICloudCleanupTexts::confirmationMessage(std::size_t count, std::string_view selectionDetail,
                                                    AppResolvedLanguage language) {
    // What the route does: the files leave this folder for this computer's Trash. Nothing here
    // talks to iCloud; whatever keeps the folder in sync is outside Sorvi.
    const std::string n = std::to_string(count);
    // Chinese uses one form for every count, while the English branch passes both singular and
    // plural to EnglishCount.
    if (iCloudChinese(language)) {
        return "会把选中的 " + n + " 项从这个文件夹移到这台电脑的回收站。" + std::string(selectionDetail) +
               "。Sorvi 不会从任何 iCloud 账户删除文件；如果有同步工具在同步这个文件夹，它可能会把这次更改同步出去。"
               "文件在回收站里仍可恢复，清空回收站后才会释放空间。";
    }
    return "The selected " + EnglishCount::text(count, "item", "items") +
           " will move from this folder to the Trash on this computer. " + std::string(selectionDetail) +
           ". Sorvi deletes nothing from any iCloud account; a sync tool that keeps this folder may pass the change "
           "on. The files stay restorable in the Trash, and their space is freed only when the Trash is emptied.";
}

// Meant for a report that lists nothing; it does not check that itself, and only tells an
// unreadable folder from an empty one.
const LocalizedText& ICloudCleanupTexts::emptyListSubtitle(const ICloudCleanupReport& report) {
    static const LocalizedText unreadable{"部分内容无法读取，可以忘记这个文件夹后重新选择。",
                                          "Some content could not be read. Forget the folder and choose it again."};
    static const LocalizedText nothing{"所选文件夹中没有可整理的文件。",
                                       "There are no manageable files in the chosen folder."};
    return report.inaccessibleItemCount() >= 1 ? unreadable : nothing;
}

const LocalizedText& ICloudCleanupTexts::scanTitle(bool hasReport) {
    static const LocalizedText scan{"开始扫描", "Scan"};
    static const LocalizedText rescan{"重新扫描", "Rescan"};
    return hasReport ? rescan : scan;
}

// The reason goes through SystemMessageText with the same language as the prefix, so both halves
// are asked for in one language.
std::string ICloudCleanupTexts::forgetFailedMessage(std::string_view reason, AppResolvedLanguage language) {
    return (iCloudChinese(language) ? "无法忘记这个文件夹，它仍然被允许：" : "Could not forget the folder; it is still allowed: ") +
           scan::SystemMessageText::in(reason, language);
}

std::string ICloudCleanupTexts::notSavedMessage(std::string_view reason, AppResolvedLanguage language) {
    return (iCloudChinese(language) ? "无法记住这个文件夹：" : "Could not remember the folder: ") +
           scan::SystemMessageText::in(reason, language);
}

// Every enumerator needs a row, because at() throws std::out_of_range for a missing one. The map
// is never changed after its first use, so returned references stay valid. FilterEmptyText refers
// to the All filter by the name filterLabel gives it, so the two must be changed together.
const LocalizedText& ICloudCleanupTexts::fixed(Fixed text) {
    static const std::map<Fixed, LocalizedText> texts{
        {Fixed::PageTitle, {"iCloud 清理", "iCloud Cleanup"}},
        {Fixed::PageSubtitle,
         {"管理 iCloud 云盘里的文件。", "Manage the files in iCloud Drive."}},
        {Fixed::InviteTitle, {"选择要整理的文件夹", "Choose a Folder to Manage"}},
        {Fixed::InviteText,
         {"Sorvi 会列出你选择的文件夹里的文件，只是记住这个文件夹，直到你让它忘记。扫描只读取元数据，不会自动改动或删除内容。",
          "Sorvi lists the files in the folder you choose; it simply remembers that folder until you forget it. "
          "Scanning reads metadata only and never changes or deletes content automatically."}},
        {Fixed::AccessRemovable, {"随时可以忘记文件夹", "Forget the folder at any time"}},
        {Fixed::ConfirmDeletion, {"移到回收站前确认", "Confirm before moving to the Trash"}},
        {Fixed::ChooseFolder, {"选择 iCloud 文件夹", "Choose iCloud Folder"}},
        {Fixed::ChangeFolder, {"更改文件夹", "Change Folder"}},
        {Fixed::RemoveAccess, {"忘记文件夹", "Forget Folder"}},
        {Fixed::Scanning, {"正在扫描", "Scanning"}},
        {Fixed::AllowedFolder, {"所选文件夹", "Chosen Folder"}},
        {Fixed::BlockedAction, {"扫描", "scan"}},
        {Fixed::ProgressTitle, {"扫描进度", "Scan Progress"}},
        {Fixed::ProgressSubtitle, {"只读取文件的元数据，不会改动文件。", "Reads file metadata only; nothing is changed."}},
        {Fixed::SavedTitle, {"已记住这个文件夹", "Folder Remembered"}},
        {Fixed::SavedText,
         {"开始扫描后会列出这个文件夹里文件的元数据。", "Start a scan to list the metadata of the files in this folder."}},
        {Fixed::NothingTitle, {"没有可列出的 iCloud 文件", "No iCloud Files to Show"}},
        {Fixed::FilterEmptyTitle, {"这个筛选中没有文件", "No Files in This Filter"}},
        {Fixed::FilterEmptyText,
         {"切换到“全部”查看所选文件夹里的其他文件。", "Switch to All to see the other files in the chosen folder."}},
        {Fixed::ListTitle, {"iCloud 云盘里的文件", "Files in iCloud Drive"}},
        {Fixed::MoveToTrash, {"移到回收站", "Move to Trash"}},
        {Fixed::ConfirmationTitle, {"把这些文件移到回收站？", "Move These Files to the Trash?"}},
        {Fixed::Cancel, {"取消", "Cancel"}},
        {Fixed::AlertTitle, {"Sorvi", "Sorvi"}},
        {Fixed::OK, {"好", "OK"}},
        {Fixed::ScanTaskTitle, {"正在读取 iCloud 云盘里的文件", "Reading Files in iCloud Drive"}},
        {Fixed::ScanTaskDetail, {"只读取文件的元数据，不会改动文件。", "Reads file metadata only; nothing is changed."}},
        {Fixed::RemovalTaskTitle, {"正在移到回收站", "Moving to the Trash"}},
        {Fixed::RemovalTaskDetail,
         {"文件会从这个文件夹移到这台电脑的回收站，不会从任何 iCloud 账户删除。",
          "Files move from this folder to the Trash on this computer; nothing is deleted from any iCloud account."}},
        {Fixed::ChooserMessage,
         {"选择 iCloud 云盘或其中一个文件夹。Sorvi 会管理这个范围内的文件。",
          "Choose iCloud Drive or one of its folders. Sorvi manages the files in this location."}},
        {Fixed::OutsideICloudDrive,
         {"请选择 iCloud 云盘（~/Library/Mobile Documents/com~apple~CloudDocs）或其中的文件夹，其他位置不会被接受。",
          "Choose iCloud Drive (~/Library/Mobile Documents/com~apple~CloudDocs) or a folder inside it. Other "
          "locations are not accepted."}},
        {Fixed::NoICloudDrive,
         {"这台电脑没有 iCloud 云盘。iCloud 清理只在 ~/Library/Mobile Documents/com~apple~CloudDocs 里工作，这里没有这个文件夹，所以没有可检查的内容，其他文件夹也不会被接受。",
          "This computer has no iCloud Drive. iCloud Cleanup works only inside ~/Library/Mobile "
          "Documents/com~apple~CloudDocs, which this computer does not have, so there is nothing to check here and "
          "other folders are not accepted."}},
        {Fixed::NoICloudDriveTitle, {"这台电脑没有 iCloud 云盘", "This Computer Has No iCloud Drive"}},
        {Fixed::NoICloudDriveText,
         {"iCloud 清理只在 ~/Library/Mobile Documents/com~apple~CloudDocs 里工作，这台电脑没有这个文件夹，所以这里没有可检查的内容。",
          "iCloud Cleanup works only inside ~/Library/Mobile Documents/com~apple~CloudDocs. This computer has no such "
          "folder, so there is nothing to check here."}},
    };
    return texts.at(text);
}

std::vector<Fixed> ICloudCleanupTexts::allFixed() {
    std::vector<Fixed> out;
    // Relies on the enumerators running from 0 without gaps and on NoICloudDriveText being the
    // last, here 0 to 33. One added after it would be left out of the result unless this bound
    // changes too.
    for (int i = 0; i <= static_cast<int>(Fixed::NoICloudDriveText); ++i) out.push_back(static_cast<Fixed>(i));
    return out;
}

}  // namespace sorvi::icloudcleanup
