#include "plugins/photo-cleanup/host/PhotoCleanupRegistration.h"

#include "platform/Paths.h"
#include "platform/HomeLayout.h"
#include "plugins/photo-cleanup/FolderPhotoSource.h"
#include "plugins/photo-cleanup/PhotoCleanupPlugin.h"

namespace sorvi::features {

void registerPhotoCleanup(pluginhost::FeatureRegistry& registry) {
    registry.plugins.push_back(
        {photocleanup::PhotoCleanupPlugin::metadata(), [](std::shared_ptr<pluginkit::PluginContext> context) {
             // The Desktop, Downloads and Pictures folders of the process's home, read when the
             // plugin is made (a test home set in the environment counts).
             std::vector<std::string> folders;
             if (auto layout = platform::HomeLayout::forThisMachine(platform::processEnvironment()); layout.ok())
                 folders = photocleanup::FolderPhotoSource::defaultFolders(layout.value());
             return std::unique_ptr<pluginkit::PluginInstance>(
                 std::make_unique<photocleanup::PhotoCleanupPlugin>(std::move(context), nullptr, std::move(folders)));
         }});
}

}  // namespace sorvi::features
