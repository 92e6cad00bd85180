#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvi::window {

// Pages are named by text in the window: "overview", "market", "settings" or "plugin:<id>".
[[nodiscard]] std::string pluginPage(std::string_view pluginId);

// The page whose plugin's task runs: the legacy names "dashboard" and "maintenance" give the
// overview and the settings page; every other identifier gives that plugin's own page, so the
// running indicator shows for every plugin (also those the legacy feature list never named).
// No running plugin gives nothing.
[[nodiscard]] std::optional<std::string> runningPage(const std::optional<std::string>& runningPluginId);

// The order after moving one plugin a place up (-1) or down (+1), or nothing when the plugin is
// not listed or would leave the list.
[[nodiscard]] std::optional<std::vector<std::string>> movedPluginOrder(const std::vector<std::string>& ids,
                                                                      std::string_view id, int step);

}  // namespace sorvi::window
