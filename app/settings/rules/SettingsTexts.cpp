/*
 * Keeps the fixed wording of the settings page, Chinese beside English, in one table built at
 * compile time, and answers lookups from it. settingsText walks the table for one key and picks
 * the column for the language, while settingsTexts hands out the whole table so that a caller can
 * check or list it. Both return views into the same constant data, so nothing is copied or
 * allocated, and calls need no set-up and no particular order.
 */
#include "app/settings/rules/SettingsTexts.h"

#include <array>

namespace sorvi::settings {

namespace {

// std::to_array counts the entries itself, so a text is added by writing one more row. Each row is
// key, Chinese, English, in that order; swapping the last two still compiles and shows the wrong
// language. Adjacent string literals join into one text, which is how the long notes span several
// lines: a comma between two pieces would start a new field, and each piece needs its own space at
// the joint. The order of rows only serves the reader, because lookup goes by key.
constexpr std::array kSettingsTextTable = std::to_array<SettingsTextEntry>({
    // Page frame and section titles, in page order.
    {"pageTitle", "设置", "Settings"},
    {"pageSubtitle", "管理权限、清理方式、安全保护、外观、语言和更新。",
     "Manage permissions, the cleanup method, safeguards, appearance, language and updates."},
    {"permissionsTitle", "权限", "Permissions"},
    {"protectionTitle", "保护设置", "Protection Settings"},
    {"cleanupMethodTitle", "清理方式", "Cleanup Method"},
    {"lowSpaceTitle", "低空间提醒", "Low Space Alerts"},
    {"appearanceTitle", "外观", "Appearance"},
    {"languageTitle", "语言", "Language"},
    {"updatesTitle", "更新", "Updates"},
    {"agentToolsTitle", "命令行与编程助手工具（Beta）", "Command Line & Agent Tools (Beta)"},
    {"aboutTitle", "关于", "About"},

    // Permissions: this platform's rows.
    {"filesAccessTitle", "文件", "Files"},
    {"administratorAccessTitle", "管理员权限", "Administrator Rights"},
    {"notificationsTitle", "系统通知", "System Notifications"},
    {"permissionsNote", "Sorvi 以你自己的用户身份读取和整理文件，只需要为系统通知授权。",
     "Sorvi reads and tidies files as your own user; only system notifications need a grant."},

    // Protection settings.
    {"protectionListButton", "清理保护名单", "Cleanup Protection List"},
    {"protectionNote", "清理保护名单对所有清理功能生效，包括命令行与编程助手工具。",
     "The cleanup protection list applies to every cleanup feature, including the command line and Agent Tools."},

    // Cleanup method.
    {"deletionModeTitle", "删除方式", "Deletion Mode"},
    {"deletePermanentlyOption", "直接删除", "Delete permanently"},
    {"moveToTrashOption", "移到回收站", "Move to Trash"},
    {"alwaysTrashNote",
     "文档、照片等个人文件分类，以及卸载、重复文件、项目瘦身、安装包、iCloud 和空间分析，始终移到回收站，不受这里影响。",
     "Personal file categories such as Documents and Photos, plus Uninstall, Duplicates, Project Cleanup, "
     "Installers, iCloud, and Storage Analysis, always move items to Trash regardless of this setting."},

    // Low space alerts.
    {"lowSpaceSwitch", "可用空间过低时提醒", "Alert when free space is low"},
    {"thresholdTitle", "提醒阈值", "Alert Threshold"},
    {"lowSpaceNote",
     "每 15 分钟检查一次可用空间。Sorvi 在后台时发系统通知，在前台时显示在概览顶部；只引导你去扫描或预览，不会自动清理。"
     "同一低空间状态 12 小时内不重复提醒，空间再少 1 GB 以上才会提前再提醒。",
     "Sorvi checks free space every 15 minutes. In the background it sends a system notification; in front it "
     "shows a banner on the Overview. Reminders only point you to a scan or preview and never clean "
     "automatically. The same low-space state isn't repeated within 12 hours unless free space drops by another "
     "1 GB."},
    {"notificationsOffWarning", "系统通知已关闭，只会在 Sorvi 里显示提醒。",
     "System notifications are off, so reminders only appear inside Sorvi."},
    {"openNotificationSettings", "打开通知设置", "Open Notification Settings"},
    {"openSpaceHistory", "打开空间变化", "Open Space History"},

    // Appearance.
    {"themeTitle", "主题", "Theme"},
    {"warmThemeOption", "暖米色", "Warm Cream"},
    {"inkThemeOption", "纸墨黑白", "Paper & Ink"},
    {"windowBackgroundTitle", "窗口背景", "Window Background"},
    {"chooseBackgroundButton", "选择背景图片", "Choose Background Image"},
    {"useDefaultBackgroundButton", "恢复默认", "Use Default"},
    {"healthTintTitle", "健康状态色调", "Health Status Tint"},

    // Language.
    {"followSystemOption", "跟随系统", "Follow System"},
    {"chineseOption", "中文", "Chinese"},
    {"englishOption", "英文", "English"},
    {"languageNote", "默认会跟随系统语言，也可以在这里手动切换。",
     "By default the app follows the system language, and you can switch it manually here."},

    // Updates.
    {"currentVersionTitle", "当前版本", "Current Version"},
    {"latestVersionTitle", "最新版本", "Latest Version"},
    {"checkForUpdatesButton", "检查更新", "Check for Updates"},
    {"checkingButton", "正在检查", "Checking"},
    {"downloadAndInstallButton", "下载并安装", "Download & Install"},

    // Command line and agent tools.
    {"installationTitle", "安装状态", "Installation"},
    {"agentToolsDescription",
     "按需安装一个独立的 sorvi 命令，同时提供 CLI 与 MCP。默认安装的 Sorvi 不包含这部分，不会静默修改终端、Codex 等编程助手的配置。",
     "Optionally install one standalone sorvi command for both CLI and MCP. It is not part of Sorvi's default "
     "installation and never silently changes the configuration of the terminal or of coding agents such as Codex."},
    {"commandPathTitle", "命令路径", "Command Path"},
    {"terminalCommandTitle", "终端命令", "Terminal Command"},
    {"allowCleanupSwitch", "复制的配置允许编程助手把文件移到回收站", "Let agents move files to Trash in copied configs"},
    {"allowCleanupNote",
     "打开后，复制的配置会加上 --allow-cleanup：编程助手可以把它准备好的清理计划移到回收站，每次都由 Cursor、Claude Code "
     "等弹窗请你确认。只进回收站，不会永久删除。关闭时编程助手只能扫描和准备计划。",
     "When on, copied configs include --allow-cleanup: the agent can move a cleanup plan it prepared to Trash, and "
     "Cursor, Claude Code, and similar apps ask you before each call. Items only go to Trash; nothing is deleted "
     "permanently. When off, agents can only scan and prepare plans."},
    {"copyCursorConfig", "复制 Cursor 配置", "Copy Cursor Config"},
    {"copyCodexConfig", "复制 Codex 配置", "Copy Codex Config"},
    {"copyClaudeCodeConfig", "复制 Claude Code 配置", "Copy Claude Code Config"},
    {"documentationLink", "使用文档", "Documentation"},

    // About.
    {"productName", "Sorvi", "Sorvi"},
    {"productDescription", "Linux 清理与优化", "Linux Cleanup & Optimization"},
    {"versionTitle", "版本号", "Version"},
});

}  // namespace

// The span covers the constant table itself, which lives as long as the program, so callers may
// keep the span or views taken from its entries without copying them.
std::span<const SettingsTextEntry> settingsTexts() { return kSettingsTextTable; }

// Compares keys exactly, letter case included, from the first row on, and stops at the first
// match. For example, "themeTitle" in Chinese gives "主题", while "ThemeTitle" matches no row. A
// repeated key would therefore hide its later row, which is why keys have to be unique. The cost
// grows with the table's length, as there is no index.
std::string_view settingsText(std::string_view key, Language language) {
    for (const auto& entry : kSettingsTextTable) {
        if (entry.key == key) {
            // Only Chinese is tested for, so any other language value takes the English text.
            return language == Language::Chinese ? entry.zh : entry.en;
        }
    }
    // A default view has length zero and a null data pointer. It compares equal to "", but its
    // data() must not go to a function that expects a C string. A mistyped key ends here without
    // an error, so it shows up as blank text.
    return {};
}

}  // namespace sorvi::settings
