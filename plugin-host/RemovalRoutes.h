#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin-kit/TrashRequest.h"

namespace sorvi::cleanup {
class CleanupPlanExecutor;
}
namespace sorvi::platform {
class HomeLayout;
}

namespace sorvi::pluginhost {

struct HostTrashEnvironment;

// What a removal route works with besides the request.
struct RemovalRouteContext {
    const std::string& plugin;                   // the plugin that asked
    const HostTrashEnvironment& environment;     // the host's stores, Trash and settings
    const cleanup::CleanupPlanExecutor& executor;  // the home's plan policy, the Trash, the fd-relative removal
    const platform::HomeLayout& layout;          // the run's home layout
};

// A route's receipt and, for a route that measures what it removes itself, its own estimate of
// what succeeded.
struct RemovalRouteResult {
    cleanup::CleanupExecutionReceipt receipt;
    std::optional<scan::AggregateReclaimable> successfulEstimate;

    // Every path of the request failed with `reason`; nothing removed.
    [[nodiscard]] static RemovalRouteResult refusingAll(const pluginkit::TrashRequest& request,
                                                        scan::CleanupDestination destination,
                                                        const std::string& reason);
};

// The host's guarded road (allowed roots, protected paths, the protection list, the request's
// known items, a sealed plan re-checked before each removal), for a route that answers some of
// its paths itself first. With `linksAsLinks`, a requested path that is a symbolic link goes as
// the link itself (never what it leads to) instead of being skipped.
[[nodiscard]] RemovalRouteResult guardedRemoval(const pluginkit::TrashRequest& request, scan::CleanupDestination destination,
                                                const RemovalRouteContext& context, bool linksAsLinks = false);

// The road of a request that names no route: the application folders of the user's Flatpak
// installation through Flatpak's own uninstall (anything else inside the installation refused),
// every other path through the guarded road. For a route that removes as an unrouted request
// would and does something more.
[[nodiscard]] RemovalRouteResult unroutedRemoval(const pluginkit::TrashRequest& request, scan::CleanupDestination destination,
                                                 const RemovalRouteContext& context);

// A feature's own way of removing what its requests name. The host samples free space around
// the route's folders, records the history event and delivers the receipt; the route only
// removes, on the calling thread (never the main thread), and answers every path it was given.
struct RemovalRoute {
    // The folders whose volumes free space is sampled on, before and after.
    std::function<std::vector<std::string>(const pluginkit::TrashRequest&, const HostTrashEnvironment&)> sampledFolders;
    std::function<RemovalRouteResult(const pluginkit::TrashRequest&, scan::CleanupDestination,
                                     const RemovalRouteContext&)>
        remove;
    // True: the route's result carries the successful estimate and the host measures nothing
    // beforehand; false: the host measures the requested paths before the route runs.
    bool measuresItself = false;
};

// The removal routes by name, as the features registered them when the application was put
// together. A request naming a route that is not here removes nothing.
class RemovalRoutes {
public:
    // Registers (or replaces) the route of `name`.
    void add(std::string name, RemovalRoute route);
    [[nodiscard]] const RemovalRoute* find(std::string_view name) const;

    // The routes the host serves itself until their features register them: none left.
    [[nodiscard]] static RemovalRoutes builtIn();

private:
    std::map<std::string, RemovalRoute, std::less<>> m_routes;
};

}  // namespace sorvi::pluginhost
