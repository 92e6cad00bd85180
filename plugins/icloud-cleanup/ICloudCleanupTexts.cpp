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

bool iCloudChinese(AppResolvedLanguage language) { return language == AppResolvedLanguage::Chinese; }

std::string iCloudCount(std::int64_t value) { return std::to_string(value); }

const std::string& iCloudLargest() {
    static const std::string value = std::to_string(ICloudCleanupReport::maximumVisibleEntries);
    return value;
}

bool iCloudShows(const CategoryCleanupEntry& entry, ICloudFileFilter filter) {
    switch (filter) {
        case ICloudFileFilter::All: return true;
        case ICloudFileFilter::CloudOnly: return entry.isDownloaded().has_value() && !*entry.isDownloaded();
        case ICloudFileFilter::Downloaded: return entry.isDownloaded().value_or(true);
    }
    return true;
}

}  // namespace

std::vector<const CategoryCleanupEntry*> visibleEntries(const ICloudCleanupReport* report, ICloudFileFilter filter) {
    std::vector<const CategoryCleanupEntry*> out;
    if (report == nullptr) return out;
    for (const auto& entry : report->entries()) {
        if (iCloudShows(entry, filter)) out.push_back(&entry);
    }
    return out;
}

std::string ICloudCleanupTexts::filterLabel(ICloudFileFilter filter, std::size_t count, AppResolvedLanguage language) {
    static const std::map<ICloudFileFilter, LocalizedText> names{
        {ICloudFileFilter::All, {"全部 ", "All "}},
        {ICloudFileFilter::CloudOnly, {"仅云端 ", "Cloud Only "}},
        {ICloudFileFilter::Downloaded, {"已下载 ", "Downloaded "}},
    };
    return names.at(filter).in(language) + std::to_string(count);
}

std::array<ICloudMetric, 3> ICloudCleanupTexts::metrics(const ICloudCleanupReport& report, AppResolvedLanguage language) {
    const bool zh = iCloudChinese(language);
    ICloudMetric files{zh ? "云端文件" : "Cloud Files", iCloudCount(report.discoveredCount()),
                       report.isTruncated() ? (zh ? "显示最大的 " + iCloudLargest() + " 项" : "Showing largest " + iCloudLargest())
                                            : (zh ? "授权范围内" : "In allowed folder"),
                       "doc.on.doc"};
    ICloudMetric size{zh ? "云端大小" : "Cloud Size", report.logicalSizeText(),
                      report.inaccessibleItemCount() < 1
                          ? (zh ? "文件逻辑大小" : "Logical file size")
                          : (zh ? "部分位置未读取，当前总计可能偏低" : "Partial scan; current total may be low"),
                      "icloud"};
    ICloudMetric state{zh ? "存储状态" : "Storage Status",
                       iCloudCount(report.cloudOnlyCount()) + (zh ? " 项仅云端" : " cloud only"),
                       iCloudCount(report.downloadedCount()) + (zh ? " 项已下载" : " downloaded"),
                       "icloud.and.arrow.down"};
    return {std::move(files), std::move(size), std::move(state)};
}

std::string ICloudCleanupTexts::listSubtitle(const ICloudCleanupReport& report, std::size_t visibleCount,
                                             AppResolvedLanguage language) {
    const bool zh = iCloudChinese(language);
    std::string out = zh ? "当前显示 " + std::to_string(visibleCount) + " 项 · 云端总计 " + report.logicalSizeText()
                         : "Showing " + EnglishCount::text(visibleCount, "item", "items") + " · " + report.logicalSizeText() +
                               " total in iCloud";
    if (report.isTruncated()) out += zh ? " · 显示最大的 " + iCloudLargest() + " 项" : " · Showing the largest " + iCloudLargest();
    if (report.inaccessibleItemCount() >= 1)
        out += zh ? " · 部分位置无法读取，当前总计可能偏低" : " · Some locations were unreadable; the current total may be low";
    return out;
}

std::string ICloudCleanupTexts::selectionDetail(const scan::CapacitySummary& selected, AppResolvedLanguage language) {
    const auto logical = selected.logical.value();
    const std::int64_t cloud = logical && *logical >= 0 ? *logical : 0;
    return (iCloudChinese(language) ? "云端文件大小 " : "Cloud file size ") + scan::SizeText::bytes(cloud) + " · " +
           kit::CapacityTexts::selectionDetail(selected, language);
}

