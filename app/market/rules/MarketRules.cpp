/*
 * Works out what the feature market and its sheets display: texts in Chinese or English, filter
 * options and sections, button sets, grid sizes and disclosure lines. The functions compute from
 * their arguments and constant tables, so nothing is remembered between calls. Shared wording is
 * found by key through marketText, while headings and labels used in one place carry their own
 * language pair through marketPick. The category array sets the order of both the filter options
 * and the sections. Sections refer to plugins by index, so a caller must resolve them against the
 * same list it passed in.
 */
#include "app/market/rules/MarketRules.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/scan-model/EnglishCount.h"
#include "platform/UnicodeCase.h"

namespace sorvi::market {

using scan::EnglishCount;

namespace {

// The views point at string literals, which live as long as the program, so they can be handed out
// without copying.
struct MarketTextEntry {
    std::string_view key;
    std::string_view zh;
    std::string_view en;
};

// Keys are matched as plain strings, both by marketFixed in this file and by readers of the
// bridge's text map. Renaming one here still compiles, but its old users then get an empty text.
// Keys must also be unique, since the lookup stops at the first match.
constexpr std::array kMarketTextTable = std::to_array<MarketTextEntry>({
    // Page.
    {"pageTitle", "功能市场", "Feature Market"},
    {"pageSubtitle", "按需安装你用得上的功能，侧边栏只显示已安装的。所有功能都由 Sorvi 提供，随 Sorvi 一起更新。",
     "Install the features you use; the sidebar shows only installed ones. Every feature comes with Sorvi and "
     "updates with the app."},
    {"searchPlaceholder", "搜索功能", "Search features"},
    {"allCategories", "全部", "All"},
    {"noMatchTitle", "没有符合条件的功能。", "No features match."},
    // Card and detail sheet.
    {"install", "安装", "Install"},
    {"remove", "卸载", "Remove"},
    {"installed", "已安装", "Installed"},
    {"notInstalled", "未安装", "Not installed"},
    {"recommended", "推荐", "Recommended"},
    {"close", "关闭", "Close"},
    {"open", "打开", "Open"},
    {"done", "完成", "Done"},
    {"settingsHeading", "设置", "Settings"},
    // Removal sheet.
    {"removalExplanation", "它会从侧边栏、菜单和设置中移除，后台任务也会停止。以后随时可以在功能市场重新安装。",
     "It leaves the sidebar, menus, and Settings, and its background work stops. You can install it again from the "
     "Feature Market at any time."},
    {"deleteDataCheckbox", "同时删除它的设置和数据", "Also delete its settings and data"},
    {"removalNote", "不勾选时会保留，重新安装后恢复。已经完成的清理，仍会保留在清理历史里。",
     "Unchecked, they are kept and come back when you reinstall. Finished cleanups stay in cleanup history."},
    {"cancel", "取消", "Cancel"},
    // Install prompt.
    {"showInMarket", "在功能市场中查看", "Show in Feature Market"},
    {"installAndOpen", "安装并打开", "Install and Open"},
    // First-run picker.
    {"welcomeTitle", "欢迎使用 Sorvi", "Welcome to Sorvi"},
    {"welcomeSubtitle", "先挑选要用的功能，它们会出现在侧边栏里。以后随时可以在功能市场里增减。",
     "Pick the features you want; they appear in the sidebar. You can change them later in the Feature Market."},
    {"installAll", "全部安装", "Install All"},
    {"getStarted", "开始使用", "Get Started"},
    // Upgrade notice.
    {"upgradeTitle", "功能现在可以按需安装", "Features can now be installed as you need them"},
    {"upgradeExplanation", "从这个版本开始，Sorvi 的每个功能都可以单独安装和卸载，侧边栏只显示已安装的。",
     "From this version, each Sorvi feature can be installed or removed on its own, and the sidebar shows only "
     "installed ones."},
    {"upgradeHint", "其他功能可以在功能市场里安装；用不上的也可以在那里卸载，数据默认保留。",
     "Install other features from the Feature Market, or remove ones you don't need there; their data is kept by "
     "default."},
    {"openMarket", "去功能市场", "Open Feature Market"},
    {"ok", "好的", "OK"},
});

// Chinese is the one language tested for; whatever else is passed gets the English text.
std::string marketPick(Language language, std::string_view zh, std::string_view en) {
    return std::string(language == Language::Chinese ? zh : en);
}

// Copies the view into a string for the structs that own their titles. A mistyped key yields an
// empty title, not an error.
std::string marketFixed(std::string_view key, Language language) { return std::string(marketText(key, language)); }

// Must list every category in the enum's order. orderedPlugins sorts by the enum's numeric value
// while filterOptions and marketSections walk this array, so a different order would make them
// disagree. A category left out would not be recognised by marketCategoryFromRaw, and its plugins
// would appear in no section.
constexpr std::array<MarketCategory, 5> kMarketCategories{MarketCategory::clean, MarketCategory::analyze,
                                                          MarketCategory::apps, MarketCategory::media,
                                                          MarketCategory::developer};

// One kind of change a plugin can declare; raw is compared exactly with the names in the
// disclosure's list.
struct ChangeTextEntry {
    std::string_view raw;
    std::string_view zh;
    std::string_view en;
    // A kind whose line already says this one: declared together, only that line shows.
    std::string_view saidBy = {};
};

// In the declaration order of the kinds of change.
constexpr std::array kChangeTexts = std::to_array<ChangeTextEntry>({
    {"movesToTrash", "把项目移到回收站", "Moves items to the Trash"},
    {"deletesPermanently", "按「删除方式」设置直接删除缓存类项目",
     "Deletes cache items permanently when the cleanup method says so"},
    {"writesNewFiles", "写入新文件", "Writes new files"},
    {"replacesFiles", "替换原文件，原文件先移到回收站", "Replaces files; originals go to the Trash first"},
    {"modifiesSystemConfiguration", "停用或恢复自启动项", "Disables or restores autostart entries"},
    {"runsSystemCommands", "运行系统维护命令", "Runs system maintenance commands"},
    // No photo library here: the photos a feature removes go to the Trash like any item.
    {"movesPhotosToRecentlyDeleted", "把照片移到回收站", "Moves photos to the Trash", "movesToTrash"},
});

std::string marketBullet(std::string_view text) { return "· " + std::string(text); }

}  // namespace

// The result points into the constant table and stays valid after the call.
std::string_view marketText(std::string_view key, Language language) {
    for (const auto& entry : kMarketTextTable) {
        if (entry.key == key) {
            return language == Language::Chinese ? entry.zh : entry.en;
        }
    }
    return {};
}

// Keys come in table order, and each one is sure to be found by marketText.
std::vector<std::string_view> marketTextKeys() {
    std::vector<std::string_view> keys;
    for (const auto& entry : kMarketTextTable) keys.push_back(entry.key);
    return keys;
}

// Searches by way of rawValue, so the spellings are kept in one place. The match is exact,
// including case: "media" is found, "Media" is not.
std::optional<MarketCategory> marketCategoryFromRaw(std::string_view raw) {
    for (const auto category : kMarketCategories) {
        if (rawValue(category) == raw) return category;
    }
    return std::nullopt;
}

// With no default case, a compiler can warn when a new category is not handled. The return after
// the switch only serves values outside the enumerators.
std::string_view rawValue(MarketCategory category) {
    switch (category) {
        case MarketCategory::clean: return "clean";
        case MarketCategory::analyze: return "analyze";
        case MarketCategory::apps: return "apps";
        case MarketCategory::media: return "media";
        case MarketCategory::developer: return "developer";
    }
    return "clean";
}

// These are display texts and differ from the raw values: clean reads "Cleanup" in English. Use
// rawValue for anything that is compared or passed back.
std::string categoryLabel(MarketCategory category, Language language) {
    switch (category) {
        case MarketCategory::clean: return marketPick(language, "清理", "Cleanup");
        case MarketCategory::analyze: return marketPick(language, "分析与记录", "Analysis");
        case MarketCategory::apps: return marketPick(language, "应用与系统", "Apps & System");
        case MarketCategory::media: return marketPick(language, "图片与媒体", "Images & Media");
        case MarketCategory::developer: return marketPick(language, "开发者", "Developer");
    }
    return {};
}

std::vector<MarketPlugin> orderedPlugins(std::vector<MarketPlugin> registered) {
    // The sort has to be stable to keep registration order within a category: media A, clean B,
    // media C becomes B, A, C.
    std::stable_sort(registered.begin(), registered.end(), [](const MarketPlugin& a, const MarketPlugin& b) {
        return static_cast<int>(a.category) < static_cast<int>(b.category);
    });
    return registered;
}

bool containsIgnoringCase(std::string_view text, std::string_view query) {
    // Returns early so that an empty query costs no folding.
    if (query.empty()) return true;
    // Both sides must go through the same folding, or a capital letter in either one would prevent
    // a match.
    return platform::unicodeCaseFolded(text).find(platform::unicodeCaseFolded(query)) != std::string::npos;
}

bool passesFilter(const MarketPlugin& plugin, std::string_view query, std::optional<MarketCategory> category,
                  Language language) {
    // The category is checked before the query, so a plugin of another category fails even when
    // its name matches.
    if (category && *category != plugin.category) return false;
    if (query.empty()) return true;
    // Name and summary are searched separately, so a query cannot match across the end of one and
    // the start of the other.
    return containsIgnoringCase(plugin.name.in(language), query) ||
           containsIgnoringCase(plugin.summary.in(language), query);
}

std::vector<FilterOption> filterOptions(const std::vector<MarketPlugin>& plugins, Language language) {
    // "All" is there from the start, so the result has one option even for an empty plugin list.
    std::vector<FilterOption> options{{std::nullopt, marketFixed("allCategories", language)}};
    for (const auto category : kMarketCategories) {
        // Looks at the whole list and knows nothing of the search text, so an option does not
        // vanish because a query hides its plugins.
        const bool used = std::any_of(plugins.begin(), plugins.end(),
                                      [category](const MarketPlugin& p) { return p.category == category; });
        if (used) options.push_back({category, categoryLabel(category, language)});
    }
    return options;
}

// Goes through the whole list once per category, so the input need not be grouped; its order only
// decides the order within a section. With no query or filter, the categories clean, media, clean
// give a clean section with indices 0 and 2 and a media section with index 1.
std::vector<MarketSection> marketSections(const std::vector<MarketPlugin>& ordered, std::string_view query,
                                          std::optional<MarketCategory> category, Language language) {
    std::vector<MarketSection> sections;
    for (const auto sectionCategory : kMarketCategories) {
        MarketSection section{sectionCategory, categoryLabel(sectionCategory, language), {}};
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            // The first test puts a plugin in its own section only. When a category filter is set,
            // passesFilter rejects all plugins outside it, so at most one section remains.
            if (ordered[i].category == sectionCategory && passesFilter(ordered[i], query, category, language)) {
                section.plugins.push_back(i);
            }
        }
        // Empty sections are dropped, so a search without matches returns an empty list.
        if (!section.plugins.empty()) sections.push_back(std::move(section));
    }
    return sections;
}

