#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvi::window {

// A page plugin as the window's menus and sidebar need it.
struct PagePluginEntry {
    std::string id;
    std::optional<std::string> shortcut;  // one character, or none
};

// One keyboard binding of the window: the key (bound with Ctrl, the Command key of other
// systems) and what it opens or runs.
struct ShortcutBinding {
    std::string key;
    std::string target;  // "overview", "settings", "pageAction", "cancelTask" or "plugin:<id>"
    friend bool operator==(const ShortcutBinding&, const ShortcutBinding&) = default;
};

// Every shortcut of the window, each key bound exactly once: the fixed keys (1 overview,
// comma settings, R the page action, period cancel) and then the page plugins' keys in
// sidebar order. A plugin key that is empty, longer than one character or already taken (by a
// fixed key, or by an earlier plugin) gets no binding; its page is still reachable from the
// View menu and the sidebar. Keys compare case-insensitively, as the key press does.
[[nodiscard]] std::vector<ShortcutBinding> shortcutTable(const std::vector<PagePluginEntry>& plugins);

// The key the View menu and the sidebar show for a plugin, or nothing when it has no binding.
[[nodiscard]] std::optional<std::string> boundKey(const std::vector<ShortcutBinding>& table, std::string_view pluginId);

// The hint the sidebar shows for a key: "Ctrl+2" (this system's Command key is Ctrl).
[[nodiscard]] std::string shortcutHint(std::string_view key);

}  // namespace sorvi::window
