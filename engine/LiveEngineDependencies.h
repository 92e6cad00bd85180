#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/worker-client/AnalysisIndexStore.h"
#include "engine/AppScanOperations.h"
#include "engine/EngineDependencies.h"
#include "platform/Result.h"

namespace sorvi::platform {
class Trash;
}

namespace sorvi::platform {
class HomeLayout;
}

namespace sorvi::engine {

// Where the live operations find the user's data. Tests give folders of their own so that
// nothing touches the real home, the real plan store or the real Trash.
struct LiveEngineEnvironment {
    std::string home;           // the user's home folder (standardized)
    std::string planStoreRoot;  // the folder of stored cleanup plans
    std::shared_ptr<platform::Trash> trash;  // where applied plans move their items
    std::optional<workerclient::AnalysisIndexStore> indexStore;  // none: the process-wide store
    // The run's one home layout: where the scans look and what the protection list protects.
    // None: the layout of `home` with the XDG folders at their defaults.
    std::shared_ptr<const platform::HomeLayout> layout;
    // The scan operations of the application scan kinds, as the features registered them.
    // None: the engine's built-in ones (AppScanRunner::builtIn).
    std::shared_ptr<const AppScanOperations> scans;
    // Whether the user may take entries out of a folder, as the listings ask it before they
    // offer a removal (AppScanPlaces::removalPermission). None: the system's answer.
    std::function<bool(const std::string& folder)> removalPermission;
    // Whether a move to the Trash from a folder would find a Trash for the user, as the listings
    // ask it (AppScanPlaces::trashPresence). None: the system's answer for `home`.
    std::function<bool(const std::string& folder)> trashPresence;

    // $HOME, $XDG_DATA_HOME/Sorvi/CleanupPlans, the freedesktop.org Trash of this user and the
    // home layout of the process environment.
    [[nodiscard]] static platform::Result<LiveEngineEnvironment> forCurrentUser();
};

// The live dependency record of this process: built once, on first use, for the current user.
// When the current user's folders cannot be found, the cleanup operations fail with
// file_system and the scans that need a home folder find nothing.
[[nodiscard]] const SorviEngineDependencies& liveEngineDependencies();

// The live record over the given folders.
[[nodiscard]] SorviEngineDependencies liveEngineDependencies(LiveEngineEnvironment environment);

// The folder test of a scan: kinds without a folder are allowed; a path that is empty after
// trimming white space needs "analysis_path_required"; otherwise the standardized path must
// exist, be readable and not be a symbolic link, or "folder_access_required" is needed.
[[nodiscard]] EngineAuthorizationDecision authorizeScan(const ScanRequest& request);

// The plan identifier shape the plan factory makes: a canonical lower-case UUID.
[[nodiscard]] bool isWellFormedPlanID(const cleanup::CleanupPlanID& id);

}  // namespace sorvi::engine
