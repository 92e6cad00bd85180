/*
 * Checks the settings page's texts and display rules by calling them with plain values and
 * comparing the results with literals written out here. Most tests walk a small table of cases and
 * stream the case's key, name or input, so a failure tells which one broke. Where a list is
 * indexed, a size assertion often comes first, because it ends the test before an element that
 * isn't there is read. The tests share only constants and one helper, so they can run alone or in
 * any order. Exact wording is part of what is checked: changing a quoted text means changing it
 * here too.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/settings/rules/SettingsRules.h"

namespace sorvi::settings {
namespace {

using updates::AgentToolsInstallStage;
using updates::AgentToolsPathLinkStatus;

// Tests pass the language explicitly, so the expected texts don't depend on the locale of the
// machine that runs them.
constexpr Language kZh = Language::Chinese;
constexpr Language kEn = Language::English;

// Guards the table as a whole, so a newly added text is covered without touching this test.
TEST(SettingsTexts, EveryKeyIsUniqueAndHasBothLanguages) {
    // Holds views, not copies, of the keys; that works because the table they point into is
    // constant and outlives the test.
    std::set<std::string_view> keys;
    for (const auto& entry : settingsTexts()) {
        // insert reports false in `second` when the key is already in the set. A duplicate matters
        // because lookup stops at the first match, so the later row could never be shown.
        EXPECT_TRUE(keys.insert(entry.key).second) << "duplicate key " << entry.key;
        EXPECT_FALSE(entry.zh.empty()) << entry.key;
        // A row written with only a key and one text still compiles and leaves `en` empty, so a
        // forgotten translation is caught here and not by the compiler.
        EXPECT_FALSE(entry.en.empty()) << entry.key;
    }
    // The failed lookup gives a default view, which equals "" because string views compare by
    // content and length.
    EXPECT_EQ(settingsText("no such key", kEn), "");
}

// Repeats the wording instead of reading it from the table, so swapped languages or an accidental
// edit make the test fail.
TEST(SettingsTexts, SectionTitlesInBothLanguages) {
    struct Case {
        std::string_view key, zh, en;
    };
    const Case cases[] = {
        {"pageTitle", "设置", "Settings"},
        {"permissionsTitle", "权限", "Permissions"},
        {"protectionTitle", "保护设置", "Protection Settings"},
        {"cleanupMethodTitle", "清理方式", "Cleanup Method"},
        {"lowSpaceTitle", "低空间提醒", "Low Space Alerts"},
        {"appearanceTitle", "外观", "Appearance"},
        {"languageTitle", "语言", "Language"},
        {"updatesTitle", "更新", "Updates"},
        {"agentToolsTitle", "命令行与编程助手工具（Beta）", "Command Line & Agent Tools (Beta)"},
        {"aboutTitle", "关于", "About"},
        {"productDescription", "Linux 清理与优化", "Linux Cleanup & Optimization"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settingsText(c.key, kZh), c.zh) << c.key;
        EXPECT_EQ(settingsText(c.key, kEn), c.en) << c.key;
    }
}

// The first two rows must stay the same whatever the notification service answers; only the third
// follows it. Running the four answers in both languages also shows that the state doesn't depend
// on the language.
TEST(PermissionRows, RowsSayTheAccessSorviHasHereAndNotificationsFollowTheService) {
    struct Case {
        NotificationPermission permission;
        PermissionRowState state;
    };
    const Case cases[] = {
        {NotificationPermission::allowed, PermissionRowState::allowed},
        {NotificationPermission::denied, PermissionRowState::denied},
        {NotificationPermission::unknown, PermissionRowState::unknown},
        {NotificationPermission::unavailable, PermissionRowState::unavailable},
    };
    for (const auto& c : cases) {
        for (const auto language : {kZh, kEn}) {
            const auto rows = permissionRows(c.permission, language);
            // Stops the test when the count is wrong, since rows[2] below would otherwise read
            // past the end of the vector.
            ASSERT_EQ(rows.size(), 3U);
            // The access Sorvi has here: the account's files, never administrator rights.
            EXPECT_EQ(rows[0].key, "files");
            EXPECT_EQ(rows[0].state, PermissionRowState::allowed);
            EXPECT_EQ(rows[1].key, "administrator");
            EXPECT_EQ(rows[1].state, PermissionRowState::notNeeded);
            EXPECT_EQ(rows[2].key, "notifications");
            EXPECT_EQ(rows[2].state, c.state);
            // The explanation has to be there for each of the four answers, including unknown and
            // unavailable; only one wording is compared in full, after the loop.
            EXPECT_FALSE(rows[2].detail.empty());
        }
    }
    EXPECT_EQ(permissionRows(NotificationPermission::denied, kEn)[2].detail, "Off: reminders only appear inside Sorvi.");
    EXPECT_EQ(notificationPermissionFromRaw("denied"), NotificationPermission::denied);
    // Matching is by exact letter case, so "Denied" isn't read as a denial but falls back to
    // unknown, just as the empty text does.
    EXPECT_EQ(notificationPermissionFromRaw("Denied"), NotificationPermission::unknown);
    EXPECT_EQ(notificationPermissionFromRaw(""), NotificationPermission::unknown);
}

// The stored text is neither trimmed nor folded to lower case: "Trash" and "trash " (with a
// trailing space) both select "permanent". Loosening the match would change how files are deleted
// for someone whose stored text is one of these.
TEST(CleanupMethod, OnlyTheExactTextTrashSelectsTheTrash) {
    struct Case {
        std::optional<std::string_view> stored;
        std::string_view choice;
    };
    const Case cases[] = {
        {std::nullopt, "permanent"}, {"permanent", "permanent"}, {"trash", "trash"},
        {"Trash", "permanent"},      {"TRASH", "permanent"},     {"trash ", "permanent"},
        {"", "permanent"},           {"bin", "permanent"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cleanupMethodChoice(c.stored), c.choice) << (c.stored ? *c.stored : "<none>");
    }
    const auto options = cleanupMethodOptions(kEn);
    ASSERT_EQ(options.size(), 2U);
    // The extra parentheses are needed: without them the preprocessor would take the comma inside
    // the braces as the start of another macro argument.
    EXPECT_EQ(options[0], (ChoiceOption{"permanent", "Delete permanently"}));
    EXPECT_EQ(options[1], (ChoiceOption{"trash", "Move to Trash"}));
    EXPECT_EQ(cleanupMethodOptions(kZh)[1].label, "移到回收站");
}

// The note has to agree with the option the row selects, so it uses the same exact match: "Trash",
// an unknown text and no text at all get the note for permanent deletion. Only telling parts of
// the long notes are compared, which leaves the rest free to be reworded.
TEST(CleanupMethod, NoteFollowsTheStoredTextAndNamesCodingAgents) {
    const auto trashEn = cleanupMethodNote("trash", kEn);
    const auto permanentEn = cleanupMethodNote(std::nullopt, kEn);
    EXPECT_NE(trashEn, permanentEn);
    EXPECT_EQ(cleanupMethodNote("Trash", kEn), permanentEn);
    EXPECT_TRUE(permanentEn.starts_with("Default is permanent delete: Smart Clean"));
    EXPECT_NE(trashEn.find("move items to Trash so you can restore them later"), std::string::npos);
    for (const auto& note : {trashEn, permanentEn}) {
        EXPECT_NE(note.find("Coding Agents"), std::string::npos) << note;
    }
    // "x" stands for an unrecognised stored text, so the pair covers the Trash note and the
    // permanent note in Chinese.
    for (const auto& note : {cleanupMethodNote("trash", kZh), cleanupMethodNote("x", kZh)}) {
        EXPECT_NE(note.find("「编程助手清理」"), std::string::npos) << note;
    }
    EXPECT_TRUE(cleanupMethodNote("permanent", kZh).starts_with("默认直接删除："));
}

// A gigabyte here is 1024 × 1024 × 1024 = 1,073,741,824 bytes, so the 20 GB option stores 20 times
// that, 21,474,836,480. The labels say "GB" all the same.
TEST(LowSpaceAlerts, ThresholdOptionsStoreBinaryGigabytes) {
    const auto options = thresholdOptions();
    ASSERT_EQ(options.size(), 4U);
    const std::pair<std::int64_t, std::string_view> expected[] = {
        {10'737'418'240, "10 GB"}, {21'474'836'480, "20 GB"}, {53'687'091'200, "50 GB"}, {107'374'182'400, "100 GB"}};
    // The size assertion above also keeps `i` within `expected`, which has four entries.
    for (std::size_t i = 0; i < options.size(); ++i) {
        EXPECT_EQ(options[i].bytes, expected[i].first);
        EXPECT_EQ(options[i].label, expected[i].second);
    }
    // The default has to be one of the four options, or the row would have nothing selected for
    // it.
    EXPECT_EQ(thresholdSelection(kDefaultThresholdBytes), 21'474'836'480);
    EXPECT_EQ(thresholdSelection(53'687'091'200), 53'687'091'200);
    // Selection needs the exact byte count and doesn't round to the nearest option: 50 decimal
    // gigabytes is 3,687,091,200 bytes short of the 50 GB option and selects nothing.
    EXPECT_EQ(thresholdSelection(50'000'000'000), std::nullopt);
    EXPECT_EQ(thresholdSelection(0), std::nullopt);
}

// Unknown and unavailable don't count as denied, so neither brings up the warning, and with alerts
// off even a denial stays silent.
TEST(LowSpaceAlerts, WarningOnlyWithAlertsOnAndNotificationsDenied) {
    using P = NotificationPermission;
    struct Case {
        bool enabled;
        P permission;
        LowSpaceSectionState state;
    };
    // The inner braces read as thresholdEnabled, then permissionWarningShown. For example, alerts
    // on with notifications denied gives {true, true}, and allowing notifications turns only the
    // second to false.
    const Case cases[] = {
        {false, P::denied, {false, false}},  {false, P::allowed, {false, false}},
        {false, P::unknown, {false, false}}, {true, P::denied, {true, true}},
        {true, P::allowed, {true, false}},   {true, P::unknown, {true, false}},
        {true, P::unavailable, {true, false}},
    };
    for (const auto& c : cases) {
        // A scoped enum can't be streamed directly, so the message prints its position: alerts on
        // with notifications denied shows as "1 2".
        EXPECT_EQ(lowSpaceSectionState(c.enabled, c.permission), c.state)
            << c.enabled << " " << static_cast<int>(c.permission);
    }
}

// Covers the texts that change with the theme as well as the options that are offered. The values
// in the options are the stored texts and stay apart from the labels, which are translated.
TEST(Appearance, ThemeDependentTextsInBothLanguages) {
    EXPECT_EQ(themeNote(AppearanceTheme::warm, kEn), "Warm Japanese cream with soft contrast.");
    EXPECT_EQ(themeNote(AppearanceTheme::ink, kZh), "日系纸墨黑白，高对比极简。");
    EXPECT_EQ(backgroundStatus(false, "", AppearanceTheme::ink, kEn), "Using the built-in paper & ink background.");
    EXPECT_EQ(backgroundStatus(false, "", AppearanceTheme::warm, kZh), "当前使用内置暖米色背景。");
    // Once a custom image is in use, the line names the file and no longer mentions the theme.
    EXPECT_EQ(backgroundStatus(true, "wallpaper-1B2C.png", AppearanceTheme::ink, kEn),
              "Using custom image: wallpaper-1B2C.png");
    EXPECT_EQ(backgroundStatus(true, "wallpaper-1B2C.png", AppearanceTheme::warm, kZh), "已使用自定义图片：wallpaper-1B2C.png");
    EXPECT_NE(backgroundHint(AppearanceTheme::ink, kEn), backgroundHint(AppearanceTheme::warm, kEn));
    EXPECT_TRUE(backgroundHint(AppearanceTheme::warm, kEn).ends_with("beneath the warm canvas."));
    EXPECT_EQ(healthTintDetail(AppearanceTheme::ink, kEn),
              "Adds a very soft tint to the paper background based on the system health score.");
    EXPECT_EQ(appearanceThemeFromRaw("ink"), AppearanceTheme::ink);
    // An unrecognised theme text gives warm and not an error, so a stored value that no longer
    // means anything still leaves a usable page.
    EXPECT_EQ(appearanceThemeFromRaw("other"), AppearanceTheme::warm);

    // Position matters as much as content here, because the list is in display order.
    const auto themes = themeOptions(kZh);
    ASSERT_EQ(themes.size(), 2U);
    EXPECT_EQ(themes[0], (ChoiceOption{"warm", "暖米色"}));
    EXPECT_EQ(themes[1], (ChoiceOption{"ink", "纸墨黑白"}));
    const auto languages = languageOptions(kEn);
    ASSERT_EQ(languages.size(), 3U);
    EXPECT_EQ(languages[0], (ChoiceOption{"system", "Follow System"}));
    EXPECT_EQ(languages[1], (ChoiceOption{"chinese", "Chinese"}));
    EXPECT_EQ(languages[2], (ChoiceOption{"english", "English"}));
}

// A wrong "import" is the costly mistake, as importing removes the stored copy before the chosen
// file is copied. The cases therefore vary how the same path can be written.
TEST(BackgroundChoice, ChoosingTheCurrentCopyAgainKeepsIt) {
    const std::string current = "/home/ada/.local/share/Sorvi/WindowBackground/wallpaper-7F3A.png";
    EXPECT_EQ(backgroundChoice(current, current), BackgroundChoice::keepCurrent);
    // A doubled slash and a "." segment still lead to the same file, so comparing the raw texts
    // would miss the match.
    EXPECT_EQ(backgroundChoice("/home/ada/.local/share/Sorvi//WindowBackground/./wallpaper-7F3A.png", current),
              BackgroundChoice::keepCurrent);
    // The same file name in another folder is a different picture, so the whole path has to count
    // and not just its last part.
    EXPECT_EQ(backgroundChoice("/home/ada/Pictures/wallpaper-7F3A.png", current), BackgroundChoice::import);
    // With no current image, the empty path matches nothing and there is no copy to protect.
    EXPECT_EQ(backgroundChoice("/home/ada/Pictures/sea.jpg", ""), BackgroundChoice::import);
    // Two equal relative paths still mean import: equal text alone isn't enough to keep the
    // current copy.
    EXPECT_EQ(backgroundChoice("relative/wallpaper-7F3A.png", "relative/wallpaper-7F3A.png"), BackgroundChoice::import);
}

// The identity is the path, a hyphen and the revision, so "/a/b.png" at revision 3 becomes
// "/a/b.png-3". A change in either part gives a new text.
TEST(BackgroundPreview, IdentityChangesWithPathAndRevision) {
    EXPECT_EQ(backgroundPreviewIdentity("/a/b.png", 3), "/a/b.png-3");
    EXPECT_EQ(backgroundPreviewIdentity(std::nullopt, 0), "none-0");
    // Choosing the same file again bumps the revision, which must reload the thumbnail.
    EXPECT_NE(backgroundPreviewIdentity("/a/b.png", 3), backgroundPreviewIdentity("/a/b.png", 4));
    // EXPECT_DOUBLE_EQ allows for tiny rounding differences, which plain equality on
    // floating-point values would not.
    EXPECT_DOUBLE_EQ(backgroundWashOpacity(true), 0.92);
    EXPECT_DOUBLE_EQ(backgroundWashOpacity(false), 0.88);
}

// The three outputs follow separate inputs: the latest row needs a known version, the install
// button needs a download URL, and the check button's label and enabled state depend on whether a
// check is running.
TEST(Updates, SectionStateBySituation) {
    struct Case {
        const char* name;
        UpdateSectionInput input;
        UpdateSectionState en;
    };
    // Inputs read as latest version, checking, has download URL; results as latest row shown,
    // check label, check enabled, install shown. In "checking keeps earlier result", {"1.2.0",
    // true, true} gives {true, "Checking", false, true}: the running check disables its own button
    // but hides neither the known version nor the install button.
    const Case cases[] = {
        // Without a feed the check still answers (the model's line says updates are not set up).
        {"not checked", {std::nullopt, false, false}, {false, "Check for Updates", true, false}},
        {"checking", {std::nullopt, true, false}, {false, "Checking", false, false}},
        {"checking keeps earlier result", {"1.2.0", true, true}, {true, "Checking", false, true}},
        {"latest", {"1.2.0", false, false}, {true, "Check for Updates", true, false}},
        {"newer found", {"1.3.0", false, true}, {true, "Check for Updates", true, true}},
    };
    for (const auto& c : cases) {
        // UpdateSectionState has no stream operator, so the case name is what makes a failure
        // readable.
        EXPECT_EQ(updateSectionState(c.input, kEn), c.en) << c.name;
    }
    EXPECT_EQ(updateSectionState({std::nullopt, true, false}, kZh).checkLabel, "正在检查");
    EXPECT_EQ(updateSectionState({std::nullopt, false, false}, kZh).checkLabel, "检查更新");
}

// The stage texts are compared in full, while the link texts are sampled in one language per
// status.
TEST(AgentTools, StageAndLinkTextsInBothLanguages) {
    struct StageCase {
        AgentToolsInstallStage stage;
        std::string_view zh, en;
    };
    const StageCase stages[] = {
        {AgentToolsInstallStage::downloading, "正在下载…", "Downloading…"},
        {AgentToolsInstallStage::validating, "正在验证签名与兼容性…", "Verifying signature and compatibility…"},
        {AgentToolsInstallStage::activating, "正在更新安装状态…", "Updating installation…"},
        {AgentToolsInstallStage::removing, "正在移除…", "Removing…"},
    };
    for (const auto& c : stages) {
        EXPECT_EQ(agentToolsStageText(c.stage, kZh), c.zh);
        EXPECT_EQ(agentToolsStageText(c.stage, kEn), c.en);
        // One ellipsis character, never three dots.
        EXPECT_EQ(agentToolsStageText(c.stage, kEn).find("..."), std::string::npos);
    }
    // This text refers to a button by its label, so renaming "Add Terminal Command" means changing
    // both.
    EXPECT_EQ(agentToolsPathLinkText(AgentToolsPathLinkStatus::missing, kEn),
              "Not added. Use the full path above, or click Add Terminal Command.");
    EXPECT_EQ(agentToolsPathLinkText(AgentToolsPathLinkStatus::conflict, kZh),
              "~/.local/bin/sorvi 已被其他文件占用，Sorvi 不会覆盖它。");
    // Only the opening is compared, which leaves the rest of the sentence free to change.
    EXPECT_TRUE(agentToolsPathLinkText(AgentToolsPathLinkStatus::linked, kEn).starts_with("~/.local/bin/sorvi is in place."));
}

// Reduces the buttons to their action names in order, so one comparison checks which buttons are
// offered, how many there are and how they are arranged.
std::vector<std::string> agentActionNames(const AgentToolsSectionState& state) {
    std::vector<std::string> names;
    for (const auto& button : state.actions) names.push_back(button.action);
    return names;
}

// The installation state decides the set of buttons, the link status decides between adding and
// removing the terminal command, and an available version changes the first button.
TEST(AgentTools, ActionRowByInstallationState) {
    using Kind = AgentToolsInstallationKind;
    // The fields are installation, running stage, link status and available version; {} leaves an
    // optional one empty, so here nothing is running and no update is known.
    const auto notInstalled = agentToolsSectionState({Kind::notInstalled, {}, AgentToolsPathLinkStatus::missing, {}}, kEn);
    // Comparing the whole list also proves that no link or remove button is offered before there
    // is an installation.
    EXPECT_EQ(agentActionNames(notInstalled),
              (std::vector<std::string>{"installAgentTools", "installAgentToolsFromDiskImage"}));
    EXPECT_EQ(notInstalled.actions[0].label, "Install Agent Tools");
    EXPECT_TRUE(notInstalled.actions[0].prominent);
    EXPECT_FALSE(notInstalled.actions[1].prominent);
    EXPECT_FALSE(notInstalled.installedGroupShown);
    EXPECT_FALSE(notInstalled.progressShown);
    EXPECT_TRUE(notInstalled.actionsEnabled);

    // A damaged installation keeps the install buttons but presents the first one as a repair,
    // with its own label and symbol.
    const auto damaged = agentToolsSectionState({Kind::damaged, {}, AgentToolsPathLinkStatus::missing, {}}, kZh);
    EXPECT_EQ(damaged.actions[0].label, "修复安装");
    EXPECT_EQ(damaged.actions[0].symbol, "wrench.and.screwdriver");
    EXPECT_EQ(damaged.actions[1].label, "从压缩包安装");

    const auto installed = agentToolsSectionState({Kind::installed, {}, AgentToolsPathLinkStatus::conflict, {}}, kEn);
    EXPECT_EQ(agentActionNames(installed),
              (std::vector<std::string>{"installAgentTools", "linkAgentToolsCommand", "removeAgentTools"}));
    EXPECT_EQ(installed.actions[0].label, "Check & Update");
    // With nothing newer known, the first button only checks and isn't highlighted; the case with
    // version "1.3.0" below turns the highlight on.
    EXPECT_FALSE(installed.actions[0].prominent);
    // A conflicting file still offers Add, and the row explains the conflict.
    EXPECT_EQ(installed.actions[1].label, "Add Terminal Command");
    EXPECT_EQ(installed.pathLinkText, "Another file already uses ~/.local/bin/sorvi; Sorvi won't overwrite it.");
    EXPECT_TRUE(installed.actions[2].destructive);
    EXPECT_TRUE(installed.installedGroupShown);

    const auto linkedWithUpdate =
        agentToolsSectionState({Kind::installed, {}, AgentToolsPathLinkStatus::linked, "1.3.0"}, kEn);
    // The version is passed as "1.3.0" and the label adds the "v" itself, so passing "v1.3.0"
    // would double it.
    EXPECT_EQ(linkedWithUpdate.actions[0].label, "Update to v1.3.0");
    EXPECT_EQ(linkedWithUpdate.actions[0].symbol, "arrow.down.circle");
    EXPECT_TRUE(linkedWithUpdate.actions[0].prominent);
    // Once the command is linked, the second place offers to undo the link instead of adding it.
    EXPECT_EQ(linkedWithUpdate.actions[1].action, "unlinkAgentToolsCommand");
    EXPECT_EQ(agentToolsSectionState({Kind::installed, {}, AgentToolsPathLinkStatus::linked, "1.3.0"}, kZh).actions[0].label,
              "更新到 v1.3.0");
}

// Only the stage differs between the two inputs, so any difference in the result comes from the
// running work.
TEST(AgentTools, RunningStageDisablesTheActionRowAndKeepsItsButtons) {
    using Kind = AgentToolsInstallationKind;
    const auto idle = agentToolsSectionState({Kind::installed, {}, AgentToolsPathLinkStatus::missing, {}}, kEn);
    const auto running = agentToolsSectionState(
        {Kind::installed, AgentToolsInstallStage::downloading, AgentToolsPathLinkStatus::missing, {}}, kEn);
    EXPECT_TRUE(running.progressShown);
    EXPECT_EQ(running.stageText, "Downloading…");
    EXPECT_FALSE(running.actionsEnabled);
    // Compares all five fields of each button through the defaulted operator==, so labels and
    // highlights must not change during a download either. The disabled state is carried by
    // actionsEnabled and not by the buttons.
    EXPECT_EQ(running.actions, idle.actions);
    EXPECT_TRUE(running.installedGroupShown);
}

// The choice goes from the short version to the build number to the fixed text, and the build is
// ignored whenever a short version is there.
TEST(VersionText, ShortVersionThenBuildThenNotAvailable) {
    EXPECT_EQ(versionText("1.4.0", "57", kEn), "v1.4.0");
    EXPECT_EQ(versionText("1.4.0", std::nullopt, kZh), "v1.4.0");
    // An empty short version counts as missing, so the build number is shown, and without the "v"
    // that a short version gets.
    EXPECT_EQ(versionText("", "57", kEn), "57");
    EXPECT_EQ(versionText(std::nullopt, "57", kEn), "57");
    EXPECT_EQ(versionText(std::nullopt, std::nullopt, kZh), "未提供");
    // Two empty texts end the same way as two missing ones, so the row isn't left blank.
    EXPECT_EQ(versionText("", "", kEn), "Not available");
}

}  // namespace
}  // namespace sorvi::settings
