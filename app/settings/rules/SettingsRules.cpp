/*
 * Decides what the settings page says and which of its controls are on, as plain functions of
 * their arguments with no shared state. Raw texts are first parsed into enums, where unrecognized
 * input falls to a fixed default; the enums, flags and optionals then go with a Language into
 * functions that return finished texts, option lists or section structs. Wording comes either
 * inline through settingsPick or by key through settingsFixed. Stored cleanup methods and
 * thresholds are resolved by the scan and status code, so this page follows their rules and does
 * not repeat them.
 */
#include "app/settings/rules/SettingsRules.h"

#include "core/scan-model/CleanupDestination.h"
#include "core/system-status/LowSpaceAlertPolicy.h"
#include "platform/Paths.h"

namespace sorvi::settings {

namespace {

// Chinese comes first and English second. Both have the same type, so swapped arguments would
// compile and show the wrong language. A language other than Chinese gets the English text.
std::string settingsPick(Language language, std::string_view zh, std::string_view en) {
    return std::string(language == Language::Chinese ? zh : en);
}

std::string settingsFixed(std::string_view key, Language language) {
    return std::string(settingsText(key, language));
}

}  // namespace

// ---- Permissions ------------------------------------------------------------------------------

NotificationPermission notificationPermissionFromRaw(std::string_view raw) {
    // The comparison is exact and case-sensitive: "denied" gives denied, while "Denied", empty
    // text or a new word gives unknown.
    if (raw == "allowed") return NotificationPermission::allowed;
    if (raw == "denied") return NotificationPermission::denied;
    if (raw == "unavailable") return NotificationPermission::unavailable;
    return NotificationPermission::unknown;
}

std::string_view rawValue(PermissionRowState state) {
    // There is no default label, so a compiler can warn when a new enumerator is not handled here.
    // The return after the switch covers a value outside the listed ones.
    switch (state) {
        case PermissionRowState::notNeeded: return "notNeeded";
        case PermissionRowState::allowed: return "allowed";
        case PermissionRowState::denied: return "denied";
        case PermissionRowState::unknown: return "unknown";
        case PermissionRowState::unavailable: return "unavailable";
    }
    return "unknown";
}

// Returns the files, administrator and notifications rows in that order. Only the last depends on
// the permission passed in; the others have fixed states.
std::vector<PermissionRow> permissionRows(NotificationPermission notifications, Language language) {
    // What Sorvi may touch here follows from the account it runs as: no grant to ask for.
    std::vector<PermissionRow> rows;
    rows.push_back({"files", settingsFixed("filesAccessTitle", language),
                    settingsPick(language, "你的账户能访问的文件：Sorvi 以你的用户身份读取和整理，只改动你的账户能改动的文件。",
                                 "What your account can reach: Sorvi reads and tidies files as your own user and changes "
                                 "only what your account may change."),
                    PermissionRowState::allowed});
    rows.push_back({"administrator", settingsFixed("administratorAccessTitle", language),
                    settingsPick(language, "不使用：需要管理员权限的位置会跳过。",
                                 "Not used: places that need administrator rights are skipped."),
                    PermissionRowState::notNeeded});
    // Starts with an empty detail, and the switch below sets state and detail together. A new
    // permission value needs its own case, or its row would show no explanation.
    PermissionRow notificationRow{"notifications", settingsFixed("notificationsTitle", language), {},
                                  PermissionRowState::unknown};
    switch (notifications) {
        case NotificationPermission::allowed:
            notificationRow.state = PermissionRowState::allowed;
            notificationRow.detail = settingsPick(language, "已允许：低空间提醒会以系统通知送达。",
                                                  "Allowed: low-space reminders arrive as system notifications.");
            break;
        case NotificationPermission::denied:
            notificationRow.state = PermissionRowState::denied;
            notificationRow.detail = settingsPick(language, "已关闭：提醒只会显示在 Sorvi 里。",
                                                  "Off: reminders only appear inside Sorvi.");
            break;
        case NotificationPermission::unknown:
            notificationRow.state = PermissionRowState::unknown;
            notificationRow.detail = settingsPick(language, "尚未确定：打开低空间提醒时会向桌面询问。",
                                                  "Not decided yet: Sorvi asks the desktop when you turn on low-space alerts.");
            break;
        case NotificationPermission::unavailable:
            notificationRow.state = PermissionRowState::unavailable;
            notificationRow.detail = settingsPick(language, "不可用：没有找到桌面通知服务，提醒只会显示在 Sorvi 里。",
                                                  "Unavailable: no desktop notification service was found, so reminders only appear inside Sorvi.");
            break;
    }
    rows.push_back(std::move(notificationRow));
    return rows;
}

// ---- Cleanup method ---------------------------------------------------------------------------

std::string_view cleanupMethodChoice(std::optional<std::string_view> stored) {
    // How stored text, or none, is read is left to resolveCleanupDestination. Any result but Trash
    // becomes "permanent". Both results are string literals, so the returned view stays valid
    // after the call.
    return scan::resolveCleanupDestination(stored) == scan::CleanupDestination::Trash ? "trash" : "permanent";
}

std::vector<ChoiceOption> cleanupMethodOptions(Language language) {
    // These values must be the same words cleanupMethodChoice returns; otherwise the current
    // choice would match no entry in the list.
    return {{"permanent", settingsFixed("deletePermanentlyOption", language)},
            {"trash", settingsFixed("moveToTrashOption", language)}};
}

// Goes through cleanupMethodChoice instead of reading the stored text itself, so the note
// describes the same method that is shown as selected, also when nothing is stored.
std::string cleanupMethodNote(std::optional<std::string_view> stored, Language language) {
    // Coding Agents' regenerable data follows the method as well, so the notes name it.
    if (cleanupMethodChoice(stored) == "trash") {
        return settingsPick(language,
                            "智能清理、分类清理的「开发者」分类和「编程助手清理」的可再生数据会把项目移到回收站，之后可在回收站恢复。",
                            "Smart Clean, the Developer category in Category Cleanup, and the regenerable data of Coding "
                            "Agents will move items to Trash so you can restore them later.");
    }
    return settingsPick(language,
                        "默认直接删除：智能清理、分类清理的「开发者」分类和「编程助手清理」的可再生数据不会经过回收站，删除后通常无法恢复。",
                        "Default is permanent delete: Smart Clean, the Developer category in Category Cleanup, and the "
                        "regenerable data of Coding Agents skip Trash and usually cannot be undone.");
}

// ---- Low space alerts -------------------------------------------------------------------------

std::vector<ThresholdOption> thresholdOptions() {
    std::vector<ThresholdOption> options;
    for (const auto option : status::allLowSpaceThresholdOptions) {
        // The numeric value of each option is its byte count. The label comes from
        // thresholdLabelEN whatever the page language, which is why this function takes no
        // Language.
        options.push_back({static_cast<std::int64_t>(option), status::thresholdLabelEN(option)});
    }
    return options;
}

std::optional<std::int64_t> thresholdSelection(std::int64_t storedBytes) {
    // The status code decides whether a stored count is one of its options. A count it does not
    // know gives nullopt, so no option is selected and no nearby one is put in its place.
    if (const auto option = status::lowSpaceThresholdOption(storedBytes)) {
        return static_cast<std::int64_t>(*option);
    }
    return std::nullopt;
}

LowSpaceSectionState lowSpaceSectionState(bool alertsEnabled, NotificationPermission permission) {
    // The warning needs both alerts on and a clear denial. Alerts on with denied gives true, true;
    // alerts on with unknown or unavailable gives true, false; alerts off gives false, false
    // whatever the permission is.
    return {alertsEnabled, alertsEnabled && permission == NotificationPermission::denied};
}

// ---- Appearance and language ------------------------------------------------------------------

AppearanceTheme appearanceThemeFromRaw(std::string_view raw) {
    // Anything but the exact text "ink" means warm, including empty text, so a damaged or missing
    // setting still yields a usable theme.
    return raw == "ink" ? AppearanceTheme::ink : AppearanceTheme::warm;
}

std::vector<ChoiceOption> themeOptions(Language language) {
    // The values are the raw theme names. "ink" must match the word tested in
    // appearanceThemeFromRaw; "warm" is reached there through the fallback.
    return {{"warm", settingsFixed("warmThemeOption", language)}, {"ink", settingsFixed("inkThemeOption", language)}};
}

std::string themeNote(AppearanceTheme theme, Language language) {
    if (theme == AppearanceTheme::ink) {
        return settingsPick(language, "日系纸墨黑白，高对比极简。", "Japanese paper & ink — high-contrast and minimal.");
    }
    return settingsPick(language, "日式暖奶油色，柔和低对比。", "Warm Japanese cream with soft contrast.");
}

std::string backgroundStatus(bool hasCustomBackground, std::string_view customFileName, AppearanceTheme theme,
                             Language language) {
    // A custom image is tested first, so the theme affects the text only when the built-in
    // background is in use.
    if (hasCustomBackground) {
        return settingsPick(language, "已使用自定义图片：", "Using custom image: ") + std::string(customFileName);
    }
    if (theme == AppearanceTheme::ink) {
        return settingsPick(language, "当前使用内置纸墨背景。", "Using the built-in paper & ink background.");
    }
    return settingsPick(language, "当前使用内置暖米色背景。", "Using the built-in warm rice background.");
}

// Takes no flag for a custom image, unlike backgroundStatus: each text describes both the built-in
// background and what a chosen image will look like, so it holds before and after choosing.
std::string backgroundHint(AppearanceTheme theme, Language language) {
    if (theme == AppearanceTheme::ink) {
        return settingsPick(language, "未选择图片时使用内置纸墨背景；选择图片后会作为纸感画布中的淡化水印。",
                            "Uses the built-in paper & ink background until you choose an image. Custom images appear "
                            "as a subdued watermark beneath the paper canvas.");
    }
    return settingsPick(language, "未选择图片时使用内置暖米色背景；选择图片后会作为暖色画布中的淡化水印。",
                        "Uses the built-in warm rice background until you choose an image. Custom images appear as a "
                        "subdued watermark beneath the warm canvas.");
}

std::string healthTintDetail(AppearanceTheme theme, Language language) {
    if (theme == AppearanceTheme::ink) {
        return settingsPick(language, "在纸墨背景上叠加与系统健康评分对应的极淡色调。",
                            "Adds a very soft tint to the paper background based on the system health score.");
    }
    return settingsPick(language, "在暖色背景上叠加与系统健康评分对应的柔和色调。",
                        "Adds a soft tint to the warm background based on the system health score.");
}

std::vector<ChoiceOption> languageOptions(Language language) {
    // The titles follow the page language, while the values stay the same in both languages, so a
    // saved choice survives a language switch.
    return {{"system", settingsFixed("followSystemOption", language)},
            {"chinese", settingsFixed("chineseOption", language)},
            {"english", settingsFixed("englishOption", language)}};
}

BackgroundChoice backgroundChoice(std::string_view chosenPath, std::string_view currentPath) {
    // With no current image there is nothing to keep, so any choice is an import.
    if (currentPath.empty()) {
        return BackgroundChoice::import;
    }
    const std::string chosen = platform::standardizePath(chosenPath);
    // Both sides go through standardizePath, so the comparison is between paths in the same form.
    // The test for an empty result matters because two paths that both came out empty would be
    // equal and the choice would be dropped as already current.
    return !chosen.empty() && chosen == platform::standardizePath(currentPath) ? BackgroundChoice::keepCurrent
                                                                               : BackgroundChoice::import;
}

std::string backgroundPreviewIdentity(std::optional<std::string_view> path, std::int64_t revision) {
    // The revision is part of the text so that the identity changes when the image is replaced
    // under the same path: "/a/b.png" goes from "/a/b.png-3" to "/a/b.png-4". Without a path,
    // revision 3 gives "none-3".
    return (path ? std::string(*path) : std::string("none")) + "-" + std::to_string(revision);
}

double backgroundWashOpacity(bool dark) { return dark ? 0.92 : 0.88; }

// ---- Updates ----------------------------------------------------------------------------------

UpdateSectionState updateSectionState(const UpdateSectionInput& input, Language language) {
    UpdateSectionState state;
    state.latestRowShown = input.latestVersion.has_value();
    state.checkLabel = settingsFixed(input.checking ? "checkingButton" : "checkForUpdatesButton", language);
    // Without an update feed the check still answers: the model says updates are not set up.
    state.checkEnabled = !input.checking;
    state.installShown = input.hasDownloadURL;
    return state;
}

// ---- Command line and agent tools -------------------------------------------------------------

AgentToolsInstallationKind installationKindFromRaw(std::string_view raw) {
    // As with the other parsers, the match is exact. Unknown text becomes notInstalled, for which
    // the section offers installing and hides the installed group.
    if (raw == "installed") return AgentToolsInstallationKind::installed;
    if (raw == "damaged") return AgentToolsInstallationKind::damaged;
    return AgentToolsInstallationKind::notInstalled;
}

std::string agentToolsStageText(updates::AgentToolsInstallStage stage, Language language) {
    switch (stage) {
        case updates::AgentToolsInstallStage::downloading: return settingsPick(language, "正在下载…", "Downloading…");
        case updates::AgentToolsInstallStage::validating:
            return settingsPick(language, "正在验证签名与兼容性…", "Verifying signature and compatibility…");
        case updates::AgentToolsInstallStage::activating:
            return settingsPick(language, "正在更新安装状态…", "Updating installation…");
        case updates::AgentToolsInstallStage::removing: return settingsPick(language, "正在移除…", "Removing…");
    }
    // Reached only for a value outside the listed stages; the empty text then shows as no stage.
    return {};
}

std::string agentToolsPathLinkText(updates::AgentToolsPathLinkStatus status, Language language) {
    // The texts are written for an installed copy: agentToolsSectionState asks for them only in
    // its installed case. The missing text names the Add Terminal Command button, so a change to
    // that label must be made here too.
    switch (status) {
        case updates::AgentToolsPathLinkStatus::missing:
            return settingsPick(language, "未添加。可以用上面的完整路径，或点「添加终端命令」。",
                                "Not added. Use the full path above, or click Add Terminal Command.");
        case updates::AgentToolsPathLinkStatus::linked:
            return settingsPick(language, "~/.local/bin/sorvi 已添加；如果终端找不到 sorvi，把 ~/.local/bin 加进 PATH。",
                                "~/.local/bin/sorvi is in place. If the terminal can't find sorvi, add ~/.local/bin to "
                                "your PATH.");
        case updates::AgentToolsPathLinkStatus::conflict:
            return settingsPick(language, "~/.local/bin/sorvi 已被其他文件占用，Sorvi 不会覆盖它。",
                                "Another file already uses ~/.local/bin/sorvi; Sorvi won't overwrite it.");
    }
    return {};
}

AgentToolsSectionState agentToolsSectionState(const AgentToolsSectionInput& input, Language language) {
    AgentToolsSectionState state;
    // A stage in the optional means work is in progress. It turns progress on and the actions off,
    // so the two flags are opposites. The buttons are still listed during the work, but disabled.
    state.progressShown = input.stage.has_value();
    if (input.stage) {
        state.stageText = agentToolsStageText(*input.stage, language);
    }
    state.actionsEnabled = !input.stage.has_value();
    switch (input.installation) {
        case AgentToolsInstallationKind::installed: {
            // Both branches send the same action, installAgentTools; only the look differs. With
            // version "1.4.0" the label is "Update to v1.4.0" and the button is prominent. Without
            // one it is a plain check button. The last two fields of each button are prominent and
            // destructive, in that order.
            if (input.availableUpdateVersion) {
                state.actions.push_back({"installAgentTools",
                                         settingsPick(language, "更新到 v", "Update to v") + *input.availableUpdateVersion,
                                         "arrow.down.circle", true, false});
            } else {
                state.actions.push_back({"installAgentTools", settingsPick(language, "检查并更新", "Check & Update"),
                                         "arrow.clockwise", false, false});
            }
            // Missing and conflict both lead to the add button. In a conflict the path text below
            // explains that the other file will not be overwritten.
            if (input.pathLink == updates::AgentToolsPathLinkStatus::linked) {
                state.actions.push_back({"unlinkAgentToolsCommand",
                                         settingsPick(language, "移除终端命令", "Remove Terminal Command"), "terminal",
                                         false, false});
            } else {
                state.actions.push_back({"linkAgentToolsCommand",
                                         settingsPick(language, "添加终端命令", "Add Terminal Command"), "terminal",
                                         false, false});
            }
            // Last in the list and the one button marked destructive.
            state.actions.push_back({"removeAgentTools", settingsPick(language, "卸载", "Uninstall"), "trash", false, true});
            // The group flag and the path text are set in this case alone; the other states keep
            // the values the struct starts with.
            state.installedGroupShown = true;
            state.pathLinkText = agentToolsPathLinkText(input.pathLink, language);
            break;
        }
        case AgentToolsInstallationKind::damaged:
        // Damaged and not installed share the install action and differ in label and symbol. The
        // available version and the path link are not read here, so neither state offers an
        // update, a terminal command or uninstalling; a damaged copy is repaired by installing
        // again.
        case AgentToolsInstallationKind::notInstalled: {
            const bool damaged = input.installation == AgentToolsInstallationKind::damaged;
            state.actions.push_back(
                {"installAgentTools",
                 damaged ? settingsPick(language, "修复安装", "Repair Installation")
                         : settingsPick(language, "安装编程助手工具", "Install Agent Tools"),
                 damaged ? "wrench.and.screwdriver" : "terminal", true, false});
            // The action id is what the receiver has to recognize, so it stays as it is even
            // though the visible label speaks of an archive.
            state.actions.push_back({"installAgentToolsFromDiskImage",
                                     settingsPick(language, "从压缩包安装", "Install from Archive"), "archivebox",
                                     false, false});
            break;
        }
    }
    return state;
}

// ---- Version ----------------------------------------------------------------------------------

std::string versionText(std::optional<std::string_view> shortVersion, std::optional<std::string_view> build,
                        Language language) {
    // The short version wins, and an empty text counts the same as a missing one. "2.1" with build
    // "345" gives "v2.1"; an empty version with build "345" gives "345", without the "v"; with
    // neither, the fallback text is returned.
    if (shortVersion && !shortVersion->empty()) {
        return "v" + std::string(*shortVersion);
    }
    if (build && !build->empty()) {
        return std::string(*build);
    }
    return settingsPick(language, "未提供", "Not available");
}

}  // namespace sorvi::settings