std::string installedCountText(std::size_t installed, std::size_t registered, Language language) {
    if (language == Language::Chinese) {
        return "已安装 " + std::to_string(installed) + " / " + std::to_string(registered);
    }
    return std::to_string(installed) + " of " + std::to_string(registered) + " installed";
}

int adaptiveColumnCount(double width, double minimumWidth, double spacing) {
    // The comparisons are negated so that NaN is caught too: NaN > 0 is false, which leads to the
    // single column. An infinite width passes the first test and needs its own.
    if (!(width > 0) || !(minimumWidth > 0) || !std::isfinite(width)) return 1;
    // n columns have n - 1 gaps, so one spacing is added to the width to count each column as
    // minimum plus spacing. With minimum 280 and spacing 12, a width of 600 gives 612 / 292, about
    // 2.1, so 2 columns; 572 is the narrowest width that still gives 2.
    const double fitting = std::floor((width + spacing) / (minimumWidth + spacing));
    // The cap comes before the cast because converting a double beyond the range of int is
    // undefined. The lower bound gives one column when the width is below the minimum.
    return std::max(1, static_cast<int>(std::min(fitting, 1000.0)));
}

double adaptiveColumnWidth(double width, int columns, double spacing) {
    // Zero or a negative count is treated as one column, which also avoids dividing by zero.
    const int count = std::max(1, columns);
    // The gaps are taken off before sharing: 600 wide with 2 columns and spacing 12 gives 588 / 2
    // = 294. If the gaps alone exceed the width, the result is 0 instead of negative.
    return std::max(0.0, (width - spacing * (count - 1)) / count);
}

