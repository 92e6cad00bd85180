#pragma once

// The host's removal road for one feature's route over a temporary home, data folder, Trash,
// plan store and cleanup history: what a feature's route tests start from.
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/cleanup/CleanupHistory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/HomeLayout.h"
#include "platform/Trash.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/FeatureRegistry.h"
#include "plugin-host/HostTrash.h"

namespace sorvi::pluginhost::testing {

// `request` with what a scan right now would record of each of its paths that can be read (the
// whole identity, and `disposition`), after the items it already carries: a removal of paths
// untouched since their scan.
inline pluginkit::TrashRequest scannedNow(pluginkit::TrashRequest request,
                                          scan::DeletionDisposition disposition = scan::DeletionDisposition::notEvaluated()) {
    for (const std::string& path : request.paths) {
        auto item = scan::ScanItemInspector::inspect(path, std::nullopt, scan::ScanItemSource::unknown(), std::nullopt,
                                                     disposition, scan::DeletionRisk::Review);
        if (item) request.knownItems.push_back(std::make_shared<const scan::ScanItem>(std::move(item.value())));
    }
    return request;
}

class RouteTestHost {
public:
    enum class Layout { Linux, MacOS };

    // `registerFeature` adds the feature's routes (its `features::register…` function). The
    // Trash is the freedesktop Trash of `<data>/share`.
    explicit RouteTestHost(const std::function<void(FeatureRegistry&)>& registerFeature, Layout layout = Layout::Linux) {
        platform::FreedesktopTrashOptions trashOptions;
        trashOptions.dataHome = data / "share";
        trashOptions.uid = ::getuid();
        environment.home = home.path();
        environment.planStore = std::make_shared<cleanup::CleanupPlanStore>(data / "plans");
        environment.trash = std::make_shared<platform::FreedesktopTrash>(trashOptions);
        environment.layout = std::make_shared<platform::HomeLayout>(
            layout == Layout::Linux ? platform::HomeLayout::forHome(home.path()) : platform::HomeLayout::macOS(home.path()));
        FeatureRegistry registry = FeatureRegistry::builtIn();
        registerFeature(registry);
        environment.routes = std::make_shared<const RemovalRoutes>(std::move(registry.routes));
    }

    // The Trash service a plugin with `pluginId` is given.
    [[nodiscard]] HostTrash trash(const std::string& pluginId) {
        return HostTrash(pluginId, history, environment, nullptr, nullptr);
    }

    // Where the Trash keeps a trashed item's content.
    [[nodiscard]] std::string trashedFile(std::string_view name) const { return data / "share/Trash/files/" + std::string(name); }

    // path -> (result, reason) of every item of a receipt.
    [[nodiscard]] static std::map<std::string, std::pair<cleanup::CleanupItemResult, std::string>> results(
        const cleanup::CleanupExecutionReceipt& receipt) {
        std::map<std::string, std::pair<cleanup::CleanupItemResult, std::string>> out;
        for (const auto& item : receipt.itemReceipts) out[item.path] = {item.result, item.reason.value_or("")};
        return out;
    }

    sorvi::testing::TempDir home{"sorvi-route-home"};
    sorvi::testing::TempDir data{"sorvi-route-data"};
    std::shared_ptr<cleanup::CleanupHistoryStore> history =
        std::make_shared<cleanup::CleanupHistoryStore>(cleanup::CleanupHistoryStore::defaultFileURL(data.path()));
    HostTrashEnvironment environment;
};

}  // namespace sorvi::pluginhost::testing
