#include "plugin-host/HostStorage.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"

namespace sorvi::pluginhost {

HostStorage::HostStorage(const pluginkit::PluginID& plugin, std::string applicationDataFolder)
    : m_pluginsFolder(platform::standardizePath(applicationDataFolder + "/Plugins")) {
    if (!pluginkit::validatePluginId(plugin.rawValue)) return;
    m_directory = m_pluginsFolder + "/" + plugin.rawValue;
    // A folder that cannot be made fails the plugin's first read or write there, with its cause.
    (void)platform::ensurePrivateDirectory(m_directory);
}

platform::Status HostStorage::removeDirectory() const {
    if (m_directory.empty() || !platform::isStrictlyWithin(m_directory, m_pluginsFolder))
        return platform::Error::make("remove plugin data", "not a folder inside the plugins folder", m_directory);
    auto located = platform::SafeFs::locateUnder(m_pluginsFolder, m_directory);
    if (!located) {
        if (located.error().code == ENOENT) return {};
        return located.error();
    }
    auto removed = platform::SafeFs::remove(located.value().parent.get(), located.value().name, located.value().stamp);
    if (!removed) return removed.error();
    if (!removed.value().complete()) {
        // The first refusal, as the system gave it, about the whole path of what stayed: a
        // message names it from the home folder on and reads its cause in either language.
        const platform::RemovalReport& report = removed.value();
        if (!report.failures.empty()) {
            const platform::RemovalFailure& first = report.failures.front();
            platform::Error error = first.error;
            error.path = first.relativePath.empty() ? m_directory : m_directory + "/" + first.relativePath;
            return error;
        }
        const std::int64_t stayed = std::max<std::int64_t>(report.failureCount, 1);
        return platform::Error::make("remove plugin data", std::to_string(stayed) + (stayed == 1 ? " item stayed" : " items stayed"),
                                     m_directory);
    }
    return {};
}

}  // namespace sorvi::pluginhost