// The title is translated, but the action is a fixed word in both languages, so callers should
// decide by the action.
CardState cardState(bool installed, bool recommended, Language language) {
    CardState state;
    if (installed) {
        state.buttonTitle = marketFixed("remove", language);
        state.buttonAction = "remove";
        state.buttonProminent = false;
        state.badge = CardBadge::installed;
        state.accessibilityValue = marketFixed("installed", language);
    } else {
        state.buttonTitle = marketFixed("install", language);
        state.buttonAction = "install";
        state.buttonProminent = true;
        // Being recommended matters only until the plugin is installed, and only for the badge;
        // button and accessibility value ignore it.
        state.badge = recommended ? CardBadge::recommended : CardBadge::none;
        state.accessibilityValue = marketFixed("notInstalled", language);
    }
    return state;
}

// Both values scale with the tile: a size of 40 gives a glyph of 18 and a corner radius of 10.4.
IconTileGeometry iconTileGeometry(double size) { return {size * 0.45, size * 0.26}; }

// Gives the wording for one kind by itself, without a bullet and without regard to saidBy, which
// only disclosureSections applies.
std::string changeText(std::string_view rawChange, Language language) {
    for (const auto& entry : kChangeTexts) {
        if (entry.raw == rawChange) return marketPick(language, entry.zh, entry.en);
    }
    return {};
}

