#include "core/app-previews/UninstallHomeLayout.h"

#include <utility>

namespace sorvi::apppreviews {

namespace {

std::string firstLayoutPlace(const platform::HomeLayout& layout, std::string_view designed) {
    const auto places = layout.locate(designed);
    return places.empty() ? std::string() : places.front();
}

}  // namespace

UninstallHomeLayout::UninstallHomeLayout() : m_layout(platform::HomeLayout::macOS("")) {}

UninstallHomeLayout UninstallHomeLayout::designed(std::string_view home) {
    UninstallHomeLayout result;
    result.m_layout = platform::HomeLayout::macOS(home);
    result.m_format = LaunchAgentFormat::PropertyList;
    result.m_agentsFolder = firstLayoutPlace(result.m_layout, "Library/LaunchAgents");
    result.m_archiveFolder = firstLayoutPlace(result.m_layout, "Library/Application Support/Sorvi/DisabledLaunchAgents");
    return result;
}

UninstallHomeLayout UninstallHomeLayout::linuxDesktop(const platform::UserFolders& folders,
                                                      std::string_view userDirsText) {
    UninstallHomeLayout result;
    result.m_layout = platform::HomeLayout::linuxDesktop(folders, userDirsText);
    result.m_format = LaunchAgentFormat::AutostartEntry;
    result.m_agentsFolder = platform::appendComponent(platform::standardizePath(folders.configHome), "autostart");
    result.m_archiveFolder = platform::appendComponent(folders.applicationData(), "DisabledLaunchAgents");
    return result;
}

platform::Result<UninstallHomeLayout> UninstallHomeLayout::forThisMachine(const platform::Environment& environment) {
    auto folders = platform::UserFolders::fromEnvironment(environment);
    if (!folders) return folders.error();
    auto layout = platform::HomeLayout::forThisMachine(environment);
    if (!layout) return layout.error();
    UninstallHomeLayout result = linuxDesktop(folders.value());
    result.m_layout = std::move(layout).value();
    return result;
}

std::optional<std::string> UninstallHomeLayout::userApplicationsFolder() const {
    std::string folder = firstLayoutPlace(m_layout, "Applications");
    if (folder.empty()) return std::nullopt;
    return folder;
}

}  // namespace sorvi::apppreviews
