#pragma once

#include <memory>
#include <set>

#include "plugin-kit/FileChanges.h"
#include "plugin-kit/PluginMetadata.h"
#include "plugin-kit/PluginResult.h"
#include "plugin-kit/PluginServices.h"
#include "plugin-kit/PluginStorageHistory.h"
#include "plugin-kit/ProtectionList.h"
#include "plugin-kit/TrashRequest.h"

namespace sorvi::pluginkit {

class PluginTasks;
class PluginSettings;
class PluginScanning;

// The changes one plugin declared. require() refuses any other with UndeclaredChangeError.
struct DisclosureCheck {
    PluginID plugin;
    std::set<PluginChange> changes;

    [[nodiscard]] PluginStatus require(PluginChange change) const;
};

// The services a plugin is created with. Every field must be set.
struct PluginServices {
    std::shared_ptr<PluginTasks> tasks;
    std::shared_ptr<PluginFiles> files;
    std::shared_ptr<PluginTrash> trash;
    std::shared_ptr<PluginDeletion> deletion;
    std::shared_ptr<PluginFileChanges> fileChanges;
    std::shared_ptr<PluginHistory> history;
    std::shared_ptr<PluginSettings> settings;
    std::shared_ptr<PluginStorage> storage;
    std::shared_ptr<PluginSystem> system;
    std::shared_ptr<PluginPhotoLibrary> photoLibrary;
    std::shared_ptr<PluginRouter> router;
    std::shared_ptr<PluginNotifications> notifications;
    std::shared_ptr<PluginDiskSpace> diskSpace;
    std::shared_ptr<PluginSystemStatus> systemStatus;
    std::shared_ptr<PluginScanning> engine;
    std::shared_ptr<PluginStorageHistory> storageHistory;
    // The cleanup protection list, which pages hand to the kit's protection-list sheet.
    std::shared_ptr<const PluginProtectionList> protectionList;
};

// One plugin's view of the host. Immutable. The trash, deletion, file-change, system and
// photo-library services are reached only through the disclosure check built from the
// metadata: a change the plugin did not declare fails before the service is called.
class PluginContext {
public:
    PluginContext(PluginMetadata metadata, PluginServices services);
    PluginContext(const PluginContext&) = delete;
    PluginContext& operator=(const PluginContext&) = delete;

    [[nodiscard]] const PluginMetadata& metadata() const noexcept { return m_metadata; }
    [[nodiscard]] PluginTasks& tasks() const noexcept { return *m_services.tasks; }
    [[nodiscard]] PluginFiles& files() const noexcept { return *m_services.files; }
    [[nodiscard]] PluginTrash& trash() const noexcept { return *m_services.trash; }
    [[nodiscard]] PluginDeletion& deletion() const noexcept { return *m_services.deletion; }
    [[nodiscard]] PluginFileChanges& fileChanges() const noexcept { return *m_services.fileChanges; }
    [[nodiscard]] PluginHistory& history() const noexcept { return *m_services.history; }
    [[nodiscard]] PluginSettings& settings() const noexcept { return *m_services.settings; }
    [[nodiscard]] const std::shared_ptr<PluginSettings>& settingsObject() const noexcept { return m_services.settings; }
    [[nodiscard]] PluginStorage& storage() const noexcept { return *m_services.storage; }
    [[nodiscard]] PluginSystem& system() const noexcept { return *m_services.system; }
    [[nodiscard]] PluginPhotoLibrary& photoLibrary() const noexcept { return *m_services.photoLibrary; }
    [[nodiscard]] PluginRouter& router() const noexcept { return *m_services.router; }
    [[nodiscard]] PluginNotifications& notifications() const noexcept { return *m_services.notifications; }
    [[nodiscard]] PluginDiskSpace& diskSpace() const noexcept { return *m_services.diskSpace; }
    [[nodiscard]] PluginSystemStatus& systemStatus() const noexcept { return *m_services.systemStatus; }
    [[nodiscard]] PluginScanning& engine() const noexcept { return *m_services.engine; }
    [[nodiscard]] PluginStorageHistory& storageHistory() const noexcept { return *m_services.storageHistory; }
    // Shared, so the kit's sheet can hold it while it is shown.
    [[nodiscard]] const std::shared_ptr<const PluginProtectionList>& protectionList() const noexcept {
        return m_services.protectionList;
    }

private:
    PluginMetadata m_metadata;
    PluginServices m_services;  // the five changing services already wrapped
};

}  // namespace sorvi::pluginkit
