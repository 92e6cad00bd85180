#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::appmodel {

// Market categories in their display order (the plugin kit's PluginCategory order).
enum class CatalogueCategory { Clean, Analyze, Apps, Media, Developer };

// What the application model needs to know of one built-in plugin before any plugin object
// exists: enough to decide the installed list, the market order and page titles.
struct CatalogueEntry {
    std::string id;
    scan::LocalizedText name;
    CatalogueCategory category = CatalogueCategory::Clean;
    bool recommended = false;
    bool hasPage = true;
    // The symbol name of the plugin's icon and the key that opens its page with Ctrl ("" when
    // the plugin has no shortcut).
    std::string icon;
    std::string shortcut;
    scan::LocalizedText summary;
};

// The thirteen built-in plugins, in catalogue order; a new list on every call.
[[nodiscard]] std::vector<CatalogueEntry> builtInCatalogue();

// Identifiers sorted by category order, ties kept in catalogue order.
[[nodiscard]] std::vector<std::string> marketOrder(const std::vector<CatalogueEntry>& catalogue);
[[nodiscard]] std::set<std::string> recommendedSet(const std::vector<CatalogueEntry>& catalogue);
// The entry with that identifier, or nullptr.
[[nodiscard]] const CatalogueEntry* findEntry(const std::vector<CatalogueEntry>& catalogue, std::string_view id);

}  // namespace sorvi::appmodel
