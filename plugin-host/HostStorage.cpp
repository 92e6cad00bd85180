#include "plugin-host/HostStorage.h"

#include <cerrno>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"

namespace sorvi::pluginhost {

HostStorage::HostStorage(const pluginkit::PluginID& plugin, std::string applicationDataFolder)
    : m_pluginsFolder(platform::standardizePath(applicationDataFolder + "/Plugins")) {
    if (!pluginkit::validatePluginId(plugin.rawValue)) return;
    m_directory = m_pluginsFolder + "/" + plugin.rawValue;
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
    if (!removed.value().complete())
        return platform::Error::make("remove plugin data", "some files could not be removed", m_directory);
    return {};
}

}  // namespace sorvi::pluginhost
