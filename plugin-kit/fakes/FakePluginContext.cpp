/*
 * Makes the two fakes that depend on the plugin's metadata, then bundles all the fakes into the
 * services from which the context is built.
 */
#include "plugin-kit/fakes/FakePluginContext.h"

namespace sorvi::pluginkit {

FakePluginContext::FakePluginContext(const PluginMetadata& metadata, std::string storageParent)
    : m_settings(std::make_shared<FakeSettings>(metadata.settingsSchema)),
      m_storage(std::make_shared<FakeStorage>(metadata.id, std::move(storageParent))) {
    // services() copies the member pointers, so it may run only once settings and storage exist;
    // called earlier, it would pass on null pointers.
    m_context = std::make_shared<PluginContext>(metadata, services());
}

PluginServices FakePluginContext::services() const {
    PluginServices services;
    services.tasks = m_tasks;
    services.files = m_files;
    services.trash = m_cleanup;
    // The same object as trash, so one set of primed outcomes steers both services.
    services.deletion = m_cleanup;
    services.fileChanges = m_fileChanges;
    services.history = m_history;
    services.settings = m_settings;
    services.storage = m_storage;
    services.system = m_system;
    services.photoLibrary = m_photoLibrary;
    services.router = m_router;
    services.notifications = m_notifications;
    services.diskSpace = m_diskSpace;
    services.systemStatus = m_systemStatus;
    services.engine = m_engine;
    services.storageHistory = m_storageHistory;
    services.protectionList = m_protectionList;
    return services;
}

}  // namespace sorvi::pluginkit
