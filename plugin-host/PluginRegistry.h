#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "plugin-host/PluginRegistration.h"

namespace sorvi::pluginhost {

// The built-in catalogue, the user's installed plugins in order, and at most one instance and
// one page per installed plugin. Instances are made lazily with a context from `makeContext`;
// after startInstalled() every install also starts the new plugin. The registry reads and
// writes no file itself: it calls `saveInstalled` with the persisted order (the installed
// order without plugins installed for this session only) and `deleteData` when a plugin is
// removed with its data. No operation fails: unknown identifiers, repeated installs and orders
// that are not permutations are ignored. Main thread only; no locks.
class PluginRegistry : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList installedOrder READ installedOrderText NOTIFY installedOrderChanged)

public:
    using MakeContext = std::function<std::shared_ptr<pluginkit::PluginContext>(const pluginkit::PluginMetadata&)>;
    using SaveInstalled = std::function<void(const std::vector<pluginkit::PluginID>&)>;
    // Deletes what the host keeps for the plugin (its data folder, its settings); answers what
    // stayed and why, in the interface language, or nothing when all of it went.
    using DeleteData = std::function<std::optional<std::string>(const pluginkit::PluginMetadata&)>;

    // A catalogue with a problem (problems() not empty) is a faulty build: the program stops.
    PluginRegistry(std::vector<PluginRegistration> registrations, const std::vector<pluginkit::PluginID>& installed,
                   MakeContext makeContext, SaveInstalled saveInstalled, DeleteData deleteData,
                   QObject* parent = nullptr);
    ~PluginRegistry() override;

    // The catalogue's problems in the order found; empty when it is sound.
    [[nodiscard]] static std::vector<std::string> problems(const std::vector<PluginRegistration>& registrations);
    // The metadata by category (clean, analyze, apps, media, developer), catalogue order within one.
    [[nodiscard]] static std::vector<pluginkit::PluginMetadata> marketOrder(
        const std::vector<PluginRegistration>& registrations);

    [[nodiscard]] const std::vector<PluginRegistration>& registrations() const noexcept { return m_registrations; }
    [[nodiscard]] const std::vector<pluginkit::PluginID>& installedOrder() const noexcept { return m_installedOrder; }
    [[nodiscard]] QStringList installedOrderText() const;
    [[nodiscard]] std::set<pluginkit::PluginID> installed() const;
    [[nodiscard]] std::vector<pluginkit::PluginMetadata> installedMetadata() const;
    [[nodiscard]] std::vector<pluginkit::PluginMetadata> orderedMetadata() const;
    // Installed or not; nothing when no registration has the identifier.
    [[nodiscard]] std::optional<pluginkit::PluginMetadata> metadata(const pluginkit::PluginID& id) const;
    [[nodiscard]] bool isInstalled(const pluginkit::PluginID& id) const;

    // The installed plugin's instance, made on the first request; nullptr when not installed.
    // The registry keeps ownership until the plugin is removed.
    [[nodiscard]] pluginkit::PluginInstance* instance(const pluginkit::PluginID& id);
    // The plugin's page, asked of its instance once; nothing when not installed.
    [[nodiscard]] std::optional<pluginkit::PluginPage> view(const pluginkit::PluginID& id);

    void install(const pluginkit::PluginID& id, bool persist);
    enum class DataRemoval { Keep, Delete };
    // With DataRemoval::Delete, answers what could not be deleted of its data: the plugin's own
    // words, then the host's (one line each, in the interface language); nothing when all of it
    // went or data is kept.
    std::optional<std::string> uninstall(const pluginkit::PluginID& id, DataRemoval data);
    void reorder(const std::vector<pluginkit::PluginID>& order);
    void startInstalled();

Q_SIGNALS:
    void installedOrderChanged();

private:
    [[nodiscard]] const PluginRegistration* registration(const pluginkit::PluginID& id) const;
    [[nodiscard]] std::vector<pluginkit::PluginID> persistedOrder() const;
    void setInstalledOrder(std::vector<pluginkit::PluginID> order);
    void startPlugin(const pluginkit::PluginID& id);

    std::vector<PluginRegistration> m_registrations;
    std::vector<pluginkit::PluginID> m_installedOrder;
    MakeContext m_makeContext;
    SaveInstalled m_saveInstalled;
    DeleteData m_deleteData;
    std::set<pluginkit::PluginID> m_sessionOnly;
    bool m_hasStarted = false;
    std::map<pluginkit::PluginID, std::unique_ptr<pluginkit::PluginInstance>> m_instances;
    std::map<pluginkit::PluginID, pluginkit::PluginPage> m_views;
    std::set<pluginkit::PluginID> m_started;
};

}  // namespace sorvi::pluginhost
