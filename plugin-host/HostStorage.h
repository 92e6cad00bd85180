#pragma once

#include <string>

#include "platform/Result.h"
#include "plugin-kit/PluginServices.h"

namespace sorvi::pluginhost {

// A plugin's own folder: "<application data>/Plugins/<id>", made (mode 0700, no link on the
// way) at every construction; a folder that cannot be made is met by the plugin when it writes.
// An identifier that is not a valid plugin identifier gets no folder (directory() is empty), so
// it can never name a place outside the plugins folder.
class HostStorage final : public pluginkit::PluginStorage {
public:
    HostStorage(const pluginkit::PluginID& plugin, std::string applicationDataFolder);

    [[nodiscard]] std::string directory() const override { return m_directory; }
    [[nodiscard]] const std::string& pluginsFolder() const noexcept { return m_pluginsFolder; }

    // Deletes the plugin's folder and everything in it through the fd-relative removal layer,
    // and only when it lies strictly inside the plugins folder (never the plugins folder itself,
    // never through a link). A folder that is already gone is success.
    [[nodiscard]] platform::Status removeDirectory() const;

private:
    std::string m_pluginsFolder;
    std::string m_directory;
};

}  // namespace sorvi::pluginhost
