#include "plugin-host/HostTrash.h"

#include <QPromise>

#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/app-previews/FlatpakUninstaller.h"
#include "core/cleanup/CleanupHistory.h"
#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/CleanupProtectionList.h"
#include "core/cleanup/GuardedTrashCleanup.h"
#include "core/cleanup/ReceiptRows.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/ScanItem.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/scan-model/VolumeCapacity.h"
#include "platform/AllocatedSize.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/Trash.h"
#include "plugin-kit/Background.h"

namespace sorvi::pluginhost {

using cleanup::CleanupExecutionReceipt;
using pluginkit::TrashRequest;
using scan::CleanupDestination;

namespace {

std::vector<scan::VolumeCapacitySample> hostTrashSample(const scan::VolumeCapacitySampling* sampler,
                                                        const std::vector<std::string>& targets) {
    if (sampler == nullptr) return {};
    auto sampled = sampler->samples(targets);
    return sampled ? std::move(sampled.value()) : std::vector<scan::VolumeCapacitySample>{};
}

// When a removal stops: its request's own stop (a cancelled task), or a quit when it asks so.
std::function<bool()> hostTrashStop(const TrashRequest& request) {
    const bool atQuit = request.atQuit == pluginkit::RemovalAtQuit::StopBetweenItems;
    if (!request.stopRequested && !atQuit) return {};
    return [stop = request.stopRequested, atQuit] {
        return (atQuit && pluginkit::applicationQuitting()) || (stop && stop());
    };
}

// Takes the paths of `request` whose disk does not answer in time (or that a stop met first) out
// of it and answers them: they stay (skipped), told "the disk did not answer" or "stopped".
// Nothing else of them is read. The rest stays in `request`.
CleanupExecutionReceipt hostTrashUnanswered(TrashRequest& request, CleanupDestination destination,
                                            const platform::PlaceAnswers& answers) {
    CleanupExecutionReceipt receipt;
    receipt.destination = destination;
    std::vector<std::string> rest;
    for (const auto& path : request.paths) {
        const platform::PlaceAnswer answer = answers.ask(path);
        if (answer == platform::PlaceAnswer::Answered) {
            rest.push_back(path);
            continue;
        }
        ++receipt.requestedCount;
        ++receipt.skippedCount;
        receipt.itemReceipts.push_back({path, cleanup::CleanupItemResult::Skipped,
                                        answer == platform::PlaceAnswer::Stopped
                                            ? cleanup::CleanupPlanExecutor::stoppedReason()
                                            : scan::ReceiptReasons::stored(scan::ReceiptReason::DiskNotAnswering)});
    }
    request.paths = std::move(rest);
    return receipt;
}

// The executor of the Smart Clean and guarded routes: the plan policy for the home, the
// freedesktop Trash for Trash plans, the fd-relative removal layer for permanent ones. It tells
// the request's progress after each item, and stops between items once the application quits
// when the request asks so.
struct HostTrashExecutor {
    cleanup::PlatformTrashDestination trash;
    cleanup::CleanupPlanExecutor executor;

