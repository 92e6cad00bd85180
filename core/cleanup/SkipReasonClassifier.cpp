#include "core/cleanup/SkipReasonClassifier.h"

#include <algorithm>
#include <map>

#include "core/cleanup/CleanupPlanError.h"
#include "core/cleanup/CleanupProtectionListMatcher.h"
#include "core/cleanup/ProtectedSystemRoots.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/ListSeparator.h"
#include "platform/Paths.h"

namespace sorvi::cleanup {

namespace {

struct KindTexts {
    std::string_view titleZh;
    std::string_view titleEn;
    std::string_view detailZh;
    std::string_view detailEn;
};

// The explanation of a kind said of one item, where it differs from the one said of several.
struct OneItemDetail {
    std::string_view zh;
    std::string_view en;
};

std::optional<OneItemDetail> oneItemDetailOf(CleanupSkipKind kind) {
    switch (kind) {
    case CleanupSkipKind::SystemUpdateCache:
        return OneItemDetail{
            "这是 macOS 软件更新缓存（/Library/Updates），例如 Command Line Tools 安装包。文件属于系统，你的账户没有写权限。Sorvi 不会移动它。不要在文件管理器里手动删除，以免打断正在进行的更新。",
            "This is a macOS Software Update file in /Library/Updates, such as a Command Line Tools package. It is owned by the system, and your account cannot write it. Sorvi will not move it. Do not delete it in the file manager; that can interrupt an in-progress update."};
    case CleanupSkipKind::ProtectedSystemPath:
        return OneItemDetail{
            "这个路径在系统保护范围内，例如 /usr、/bin 或 /sbin。Sorvi 不会移动它。不要在文件管理器里手动删除。",
            "This path is inside a protected system location such as /usr, /bin or /sbin. Sorvi will not move it. Do not delete it in the file manager."};
    case CleanupSkipKind::OutsideAllowedScope:
        return OneItemDetail{
            "这个文件不在 Sorvi 允许移到回收站的范围内。如果它是你自己的文件，可以在文件管理器中打开后自行删除。",
            "This file is outside the locations Sorvi is allowed to move to Trash. If it is your file, you can delete it in the file manager."};
    case CleanupSkipKind::Whitelist:
        return OneItemDetail{
            "这个路径在你的清理保护名单里，或者里面有名单保护的内容，因此被跳过。可在设置中修改保护名单后再清理。",
            "This path is on your cleanup protection list, or contains something that is, so Sorvi skipped it. Change the list in Settings if you want to clean it later."};
    case CleanupSkipKind::Missing:
        return OneItemDetail{"这个项目已经不在原路径，可能已被移走或删除。不必再手动删除。",
                             "This item is no longer at the original path. It may already have been moved or deleted. You do not need to delete it again."};
    case CleanupSkipKind::NotEligible:
        return OneItemDetail{"这个项目当前不符合清理条件，Sorvi 没有处理它。",
                             "This item is not eligible for cleanup right now, so Sorvi left it alone."};
    case CleanupSkipKind::NoCleanupTargets:
        return OneItemDetail{"这个项目没有可清理的内容，因此被跳过。", "This item had nothing to clean, so Sorvi skipped it."};
    case CleanupSkipKind::ChangedSinceScan:
        return OneItemDetail{
            "这个文件在扫描后被修改、替换或移动过，和你看到的不一样了，所以 Sorvi 没有动它。重新扫描后再决定。",
            "This file was modified, replaced, or moved after the scan, so it is not what you reviewed and Sorvi left it alone. Scan again before deciding."};
    case CleanupSkipKind::LastVerifiedCopy:
        return OneItemDetail{"删除这个文件后，这一组将不再有未改动过的副本，所以 Sorvi 保留了它。",
                             "Removing this would leave the group without an unchanged copy, so Sorvi kept it."};
    case CleanupSkipKind::AgentRunning:
        return OneItemDetail{
            "清理时它还在被使用：所属的应用正在运行，或者有程序在那个 worktree 里工作，所以 Sorvi 跳过了。用完后再清理一次。",
            "It was still in use during cleanup: the app it belongs to was running, or a program was working in that worktree, so Sorvi skipped it. Clean again once you're done."};
    case CleanupSkipKind::Unknown:
        return OneItemDetail{"Sorvi 因保护规则或当前状态跳过了这个项目，没有把它移到回收站。",
                             "Sorvi skipped this item because of a protection rule or its current state, and did not move it to Trash."};
    case CleanupSkipKind::DiskNotAnswering:
        return OneItemDetail{
            "它所在的磁盘没有及时响应，例如一个停止响应的网络共享，所以 Sorvi 把它留在了原处，其余项目照常清理。等磁盘恢复响应后再清理一次。",
            "The disk it is on did not answer in time, such as a network share that stopped responding, so Sorvi left it where it was and cleaned the rest. Clean again once the disk answers."};
    // Said the same of one item as of several.
    case CleanupSkipKind::SymbolicLink:
    case CleanupSkipKind::ProtectionListUnreadable:
    case CleanupSkipKind::UncommittedChanges:
        break;
    }
    return std::nullopt;
}

std::string_view pick(scan::AppResolvedLanguage language, std::string_view zh, std::string_view en) {
    return language == scan::AppResolvedLanguage::Chinese ? zh : en;
}

KindTexts textsOf(CleanupSkipKind kind) {
    switch (kind) {
    case CleanupSkipKind::SystemUpdateCache:
        return {"系统更新缓存", "System update cache",
                "这些是 macOS 软件更新缓存（/Library/Updates），例如 Command Line Tools 安装包。文件属于系统，你的账户没有写权限。Sorvi 不会移动它们。不要在文件管理器里手动删除，以免打断正在进行的更新。",
                "These are macOS Software Update files in /Library/Updates, such as Command Line Tools packages. They are owned by the system, and your account cannot write them. Sorvi will not move them. Do not delete them in the file manager; that can interrupt an in-progress update."};
    case CleanupSkipKind::ProtectedSystemPath:
        return {"受保护的系统路径", "Protected system path",
                "这些路径在系统保护范围内，例如 /usr、/bin 或 /sbin。Sorvi 不会移动它们。不要在文件管理器里手动删除。",
                "These paths are inside a protected system location such as /usr, /bin or /sbin. Sorvi will not move them. Do not delete them in the file manager."};
    case CleanupSkipKind::OutsideAllowedScope:
        return {"超出允许范围", "Outside allowed scope",
                "这些文件不在 Sorvi 允许移到回收站的范围内。如果它们是你自己的文件，可以在文件管理器中打开后自行删除。",
                "These files are outside the locations Sorvi is allowed to move to Trash. If they are your files, you can delete them in the file manager."};
    case CleanupSkipKind::SymbolicLink:
        return {"符号链接", "Symbolic link",
                "Sorvi 会跳过符号链接，避免跟着链接删掉真正的文件。可在文件管理器中查看它指向哪里，再决定要不要删目标。",
                "Sorvi skips symbolic links so it does not follow them and delete the real file. Check the link target in the file manager before you delete anything."};
    case CleanupSkipKind::Whitelist:
        return {"清理保护名单", "Cleanup protection list",
                "这些路径在你的清理保护名单里，或者里面有名单保护的内容，因此被跳过。可在设置中修改保护名单后再清理。",
                "These paths are on your cleanup protection list, or contain something that is, so Sorvi skipped them. Change the list in Settings if you want to clean them later."};
    case CleanupSkipKind::ProtectionListUnreadable:
        return {"保护名单读不出来", "Protection list can't be read",
                "Sorvi 读不出你的保护名单文件，不知道你要保护哪些位置，所以这次什么都没有删除。在设置里打开「保护名单」查看原因并修复，或恢复默认后保存，再清理一次。",
                "Sorvi can't read your protection list file, so it doesn't know what you protect and removed nothing. Open Protection List in Settings to see why and fix it, or restore the defaults and save, then clean again."};
    case CleanupSkipKind::Missing:
        return {"文件已不在", "File no longer there",
                "这些文件已经不在原路径，可能已被移走或删除。不必再手动删除。",
                "These files are no longer at the original path. They may already have been moved or deleted. You do not need to delete them again."};
    case CleanupSkipKind::NotEligible:
        return {"不符合清理条件", "Not eligible",
                "这些项目当前不符合清理条件，Sorvi 没有处理它们。",
                "These items are not eligible for cleanup right now, so Sorvi left them alone."};
    case CleanupSkipKind::NoCleanupTargets:
        return {"没有可清理内容", "Nothing to clean",
                "这些项目没有可清理的内容，因此被跳过。", "These items had nothing to clean, so Sorvi skipped them."};
    case CleanupSkipKind::ChangedSinceScan:
        return {"扫描后有变化", "Changed since scan",
                "这些文件在扫描后被修改、替换或移动过，和你看到的不一样了，所以 Sorvi 没有动它们。重新扫描后再决定。",
                "These files were modified, replaced, or moved after the scan, so they are not what you reviewed and Sorvi left them alone. Scan again before deciding."};
    case CleanupSkipKind::LastVerifiedCopy:
        return {"唯一剩下的副本", "Last remaining copy",
                "删除这些文件后，这一组将不再有未改动过的副本，所以 Sorvi 保留了它们。",
                "Removing these would leave the group without an unchanged copy, so Sorvi kept them."};
    case CleanupSkipKind::AgentRunning:
        return {"还在使用", "Still in use",
                "清理时它们还在被使用：所属的应用正在运行，或者有程序在那个 worktree 里工作，所以 Sorvi 跳过了。用完后再清理一次。",
                "They were still in use during cleanup: the app they belong to was running, or a program was working in that worktree, so Sorvi skipped them. Clean again once you're done."};
    case CleanupSkipKind::UncommittedChanges:
        return {"有没提交的改动", "Uncommitted changes",
                "清理前再检查时，这个 worktree 有没提交或没跟踪的改动，所以 Sorvi 没有动它。",
                "When checked again before cleanup, this worktree had uncommitted or untracked changes, so Sorvi left it alone."};
    case CleanupSkipKind::DiskNotAnswering:
        return {"磁盘没有响应", "The disk did not answer",
                "它们所在的磁盘没有及时响应，例如一个停止响应的网络共享，所以 Sorvi 把它们留在了原处，其余项目照常清理。等磁盘恢复响应后再清理一次。",
                "The disk they are on did not answer in time, such as a network share that stopped responding, so Sorvi left them where they were and cleaned the rest. Clean again once the disk answers."};
    case CleanupSkipKind::Unknown:
        break;
    }
    return {"其他原因", "Other reason",
            "Sorvi 因保护规则或当前状态跳过了这些项目，没有把它们移到回收站。",
            "Sorvi skipped these items because of a protection rule or their current state, and did not move them to Trash."};
}


bool isUpdateCache(std::string_view path) {
    constexpr std::string_view updates = "/Library/Updates";
    return platform::isWithin(path, updates);
}

}  // namespace

std::string CleanupSkipGroup::title() const {
    const KindTexts texts = textsOf(kind);
    return scan::AppLocalization::currentText(texts.titleZh, texts.titleEn);
}

std::string CleanupSkipGroup::detail() const {
    return CleanupSkipClassifier::detail(kind, count).in(scan::AppLocalization::currentLanguage());
}

std::vector<SkippedItem> CleanupSkipClassifier::skippedItems(const CleanupExecutionReceipt& receipt) {
    std::vector<SkippedItem> skipped;
    for (const CleanupItemReceipt& item : receipt.itemReceipts) {
        if (item.result == CleanupItemResult::Skipped) skipped.push_back(SkippedItem{item.path, item.reason});
    }
    return skipped;
}

std::vector<CleanupSkipGroup> CleanupSkipClassifier::groups(const CleanupExecutionReceipt& receipt) {
    return groups(skippedItems(receipt));
}

std::optional<std::string> CleanupSkipClassifier::tooltip(const CleanupExecutionReceipt& receipt) {
    return tooltip(receipt.skippedCount, skippedItems(receipt), scan::AppLocalization::currentLanguage());
}
scan::LocalizedText CleanupSkipClassifier::title(CleanupSkipKind kind) {
    const KindTexts texts = textsOf(kind);
    return {std::string(texts.titleZh), std::string(texts.titleEn)};
}

scan::LocalizedText CleanupSkipClassifier::detail(CleanupSkipKind kind) {
    const KindTexts texts = textsOf(kind);
    return {std::string(texts.detailZh), std::string(texts.detailEn)};
}

scan::LocalizedText CleanupSkipClassifier::detail(CleanupSkipKind kind, std::int64_t count) {
    if (count == 1) {
        if (const auto one = oneItemDetailOf(kind)) return {std::string(one->zh), std::string(one->en)};
    }
    return detail(kind);
}

bool CleanupSkipClassifier::isProtectedSystemPath(std::string_view standardizedPath) {
    for (const std::string_view root : kProtectedSystemRoots) {
        if (platform::isWithin(standardizedPath, root)) return true;
    }
    return false;
}

CleanupSkipKind CleanupSkipClassifier::kind(const std::optional<std::string>& reason, std::string_view path) {
    const std::string standard = CleanWhitelistMatcher::standardizedPath(path);
    if (isUpdateCache(standard)) return CleanupSkipKind::SystemUpdateCache;
    const CleanupSkipKind fallback =
        isProtectedSystemPath(standard) ? CleanupSkipKind::ProtectedSystemPath : CleanupSkipKind::Unknown;
    const std::optional<scan::ReceiptReason> code = reason ? scan::ReceiptReasons::fromStored(*reason) : std::nullopt;
    if (!code) return fallback;
    const CleanupSkipKind group = scan::ReceiptReasons::group(*code);
    if (group == CleanupSkipKind::Unknown) return fallback;
    if (group == CleanupSkipKind::OutsideAllowedScope) {
        return fallback == CleanupSkipKind::ProtectedSystemPath ? fallback : CleanupSkipKind::OutsideAllowedScope;
    }
    return group;
}

scan::ReceiptReason CleanupSkipClassifier::deniedReason(std::string_view deniedPath) {
    switch (kind(scan::ReceiptReasons::stored(scan::ReceiptReason::OutsideAllowedScope), deniedPath)) {
    case CleanupSkipKind::SystemUpdateCache:
        return scan::ReceiptReason::SystemUpdateCache;
    case CleanupSkipKind::ProtectedSystemPath:
        return scan::ReceiptReason::ProtectedSystemPath;
    default:
        return scan::ReceiptReason::OutsideAllowedScope;
    }
}

std::string CleanupSkipClassifier::storedReason(std::string_view deniedPath) {
    return scan::ReceiptReasons::stored(deniedReason(deniedPath));
}

std::optional<std::string> CleanupSkipClassifier::policyReason(const CleanupPlanError& error, std::string_view path) {
    switch (error.kind()) {
    case CleanupPlanError::Kind::ProtectedPath: return scan::ReceiptReasons::stored(scan::ReceiptReason::ProtectedSystemPath);
    case CleanupPlanError::Kind::OnProtectionList:
        return scan::ReceiptReasons::stored(scan::ReceiptReason::ProtectedByWhitelist);
    case CleanupPlanError::Kind::SymbolicLink: return scan::ReceiptReasons::stored(scan::ReceiptReason::SymbolicLink);
    case CleanupPlanError::Kind::OutsideAllowedScope: return storedReason(path);
    default: return std::nullopt;
    }
}

std::vector<std::string> CleanupSkipClassifier::exampleNames(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        std::string name(platform::lastPathComponent(path));
        if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) continue;
        names.push_back(std::move(name));
        if (names.size() == 3) break;
    }
    return names;
}

