#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::market {

using Language = scan::AppResolvedLanguage;
using scan::LocalizedText;

// The feature categories in declaration order; their raw values are the plugin contract's.
enum class MarketCategory { clean, analyze, apps, media, developer };
[[nodiscard]] std::optional<MarketCategory> marketCategoryFromRaw(std::string_view raw);
[[nodiscard]] std::string_view rawValue(MarketCategory category);
[[nodiscard]] std::string categoryLabel(MarketCategory category, Language language);

// What a plugin declares about itself, as the detail sheet shows it. `changes` holds the raw
// names of the declared kinds of change, in any order.
struct MarketDisclosure {
    std::vector<LocalizedText> reads;
    std::vector<std::string> changes;
    std::optional<LocalizedText> background;
    std::optional<LocalizedText> storedData;
    std::optional<LocalizedText> network;
};

// A registered plugin as the market reads it.
struct MarketPlugin {
    std::string id;
    LocalizedText name;
    LocalizedText summary;
    std::string icon;
    MarketCategory category = MarketCategory::clean;
    bool recommended = false;
    bool hasPage = true;
    MarketDisclosure disclosure;
};

// The fixed texts of the market, its sheets, the first-run picker and the upgrade notice;
// an unknown key gives the empty text.
[[nodiscard]] std::string_view marketText(std::string_view key, Language language);
[[nodiscard]] std::vector<std::string_view> marketTextKeys();

// ---- Page -------------------------------------------------------------------------------------

// Stable by category declaration order, registration order within a category.
[[nodiscard]] std::vector<MarketPlugin> orderedPlugins(std::vector<MarketPlugin> registered);

// True when `text` contains `query` ignoring letter case (Unicode case folding). An empty
// query is contained in every text.
[[nodiscard]] bool containsIgnoringCase(std::string_view text, std::string_view query);

// The plugin passes when the category is none or its own, and the query is empty (not
// trimmed) or found in its name, or else its summary, in `language` only.
[[nodiscard]] bool passesFilter(const MarketPlugin& plugin, std::string_view query,
                                std::optional<MarketCategory> category, Language language);

struct FilterOption {
    std::optional<MarketCategory> category;  // none: "All"
    std::string label;
};
// "All", then each category with at least one registered plugin, in declaration order.
[[nodiscard]] std::vector<FilterOption> filterOptions(const std::vector<MarketPlugin>& plugins, Language language);

struct MarketSection {
    MarketCategory category = MarketCategory::clean;
    std::string label;
    std::vector<std::size_t> plugins;  // indices into the ordered list
};
// One section per category with at least one passing plugin, in declaration order.
[[nodiscard]] std::vector<MarketSection> marketSections(const std::vector<MarketPlugin>& ordered, std::string_view query,
                                                        std::optional<MarketCategory> category, Language language);

[[nodiscard]] std::string installedCountText(std::size_t installed, std::size_t registered, Language language);

// The adaptive grid: as many columns of at least `minimumWidth` as fit in `width` with
// `spacing` between them, never fewer than one; each column then shares the width.
inline constexpr double kMarketColumnMinimum = 280;
inline constexpr double kPickerColumnMinimum = 260;
inline constexpr double kGridSpacing = 12;
[[nodiscard]] int adaptiveColumnCount(double width, double minimumWidth, double spacing);
[[nodiscard]] double adaptiveColumnWidth(double width, int columns, double spacing);

// ---- Card and icon tile -----------------------------------------------------------------------

enum class CardBadge { none, installed, recommended };
struct CardState {
    std::string buttonTitle;
    std::string buttonAction;  // "remove" or "install"
    bool buttonProminent = false;
    CardBadge badge = CardBadge::none;
    std::string accessibilityValue;
};
[[nodiscard]] CardState cardState(bool installed, bool recommended, Language language);

struct IconTileGeometry {
    double glyphSize = 0;
    double cornerRadius = 0;
};
[[nodiscard]] IconTileGeometry iconTileGeometry(double size);

// ---- Detail sheet -----------------------------------------------------------------------------

[[nodiscard]] std::string changeText(std::string_view rawChange, Language language);

struct DisclosureSection {
    std::string heading;
    std::vector<std::string> lines;  // each already prefixed with "· "
};
// Reads, Changes (in declaration order of the kinds of change, unknown names left out),
// Background work, Stored data, Network; a section without rows shows its "none" text.
[[nodiscard]] std::vector<DisclosureSection> disclosureSections(const MarketDisclosure& disclosure, Language language);

[[nodiscard]] std::string detailStatusLine(MarketCategory category, bool installed, Language language);

struct SheetButton {
    std::string action;  // "remove", "close", "open", "install"
    std::string title;
    bool prominent = false;
    bool destructive = false;
    bool isDefault = false;  // Return
    bool isCancel = false;   // Escape
};
// Left to right; Remove first when installed. Every set has one button for Return and one for
// Escape, and Escape only ever closes the sheet.
[[nodiscard]] std::vector<SheetButton> detailButtons(bool installed, bool hasPage, Language language);
[[nodiscard]] double detailSheetWidth(bool showsSettings);
// Only an installed plugin's settings are shown.
[[nodiscard]] bool detailShowsSettings(bool installed, bool hasSettings);

// ---- Removal sheet, install prompt ------------------------------------------------------------

[[nodiscard]] std::string removalTitle(const LocalizedText& name, Language language);
[[nodiscard]] std::string installPromptTitle(const LocalizedText& name, Language language);

// ---- First-run picker -------------------------------------------------------------------------

// The recommended plugins' identifiers, in list order.
[[nodiscard]] std::vector<std::string> preselection(const std::vector<MarketPlugin>& ordered);
[[nodiscard]] std::vector<std::string> allIdentifiers(const std::vector<MarketPlugin>& ordered);
// Removes `id` when present, inserts it otherwise.
void toggleChoice(std::set<std::string>& chosen, const std::string& id);
[[nodiscard]] std::string pickerCountText(std::size_t chosen, Language language);

// ---- Upgrade notice ---------------------------------------------------------------------------

// Names of the kept plugins in list order; identifiers no plugin has are skipped.
[[nodiscard]] std::vector<std::string> keptNames(const std::vector<MarketPlugin>& ordered,
                                                 const std::set<std::string>& kept, Language language);
[[nodiscard]] std::string keptCountLine(std::size_t count, Language language);

}  // namespace sorvi::market