    HostTrashExecutor(const HostTrashEnvironment& environment, const TrashRequest& request)
        : trash(*environment.trash),
          executor(cleanup::CleanupPlanPolicy(environment.home), services(environment, request)) {}

private:
    cleanup::CleanupPlanExecutorServices services(const HostTrashEnvironment& environment,
                                                  const TrashRequest& request) const {
        cleanup::CleanupPlanExecutorServices out;
        out.capacitySampler = environment.capacity.get();
        out.trash = &trash;
        if (request.progress) {
            out.itemDone = [progress = request.progress](std::size_t done, std::size_t total) {
                progress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
            };
        }
        out.stopRequested = hostTrashStop(request);
        out.placeAnswerDeadline = environment.placeAnswerDeadline;
        return out;  // permanent: SafePermanentRemoval
    }
};

platform::HomeLayout hostTrashLayout(const HostTrashEnvironment& environment) {
    return environment.layout ? *environment.layout : platform::HomeLayout::forHome(environment.home);
}

RemovalRouteResult hostTrashGuarded(const TrashRequest& request, CleanupDestination destination,
                                    const RemovalRouteContext& context, bool linksAsLinks = false) {
    const HostTrashEnvironment& environment = context.environment;
    const auto protection = cleanup::CleanupProtectionList::current(environment.home, context.layout);
    cleanup::GuardedTrashRequest guarded;
    guarded.paths = request.paths;
    guarded.estimatedBytesBefore = request.estimatedBytes;
    guarded.scope = request.scope;
    guarded.pluginID = context.plugin;
    guarded.source =
        request.source ? *request.source : scan::ScanItemSource{scan::ScanFeature::Unknown, "plugin." + context.plugin};
    guarded.rationale = request.rationale;
    guarded.destination = destination;
    guarded.linksAsLinks = linksAsLinks;
    for (const auto& known : request.knownItems)
        if (known) guarded.knownItems.emplace(known->path(), *known);  // the first item of a path wins
    const std::string home = environment.home;
    const cleanup::GuardedTrashServices services{
        *environment.planStore, context.executor, protection,
        [home](std::string_view path) { return scan::ScanPathGuard::isTrashAllowed(path, home); }, home, nullptr,
        nullptr};
    return {cleanup::GuardedTrashCleanup::execute(guarded, services), std::nullopt};
}

// Items a folder walk visits at most when the host sizes a folder it is about to remove.
constexpr std::int64_t kHostTrashFolderItemLimit = 500'000;

// The request's known items that have an identity, by it, each list in request order: looked up
// once per requested folder instead of going through every known item for each.
using KnownByIdentity = std::unordered_map<scan::FileIdentity, std::vector<const scan::ScanItem*>>;

KnownByIdentity hostTrashKnownByIdentity(const TrashRequest& request) {
    KnownByIdentity out;
    for (const auto& known : request.knownItems) {
        if (known && known->fileIdentity()) out[*known->fileIdentity()].push_back(known.get());
    }
    return out;
}

// A folder's item with what it holds: the plugin's own item of that very folder (same path,
// same device and inode) when the request carries one, else the allocated bytes of a bounded
// walk that stays on the folder's device and follows no link. A walk that stops at its limit
// or at a folder it cannot read leaves the figure unavailable rather than too small.
scan::ScanItem hostTrashFolderItem(const scan::ScanItem& folder, const KnownByIdentity& knownItems) {
    const auto sameObject =
        folder.fileIdentity() ? knownItems.find(*folder.fileIdentity()) : knownItems.end();
    if (sameObject != knownItems.end()) {
        for (const scan::ScanItem* known : sameObject->second) {
            if (platform::standardizePath(known->path()) == folder.path() && known->reclaimableBytes().value().has_value())
                return *known;
        }
    }
    platform::AllocatedSizeOptions options;
    options.itemLimit = kHostTrashFolderItemLimit;
    options.skipHidden = false;
    options.stayOnDevice = true;
    const platform::AllocatedSizeMeasurement measured = platform::measureAllocatedSize(folder.path(), options);
    if (!measured.exists || !measured.complete) return folder;
    scan::ScanItemFields fields = folder.fields();
    fields.allocatedBytes = scan::ByteMeasurement::exact(measured.bytes);
    fields.reclaimableBytes = scan::ReclaimableBytes::upperBound(measured.bytes);
    return scan::ScanItem(std::move(fields));
}

// Takes the paths inside the user's Flatpak installation out of `request` and answers them: an
// application's folder is uninstalled with Flatpak's command, anything else there is refused
// (an installation is never taken apart file by file). The rest stays in `request`.
CleanupExecutionReceipt hostTrashFlatpaks(TrashRequest& request, CleanupDestination destination,
                                          const apppreviews::FlatpakUninstaller& flatpak) {
    CleanupExecutionReceipt receipt;
    receipt.destination = destination;
    std::vector<std::string> rest;
    for (const auto& path : request.paths) {
        if (!flatpak.isWithinInstallation(path)) {
            rest.push_back(path);
            continue;
        }
        ++receipt.requestedCount;
        const auto id = flatpak.applicationId(path);
        if (!id) {
            ++receipt.skippedCount;
            receipt.itemReceipts.push_back(
                {path, cleanup::CleanupItemResult::Skipped, scan::ReceiptReasons::stored(scan::ReceiptReason::FlatpakPart)});
            continue;
        }
        if (const auto done = flatpak.uninstall(*id); !done) {
            ++receipt.failedCount;
            receipt.itemReceipts.push_back({path, cleanup::CleanupItemResult::Failed, done.error().describe()});
            continue;
        }
        ++receipt.succeededCount;
        receipt.itemReceipts.push_back({path, cleanup::CleanupItemResult::Succeeded, std::nullopt});
    }
    request.paths = std::move(rest);
    return receipt;
}

// The requested paths as the file system shows them before anything is removed, by the path
// the plugin gave and by the standardised one; folders with what they hold. Measuring stops once
// the application quits, as the removal does when the request asks so.
std::map<std::string, scan::ScanItem> hostTrashMeasure(const TrashRequest& request) {
    std::map<std::string, scan::ScanItem> out;
    const KnownByIdentity knownItems = hostTrashKnownByIdentity(request);
    for (const auto& path : request.paths) {
        if (request.atQuit == pluginkit::RemovalAtQuit::StopBetweenItems && pluginkit::applicationQuitting()) break;
        // Counted as allowed: only paths the removal reports as succeeded enter the sum.
        auto inspected = scan::ScanItemInspector::inspect(
            path, std::nullopt, scan::ScanItemSource::unknown(), std::nullopt,
            scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::UserSelected),
            scan::DeletionRisk::Review);
        if (!inspected) continue;
        const scan::ScanItem item = inspected->kind() == scan::ScanItemKind::SymbolicLink ||
                                            inspected->reclaimableBytes().value().has_value()
                                        ? inspected.value()
                                        : hostTrashFolderItem(inspected.value(), knownItems);
        out.emplace(path, item);
        out.emplace(inspected->path(), item);
    }
    return out;
}

std::optional<scan::AggregateReclaimable> hostTrashMeasuredEstimate(const std::map<std::string, scan::ScanItem>& measured,
                                                                    const CleanupExecutionReceipt& receipt) {
    const std::set<std::string> succeeded = cleanup::ReceiptRows::succeededPaths(receipt);
    std::vector<scan::ScanItem> removed;
    std::set<std::string> taken;
    for (const auto& path : succeeded) {
        auto found = measured.find(path);
        if (found == measured.end() || !taken.insert(found->second.path()).second) continue;
        removed.push_back(found->second);
    }
    if (removed.empty()) return std::nullopt;
    // A link that a road removed went as the link itself (no road removes what a link leads to):
    // it freed its own bytes.
    return scan::CapacitySummary::aggregate(removed, scan::LinkCounting::AsTheLinkItself).reclaimable;
}

}  // namespace

