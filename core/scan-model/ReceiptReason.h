#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvi::scan {

// Why an item was left in place, as a skipped item's receipt groups it for display.
enum class SkipGroup : std::uint8_t {
    SystemUpdateCache,
    ProtectedSystemPath,
    OutsideAllowedScope,
    SymbolicLink,
    Whitelist,
    ProtectionListUnreadable,
    Missing,
    NotEligible,
    NoCleanupTargets,
    ChangedSinceScan,
    LastVerifiedCopy,
    AgentRunning,
    UncommittedChanges,
    DiskNotAnswering,
    Unknown,
};

// The fixed reasons an item receipt gives, one code per reason, in the order of their names. The place that decides a
// reason names its code; the receipt stores the code's English text (the form stored history
// and receipts have always held, so readers of stored records keep working), and whatever
// shows or groups a receipt maps that text back to the code with `ReceiptReasons::fromStored`
// and translates from there. Changing an English text below therefore never loses the Chinese
// or the group: keep the old text in the former wordings of ReceiptReason.cpp so records
// already stored are still read.
enum class ReceiptReason : std::uint8_t {
    AgentRunning,
    AppStayed,
    ChangedBeforeRemoval,
    ChangedSinceScan,
    CleanupExpired,
    DiskNotAnswering,
    DuplicatePath,
    FlatpakFailed,
    FlatpakMissing,
    FlatpakNotInstalled,
    FlatpakNotPermitted,
    FlatpakPart,
    FlatpakRunning,
    FlatpakTimedOut,
    HoldsKeptItem,
    IdentityUnavailable,
    InUse,
    InUseByProject,
    LastVerifiedCopy,
    ListedTwice,
    Missing,
    NoCleanupTargets,
    NoTrashOnDisk,
    NotEligible,
    NotInListing,
    NotValidUtf8,
    OutsideAllowedScope,
    ProtectedByWhitelist,
    ProtectedSystemPath,
    ProtectionListUnreadable,
    RemovalFailed,
    RemovedWithFolder,
    SymbolicLink,
    SystemUpdateCache,
    TrashEmptied,
    UncommittedChanges,
    Undated,
    Unreadable,
    WentWithFolderAbove,
};

// One reason: its code, the English text receipts store, its Chinese text and its group.
struct ReceiptReasonEntry {
    ReceiptReason code;
    std::string_view english;
    std::string_view chinese;
    SkipGroup group;
};

