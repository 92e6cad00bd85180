#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Paths.h"
#include "plugin-kit/PluginServices.h"

namespace sorvi::platform {
class SettingsStore;
}

namespace sorvi::pluginhost {

// What a system operation works with besides its input: the user's folders and the
// application's settings (null: none).
struct SystemOperationContext {
    const platform::UserFolders& folders;
    const platform::SettingsStore* settings;
};

// A feature's change to the system. `perform` runs on the calling thread (never the main
// thread), answers with a value of the type the operation documents, and fails with its own
// errors, which pass through to the plugin.
struct SystemOperation {
    pluginkit::PluginChange change = pluginkit::PluginChange::ModifiesSystemConfiguration;
    std::function<pluginkit::PluginResult<pluginkit::SystemOperationValue>(const pluginkit::SystemOperationValue& input,
                                                                           const SystemOperationContext& context)>
        perform;
};

// The system operations by name, as the features registered them when the application was put
// together.
class SystemOperations {
public:
    // Registers (or replaces) the operation of `name`.
    void add(std::string name, SystemOperation operation);
    [[nodiscard]] const SystemOperation* find(std::string_view name) const;

private:
    std::map<std::string, SystemOperation, std::less<>> m_operations;
};

// The host's system service: each call is looked up among the registered operations and run
// off the main thread (pluginkit::runInBackground) with the user's folders and the application's settings.
// A call naming an operation nobody registered, or one registered with another change than the
// call declares, changes nothing and fails (domain pluginkit::kSystemOperationDomain).
class HostSystem final : public pluginkit::PluginSystem {
public:
    HostSystem(std::shared_ptr<const SystemOperations> operations, platform::UserFolders folders,
               std::shared_ptr<const platform::SettingsStore> settings);

    [[nodiscard]] pluginkit::PluginFuture<pluginkit::SystemOperationValue> perform(
        pluginkit::SystemOperationCall call) override;

    // The same, on the calling thread.
    [[nodiscard]] pluginkit::PluginResult<pluginkit::SystemOperationValue> performNow(
        const pluginkit::SystemOperationCall& call) const;

private:
    std::shared_ptr<const SystemOperations> m_operations;
    platform::UserFolders m_folders;
    std::shared_ptr<const platform::SettingsStore> m_settings;
};

}  // namespace sorvi::pluginhost
