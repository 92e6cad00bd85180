#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvi::appmodel {

// The page the main window shows: one installed plugin's page, the overview, the feature
// market or the settings page. Equal on the case and, for a plugin, its identifier.
struct ShellSelection {
    enum class Case { Plugin, Overview, Market, Settings };

    Case kind = Case::Overview;
    std::string pluginID;  // Case::Plugin only; empty otherwise

    [[nodiscard]] static ShellSelection plugin(std::string id) { return {Case::Plugin, std::move(id)}; }
    [[nodiscard]] static ShellSelection overview() { return {Case::Overview, {}}; }
    [[nodiscard]] static ShellSelection market() { return {Case::Market, {}}; }
    [[nodiscard]] static ShellSelection settings() { return {Case::Settings, {}}; }

    // The page of an identifier, identifiers from before the plugin era included:
    // "dashboard" is the overview, "maintenance" the settings page, anything else a plugin.
    [[nodiscard]] static ShellSelection fromPluginID(std::string_view id);

    // The text form the interface binds to: "overview", "market", "settings" or
    // "plugin:<id>". fromText refuses anything else (and "plugin:" without an identifier).
    [[nodiscard]] std::string text() const;
    [[nodiscard]] static std::optional<ShellSelection> fromText(std::string_view text);

    friend bool operator==(const ShellSelection&, const ShellSelection&) = default;
};

}  // namespace sorvi::appmodel