// The one table of reasons, in the order of the codes (by name).
inline constexpr std::array<ReceiptReasonEntry, 39> kReceiptReasons = {{
    {ReceiptReason::AgentRunning, "agent running", "编程助手还在运行", SkipGroup::AgentRunning},
    // An uninstall's part kept because its application stayed installed.
    {ReceiptReason::AppStayed, "Kept: the application itself was not uninstalled", "已保留：应用本身没有卸载",
     SkipGroup::Unknown},
    // An item that changed between its plan and the check right before its removal, and a
    // cleanup that expired before it ran: the page's own advice, where the plan's errors speak of
    // plans (CleanupPlanError::receiptReason).
    {ReceiptReason::ChangedBeforeRemoval, "The item changed after the cleanup was prepared. Scan again.",
     "项目在准备清理后发生了变化，请重新扫描。", SkipGroup::ChangedSinceScan},
    {ReceiptReason::ChangedSinceScan, "changed since scan", "扫描后有变化", SkipGroup::ChangedSinceScan},
    {ReceiptReason::CleanupExpired, "The cleanup expired before it ran. Scan again.", "清理已过期，请重新扫描。",
     SkipGroup::Unknown},
    // An item whose disk (a share that stopped answering) did not answer a look at it in time
    // (platform::PlaceAnswers): it stayed where it was, and the rest of its removal went on.
    {ReceiptReason::DiskNotAnswering, "the disk did not answer", "磁盘没有响应", SkipGroup::DiskNotAnswering},
    {ReceiptReason::DuplicatePath, "duplicate path", "路径重复", SkipGroup::Unknown},
    // A Flatpak application's uninstall: Flatpak's own message follows after ": ".
    {ReceiptReason::FlatpakFailed, "Flatpak could not uninstall it", "Flatpak 无法卸载它", SkipGroup::Unknown},
    {ReceiptReason::FlatpakMissing, "Flatpak is not installed", "这台电脑没有安装 Flatpak", SkipGroup::Unknown},
    {ReceiptReason::FlatpakNotInstalled, "Flatpak no longer has this app installed; it may have been uninstalled already",
     "Flatpak 里已经没有安装这个应用，它可能已经被卸载了", SkipGroup::Unknown},
    {ReceiptReason::FlatpakNotPermitted,
     "Flatpak was not permitted to uninstall it: this account cannot change that installation",
     "Flatpak 没有权限卸载它：当前账户不能更改这个安装位置", SkipGroup::Unknown},
    // A path inside a Flatpak installation that names no application: left in place.
    {ReceiptReason::FlatpakPart, "part of a Flatpak installation, not an application", "是 Flatpak 安装的一部分，不是应用",
     SkipGroup::Unknown},
    {ReceiptReason::FlatpakRunning, "The app is running; quit it and try again", "这个应用正在运行，请先退出它再试",
     SkipGroup::Unknown},
    {ReceiptReason::FlatpakTimedOut, "Flatpak did not finish in time", "Flatpak 没有在限定时间内完成", SkipGroup::Unknown},
    // A chosen folder left in place because an item inside it is kept: taking the folder would
    // take that item with it.
    {ReceiptReason::HoldsKeptItem, "holds an item kept in place", "里面有留在原处的项目", SkipGroup::Unknown},
    {ReceiptReason::IdentityUnavailable, "identity unavailable", "无法确认文件身份", SkipGroup::Unknown},
    {ReceiptReason::InUse, "in use", "还在使用", SkipGroup::AgentRunning},
    {ReceiptReason::InUseByProject, "in use by a project", "项目还在使用", SkipGroup::AgentRunning},
    {ReceiptReason::LastVerifiedCopy, "last verified copy", "唯一剩下的副本", SkipGroup::LastVerifiedCopy},
    {ReceiptReason::ListedTwice, "listed twice", "重复列出", SkipGroup::Unknown},
    {ReceiptReason::Missing, "missing", "文件已不在", SkipGroup::Missing},
    {ReceiptReason::NoCleanupTargets, "no cleanup targets", "没有可清理内容", SkipGroup::NoCleanupTargets},
    // A move to the Trash of an item whose disk has no Trash folder for this user (its top
    // folder is another user's, or read-only): the item stayed. Stored with the system's cause
    // behind ": ".
    {ReceiptReason::NoTrashOnDisk, "this disk has no Trash for you, so the item stayed where it was",
     "这个磁盘上没有你可用的回收站，项目留在了原处", SkipGroup::Unknown},
    {ReceiptReason::NotEligible, "not eligible", "不符合清理条件", SkipGroup::NotEligible},
    {ReceiptReason::NotInListing, "not in the listing", "不在列表里", SkipGroup::Unknown},
    {ReceiptReason::NotValidUtf8, "path is not valid UTF-8", "路径不是有效的 UTF-8 文本", SkipGroup::Unknown},
    {ReceiptReason::OutsideAllowedScope, "outside allowed scope", "超出允许范围", SkipGroup::OutsideAllowedScope},
    {ReceiptReason::ProtectedByWhitelist, "protected by whitelist", "在清理保护名单里", SkipGroup::Whitelist},
    {ReceiptReason::ProtectedSystemPath, "protected system path", "受保护的系统路径", SkipGroup::ProtectedSystemPath},
    {ReceiptReason::ProtectionListUnreadable, "protection list unreadable", "保护名单读不出来",
     SkipGroup::ProtectionListUnreadable},
    {ReceiptReason::RemovalFailed, "removal failed", "删除失败", SkipGroup::Unknown},
    {ReceiptReason::RemovedWithFolder, "removed with its enclosing folder", "已随所在文件夹一同移除", SkipGroup::Unknown},
    {ReceiptReason::SymbolicLink, "symbolic link", "符号链接", SkipGroup::SymbolicLink},
    {ReceiptReason::SystemUpdateCache, "system update cache", "系统更新缓存", SkipGroup::SystemUpdateCache},
    {ReceiptReason::TrashEmptied, "Trash emptied: removed permanently, not moved to the Trash",
     "回收站已清空：已永久删除，没有移到回收站", SkipGroup::Unknown},
    {ReceiptReason::UncommittedChanges, "uncommitted changes", "有没提交的改动", SkipGroup::UncommittedChanges},
    {ReceiptReason::Undated, "undated", "没有日期", SkipGroup::Unknown},
    // A folder still there that could not be listed: what it holds was never seen, so nothing
    // of it was taken. Stored with the system's cause behind ": ".
    {ReceiptReason::Unreadable, "could not be read", "无法读取", SkipGroup::Unknown},
    // A chosen row not taken on its own because a folder on its way became a link after the
    // preview, while its files went with a chosen folder above it: stored with that folder's
    // path behind ": ". Neither kept nor failed.
    {ReceiptReason::WentWithFolderAbove,
     "not taken on its own: a folder on its way became a symbolic link; its files went with the folder chosen above it",
     "没有单独清理：它路径上的一个文件夹变成了符号链接，它的文件已随上层选中的文件夹一同移除", SkipGroup::Unknown},
}};

// Reads and writes reason codes. Pure; thread-safe.
struct ReceiptReasons {
    ReceiptReasons() = delete;

    [[nodiscard]] static constexpr const ReceiptReasonEntry& entry(ReceiptReason code) {
        return kReceiptReasons[static_cast<std::size_t>(code)];
    }
    // The text a receipt stores for the reason.
    [[nodiscard]] static constexpr std::string_view english(ReceiptReason code) { return entry(code).english; }
    [[nodiscard]] static std::string stored(ReceiptReason code) { return std::string(english(code)); }
    [[nodiscard]] static constexpr std::string_view chinese(ReceiptReason code) { return entry(code).chinese; }
    [[nodiscard]] static constexpr SkipGroup group(ReceiptReason code) { return entry(code).group; }

    // Whether a failure to reach an object, by the system's error number, means that it could
    // not be read (a folder on its way, or the object, refuses this user), not that it is gone
    // or changed: told as ReceiptReason::Unreadable on every road.
    [[nodiscard]] static bool deniesReading(int errorNumber) noexcept;
    // The reason a receipt stores for an object that could not be read: "could not be read: "
    // and the system's cause ("could not be read: Permission denied"), the fixed reason alone
    // without one. The one form of this cause, whichever road and step met it.
    [[nodiscard]] static std::string unreadable(std::string_view cause);
    // The same with the cause of a system error number.
    [[nodiscard]] static std::string unreadable(int errorNumber);

    // The code of a stored reason text: today's English text of a code or one of its former
    // wordings (exact, case-sensitive). Nothing for any other text (an errno text, a free
    // message). The one place where stored English is turned back into a code.
    [[nodiscard]] static std::optional<ReceiptReason> fromStored(std::string_view text);
};

}  // namespace sorvi::scan