RemovalRouteResult guardedRemoval(const TrashRequest& request, CleanupDestination destination,
                                  const RemovalRouteContext& context, bool linksAsLinks) {
    return hostTrashGuarded(request, destination, context, linksAsLinks);
}

RemovalRouteResult unroutedRemoval(const TrashRequest& request, CleanupDestination destination,
                                   const RemovalRouteContext& context) {
    if (!context.environment.flatpak) return hostTrashGuarded(request, destination, context);
    TrashRequest rest = request;
    const CleanupExecutionReceipt flatpaks = hostTrashFlatpaks(rest, destination, *context.environment.flatpak);
    RemovalRouteResult routed;
    if (!rest.paths.empty() || flatpaks.requestedCount == 0) {
        routed = hostTrashGuarded(rest, destination, context);
    } else {
        routed.receipt.destination = destination;
        routed.receipt.estimatedBytesBefore = request.estimatedBytes;
    }
    routed.receipt.join(flatpaks);
    return routed;
}

HostTrash::HostTrash(pluginkit::PluginID plugin, std::shared_ptr<const cleanup::CleanupHistoryStore> historyStore,
                     HostTrashEnvironment environment, PreferredDestination preferredDestination,
                     std::function<void()> onRecorded)
    : m_plugin(std::move(plugin)),
      m_historyStore(std::move(historyStore)),
      m_environment(std::move(environment)),
      m_preferred(std::move(preferredDestination)),
      m_onRecorded(std::move(onRecorded)) {}

