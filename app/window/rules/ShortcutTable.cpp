/*
 * Builds the window's key bindings and looks them up by plugin. shortcutTable starts from the
 * fixed keys and appends plugin keys that are still free, so earlier entries win; boundKey then
 * searches the finished table by its "plugin:<id>" target.
 */
#include "app/window/rules/ShortcutTable.h"

#include <algorithm>

#include "platform/TextFields.h"

namespace sorvi::window {

namespace {

// One user-perceived character: a single ASCII byte or one UTF-8 sequence.
bool isSingleCharacter(std::string_view key) {
    if (key.empty()) {
        return false;
    }
    // The lead byte gives the length of a UTF-8 sequence: "é" is C3 A9, whose lead C3 means two
    // bytes, matching the size. 0x80 to 0xBF are continuation bytes and cannot start a character.
    const auto lead = static_cast<unsigned char>(key.front());
    std::size_t length = 1;
    if (lead >= 0xF0) {
        length = 4;
    } else if (lead >= 0xE0) {
        length = 3;
    } else if (lead >= 0xC0) {
        length = 2;
    } else if (lead >= 0x80) {
        return false;
    }
    return key.size() == length;
}

}  // namespace

std::vector<ShortcutBinding> shortcutTable(const std::vector<PagePluginEntry>& plugins) {
    std::vector<ShortcutBinding> table = {
        {"1", "overview"}, {",", "settings"}, {"R", "pageAction"}, {".", "cancelTask"}};
    // Captures the table by reference, so the check also sees the plugin keys added so far: of two
    // plugins asking for "2", the second gets no binding.
    const auto taken = [&table](std::string_view key) {
        const std::string folded = platform::asciiLowercased(key);
        return std::any_of(table.begin(), table.end(),
                           [&](const ShortcutBinding& b) { return platform::asciiLowercased(b.key) == folded; });
    };
    for (const auto& plugin : plugins) {
        if (!plugin.shortcut || !isSingleCharacter(*plugin.shortcut) || *plugin.shortcut == " " ||
            taken(*plugin.shortcut)) {
            continue;
        }
        table.push_back({*plugin.shortcut, "plugin:" + plugin.id});
    }
    return table;
}

std::optional<std::string> boundKey(const std::vector<ShortcutBinding>& table, std::string_view pluginId) {
    const std::string target = "plugin:" + std::string(pluginId);
    for (const auto& binding : table) {
        if (binding.target == target) {
            return binding.key;
        }
    }
    return std::nullopt;
}

std::string shortcutHint(std::string_view key) {
    return "Ctrl+" + std::string(key);
}

}  // namespace sorvi::window
