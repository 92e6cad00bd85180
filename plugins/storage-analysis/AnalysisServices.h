#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/cleanup/RemovalPreCheck.h"
#include "core/previews/HiddenSpaceInsights.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/worker-client/AnalysisReport.h"

namespace sorvi::storageanalysis {

// What the Storage Analysis feature asks of the host besides its plugin context: the analysis
// index (the engine's analysis writes it; the feature browses and prunes it), a look at one file
// for a removal estimate, the hidden-space notices, the reason of a skipped removal and whether
// a file may be handed to the desktop. The feature never reads or changes files itself; the
// host's implementation does, for the user's own home and caches. Thread-safe.
class AnalysisServices {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~AnalysisServices() = default;

    // The report of one folder from the index, or nothing when the index does not cover it. Its
    // listed entries carry the identity of what lies at their paths when it is read, when that is
    // still the object the analysis measured (workerclient::withListedIdentities); an entry whose
    // object was replaced or changed since the analysis began carries none and is never removed.
    [[nodiscard]] virtual std::optional<workerclient::AnalysisReport> snapshot(const std::string& path) = 0;
    // The index of exactly `path` when it is complete, has entries and was completed between 0
    // and `maxAge` before `now`, with its completion time.
    [[nodiscard]] virtual std::optional<std::pair<workerclient::AnalysisReport, TimePoint>> recentSnapshot(
        const std::string& path, std::chrono::seconds maxAge, TimePoint now) = 0;
    // Forgets the paths and everything below them; what they held leaves the sizes and file
    // counts of the folders above them and the analysed root's totals.
    virtual void remove(const std::set<std::string>& paths) = 0;
    // Forgets every index and deletes the index folder.
    virtual void removeAll() = 0;

    // The capacity of one file as an item the feature would move to the Trash, or nothing when
    // it cannot be examined.
    [[nodiscard]] virtual std::optional<scan::CapacitySummary> inspectFile(const std::string& path) = 0;
    // The hidden-space notices of the user's home at `now`. Blocks; called off the main thread.
    [[nodiscard]] virtual previews::HiddenSpaceReport hiddenSpace(TimePoint now) = 0;
    // Whether `path` may be handed to the desktop to open: a folder or a regular file that is
    // not a program (not executable, not a desktop entry, not a link). Anything else is only
    // shown in the file manager.
    [[nodiscard]] virtual bool opensWithoutRunning(const std::string& path) = 0;
    // The user's home folder.
    [[nodiscard]] virtual std::string home() const = 0;
    // Why the move to the Trash would refuse the entry at `path` (a folder when `isDirectory`)
    // for a reason known now, asked as the host's Trash road asks it (cleanup::RemovalPreCheck
    // for the user's home): outside its roots, in a folder the user may not change, or on a disk
    // without a Trash for the user. Nothing when it would take the entry up. Blocks on the
    // entry's file system: called off the main thread, where a report is read for the page
    // (StorageAnalysisModel::listedForPage).
    [[nodiscard]] virtual std::optional<cleanup::RemovalRefusal> removalRefusal(const std::string& path,
                                                                               bool isDirectory) = 0;
};

}  // namespace sorvi::storageanalysis