std::string ICloudCleanupTexts::confirmationMessage(std::size_t count, std::string_view selectionDetail,
                                                    AppResolvedLanguage language) {
    // What the route does: the files leave this folder for this computer's Trash. Nothing here
    // talks to iCloud; whatever keeps the folder in sync is outside Sorvi.
    const std::string n = std::to_string(count);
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

const LocalizedText& ICloudCleanupTexts::emptyListSubtitle(const ICloudCleanupReport& report) {
    static const LocalizedText unreadable{"部分内容无法读取，可以移除授权后重新选择文件夹。",
                                          "Some content could not be read. Remove access and choose the folder again."};
    static const LocalizedText nothing{"这个授权文件夹中没有可整理的文件。",
                                       "There are no manageable files in the allowed folder."};
    return report.inaccessibleItemCount() >= 1 ? unreadable : nothing;
}

const LocalizedText& ICloudCleanupTexts::scanTitle(bool hasReport) {
    static const LocalizedText scan{"开始扫描", "Scan"};
    static const LocalizedText rescan{"重新扫描", "Rescan"};
    return hasReport ? rescan : scan;
}

std::string ICloudCleanupTexts::notSavedMessage(std::string_view reason, AppResolvedLanguage language) {
    return (iCloudChinese(language) ? "无法保存 iCloud 授权：" : "Could not save iCloud access: ") +
           scan::SystemMessageText::in(reason, language);
}

const LocalizedText& ICloudCleanupTexts::fixed(Fixed text) {
    static const std::map<Fixed, LocalizedText> texts{
        {Fixed::PageTitle, {"iCloud 清理", "iCloud Cleanup"}},
        {Fixed::PageSubtitle,
         {"管理 iCloud 云盘里的文件。", "Manage the files in iCloud Drive."}},
        {Fixed::InviteTitle, {"授权管理 iCloud 云盘", "Allow iCloud Drive Management"}},
        {Fixed::InviteText,
         {"Sorvi 会列出你明确授权的文件夹里的文件。扫描只读取元数据，不会自动改动或删除内容。",
          "Sorvi lists the files in the folder you explicitly allow. Scanning reads metadata only and never changes "
          "or deletes content automatically."}},
        {Fixed::AccessRemovable, {"权限可随时移除", "Access is removable"}},
        {Fixed::ConfirmDeletion, {"移到回收站前确认", "Confirm before moving to the Trash"}},
        {Fixed::ChooseFolder, {"选择 iCloud 文件夹", "Choose iCloud Folder"}},
        {Fixed::ChangeFolder, {"更改文件夹", "Change Folder"}},
        {Fixed::RemoveAccess, {"移除授权", "Remove Access"}},
        {Fixed::Scanning, {"正在扫描", "Scanning"}},
        {Fixed::AllowedFolder, {"已授权文件夹", "Allowed Folder"}},
        {Fixed::BlockedAction, {"扫描", "scan"}},
        {Fixed::ProgressTitle, {"扫描进度", "Scan Progress"}},
        {Fixed::ProgressSubtitle, {"只读取文件的元数据，不会改动文件。", "Reads file metadata only; nothing is changed."}},
        {Fixed::SavedTitle, {"云端访问已经授权", "Cloud Access Is Saved"}},
        {Fixed::SavedText,
         {"开始扫描后会列出这个文件夹里文件的元数据。", "Start a scan to list the metadata of the files in this folder."}},
        {Fixed::NothingTitle, {"没有可列出的 iCloud 文件", "No iCloud Files to Show"}},
        {Fixed::FilterEmptyTitle, {"这个筛选中没有文件", "No Files in This Filter"}},
        {Fixed::FilterEmptyText,
         {"切换到“全部”查看当前授权范围内的其他云端文件。", "Switch to All to see other cloud files in the allowed folder."}},
        {Fixed::ListTitle, {"iCloud 云端文件", "iCloud Cloud Files"}},
        {Fixed::MoveToTrash, {"移到回收站", "Move to Trash"}},
        {Fixed::ConfirmationTitle, {"把这些文件移到回收站？", "Move These Files to the Trash?"}},
        {Fixed::Cancel, {"取消", "Cancel"}},
        {Fixed::AlertTitle, {"Sorvi", "Sorvi"}},
        {Fixed::OK, {"好", "OK"}},
        {Fixed::ScanTaskTitle, {"正在读取 iCloud 云端文件", "Reading iCloud Cloud Files"}},
        {Fixed::ScanTaskDetail, {"只读取文件的元数据，不会改动文件。", "Reads file metadata only; nothing is changed."}},
        {Fixed::RemovalTaskTitle, {"正在移到回收站", "Moving to the Trash"}},
        {Fixed::RemovalTaskDetail,
         {"文件会从这个文件夹移到这台电脑的回收站，不会从任何 iCloud 账户删除。",
          "Files move from this folder to the Trash on this computer; nothing is deleted from any iCloud account."}},
        {Fixed::ChooserMessage,
         {"选择 iCloud 云盘或其中一个文件夹。Sorvi 会管理这个范围内的文件。",
          "Choose iCloud Drive or one of its folders. Sorvi manages the files in this location."}},
        {Fixed::OutsideICloudDrive,
         {"请选择 iCloud 云盘（~/Library/Mobile Documents/com~apple~CloudDocs）或其中的文件夹，其他位置不会被授权。",
          "Choose iCloud Drive (~/Library/Mobile Documents/com~apple~CloudDocs) or a folder inside it. Other "
          "locations are not accepted."}},
        {Fixed::NoICloudDrive,
         {"这台电脑没有 iCloud 云盘。iCloud 清理只在 ~/Library/Mobile Documents/com~apple~CloudDocs 里工作，这里没有这个文件夹，所以没有可检查的内容，其他文件夹也不会被授权。",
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
    for (int i = 0; i <= static_cast<int>(Fixed::NoICloudDriveText); ++i) out.push_back(static_cast<Fixed>(i));
    return out;
}

}  // namespace sorvi::icloudcleanup
