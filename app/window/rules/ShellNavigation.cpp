/*
 * Turns plugin identifiers into page names and works out the plugin order after a one-place move.
 * The functions keep no state and leave their inputs unchanged.
 */
#include "app/window/rules/ShellNavigation.h"

#include <algorithm>
#include <utility>

namespace sorvi::window {

std::string pluginPage(std::string_view pluginId) {
    return "plugin:" + std::string(pluginId);
}

std::optional<std::string> runningPage(const std::optional<std::string>& runningPluginId) {
    // An empty identifier counts as no running plugin; without this check it would give the page
    // "plugin:".
    if (!runningPluginId || runningPluginId->empty()) {
        return std::nullopt;
    }
    if (*runningPluginId == "dashboard") {
        return "overview";
    }
    if (*runningPluginId == "maintenance") {
        return "settings";
    }
    return pluginPage(*runningPluginId);
}

std::optional<std::vector<std::string>> movedPluginOrder(const std::vector<std::string>& ids, std::string_view id,
                                                        int step) {
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) {
        return std::nullopt;
    }
    // Signed, so that moving the top row up gives target -1 and is refused; an unsigned index
    // would wrap round.
    const auto position = static_cast<long>(it - ids.begin());
    const long target = position + step;
    if (target < 0 || target >= static_cast<long>(ids.size())) {
        return std::nullopt;
    }
    std::vector<std::string> moved = ids;
    std::swap(moved[static_cast<std::size_t>(position)], moved[static_cast<std::size_t>(target)]);
    return moved;
}

}  // namespace sorvi::window
