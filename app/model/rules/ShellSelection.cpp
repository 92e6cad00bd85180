/*
 * Converts a page selection to and from text, and maps bare plugin identifiers to pages. The
 * prefix keeps plugin identifiers apart from the fixed page names, so a plugin called "market" is
 * written "plugin:market" and reads back as a plugin.
 */
#include "app/model/rules/ShellSelection.h"

namespace sorvi::appmodel {

namespace {
constexpr std::string_view kShellPluginPrefix = "plugin:";
}

ShellSelection ShellSelection::fromPluginID(std::string_view id) {
    if (id == "dashboard") return overview();
    if (id == "maintenance") return settings();
    return plugin(std::string(id));
}

std::string ShellSelection::text() const {
    switch (kind) {
        case Case::Plugin: return std::string(kShellPluginPrefix) + pluginID;
        case Case::Overview: return "overview";
        case Case::Market: return "market";
        case Case::Settings: return "settings";
    }
    // Reached only if `kind` holds a value outside the enum.
    return "overview";
}

std::optional<ShellSelection> ShellSelection::fromText(std::string_view text) {
    if (text == "overview") return overview();
    if (text == "market") return market();
    if (text == "settings") return settings();
    // The size check refuses the bare prefix, so a plugin selection with an empty identifier does
    // not survive the round trip through text().
    if (text.starts_with(kShellPluginPrefix) && text.size() > kShellPluginPrefix.size()) {
        return plugin(std::string(text.substr(kShellPluginPrefix.size())));
    }
    return std::nullopt;
}

}  // namespace sorvi::appmodel
