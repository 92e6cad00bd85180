#pragma once

// The host a page runs on in the application model's tests: the page's own model over the
// host's scanning engine (the scanning worker of this build) and the host's removal road, on a
// temporary home and a temporary Trash.
#include <QTest>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/LiveEngineDependencies.h"
#include "engine/SorviEngine.h"
#include "plugin-host/FeatureRegistry.h"
#include "plugin-host/HostScanning.h"
#include "plugin-host/HostTrash.h"
#include "plugin-host/tests/RouteTestHost.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugin-kit/fakes/InMemoryDefaults.h"
#include "platform/TreeWalker.h"

namespace sorvi::appmodel::pagetest {

// $HOME for the length of a row (checks that read the layout of processes read it), with the
// XDG base folders cleared so that the layout follows it (the suite sets XDG_CONFIG_HOME).
class HomeVariable {
public:
    explicit HomeVariable(const std::string& home) {
        for (const char* name : kNames) {
            m_before.push_back(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
            if (std::string_view(name) != "HOME") qunsetenv(name);
        }
        qputenv("HOME", home.c_str());
    }
    ~HomeVariable() {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (m_before[i]) {
                qputenv(kNames[i], *m_before[i]);
            } else {
                qunsetenv(kNames[i]);
            }
        }
    }
    HomeVariable(const HomeVariable&) = delete;
    HomeVariable& operator=(const HomeVariable&) = delete;

private:
    static constexpr std::array<const char*, 5> kNames{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                                       "XDG_STATE_HOME"};
    std::vector<std::optional<QByteArray>> m_before;
};

// The host a page runs on: the routes every feature registered, the engine over the temporary
// home, and one plugin's context whose scans go through the engine and whose removals go through
// the host's Trash and deletion.
struct PageHost : pluginhost::testing::RouteTestHost {
    // `preferred`: the Settings method a page that asks for it removes with (none: permanent).
    // `removalPermission`: whether the user may take entries out of a folder, as the listings
    // ask it (none: the system's answer for this process). `trashPresence`: whether a move to the
    // Trash from a folder finds a Trash for the user, as the listings ask it (none: the system's).
    explicit PageHost(const pluginkit::PluginMetadata& metadata,
                      std::optional<scan::CleanupDestination> preferred = std::nullopt,
                      std::function<bool(const std::string&)> removalPermission = {},
                      std::function<bool(const std::string&)> trashPresence = {})
        : RouteTestHost([](pluginhost::FeatureRegistry& registry) { registry = pluginhost::registeredFeatures(); }),
          fake(metadata, data / "storage") {
        // Before the features' scans are made: some read the home's layout as they are made.
        homeVariable.emplace(home.path());
        engine::LiveEngineEnvironment live;
        live.home = home.path();
        live.planStoreRoot = data / "plans";
        live.trash = environment.trash;
        live.layout = environment.layout;
        live.removalPermission = removalPermission;
        live.trashPresence = trashPresence;
        environment.trashPresence = std::move(trashPresence);
        environment.removalPermission = std::move(removalPermission);
        // The scans the features registered, as the application's engine runs them.
        live.scans = std::make_shared<const engine::AppScanOperations>(pluginhost::registeredFeatures().scans);
        engineInstance = std::make_shared<engine::SorviEngine>(engine::SorviEngineConfiguration(2, 2.0),
                                                               engine::liveEngineDependencies(live));
        environment.defaults = defaults;  // where a grant the person gives is kept
        if (preferred) *m_method = *preferred;
        pluginhost::HostTrash::PreferredDestination method = [chosen = m_method] { return *chosen; };
        auto hostTrash = std::make_shared<pluginhost::HostTrash>(metadata.id, history, environment, method, nullptr);
        pluginkit::PluginServices services = fake.services();
        services.trash = hostTrash;
        services.deletion = hostTrash;
        services.engine = std::make_shared<pluginhost::HostScanning>(engineInstance);
        context = std::make_shared<pluginkit::PluginContext>(metadata, std::move(services));
    }

    // The person chooses another cleanup method in Settings: the pages read it from now on.
    void setMethod(scan::CleanupDestination method) const { *m_method = method; }

    // The Trash refuses from now on: where its folder was lies a file, which no user, root
    // included, can move anything into.
    void breakTrash() const {
        const std::string trash = data / "share/Trash";
        if (platform::pathExists(trash)) std::filesystem::rename(trash, trash + ".before");
        std::filesystem::create_directories(data / "share");
        data.writeFile("share/Trash", "not a folder");
    }

    // What the Trash holds, by where it was.
    [[nodiscard]] std::set<std::string> trashed() const {
        std::set<std::string> out;
        const auto listed = environment.trash->list();
        if (listed.ok())
            for (const auto& item : listed.value()) out.insert(item.originalPath);
        return out;
    }

    // The Settings method the host's Trash and deletion answer (permanent until chosen otherwise).
    std::shared_ptr<scan::CleanupDestination> m_method =
        std::make_shared<scan::CleanupDestination>(scan::CleanupDestination::Permanent);
    std::optional<HomeVariable> homeVariable;
    std::shared_ptr<pluginkit::InMemoryDefaults> defaults = std::make_shared<pluginkit::InMemoryDefaults>();
    pluginkit::FakePluginContext fake;
    std::shared_ptr<engine::SorviEngine> engineInstance;
    std::shared_ptr<pluginkit::PluginContext> context;
};

template <typename Future>
inline bool settled(Future future) {
    return QTest::qWaitFor([&] { return future.isFinished(); }, 120000);
}

// Checks a page table's features against every registered feature that declares a removal
// (moves to the Trash or deletes for good): each is `covered` by the table or named `apart`, and
// nothing in the table declares none.
inline void expectEveryRemovingFeatureIn(const std::set<std::string>& covered, const std::set<std::string>& apart) {
    for (const auto& registration : pluginhost::registeredFeatures().plugins) {
        const auto& changes = registration.metadata.disclosure.changes;
        const std::string& id = registration.metadata.id.rawValue;
        if (!changes.contains(pluginkit::PluginChange::MovesToTrash) &&
            !changes.contains(pluginkit::PluginChange::DeletesPermanently)) {
            EXPECT_FALSE(covered.contains(id)) << id << " is in the table but declares no removal";
            continue;
        }
        EXPECT_TRUE(covered.contains(id) || apart.contains(id)) << id << " removes files but its page is not in the table";
    }
}

}  // namespace sorvi::appmodel::pagetest
