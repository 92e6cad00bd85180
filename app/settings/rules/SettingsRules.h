#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/rules/SettingsTexts.h"
#include "core/updates/AgentToolsRelease.h"
#include "core/updates/AgentToolsVersionStore.h"

namespace sorvi::settings {

// A value with the label the page shows for it, in display order.
struct ChoiceOption {
    std::string value;
    std::string label;
    friend bool operator==(const ChoiceOption&, const ChoiceOption&) = default;
};

// ---- Permissions ------------------------------------------------------------------------------

// The answer of the desktop notification service about this application, in the order the
// model publishes it.
enum class NotificationPermission { unknown, allowed, denied, unavailable };
// "unknown", "allowed", "denied", "unavailable"; any other text reads as unknown.
[[nodiscard]] NotificationPermission notificationPermissionFromRaw(std::string_view raw);

// What a permission row says about its grant. `notNeeded` marks a grant this platform does not
// have: the row says so instead of pretending it was granted.
enum class PermissionRowState { notNeeded, allowed, denied, unknown, unavailable };
[[nodiscard]] std::string_view rawValue(PermissionRowState state);

struct PermissionRow {
    std::string key;
    std::string title;
    std::string detail;
    PermissionRowState state = PermissionRowState::notNeeded;
};

// The access Sorvi has here, in this order: files (those of the account it runs as: allowed),
// administrator rights (never used: not needed) and system notifications (from the
// notification service's answer).
[[nodiscard]] std::vector<PermissionRow> permissionRows(NotificationPermission notifications, Language language);

// ---- Cleanup method ---------------------------------------------------------------------------

// The option the Deletion Mode row selects for a stored text: exactly "trash" selects "trash",
// anything else (another letter case, an unknown text, nothing) selects "permanent".
[[nodiscard]] std::string_view cleanupMethodChoice(std::optional<std::string_view> stored);
// "permanent" then "trash", labelled.
[[nodiscard]] std::vector<ChoiceOption> cleanupMethodOptions(Language language);
// The note under the row for the stored text (the Trash note only for exactly "trash").
[[nodiscard]] std::string cleanupMethodNote(std::optional<std::string_view> stored, Language language);

// ---- Low space alerts -------------------------------------------------------------------------

struct ThresholdOption {
    std::int64_t bytes = 0;
    std::string label;  // the same text in both languages
};
// 10, 20, 50 and 100 GB with their stored byte counts (binary gigabytes).
[[nodiscard]] std::vector<ThresholdOption> thresholdOptions();
// The option a stored byte count selects, or nothing when it is none of the four.
[[nodiscard]] std::optional<std::int64_t> thresholdSelection(std::int64_t storedBytes);
inline constexpr std::int64_t kDefaultThresholdBytes = 21'474'836'480;

struct LowSpaceSectionState {
    bool thresholdEnabled = false;
    bool permissionWarningShown = false;
    friend bool operator==(const LowSpaceSectionState&, const LowSpaceSectionState&) = default;
};
// The threshold row follows the switch; the warning shows only with alerts on and
// notifications denied.
[[nodiscard]] LowSpaceSectionState lowSpaceSectionState(bool alertsEnabled, NotificationPermission permission);

// ---- Appearance and language ------------------------------------------------------------------

enum class AppearanceTheme { warm, ink };
// "ink" gives ink, anything else warm (the kit's default).
[[nodiscard]] AppearanceTheme appearanceThemeFromRaw(std::string_view raw);

[[nodiscard]] std::vector<ChoiceOption> themeOptions(Language language);
[[nodiscard]] std::string themeNote(AppearanceTheme theme, Language language);
// The status line beside the preview: the stored copy's file name while a custom image is in
// use, else the theme's built-in background.
[[nodiscard]] std::string backgroundStatus(bool hasCustomBackground, std::string_view customFileName,
                                           AppearanceTheme theme, Language language);
[[nodiscard]] std::string backgroundHint(AppearanceTheme theme, Language language);
[[nodiscard]] std::string healthTintDetail(AppearanceTheme theme, Language language);
// "system", "chinese", "english", labelled.
[[nodiscard]] std::vector<ChoiceOption> languageOptions(Language language);

// What choosing a picture as the window background does. Importing first removes the stored
// copy, so choosing that very copy again would delete the picture it is about to copy: the
// current copy is kept instead.
enum class BackgroundChoice { import, keepCurrent };
[[nodiscard]] BackgroundChoice backgroundChoice(std::string_view chosenPath, std::string_view currentPath);

// The preview's identity: the image path (or "none") and the revision, so that a new choice of
// the same file still reloads it.
[[nodiscard]] std::string backgroundPreviewIdentity(std::optional<std::string_view> path, std::int64_t revision);
// The canvas wash over the thumbnail: stronger in dark appearance.
[[nodiscard]] double backgroundWashOpacity(bool dark);
inline constexpr int kBackgroundPreviewMaxPixels = 320;

// ---- Updates ----------------------------------------------------------------------------------

struct UpdateSectionInput {
    std::optional<std::string> latestVersion;
    bool checking = false;
    bool hasDownloadURL = false;
};

struct UpdateSectionState {
    bool latestRowShown = false;
    std::string checkLabel;
    bool checkEnabled = false;
    bool installShown = false;
    friend bool operator==(const UpdateSectionState&, const UpdateSectionState&) = default;
};

[[nodiscard]] UpdateSectionState updateSectionState(const UpdateSectionInput& input, Language language);

// ---- Command line and agent tools -------------------------------------------------------------

enum class AgentToolsInstallationKind { installed, damaged, notInstalled };
// "installed", "damaged"; anything else reads as not installed.
[[nodiscard]] AgentToolsInstallationKind installationKindFromRaw(std::string_view raw);

[[nodiscard]] std::string agentToolsStageText(updates::AgentToolsInstallStage stage, Language language);
[[nodiscard]] std::string agentToolsPathLinkText(updates::AgentToolsPathLinkStatus status, Language language);

// One button of the action row, left to right. `action` names the model action it calls.
struct AgentToolsButton {
    std::string action;
    std::string label;
    std::string symbol;
    bool prominent = false;
    bool destructive = false;
    friend bool operator==(const AgentToolsButton&, const AgentToolsButton&) = default;
};

struct AgentToolsSectionInput {
    AgentToolsInstallationKind installation = AgentToolsInstallationKind::notInstalled;
    std::optional<updates::AgentToolsInstallStage> stage;
    updates::AgentToolsPathLinkStatus pathLink = updates::AgentToolsPathLinkStatus::missing;
    std::optional<std::string> availableUpdateVersion;
};

struct AgentToolsSectionState {
    bool progressShown = false;
    std::string stageText;
    bool actionsEnabled = true;
    std::vector<AgentToolsButton> actions;
    bool installedGroupShown = false;
    std::string pathLinkText;  // empty unless installed
};

[[nodiscard]] AgentToolsSectionState agentToolsSectionState(const AgentToolsSectionInput& input, Language language);

// ---- Version ----------------------------------------------------------------------------------

// "v" + the short version when it is a non-empty text; else the build number when it is; else
// "未提供" / "Not available".
[[nodiscard]] std::string versionText(std::optional<std::string_view> shortVersion,
                                      std::optional<std::string_view> build, Language language);

}  // namespace sorvi::settings
