#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cleanup/CleanupPlan.h"
#include "core/cleanup/CleanupReceipt.h"
#include "core/cleanup/RemovalPreCheck.h"
#include "core/scan-model/AggregateReclaimable.h"
#include "core/scan-model/CleanupDestination.h"
#include "core/scan-model/DeletionDisposition.h"
#include "core/scan-model/ScanItemSource.h"
#include "plugin-kit/PluginResult.h"

namespace sorvi::scan {
class ScanItem;
}

namespace sorvi::pluginkit {

using cleanup::CleanupExecutionReceipt;
using cleanup::CleanupPlanScope;
using scan::AggregateReclaimable;
using scan::CleanupDestination;
using scan::DeletionRationale;
using scan::ScanItemSource;

// What a removal does when the application quits while it runs.
enum class RemovalAtQuit {
    // Every item is still removed, however long that takes, and then recorded.
    Finish,
    // The items not begun are skipped and what was done is recorded: the quit waits for one item.
    StopBetweenItems,
};

// What a plugin asks to have removed. Stored as given: nothing is checked or normalised here;
// the host applies its own checks.
//
// A request goes the host's guarded road unless it names a removal route: a feature registers
// its route with the host when the application is put together, and the request carries what
// that route needs (its payload, of the type the route documents). A route nobody registered
// removes nothing.
struct TrashRequest {
    std::vector<std::string> paths;
    AggregateReclaimable estimatedBytes;
    CleanupPlanScope scope = CleanupPlanScope::Analysis;
    std::optional<ScanItemSource> source;
    DeletionRationale rationale = DeletionRationale::UserSelected;
    // What the feature's scan saw of each requested path, with the whole identity it read
    // (scan::ObjectIdentity). The host removes no path without one, and none whose object is no
    // longer the one the scan saw: device and inode alone never confirm an object.
    std::vector<std::shared_ptr<const scan::ScanItem>> knownItems;
    std::string route;  // empty: the guarded road
    // What the feature held back before asking, each refused by its own live checks with its
    // reason (result skipped): the removal tells them with what it was asked, in its receipt and
    // in its history event, so one removal answers for everything chosen for its road.
    std::vector<cleanup::CleanupItemReceipt> heldBack;
    std::any payload;   // a std::shared_ptr<const T>, set with `carry`
    // The feature's own record of the removal (its "last cleaned" figures), written where the
    // host records the removal: the host calls it once with the receipt, right after it wrote
    // the cleanup-history event and before the receipt is delivered, on the thread that removed.
    // An application that quits meanwhile waits for it as it waits for the removal, whereas a
    // continuation on the main thread may never run. It must own what it uses and touch only
    // what is safe from any thread (PluginSettings is). A request the host refuses outright
    // (an undeclared change) removes nothing and never calls it.
    std::function<void(const CleanupExecutionReceipt&)> afterRecord;
    // Told after each item how many of the removal's items are done of how many, on the removing
    // thread, before the removal's future finishes. A task body passes its handle's progress
    // (safe from any thread). None: nobody is told.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    RemovalAtQuit atQuit = RemovalAtQuit::Finish;
    // Asked before each item and while an item waits for its disk (a share that stopped
    // answering): once it answers true the removal stops waiting at once, the items not begun
    // are skipped ("stopped") and what was done is recorded. A task body passes its handle's
    // cancellation (safe from any thread). None: only a quit stops it, as `atQuit` says.
    std::function<bool()> stopRequested;

    template <typename T>
    void carry(T value) {
        payload = std::make_shared<const T>(std::move(value));
    }
    // The payload as a T, or null when the request carries none or another type.
    template <typename T>
    [[nodiscard]] const T* payloadAs() const {
        const auto* held = std::any_cast<std::shared_ptr<const T>>(&payload);
        return held != nullptr ? held->get() : nullptr;
    }
};

// Moves items to the Trash. Per-path refusals come back as item receipts, never as errors.
class PluginTrash {
public:
    virtual ~PluginTrash() = default;
    [[nodiscard]] virtual PluginFuture<CleanupExecutionReceipt> moveToTrash(const TrashRequest& request) = 0;

    // A request of scope analysis, rationale userSelected, nothing else.
    [[nodiscard]] PluginFuture<CleanupExecutionReceipt> moveToTrash(std::vector<std::string> paths,
                                                                    AggregateReclaimable estimatedBytes) {
        TrashRequest request;
        request.paths = std::move(paths);
        request.estimatedBytes = estimatedBytes;
        request.scope = CleanupPlanScope::Analysis;
        request.rationale = DeletionRationale::UserSelected;
        return moveToTrash(request);
    }

    // The one pre-check of the road a request without a route takes (the guarded road into the
    // Trash), for a feature that lists files itself to lock what that road will refuse for a
    // reason known now. Reads the file system (the road's roots, the folders' permissions, the
    // disks' Trash): ask it and its answers in a task body, never on the main thread. A feature
    // whose removal follows the method chosen in Settings asks refusals() for both roads (the
    // guarded road deleting for good asks the same without the Trash question) and keeps both with
    // each row, showing the one of the method chosen now. None: this Trash knows no road in
    // advance (nothing is locked; every removal still checks everything).
    [[nodiscard]] virtual std::optional<cleanup::RemovalPreCheck> listingPreCheck() const { return std::nullopt; }
};

// Removes items to the destination the plugin passes (usually preferredDestination()).
class PluginDeletion {
public:
    virtual ~PluginDeletion() = default;
    [[nodiscard]] virtual CleanupDestination preferredDestination() const = 0;
    [[nodiscard]] virtual PluginFuture<CleanupExecutionReceipt> remove(const TrashRequest& request,
                                                                       CleanupDestination destination) = 0;
};

}  // namespace sorvi::pluginkit
