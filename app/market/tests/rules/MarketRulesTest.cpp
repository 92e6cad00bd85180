/*
 * Checks the feature market's display rules as plain values in and values out, with no window,
 * settings store or files. Cases that need plugins build a fixed catalogue of thirteen, pass it
 * through orderedPlugins, and hand the ordered list to the rule under test. Sections refer back to
 * that list by index, so a test keeps the list and its sections together. The expected texts are
 * spelled out in English and Chinese, so a change of wording in the rules has to be made here as
 * well. The tests share only constants and the fixture builders, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "app/market/rules/MarketRules.h"

namespace sorvi::market {
namespace {

constexpr Language kZh = Language::Chinese;
constexpr Language kEn = Language::English;

MarketPlugin marketFixturePlugin(std::string id, std::string zh, std::string en, MarketCategory category,
                                 bool recommended = false, bool hasPage = true, std::string summaryEn = "") {
    MarketPlugin plugin;
    plugin.id = std::move(id);
    plugin.name = {std::move(zh), std::move(en)};
    // The default English summary is one word without a space, and the one-space search case
    // depends on that: a plugin with a one-word name and this summary must not match. Tests that
    // search summaries pass their own text.
    plugin.summary = {"摘要", summaryEn.empty() ? "Summary." : std::move(summaryEn)};
    plugin.icon = "sparkles";
    plugin.category = category;
    plugin.recommended = recommended;
    plugin.hasPage = hasPage;
    return plugin;
}

// The built-in catalogue in registration order.
std::vector<MarketPlugin> builtInCatalogue() {
    using C = MarketCategory;
    // Categories are interleaved here, which lets the tests tell market order from registration
    // order: uninstall is third in this list but eleventh once ordered, after eight cleanup and
    // two analysis plugins. Adding a plugin or moving a recommended flag changes the expected
    // lists and counts in the page, picker and notice tests.
    return {
        marketFixturePlugin("smartClean", "智能清理", "Smart Clean", C::clean, true, true, "Caches and logs that come back."),
        marketFixturePlugin("categoryCleanup", "分类清理", "Category Cleanup", C::clean),
        marketFixturePlugin("uninstall", "卸载应用", "Uninstall Apps", C::apps, true),
        marketFixturePlugin("optimize", "优化", "Optimize", C::apps),
        marketFixturePlugin("storageAnalysis", "空间分析", "Storage Analysis", C::analyze, true),
        marketFixturePlugin("projectCleanup", "项目瘦身", "Project Cleanup", C::clean),
        marketFixturePlugin("installers", "安装包清理", "Installer Cleanup", C::clean),
        marketFixturePlugin("duplicates", "重复文件", "Duplicates", C::clean, false, true, "Identical files under a folder."),
        marketFixturePlugin("storageHistory", "空间变化", "Space History", C::analyze),
        marketFixturePlugin("iCloudCleanup", "iCloud 清理", "iCloud Cleanup", C::clean),
        marketFixturePlugin("notchOverview", "刘海概览", "Notch Overview", C::apps, false, false),
        marketFixturePlugin("photoCleanup", "照片清理", "Photo Cleanup", C::clean),
        marketFixturePlugin("codingAgents", "编程助手清理", "Coding Agents", C::clean),
    };
}

// The section holds positions, not plugins, and they are used without a bounds check. Pass the
// same ordered list that marketSections was given; the unordered catalogue would yield wrong names
// without failing.
std::vector<std::string> sectionNames(const std::vector<MarketPlugin>& ordered, const MarketSection& section) {
    std::vector<std::string> names;
    for (const auto index : section.plugins) names.push_back(ordered[index].name.en);
    return names;
}

// A key that marketText doesn't know gives an empty string, as the last check shows with
// "nothing". That is why the loop looks for empty results: a listed key without a text in one
// language would otherwise just show as a blank label. The set catches a key listed twice.
TEST(MarketTexts, EveryKeyHasBothLanguages) {
    std::set<std::string_view> seen;
    for (const auto key : marketTextKeys()) {
        EXPECT_TRUE(seen.insert(key).second) << key;
        EXPECT_FALSE(marketText(key, kZh).empty()) << key;
        EXPECT_FALSE(marketText(key, kEn).empty()) << key;
    }
    EXPECT_EQ(marketText("pageTitle", kZh), "功能市场");
    EXPECT_EQ(marketText("noMatchTitle", kEn), "No features match.");
    EXPECT_EQ(marketText("nothing", kEn), "");
}

TEST(MarketPage, EmptySearchListsEverySectionInCategoryOrder) {
    const auto ordered = orderedPlugins(builtInCatalogue());
    const auto sections = marketSections(ordered, "", std::nullopt, kEn);
    // Stops the test here on a wrong count, since the lines below index the sections directly.
    ASSERT_EQ(sections.size(), 3U);
    EXPECT_EQ(sections[0].label, "Cleanup");
    // Within a category the plugins keep their registration order: Project Cleanup follows
    // Category Cleanup although three plugins of other categories were registered between them.
    EXPECT_EQ(sectionNames(ordered, sections[0]),
              (std::vector<std::string>{"Smart Clean", "Category Cleanup", "Project Cleanup", "Installer Cleanup",
                                        "Duplicates", "iCloud Cleanup", "Photo Cleanup", "Coding Agents"}));
    EXPECT_EQ(sections[1].label, "Analysis");
    EXPECT_EQ(sectionNames(ordered, sections[1]), (std::vector<std::string>{"Storage Analysis", "Space History"}));
    EXPECT_EQ(sections[2].label, "Apps & System");
    EXPECT_EQ(sectionNames(ordered, sections[2]),
              (std::vector<std::string>{"Uninstall Apps", "Optimize", "Notch Overview"}));

    // The filter offers only categories that have plugins, whatever the search.
    const auto options = filterOptions(ordered, kZh);
    // Three categories plus the leading entry for all of them, which carries no category and so
    // stands for no filter.
    ASSERT_EQ(options.size(), 4U);
    EXPECT_EQ(options[0].category, std::nullopt);
    EXPECT_EQ(options[0].label, "全部");
    EXPECT_EQ(options[1].label, "清理");
    EXPECT_EQ(options[2].label, "分析与记录");
    EXPECT_EQ(options[3].label, "应用与系统");
}

TEST(MarketPage, FilterByQueryAndCategory) {
    const auto ordered = orderedPlugins(builtInCatalogue());
    struct Case {
        const char* name;
        std::string_view query;
        std::optional<MarketCategory> category;
        Language language;
        std::vector<std::string> expected;  // English names over all sections
    };
    // Each row runs against the same ordered catalogue. A plugin is listed when the category fits,
    // or none is given, and the query occurs in its name or summary in the current language.
    const Case cases[] = {
        {"letter case ignored", "smart CLEAN", std::nullopt, kEn, {"Smart Clean"}},
        {"summary only", "identical", std::nullopt, kEn, {"Duplicates"}},
        {"other language not searched", "智能", std::nullopt, kEn, {}},
        {"chinese in chinese", "智能", std::nullopt, kZh, {"Smart Clean"}},
        {"one space is a query", " ", std::nullopt, kEn,
         {"Smart Clean", "Category Cleanup", "Project Cleanup", "Installer Cleanup", "Duplicates", "iCloud Cleanup",
          "Photo Cleanup", "Coding Agents", "Storage Analysis", "Space History", "Uninstall Apps", "Notch Overview"}},
        {"category and query together", "clean", MarketCategory::analyze, kEn, {}},
        {"category alone", "", MarketCategory::analyze, kEn, {"Storage Analysis", "Space History"}},
        {"category with query", "space", MarketCategory::analyze, kEn, {"Space History"}},
    };
    // Names are gathered across sections in the order shown, so a row checks both which plugins
    // match and how they are ordered. In the one-space row Duplicates stays because its summary
    // has spaces, while Optimize drops out: neither its name nor the default summary has one.
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const auto& section : marketSections(ordered, c.query, c.category, c.language)) {
            for (auto& name : sectionNames(ordered, section)) names.push_back(name);
        }
        EXPECT_EQ(names, c.expected) << c.name;
    }
    // Case folding beyond ASCII.
    EXPECT_TRUE(containsIgnoringCase("Größe ÄNDERN", "größe än"));
    // An empty needle counts as found, while an empty text contains no letter.
    EXPECT_TRUE(containsIgnoringCase("anything", ""));
    EXPECT_FALSE(containsIgnoringCase("", "a"));
}

TEST(MarketPage, InstalledCountCountsPagelessPlugins) {
    EXPECT_EQ(installedCountText(3, 13, kZh), "已安装 3 / 13");
    EXPECT_EQ(installedCountText(3, 13, kEn), "3 of 13 installed");
    // Numbers are written without a thousands separator, even in English.
    EXPECT_EQ(installedCountText(1234, 2000, kEn), "1234 of 2000 installed");
}

// A count n fits when n minimum columns and the n - 1 gaps between them are no wider than the
// page. With a minimum of 280 and gaps of 12, two columns need 280 + 12 + 280 = 572, so 571 still
// gives one; three need 864 and four need 1156.
TEST(MarketGrid, ColumnCountIsHowManyMinimumColumnsFit) {
    struct Case {
        double width, minimum;
        int columns;
    };
    // The rows sit on both sides of each threshold. Zero, negative and infinite widths must still
    // give one column: a count of zero would leave nothing to divide the width by, and converting
    // an infinite quotient to an integer is undefined in C++.
    const Case cases[] = {
        {0, 280, 1},      {100, 280, 1},     {279, 280, 1},   {280, 280, 1},  {571, 280, 1},
        {572, 280, 2},    {863, 280, 2},     {864, 280, 3},   {912, 280, 3},  {1156, 280, 4},
        {900, 260, 3},    {1075, 260, 3},    {1076, 260, 4},  {-5, 280, 1},   {std::numeric_limits<double>::infinity(), 280, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(adaptiveColumnCount(c.width, c.minimum, kGridSpacing), c.columns) << c.width << " / " << c.minimum;
    }
    // The two gaps come off before the division: (912 - 24) / 3 = 296.
    EXPECT_DOUBLE_EQ(adaptiveColumnWidth(912, 3, 12), 296);
    // Count and width have to agree: 600 holds two columns, each (600 - 12) / 2 = 294 wide, which
    // is not below the minimum the count was made with.
    EXPECT_GE(adaptiveColumnWidth(600, adaptiveColumnCount(600, 280, 12), 12), 280);
}

TEST(PluginCard, BadgeAndButtonByState) {
    // Being installed outranks being recommended: with both flags set the card shows the installed
    // badge, and its button removes without being prominent.
    const auto installedRecommended = cardState(true, true, kEn);
    EXPECT_EQ(installedRecommended.badge, CardBadge::installed);
    EXPECT_EQ(installedRecommended.buttonTitle, "Remove");
    EXPECT_EQ(installedRecommended.buttonAction, "remove");
    EXPECT_FALSE(installedRecommended.buttonProminent);
    EXPECT_EQ(installedRecommended.accessibilityValue, "Installed");

    const auto recommended = cardState(false, true, kZh);
    EXPECT_EQ(recommended.badge, CardBadge::recommended);
    EXPECT_EQ(recommended.buttonTitle, "安装");
    EXPECT_TRUE(recommended.buttonProminent);
    EXPECT_EQ(recommended.accessibilityValue, "未安装");

    EXPECT_EQ(cardState(false, false, kEn).badge, CardBadge::none);
    // Both sizes scale with the tile: 48 × 0.45 = 21.6 for the glyph and 48 × 0.26 = 12.48 for the
    // corner.
    const auto tile = iconTileGeometry(48);
    EXPECT_DOUBLE_EQ(tile.glyphSize, 21.6);
    EXPECT_DOUBLE_EQ(tile.cornerRadius, 12.48);
}

TEST(DetailSheet, DisclosureSectionsWithTheirNoneTexts) {
    // A plugin that declares nothing still gets all five sections, each with one line saying so,
    // rather than missing headings. Their order is fixed, and the checks below rely on it by
    // indexing.
    MarketDisclosure empty;
    const auto none = disclosureSections(empty, kEn);
    ASSERT_EQ(none.size(), 5U);
    const std::vector<std::pair<std::string, std::string>> expectedEn = {
        {"Reads", "· Does not read your files"},
        {"Changes", "· Changes no files or settings"},
        {"Background work", "· None"},
        {"Stored data", "· None"},
        {"Network", "· No network access"},
    };
    for (std::size_t i = 0; i < none.size(); ++i) {
        EXPECT_EQ(none[i].heading, expectedEn[i].first);
        EXPECT_EQ(none[i].lines, std::vector<std::string>{expectedEn[i].second});
    }
    const auto noneZh = disclosureSections(empty, kZh);
    EXPECT_EQ(noneZh[0].heading, "会读取");
    EXPECT_EQ(noneZh[0].lines[0], "· 不读取你的文件");
    EXPECT_EQ(noneZh[4].lines[0], "· 不联网");

    MarketDisclosure declared;
    declared.reads = {{"照片图库", "Your photo library"}, {"截图文件夹", "Your screenshots folder"}};
    // A kind of change without a known text is left out and adds no line, so unknownKind must not
    // show up in the result.
    declared.changes = {"movesPhotosToRecentlyDeleted", "unknownKind", "movesToTrash"};
    declared.storedData = LocalizedText{"相似照片的缓存", "A cache of similar-photo groups"};
    const auto sections = disclosureSections(declared, kEn);
    EXPECT_EQ(sections[0].lines,
              (std::vector<std::string>{"· Your photo library", "· Your screenshots folder"}));
    // Declaration order of the kinds of change, whatever order the plugin listed them in; photos
    // go to the Trash here, so the move of items to the Trash says it for them too.
    EXPECT_EQ(sections[1].lines,
              (std::vector<std::string>{"· Moves items to the Trash"}));
    // Without a move of items to the Trash in the list, the photo line appears by itself, after
    // the system commands although it was declared first. The sections value from the earlier call
    // is unaffected by this change.
    declared.changes = {"movesPhotosToRecentlyDeleted", "runsSystemCommands"};
    EXPECT_EQ(disclosureSections(declared, kZh)[1].lines,
              (std::vector<std::string>{"· 运行系统维护命令", "· 把照片移到回收站"}));
    EXPECT_EQ(sections[3].lines, std::vector<std::string>{"· A cache of similar-photo groups"});
    EXPECT_EQ(changeText("deletesPermanently", kZh), "按「删除方式」设置直接删除缓存类项目");
}

TEST(DetailSheet, ButtonsAndWidthByState) {
    struct Case {
        bool installed, hasPage;
        std::vector<std::string> actions;
        std::string defaultAction, cancelAction;
    };
    // Return opens an installed plugin that has a page, and falls back to closing when there is no
    // page to open, so one button then answers both Return and Escape. Remove is never the
    // default.
    const Case cases[] = {
        {false, true, {"close", "install"}, "install", "close"},
        {false, false, {"close", "install"}, "install", "close"},
        {true, true, {"remove", "close", "open"}, "open", "close"},
        {true, false, {"remove", "close"}, "close", "close"},
    };
    for (const auto& c : cases) {
        const auto buttons = detailButtons(c.installed, c.hasPage, kEn);
        std::vector<std::string> actions;
        std::string defaultAction, cancelAction;
        // If several buttons carried the same flag, the last one would win here unnoticed; the
        // loop over all sets further down counts them for that reason.
        for (const auto& b : buttons) {
            actions.push_back(b.action);
            if (b.isDefault) defaultAction = b.action;
            if (b.isCancel) cancelAction = b.action;
        }
        EXPECT_EQ(actions, c.actions) << c.installed << c.hasPage;
        EXPECT_EQ(defaultAction, c.defaultAction) << c.installed << c.hasPage;
        EXPECT_EQ(cancelAction, c.cancelAction) << c.installed << c.hasPage;
    }
    // Every sheet closes on Escape: in each set, in both languages, exactly one button answers
    // Return and exactly one answers Escape, and the Escape button closes without removing.
    for (const Language language : {kEn, kZh}) {
        for (const bool installed : {false, true}) {
            for (const bool hasPage : {false, true}) {
                const auto buttons = detailButtons(installed, hasPage, language);
                // Takes a pointer to a member, so one lambda counts either flag.
                const auto count = [&](auto member) {
                    return std::count_if(buttons.begin(), buttons.end(), [&](const SheetButton& b) { return b.*member; });
                };
                EXPECT_EQ(count(&SheetButton::isDefault), 1) << installed << hasPage;
                // Must stop the test on failure: with no cancel button the search below returns
                // the end iterator, which may not be dereferenced.
                ASSERT_EQ(count(&SheetButton::isCancel), 1) << installed << hasPage;
                const auto escape = std::find_if(buttons.begin(), buttons.end(), [](const auto& b) { return b.isCancel; });
                EXPECT_EQ(escape->action, "close") << installed << hasPage;
                EXPECT_FALSE(escape->destructive) << installed << hasPage;
            }
        }
    }
    EXPECT_EQ(detailButtons(true, false, kEn)[1].title, "Done");
    EXPECT_EQ(detailButtons(true, false, kZh)[0].title, "卸载");
    EXPECT_TRUE(detailButtons(true, true, kEn)[0].destructive);
    // The wider sheet needs both flags; with either one false the width falls back to 460.
    EXPECT_DOUBLE_EQ(detailSheetWidth(detailShowsSettings(true, true)), 540);
    EXPECT_DOUBLE_EQ(detailSheetWidth(detailShowsSettings(false, true)), 460);
    EXPECT_DOUBLE_EQ(detailSheetWidth(detailShowsSettings(true, false)), 460);
    EXPECT_EQ(detailStatusLine(MarketCategory::apps, false, kEn), "Apps & System · Not installed");
    EXPECT_EQ(detailStatusLine(MarketCategory::clean, true, kZh), "清理 · 已安装");
}

TEST(Sheets, RemovalAndInstallPromptTitles) {
    const LocalizedText smartClean{"智能清理", "Smart Clean"};
    const LocalizedText spaceHistory{"空间变化", "Space History"};
    EXPECT_EQ(removalTitle(smartClean, kEn), "Remove Smart Clean?");
    EXPECT_EQ(removalTitle(smartClean, kZh), "卸载「智能清理」？");
    EXPECT_EQ(installPromptTitle(spaceHistory, kEn), "Space History is not installed");
    EXPECT_EQ(installPromptTitle(spaceHistory, kZh), "「空间变化」还没有安装");
}

TEST(FirstRunPicker, PreselectionTicksAndCounts) {
    const auto ordered = orderedPlugins(builtInCatalogue());
    // The recommended plugins come in market order, not registration order: storageAnalysis
    // precedes uninstall because analysis comes before apps.
    EXPECT_EQ(preselection(ordered), (std::vector<std::string>{"smartClean", "storageAnalysis", "uninstall"}));
    const auto all = allIdentifiers(ordered);
    ASSERT_EQ(all.size(), 13U);
    EXPECT_EQ(all.front(), "smartClean");
    EXPECT_EQ(all.back(), "notchOverview");

    const auto preselected = preselection(ordered);
    std::set<std::string> chosen(preselected.begin(), preselected.end());
    EXPECT_EQ(pickerCountText(chosen.size(), kZh), "已选 3 个功能 · 概览和设置始终保留");
    EXPECT_EQ(pickerCountText(chosen.size(), kEn), "3 selected · Overview and Settings are always there");
    // Toggling works both ways: three chosen, smartClean out leaves two, notchOverview in makes
    // three, and smartClean back in makes four.
    toggleChoice(chosen, "smartClean");
    EXPECT_EQ(chosen.size(), 2U);
    toggleChoice(chosen, "notchOverview");
    toggleChoice(chosen, "smartClean");
    EXPECT_EQ(chosen, (std::set<std::string>{"smartClean", "storageAnalysis", "uninstall", "notchOverview"}));
    EXPECT_EQ(pickerCountText(0, kEn), "0 selected · Overview and Settings are always there");
}

TEST(UpgradeNotice, KeptNamesInListOrderAndCountLine) {
    const auto ordered = orderedPlugins(builtInCatalogue());
    // The result follows the ordered list, not the order of the identifiers asked for, and an
    // identifier without a plugin in the catalogue is skipped.
    EXPECT_EQ(keptNames(ordered, {"storageAnalysis", "smartClean", "gone"}, kEn),
              (std::vector<std::string>{"Smart Clean", "Storage Analysis"}));
    EXPECT_EQ(keptNames(ordered, {"gone"}, kZh), std::vector<std::string>{});
    EXPECT_EQ(keptCountLine(2, kEn), "The 2 features you used are still installed:");
    // Only a count of one takes the singular noun and verb in English; zero reads as a plural.
    EXPECT_EQ(keptCountLine(1, kEn), "The 1 feature you used is still installed:");
    EXPECT_EQ(keptCountLine(0, kEn), "The 0 features you used are still installed:");
    EXPECT_EQ(keptCountLine(2, kEn), "The 2 features you used are still installed:");
    EXPECT_EQ(keptCountLine(0, kZh), "你用过的 0 个功能都已保留：");
}

}  // namespace
}  // namespace sorvi::market
