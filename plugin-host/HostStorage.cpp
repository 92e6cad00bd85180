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
        // What stayed, counted, and the first refusal with its own cause.
        const platform::RemovalReport& report = removed.value();
        std::string message = std::to_string(std::max<std::int64_t>(report.failureCount, 1)) +
                              (report.failureCount == 1 ? " item stayed" : " items stayed");
        if (!report.failures.empty()) {
            const platform::RemovalFailure& first = report.failures.front();
            message += " (" + (first.relativePath.empty() ? std::string("the folder itself") : first.relativePath) +
                       ": " + first.error.describe() + ")";
        }
        return platform::Error::make("remove plugin data", std::move(message), m_directory);
    }
    return {};
}

}  // namespace sorvi::pluginhost