// Returns the same five headings in the same order for any disclosure, even an empty one. A caller
// that has no declaration at all must not call it, as the fixed texts would then read as
// statements about the plugin; the bridge returns early in that case.
std::vector<DisclosureSection> disclosureSections(const MarketDisclosure& disclosure, Language language) {
    std::vector<DisclosureSection> sections;
    DisclosureSection reads{marketPick(language, "会读取", "Reads"), {}};
    for (const auto& text : disclosure.reads) reads.lines.push_back(marketBullet(text.in(language)));
    if (reads.lines.empty()) reads.lines.push_back(marketBullet(marketPick(language, "不读取你的文件", "Does not read your files")));
    sections.push_back(std::move(reads));

    DisclosureSection changes{marketPick(language, "会做的改动", "Changes"), {}};
    const auto declared = [&](std::string_view raw) {
        return std::find(disclosure.changes.begin(), disclosure.changes.end(), raw) != disclosure.changes.end();
    };
    // Walks the table, not the declared list, so the lines have a fixed order and a kind declared
    // twice shows once.
    for (const auto& entry : kChangeTexts) {
        // movesPhotosToRecentlyDeleted alone shows "Moves photos to the Trash"; declared along
        // with movesToTrash, it gives way to "Moves items to the Trash".
        if (declared(entry.raw) && (entry.saidBy.empty() || !declared(entry.saidBy))) {
            changes.lines.push_back(marketBullet(marketPick(language, entry.zh, entry.en)));
        }
    }
    if (changes.lines.empty()) {
        changes.lines.push_back(marketBullet(marketPick(language, "不改动任何文件或设置", "Changes no files or settings")));
    }
    sections.push_back(std::move(changes));

    // Appends one section per call, so the order of the three calls below is the order shown.
    const auto optionalSection = [&](std::string_view zh, std::string_view en, const std::optional<LocalizedText>& text,
                                     std::string_view noneZh, std::string_view noneEn) {
        DisclosureSection section{marketPick(language, zh, en), {}};
        section.lines.push_back(marketBullet(text ? text->in(language) : marketPick(language, noneZh, noneEn)));
        sections.push_back(std::move(section));
    };
    optionalSection("后台任务", "Background work", disclosure.background, "没有", "None");
    optionalSection("保存的数据", "Stored data", disclosure.storedData, "没有", "None");
    optionalSection("网络", "Network", disclosure.network, "不联网", "No network access");
    return sections;
}

