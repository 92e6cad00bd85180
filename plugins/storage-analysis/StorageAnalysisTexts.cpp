/*
 * Supplies the wording of the storage analysis page, its tasks and its messages, with the Chinese
 * text first and the English second in each pair. Fixed texts are function-local statics, built on
 * first use and handed out by reference, so a caller may hold on to the reference while the
 * program runs. Titles that carry a count are built anew on each call and returned by value. Page
 * texts sit in one table, read whole through page() or by key through pageText(); the other texts
 * have functions of their own.
 */
#include "plugins/storage-analysis/StorageAnalysisTexts.h"

#include <algorithm>

namespace sorvi::storageanalysis {

const std::vector<std::pair<std::string, LocalizedText>>& StorageAnalysisTexts::page() {
    // The keys are matched exactly, so renaming one means changing its readers too. Figures and
    // shortcuts inside the texts, such as the 1 MB of emptyLargeSubtitle or the Ctrl+↑ of upHelp,
    // are plain wording and don't follow the code: decideBrowserKey() must keep going to the
    // parent on that shortcut for the help to be right.
    static const std::vector<std::pair<std::string, LocalizedText>> table{
        {"pageTitle", {"空间分析", "Storage Analysis"}},
        {"pageSubtitle",
         {"选择一个位置，找出最占空间的文件和文件夹。", "Choose a location and find the files and folders using the most space."}},
        {"alertTitle", {"Sorvi", "Sorvi"}},
        {"ok", {"好", "OK"}},
        {"trashTitle", {"移到回收站？", "Move to Trash?"}},
        {"cancel", {"取消", "Cancel"}},
        {"moveToTrash", {"移到回收站", "Move to Trash"}},
        {"emptyTitle", {"找出这里最占空间的文件夹和文件", "Find the Folders and Files Using the Most Space Here"}},
        {"emptySubtitle",
         {"分析后可以逐层点进文件夹查看，不用重新扫描。只读取目录信息，不会改动或删除任何文件。",
          "After one scan you can open any folder without scanning again. Only directory info is read; nothing is "
          "changed or deleted."}},
        {"explainerTitle",
         {"为什么和文件管理器、系统显示的数字对不上？", "Why don't these numbers match your file manager or system monitor?"}},
        {"upHelp", {"返回上一级（Ctrl+↑）", "Go to Parent Folder (Ctrl+↑)"}},
        {"choose", {"选择", "Choose"}},
        {"currentPath", {"当前路径", "Current Path"}},
        {"noticesLoading", {"正在查找容易漏掉的空间…", "Looking for easy-to-miss space…"}},
        {"noticesTitle", {"容易漏掉的空间", "Easy-to-miss Space"}},
        {"noticesSubtitle",
         {"这些占用常常不在文件夹合计里。这里只提示，不会自动删除。",
          "This usage often sits outside folder totals. These are notices only — nothing is deleted automatically."}},
        {"blockedAction", {"分析", "analyze"}},
        {"contentsHint", {"点文件夹进入，← 返回上一级", "Click a folder to open it, ← to go up"}},
        {"largeFilesHint", {"这个位置下所有子文件夹里最大的文件", "The largest files anywhere in this location"}},
        {"upOneLevel", {"上一级", "Up One Level"}},
        {"parentRowHelp", {"返回上一级（← 或 Ctrl+↑）", "Go to Parent Folder (← or Ctrl+↑)"}},
        {"untitled", {"未命名", "Untitled"}},
        {"openFolder", {"进入这个文件夹", "Open This Folder"}},
        {"reveal", {"在文件管理器中显示", "Show in File Manager"}},
        {"open", {"打开", "Open"}},
        {"share", {"占比", "Share"}},
        {"emptyContentsTitle", {"这里没有可显示的项目", "Nothing to Show Here"}},
        {"emptyContentsSubtitle",
         {"这个文件夹是空的，或者里面的项目都读不到。", "This folder is empty, or its items couldn't be read."}},
        {"emptyLargeTitle", {"没有大文件", "No Large Files"}},
        {"emptyLargeSubtitle", {"这个位置下没有超过 1 MB 的文件。", "No file here is larger than 1 MB."}},
        {"cancelScan", {"取消扫描", "Cancel Scan"}},
    };
    return table;
}

const LocalizedText& StorageAnalysisTexts::pageText(std::string_view name) {
    // Returned for an unknown key, so a misspelt name gives an empty text and no error. It is
    // static because the function returns a reference, which must not point at a local that is
    // gone after the call.
    static const LocalizedText none;
    const auto& table = page();
    // Searches from the top, so if a key were entered twice the first row would win.
    const auto it = std::find_if(table.begin(), table.end(), [&](const auto& row) { return row.first == name; });
    return it == table.end() ? none : it->second;
}

const std::vector<LocalizedText>& StorageAnalysisTexts::explainerReasons() {
    static const std::vector<LocalizedText> reasons{
        {"「可用空间」不含文件系统留给管理员的保留空间（常见为 5%），所以已用加可用会小于磁盘容量。",
         "\u201CAvailable\u201D leaves out the space the file system reserves for the administrator (often 5%), so "
         "used and available add up to less than the disk's size."},
        {"文件系统快照（例如 Btrfs 快照）占用磁盘，但不在任何文件夹合计里。它们由系统管理，Sorvi 不会删除。",
         "File system snapshots (such as Btrfs snapshots) use disk space but aren't in any folder's total. The system "
         "manages them; Sorvi never deletes them."},
        {"Sorvi 统计的是磁盘实际占用。硬链接只算一次；reflink 副本（Btrfs、XFS）共用数据块，删掉一份通常释放不了多少。",
         "Sorvi measures actual disk usage. Hard links count once, and reflinked copies (Btrfs, XFS) share data blocks, "
         "so removing one copy often frees little."},
        {"稀疏文件在文件管理器里显示完整大小，但只占实际写入的部分，Sorvi 按磁盘实际占用计算。",
         "Sparse files show their full size in the file manager but take only the space actually written; Sorvi counts "
         "actual disk usage."},
        {"系统文件、其他用户的文件和你的账户读不到的位置不计入合计。",
         "System files, other users' files, and locations your account can't read are left out of totals."},
    };
    return reasons;
}

const LocalizedText& StorageAnalysisTexts::analysisTaskTitle() {
    static const LocalizedText text{"正在分析空间", "Analyzing Storage"};
    return text;
}

const LocalizedText& StorageAnalysisTexts::analysisTaskDetail() {
    static const LocalizedText text{"扫描会持续显示进度，可随时取消。",
                                    "The scan reports progress and can be cancelled anytime."};
    return text;
}

const LocalizedText& StorageAnalysisTexts::resultsLoadedDetail() {
    static const LocalizedText text{"已载入扫描结果，正在确认最新数据。",
                                    "Loaded scan results and confirming the latest data."};
    return text;
}

const LocalizedText& StorageAnalysisTexts::trashTaskTitle() {
    static const LocalizedText text{"正在移到回收站", "Moving to Trash"};
    return text;
}

const LocalizedText& StorageAnalysisTexts::analyzeTitle(bool hasReport) {
    static const LocalizedText analyze{"开始分析", "Analyze"};
    static const LocalizedText again{"重新分析", "Reanalyze"};
    // Both operands are const objects of the same type, so the result refers to one of the
    // statics. A temporary on either side would make the expression a copy and leave the returned
    // reference dangling.
    return hasReport ? again : analyze;
}

const LocalizedText& StorageAnalysisTexts::trashFailed() {
    static const LocalizedText text{"移到回收站失败。", "Could not move the item to Trash."};
    return text;
}

const LocalizedText& StorageAnalysisTexts::changedSinceAnalysisAdvice() {
    // The advice quotes the button by its label, so it must change together with the second title
    // in analyzeTitle(), in both languages.
    static const LocalizedText text{"这个位置上的文件或文件夹可能已不是列表中显示的那个。点「重新分析」查看它现在的情况，再决定是否移除。",
                                    "What is at this location may not be what the list shows. Click Reanalyze to see it "
                                    "as it is now, then decide."};
    return text;
}

LocalizedText StorageAnalysisTexts::contentsTitle(std::size_t count) {
    // The number is written without digit grouping: 12345 gives "Contents 12345", unlike
    // groupedCount() in the status line.
    return {"内容 " + std::to_string(count), "Contents " + std::to_string(count)};
}

LocalizedText StorageAnalysisTexts::largeFilesTitle(std::size_t count) {
    return {"大文件 " + std::to_string(count), "Large Files " + std::to_string(count)};
}

// Maps the kind of a notice to an icon name. The match is exact and case-sensitive, and an unknown
// kind gets the general information icon, so a new kind still has something to show before it is
// added here.
std::string StorageAnalysisTexts::noticeSymbol(std::string_view kind) {
    if (kind == "iosBackup") return "iphone";
    if (kind == "staleDownloads") return "arrow.down.circle";
    if (kind == "timeMachineSnapshots") return "clock.arrow.circlepath";
    if (kind == "purgeableSpace") return "externaldrive.badge.timemachine";
    if (kind == "developerCaches") return "hammer";
    return "info.circle";
}

}  // namespace sorvi::storageanalysis