std::vector<CleanupSkipGroup> CleanupSkipClassifier::groups(const std::vector<SkippedItem>& skipped) {
    std::map<CleanupSkipKind, std::vector<std::string>> byKind;
    for (const SkippedItem& item : skipped) byKind[kind(item.reason, item.path)].push_back(item.path);
    std::vector<CleanupSkipGroup> result;
    for (const CleanupSkipKind k : displayOrder) {
        const auto found = byKind.find(k);
        if (found == byKind.end()) continue;
        result.push_back(CleanupSkipGroup{k, static_cast<std::int64_t>(found->second.size()), exampleNames(found->second)});
    }
    return result;
}

std::optional<std::string> CleanupSkipClassifier::tooltip(std::int64_t skippedCount,
                                                          const std::vector<SkippedItem>& skipped,
                                                          scan::AppResolvedLanguage language) {
    const auto choose = [language](std::string_view zh, std::string_view en) { return pick(language, zh, en); };
    if (skippedCount < 1) return std::nullopt;
    const std::string count = std::to_string(skippedCount);
    std::vector<std::string> lines;
    lines.push_back(std::string(choose("跳过 " + count + " 项。Sorvi 没有把它们移到回收站。",
                                       "Skipped " + scan::EnglishCount::text(skippedCount, "item", "items") +
                                           ". Sorvi did not move " + scan::EnglishCount::noun(skippedCount, "it", "them") +
                                           " to Trash.")));
    const std::vector<CleanupSkipGroup> found = groups(skipped);
    for (const CleanupSkipGroup& group : found) {
        const KindTexts texts = textsOf(group.kind);
        lines.emplace_back();
        lines.push_back(std::string(choose(texts.titleZh, texts.titleEn)) + " (" + std::to_string(group.count) + ")");
        lines.push_back(detail(group.kind, group.count).in(language));
        if (!group.exampleNames.empty()) {
            const std::string names = scan::joinedList(group.exampleNames, language);
            lines.push_back(std::string(choose("例如：" + names, "Example: " + names)));
        }
    }
    if (found.empty()) {
        lines.emplace_back(choose("原因通常是保护规则、权限或文件已经不在原路径。",
                                  "This is usually a protection rule, a permissions limit, or a file that is no longer at that path."));
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

}  // namespace sorvi::cleanup