HostTrash::PreferredDestination HostTrash::destinationSetting(std::shared_ptr<const platform::SettingsStore> settings) {
    return [settings = std::move(settings)] {
        const auto value = settings ? settings->stringValue("cleanupDestination") : std::nullopt;
        return value == "trash" ? CleanupDestination::Trash : CleanupDestination::Permanent;
    };
}

std::optional<cleanup::RemovalPreCheck> HostTrash::listingPreCheck() const {
    if (m_environment.home.empty()) return std::nullopt;
    if (!m_environment.trashPresence) {
        return cleanup::RemovalPreCheck::forTrashRoad(m_environment.home, m_environment.removalPermission);
    }
    return cleanup::RemovalPreCheck::forTrashRoad(m_environment.home, m_environment.removalPermission,
                                                  m_environment.trashPresence);
}

scan::CleanupDestination HostTrash::preferredDestination() const {
    return m_preferred ? m_preferred() : CleanupDestination::Permanent;
}

pluginkit::PluginFuture<CleanupExecutionReceipt> HostTrash::moveToTrash(const TrashRequest& request) {
    return remove(request, CleanupDestination::Trash);
}

pluginkit::PluginFuture<CleanupExecutionReceipt> HostTrash::remove(const TrashRequest& request,
                                                                   CleanupDestination destination) {
    auto promise = std::make_shared<QPromise<pluginkit::PluginResult<CleanupExecutionReceipt>>>();
    promise->start();
    auto future = promise->future();
    // A caller on the main thread gets the receipt there, after `onRecorded`. A task body waits for
    // it on its own thread and gets it there, `onRecorded` being posted first (the task's outcome
    // reaches the main thread after it): a quit meanwhile, when the main thread runs no more
    // events, then leaves no body waiting for a receipt that never comes.
    const bool callerOnMainThread = pluginkit::background_detail::onMainThread();
    auto deliver = [onRecorded = m_onRecorded, promise, callerOnMainThread](CleanupExecutionReceipt receipt) {
        if (!callerOnMainThread) {
            if (onRecorded) pluginkit::postToMainThread(onRecorded);
            promise->addResult(pluginkit::PluginResult<CleanupExecutionReceipt>(std::move(receipt)));
            promise->finish();
            return;
        }
        pluginkit::postToMainThread([onRecorded, promise, receipt = std::move(receipt)]() mutable {
            if (onRecorded) onRecorded();
            promise->addResult(pluginkit::PluginResult<CleanupExecutionReceipt>(std::move(receipt)));
            promise->finish();
        });
    };
    // A task body removes on its own thread; the main thread hands the removal to a thread of
    // its own. Either way a caller that stops waiting does not stop it, and an application that
    // quits meanwhile waits for it: a removal that ran is always recorded in the history.
    // The feature's own record is written under the same hold, right after the history's.
    auto hold = std::make_shared<pluginkit::ExitHold>();
    (void)pluginkit::runInBackground([self = *this, request, destination, deliver = std::move(deliver), hold]() mutable {
        CleanupExecutionReceipt receipt = self.removeNow(request, destination);
        if (request.afterRecord) request.afterRecord(receipt);
        hold.reset();
        deliver(std::move(receipt));
    });
    return future;
}

