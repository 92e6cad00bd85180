#pragma once

#include <string>

#include "plugin-kit/FileChanges.h"
#include "plugin-kit/PluginServices.h"

namespace sorvi::pluginhost {

// The error of a service this host does not offer yet. English only.
struct ServiceNotAvailableError {
    static constexpr const char* kDomain = "sorvi.pending";

    std::string service;

    // "The <service> service is not available yet."
    [[nodiscard]] std::string description() const { return "The " + service + " service is not available yet."; }
    [[nodiscard]] pluginkit::PluginError toPluginError() const {
        return pluginkit::PluginError::failed(description(), kDomain);
    }
    friend bool operator==(const ServiceNotAvailableError&, const ServiceNotAvailableError&) = default;
};

// Stands in for the services not built yet, so every context can be completed: file changes
// and system actions fail with ServiceNotAvailableError ("fileChanges", "system"); a
// notification is dropped. Stateless; any thread.
class PendingServices final : public pluginkit::PluginFileChanges,
                              public pluginkit::PluginSystem,
                              public pluginkit::PluginNotifications {
public:
    [[nodiscard]] pluginkit::PluginFuture<std::shared_ptr<pluginkit::FileChangeBatch>> beginBatch(
        pluginkit::FileChangeDestination destination, pluginkit::FileChangeMode mode,
        pluginkit::FileCollisionPolicy onCollision, pluginkit::FileAttributesToPreserve preserve) override;
    [[nodiscard]] pluginkit::PluginFuture<pluginkit::SystemOperationValue> perform(
        pluginkit::SystemOperationCall call) override;
    [[nodiscard]] QFuture<void> post(pluginkit::LocalizedText title, pluginkit::LocalizedText body) override;
};

// Files as if the user cancelled every panel and nothing could be remembered.
class PendingFiles final : public pluginkit::PluginFiles {
public:
    [[nodiscard]] QFuture<std::vector<std::string>> chooseFiles(std::vector<std::string> types,
                                                                bool allowsMultiple) override;
    [[nodiscard]] QFuture<std::optional<std::string>> chooseFolder(std::optional<pluginkit::LocalizedText> message,
                                                                   std::optional<std::string> startingAt) override;
    [[nodiscard]] QFuture<std::optional<std::string>> chooseSaveLocation(std::string suggestedName,
                                                                         std::vector<std::string> types) override;
    [[nodiscard]] std::optional<pluginkit::RememberedLocation> remember(const std::string& path) override;
    [[nodiscard]] std::optional<std::string> resolve(const pluginkit::RememberedLocation& location) override;
};

}  // namespace sorvi::pluginhost
