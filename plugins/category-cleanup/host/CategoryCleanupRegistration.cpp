#include "plugins/category-cleanup/host/CategoryCleanupRegistration.h"

#include "core/previews/CategoryCleanupScanner.h"
#include "plugin-host/HostTrash.h"
#include "plugins/category-cleanup/CategoryCleanupPlugin.h"
#include "plugins/category-cleanup/CategoryCleanupRules.h"

namespace sorvi::features {

namespace {

using pluginhost::RemovalRouteContext;
using pluginhost::RemovalRouteResult;
using pluginkit::TrashRequest;

// The route's payload is the previews::CategoryCleanupKind the paths were chosen in. A path
// outside that category's allowed locations (in the run's home layout, the one the scan walked)
// is never sent on: it is skipped "outside allowed scope" and still counts as requested. The
// others go the guarded road with the request's known items.
RemovalRouteResult categoryCleanupRemoval(const TrashRequest& request, scan::CleanupDestination destination,
                                          const RemovalRouteContext& context) {
    const auto* kind = request.payloadAs<previews::CategoryCleanupKind>();
    if (kind == nullptr) return RemovalRouteResult::refusingAll(request, destination, "the request names no category");
    const categorycleanup::CategoryScopeSplit split =
        categorycleanup::CategoryCleanupRules::splitByScope(request.paths, [&](std::string_view path) {
            return previews::LocalCategoryCleanup::isTrashAllowed(path, *kind, context.layout);
        });
    TrashRequest allowed = request;
    allowed.paths = split.allowed;
    RemovalRouteResult routed = pluginhost::guardedRemoval(allowed, destination, context);
    routed.receipt =
        routed.receipt.addingSkipped(split.rejected, static_cast<std::int64_t>(request.paths.size()));
    return routed;
}

}  // namespace

void registerCategoryCleanup(pluginhost::FeatureRegistry& registry) {
    registry.plugins.push_back(pluginhost::PluginRegistration::of<categorycleanup::CategoryCleanupPlugin>());
    pluginhost::RemovalRoute route;
    route.remove = categoryCleanupRemoval;
    registry.routes.add(categorycleanup::CategoryCleanupPlugin::removalRoute, std::move(route));
}

}  // namespace sorvi::features