// An installed clean plugin reads "Cleanup · Installed" in English.
std::string detailStatusLine(MarketCategory category, bool installed, Language language) {
    return categoryLabel(category, language) + " · " + marketFixed(installed ? "installed" : "notInstalled", language);
}

std::vector<SheetButton> detailButtons(bool installed, bool hasPage, Language language) {
    // The buttons are filled by position: action, title, prominent, destructive, isDefault,
    // isCancel. Reordering the fields of SheetButton would swap the flags without a compile error.
    std::vector<SheetButton> buttons;
    if (installed) {
        // Remove is neither default nor cancel, so neither Return nor Escape can trigger it.
        buttons.push_back({"remove", marketFixed("remove", language), false, true, false, false});
        // Without a page there is nothing to open, so the close button takes over the default role
        // that Open has otherwise.
        if (!hasPage) {
            // Done is the sheet's only way out: Return and Escape both press it.
            buttons.push_back({"close", marketFixed("done", language), true, false, true, true});
        } else {
            buttons.push_back({"close", marketFixed("close", language), false, false, false, true});
            buttons.push_back({"open", marketFixed("open", language), true, false, true, false});
        }
    } else {
        // hasPage plays no part before installation: Return installs and Escape closes.
        buttons.push_back({"close", marketFixed("close", language), false, false, false, true});
        buttons.push_back({"install", marketFixed("install", language), true, false, true, false});
    }
    return buttons;
}

double detailSheetWidth(bool showsSettings) { return showsSettings ? 540 : 460; }

bool detailShowsSettings(bool installed, bool hasSettings) { return installed && hasSettings; }

// The name sits inside the sentence, and its quotes and question mark differ by language, so each
// language builds its own string.
std::string removalTitle(const LocalizedText& name, Language language) {
    if (language == Language::Chinese) return "卸载「" + name.zh + "」？";
    return "Remove " + name.en + "?";
}

std::string installPromptTitle(const LocalizedText& name, Language language) {
    if (language == Language::Chinese) return "「" + name.zh + "」还没有安装";
    return name.en + " is not installed";
}

// The result is empty when no plugin is recommended.
std::vector<std::string> preselection(const std::vector<MarketPlugin>& ordered) {
    std::vector<std::string> ids;
    for (const auto& plugin : ordered) {
        if (plugin.recommended) ids.push_back(plugin.id);
    }
    return ids;
}

std::vector<std::string> allIdentifiers(const std::vector<MarketPlugin>& ordered) {
    std::vector<std::string> ids;
    for (const auto& plugin : ordered) ids.push_back(plugin.id);
    return ids;
}

void toggleChoice(std::set<std::string>& chosen, const std::string& id) {
    // erase returns how many elements it removed, so 0 means the id was absent and gets added.
    // Calling this twice with the same id restores the set.
    if (chosen.erase(id) == 0) chosen.insert(id);
}

std::string pickerCountText(std::size_t chosen, Language language) {
    if (language == Language::Chinese) return "已选 " + std::to_string(chosen) + " 个功能 · 概览和设置始终保留";
    return std::to_string(chosen) + " selected · Overview and Settings are always there";
}

// Loops over the plugins because the set is sorted by id and would lose the list order: with b
// before a in the list, a kept set of a and b gives b's name first.
std::vector<std::string> keptNames(const std::vector<MarketPlugin>& ordered, const std::set<std::string>& kept,
                                   Language language) {
    std::vector<std::string> names;
    for (const auto& plugin : ordered) {
        if (kept.contains(plugin.id)) names.push_back(plugin.name.in(language));
    }
    return names;
}

std::string keptCountLine(std::size_t count, Language language) {
    if (language == Language::Chinese) return "你用过的 " + std::to_string(count) + " 个功能都已保留：";
    // The verb is part of each phrase so that it agrees with the noun: "feature you used is"
    // against "features you used are".
    return "The " + EnglishCount::text(count, "feature you used is", "features you used are") + " still installed:";
}

}  // namespace sorvi::market
