/*
 * Looks up a plugin's call by operation name in a shared table and runs the function stored there.
 * perform() hands the call to a background thread, where performNow() does the checks and the
 * work. A failed check returns an error before the operation starts.
 */
#include "plugin-host/HostSystem.h"

#include "platform/Settings.h"
#include "plugin-kit/Background.h"

namespace sorvi::pluginhost {

void SystemOperations::add(std::string name, SystemOperation operation) {
    m_operations[std::move(name)] = std::move(operation);
}

const SystemOperation* SystemOperations::find(std::string_view name) const {
    const auto found = m_operations.find(name);
    return found == m_operations.end() ? nullptr : &found->second;
}

HostSystem::HostSystem(std::shared_ptr<const SystemOperations> operations, platform::UserFolders folders,
                       std::shared_ptr<const platform::SettingsStore> settings)
    : m_operations(std::move(operations)), m_folders(std::move(folders)), m_settings(std::move(settings)) {}

pluginkit::PluginFuture<pluginkit::SystemOperationValue> HostSystem::perform(pluginkit::SystemOperationCall call) {
    // The closure works on a copy of the service, so the table and settings stay alive even if
    // this object is destroyed before the operation ends.
    return pluginkit::runInBackground(
        [self = *this, call = std::move(call)] { return self.performNow(call); });
}

pluginkit::PluginResult<pluginkit::SystemOperationValue> HostSystem::performNow(
    const pluginkit::SystemOperationCall& call) const {
    const SystemOperation* operation = m_operations ? m_operations->find(call.operation) : nullptr;
    if (operation == nullptr || !operation->perform) {
        return pluginkit::PluginError::failed("No system operation \"" + call.operation + "\" is available.",
                                              pluginkit::kSystemOperationDomain);
    }
    if (operation->change != call.change) {
        return pluginkit::PluginError::failed(
            "The system operation \"" + call.operation + "\" makes another change than the call declares.",
            pluginkit::kSystemOperationDomain);
    }
    // The context only borrows the folders and settings, so an operation must not keep it after
    // returning.
    return operation->perform(call.input, SystemOperationContext{m_folders, m_settings.get()});
}

}  // namespace sorvi::pluginhost
