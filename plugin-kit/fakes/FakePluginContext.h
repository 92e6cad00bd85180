/*
 * Creates the in-memory services as shared objects and wires them into one plugin context. A test
 * primes a fake through its accessor, runs plugin code against context(), then reads back what the
 * fake recorded. Most fakes are made by their member initialisers; settings and storage wait for
 * the constructor, because they need the settings schema and the id from the metadata.
 */
#pragma once

#include <memory>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/fakes/FakeCleanup.h"
#include "plugin-kit/fakes/FakeFileChanges.h"
#include "plugin-kit/fakes/FakeMonitors.h"
#include "plugin-kit/fakes/FakeProtectionList.h"
#include "plugin-kit/fakes/FakeScanning.h"
#include "plugin-kit/fakes/FakeServices.h"
#include "plugin-kit/fakes/FakeSettings.h"
#include "plugin-kit/fakes/FakeStorageHistory.h"
#include "plugin-kit/fakes/FakeTasks.h"

namespace sorvi::pluginkit {

// Every service in memory, put together into an ordinary PluginContext, so the disclosure
// checks apply exactly as with the host's services. Each accessor returns the very object the
// context uses.
class FakePluginContext {
public:
    // `storageParent`: where the storage folder is made (the temporary folder by default).
    explicit FakePluginContext(const PluginMetadata& metadata, std::string storageParent = {});

    // Const covers the pointer and not the object behind it, so even a const FakePluginContext
    // hands out fakes that can be primed. The reference does not keep the fake alive.
    [[nodiscard]] FakeTasks& tasks() const noexcept { return *m_tasks; }
    [[nodiscard]] FakeFiles& files() const noexcept { return *m_files; }
    [[nodiscard]] FakeCleanup& cleanup() const noexcept { return *m_cleanup; }
    [[nodiscard]] FakeFileChanges& fileChanges() const noexcept { return *m_fileChanges; }
    [[nodiscard]] FakeHistory& history() const noexcept { return *m_history; }
    [[nodiscard]] FakeSettings& settings() const noexcept { return *m_settings; }
    [[nodiscard]] FakeStorage& storage() const noexcept { return *m_storage; }
    [[nodiscard]] FakeSystem& system() const noexcept { return *m_system; }
    [[nodiscard]] FakePhotoLibrary& photoLibrary() const noexcept { return *m_photoLibrary; }
    [[nodiscard]] FakeRouter& router() const noexcept { return *m_router; }
    [[nodiscard]] FakeNotifications& notifications() const noexcept { return *m_notifications; }
    [[nodiscard]] FakeDiskSpace& diskSpace() const noexcept { return *m_diskSpace; }
    [[nodiscard]] FakeSystemStatus& systemStatus() const noexcept { return *m_systemStatus; }
    [[nodiscard]] FakeScanning& engine() const noexcept { return *m_engine; }
    [[nodiscard]] FakeStorageHistory& storageHistory() const noexcept { return *m_storageHistory; }
    [[nodiscard]] FakeProtectionList& protectionList() const noexcept { return *m_protectionList; }
    // Refers to the member itself; copy the shared_ptr to keep the context beyond this object's
    // life.
    [[nodiscard]] const std::shared_ptr<PluginContext>& context() const noexcept { return m_context; }
    // The same in-memory services, for a context that replaces some of them with the host's.
    [[nodiscard]] PluginServices services() const;

private:
    std::shared_ptr<FakeFiles> m_files = std::make_shared<FakeFiles>();
    std::shared_ptr<FakeCleanup> m_cleanup = std::make_shared<FakeCleanup>();
    // Has to be owned by a shared_ptr: beginBatch() calls shared_from_this(), which throws
    // std::bad_weak_ptr for an object that is not.
    std::shared_ptr<FakeFileChanges> m_fileChanges = std::make_shared<FakeFileChanges>();
    std::shared_ptr<FakeHistory> m_history = std::make_shared<FakeHistory>();
    std::shared_ptr<FakeSystem> m_system = std::make_shared<FakeSystem>();
    std::shared_ptr<FakePhotoLibrary> m_photoLibrary = std::make_shared<FakePhotoLibrary>();
    std::shared_ptr<FakeRouter> m_router = std::make_shared<FakeRouter>();
    std::shared_ptr<FakeNotifications> m_notifications = std::make_shared<FakeNotifications>();
    std::shared_ptr<FakeDiskSpace> m_diskSpace = std::make_shared<FakeDiskSpace>();
    std::shared_ptr<FakeSystemStatus> m_systemStatus = std::make_shared<FakeSystemStatus>();
    std::shared_ptr<FakeScanning> m_engine = std::make_shared<FakeScanning>();
    std::shared_ptr<FakeStorageHistory> m_storageHistory = std::make_shared<FakeStorageHistory>();
    std::shared_ptr<FakeProtectionList> m_protectionList = std::make_shared<FakeProtectionList>();
    std::shared_ptr<FakeTasks> m_tasks = std::make_shared<FakeTasks>();
    // These three have no initialiser here and are null until the constructor sets them: settings
    // and storage in its initialiser list, the context in its body. A new service that needs the
    // metadata belongs with the first two, so that it exists before the context is built.
    std::shared_ptr<FakeSettings> m_settings;
    std::shared_ptr<FakeStorage> m_storage;
    std::shared_ptr<PluginContext> m_context;
};

}  // namespace sorvi::pluginkit