CleanupExecutionReceipt HostTrash::removeNow(const TrashRequest& asked, CleanupDestination destination) const {
    const HostTrashEnvironment& environment = m_environment;
    // Nothing of a path is read before its disk answered: a share that stopped answering holds
    // up none of the others.
    TrashRequest request = asked;
    const platform::PlaceAnswers answers(environment.placeAnswerDeadline, hostTrashStop(request));
    const CleanupExecutionReceipt unanswered = hostTrashUnanswered(request, destination, answers);
    const std::string& plugin = m_plugin.rawValue;
    static const RemovalRoutes builtInRoutes = RemovalRoutes::builtIn();
    const RemovalRoutes& routes = environment.routes ? *environment.routes : builtInRoutes;
    const RemovalRoute* route = request.route.empty() ? nullptr : routes.find(request.route);

    std::vector<std::string> targets;
    if (route != nullptr && route->sampledFolders) {
        targets = route->sampledFolders(request, environment);
    } else {
        for (const auto& path : request.paths) targets.push_back(platform::parentPath(platform::standardizePath(path)));
    }
    // Free space is asked only where the disk answers.
    std::erase_if(targets, [&](const std::string& folder) { return answers.ask(folder) != platform::PlaceAnswer::Answered; });
    const auto before = hostTrashSample(environment.capacity.get(), targets);
    // Measured before anything is removed, unless the route measures its own rows.
    const bool routeMeasures = route != nullptr && route->measuresItself;
    const auto measured = routeMeasures ? std::map<std::string, scan::ScanItem>{} : hostTrashMeasure(request);

    RemovalRouteResult routed;
    if (request.paths.empty() && unanswered.requestedCount > 0) {
        // Every path waits on a disk that does not answer: nothing else to route.
        routed.receipt.destination = destination;
        routed.receipt.estimatedBytesBefore = request.estimatedBytes;
    } else if (!environment.planStore || !environment.trash) {
        // A host put together without its stores removes nothing and says so per path.
        routed = RemovalRouteResult::refusingAll(request, destination, "removal is not available");
    } else if (!request.route.empty() && (route == nullptr || !route->remove)) {
        routed = RemovalRouteResult::refusingAll(request, destination, "no removal route \"" + request.route + "\"");
    } else {
        const HostTrashExecutor executor(environment, request);
        const platform::HomeLayout layout = hostTrashLayout(environment);
        const RemovalRouteContext context{plugin, environment, executor.executor, layout};
        routed = route != nullptr ? route->remove(request, destination, context)
                                  : unroutedRemoval(request, destination, context);
    }
    if (unanswered.requestedCount > 0) routed.receipt.join(unanswered);
    if (!request.heldBack.empty()) {
        routed.receipt = routed.receipt.addingSkipped(
            request.heldBack, routed.receipt.requestedCount + static_cast<std::int64_t>(request.heldBack.size()));
    }
    const CleanupExecutionReceipt& receipt = routed.receipt;
    if (receipt.requestedCount < 1) return receipt;

    const auto after = hostTrashSample(environment.capacity.get(), targets);
    const std::optional<scan::AggregateReclaimable> successful =
        routeMeasures ? routed.successfulEstimate : hostTrashMeasuredEstimate(measured, receipt);
    const scan::CleanupCapacityReceipt capacity = scan::CleanupCapacityReceipt::make(
        destination == CleanupDestination::Trash ? scan::DeletionMethod::MoveToTrash : scan::DeletionMethod::Permanent,
        request.estimatedBytes, successful, receipt.succeededCount, receipt.failedCount, before, after);
    const auto event = cleanup::CleanupHistoryEvent::make(plugin, receipt, &capacity, cleanup::historyTimeNow());
    // A history that cannot be written does not undo the removal: the receipt still stands.
    (void)m_historyStore->append(event);
    return receipt;
}

RemovalRouteResult RemovalRouteResult::refusingAll(const TrashRequest& request, CleanupDestination destination,
                                                   const std::string& reason) {
    RemovalRouteResult routed;
    routed.receipt.requestedCount = static_cast<std::int64_t>(request.paths.size());
    routed.receipt.failedCount = routed.receipt.requestedCount;
    routed.receipt.estimatedBytesBefore = request.estimatedBytes;
    routed.receipt.destination = destination;
    for (const auto& path : request.paths)
        routed.receipt.itemReceipts.push_back({path, cleanup::CleanupItemResult::Failed, reason});
    return routed;
}

void RemovalRoutes::add(std::string name, RemovalRoute route) { m_routes[std::move(name)] = std::move(route); }

const RemovalRoute* RemovalRoutes::find(std::string_view name) const {
    const auto found = m_routes.find(name);
    return found == m_routes.end() ? nullptr : &found->second;
}

RemovalRoutes RemovalRoutes::builtIn() {
    return {};
}

}  // namespace sorvi::pluginhost
