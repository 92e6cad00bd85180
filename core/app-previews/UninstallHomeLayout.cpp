#include "core/app-previews/UninstallHomeLayout.h"

#include <array>
#include <utility>

namespace sorvi::apppreviews {

namespace {

struct LinuxLocationRow {
    std::string_view designed;  // a designed folder; paths below it map below its counterpart
    std::string platform::UserFolders::*base;
    std::string_view below;     // "" or a folder inside the base
};

// Longer designed prefixes first, so "Library/LaunchAgents" never falls to a shorter row.
const std::array<LinuxLocationRow, 4> kLinuxLocationRows = {{
    {"Library/Application Support", &platform::UserFolders::dataHome, ""},
    {"Library/LaunchAgents", &platform::UserFolders::configHome, "autostart"},
    {"Library/Preferences", &platform::UserFolders::configHome, ""},
    {"Library/Caches", &platform::UserFolders::cacheHome, ""},
}};

std::string joinLayoutPath(std::string_view base, std::string_view relative) {
    if (relative.empty()) return platform::standardizePath(base);
    return platform::standardizePath(std::string(base) + "/" + std::string(relative));
}

}  // namespace

UninstallHomeLayout UninstallHomeLayout::designed(std::string_view home) {
    UninstallHomeLayout layout;
    layout.m_folders.home = platform::standardizePath(home);
    layout.m_designed = true;
    return layout;
}

UninstallHomeLayout UninstallHomeLayout::linuxFolders(platform::UserFolders folders) {
    UninstallHomeLayout layout;
    layout.m_folders = std::move(folders);
    layout.m_designed = false;
    return layout;
}

LaunchAgentFormat UninstallHomeLayout::launchAgentFormat() const noexcept {
    return m_designed ? LaunchAgentFormat::PropertyList : LaunchAgentFormat::AutostartEntry;
}

std::optional<std::string> UninstallHomeLayout::locate(std::string_view designedRelative) const {
    if (designedRelative.empty() || designedRelative.front() == '/') return std::nullopt;
    for (const auto part : {std::string_view(".."), std::string_view(".")}) {
        if (designedRelative == part || designedRelative.starts_with(std::string(part) + "/") ||
            designedRelative.find("/" + std::string(part) + "/") != std::string_view::npos ||
            designedRelative.ends_with("/" + std::string(part))) {
            return std::nullopt;
        }
    }
    if (m_designed || designedRelative == "Applications" || designedRelative.starts_with("Applications/")) {
        const std::string located = joinLayoutPath(m_folders.home, designedRelative);
        return located.empty() ? std::nullopt : std::optional(located);
    }
    for (const auto& row : kLinuxLocationRows) {
        if (designedRelative != row.designed && !designedRelative.starts_with(std::string(row.designed) + "/")) continue;
        std::string base = joinLayoutPath(m_folders.*row.base, row.below);
        if (base.empty()) return std::nullopt;
        const std::string_view rest = designedRelative.substr(row.designed.size());
        const std::string located = rest.empty() ? base : joinLayoutPath(base, rest.substr(1));
        return located.empty() ? std::nullopt : std::optional(located);
    }
    return std::nullopt;
}

}  // namespace sorvi::apppreviews
