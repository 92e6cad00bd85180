#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/previews/CleanPreviewReport.h"
#include "core/previews/CleanupCacheCatalog.h"
#include "core/previews/SmartCleanTraversalPlan.h"
#include "platform/HomeLayout.h"

namespace sorvi::scan {
class ScanCancellationToken;
}

namespace sorvi::cleanup {
class CleanupProtectionList;
}

namespace sorvi::previews {

class RunningApplicationSource;

// The Smart Clean preview: measures a fixed set of regenerable home-folder locations (caches,
// logs, saved states, web storage, browser, developer and AI/editor caches, diagnostics and the
// Trash), turns the measurement into rows in seven groups and returns the report. It never
// removes anything. It reads the protection list the way the executor does and asks it the
// executor's questions: a row the list covers is skipped and says so, what the list keeps
// below a row is not counted in it, and an unreadable list skips every row and says so. The
// removal pre-check is asked of the row's location and of every folder the measuring walk met
// inside it (in process or in the worker): a folder the user may not empty stays with all it
// holds, out of the row's figures and among the paths its clean leaves. A row is offered only
// for what its clean would take; one with nothing of its own gives no row, and one whose every
// content stays is shown not removable with the pre-check's reason.
struct LocalCleanPreview {
    LocalCleanPreview() = delete;

    using ProgressCallback = std::function<void(const scan::ScanProgress&)>;
    // One run of the scanning worker: the operation object, the token (may be null) and a relay
    // of scanned counts; the raw payload JSON, or nothing when the worker cannot help.
    using WorkerRun = std::function<std::optional<std::string>(
        const nlohmann::json& operation, const scan::ScanCancellationToken* cancellation,
        const std::function<void(std::int64_t)>& onProgress)>;

    static constexpr std::int64_t kItemLimit = 20'000;
    static constexpr std::chrono::seconds kCacheLifetime{60};

    // The measurement of one location.
    struct CleanSummary {
        std::uint64_t bytes = 0;
        std::int64_t items = 0;
        bool isApproximate = false;  // the counts are lower bounds
        // The location's own whole identity as the preview read it; a witness of the folder, left
        // out of equality.
        std::optional<scan::ObjectIdentity> identity{};
        // What stays below the location whatever its clean does (folders the user may not
        // empty, and their contents); in neither figure above, and left out of equality.
        std::int64_t stayingItems = 0;

        friend bool operator==(const CleanSummary& a, const CleanSummary& b) {
            return a.bytes == b.bytes && a.items == b.items && a.isApproximate == b.isApproximate;
        }
    };

    struct Options {
        std::string home;
        // Where the catalogue's locations live. Absent: the Linux layout of `home` (the XDG
        // folders at their defaults below it and its user-dirs file). Given, its home folder
        // is the one looked at and `home` is not read.
        std::optional<platform::HomeLayout> layout;
        bool preferNativeScanner = true;
        // The running process names; absent: asked of `runningApplications` on every call.
        std::optional<RunningProcessNames> runningApps;
        const scan::ScanCancellationToken* cancellation = nullptr;
        ProgressCallback onProgress;
        // Default: the process table of the running system.
        const RunningApplicationSource* runningApplications = nullptr;
        // Default: the scanning worker (nativeWorkerRun).
        WorkerRun worker;
        // The freedesktop.org home trash ($XDG_DATA_HOME/Trash), measured as a second "User
        // Trash" row when given. Callers on Linux pass it; tests inject a folder of theirs.
        std::optional<std::string> freedesktopTrash;
        // Whether the user may take entries out of a folder (RemovalPreCheck); default: the
        // system's answer for the user running the preview. Tests inject another user's answer.
        std::function<bool(const std::string& folder)> removalPermission;
        // Whether a move to the Trash from a folder finds a Trash for the user
        // (RemovalPreCheck::TrashPresence); default: the system's answer for the home. A row
        // only the Trash road refuses keeps that lock (CleanPreviewEntry::roadLocks).
        std::function<bool(const std::string& folder)> trashPresence;
    };

    // Never fails: cancellation and unreadable places show in the report. Without a token and
    // with the worker preferred, a report of the same home and running set made less than 60 s
    // before is returned unchanged. Blocks the calling thread.
    [[nodiscard]] static CleanPreviewReport snapshot(const Options& options);
    // Empties the preview cache (after a cleanup). Thread-safe.
    static void invalidateCache();

    // The scanning worker through the worker client, with the process environment.
    [[nodiscard]] static WorkerRun nativeWorkerRun();

    // The measured locations, each catalogue location at its places in the layout, in order: the 29 fixed ones, the AI/editor caches, the caches of
    // running applications, then the freedesktop trash when given; repeats dropped.
    [[nodiscard]] static std::vector<std::string> traversalLocations(const platform::HomeLayout& layout,
                                                                     const RunningProcessNames& running,
                                                                     const std::optional<std::string>& freedesktopTrash = {});

    // Every location the Smart Clean catalogue names in `layout`, whatever is running: the
    // measured locations of traversalLocations with every catalogued application counted as
    // running. A row the executor accepts lies at or below one of these.
    [[nodiscard]] static std::vector<std::string> catalogueLocations(const platform::HomeLayout& layout,
                                                                     const std::optional<std::string>& freedesktopTrash = {});
    // True for the section the preview files its Trash rows under, in either language: those
    // rows are emptied for good whatever the cleanup method.
    [[nodiscard]] static bool isTrashSection(std::string_view section) noexcept {
        return previews::isTrashSection(section);
    }

    // The catalogue's Trash locations in `layout`: emptied whole, never entered by a row.
    [[nodiscard]] static std::vector<std::string> catalogueTrashLocations(
        const platform::HomeLayout& layout, const std::optional<std::string>& freedesktopTrash = {});

    // The worker's summaries when preferred and usable, else the in-process walk. What the
    // protection list keeps below a location (as the cleanup would leave it) is measured apart.
    // `options.layout` must be set. The first form reads the list for that layout.
    [[nodiscard]] static SmartCleanTraversalPlan::Result measureLocations(const Options& options,
                                                                          const RunningProcessNames& running);
    [[nodiscard]] static SmartCleanTraversalPlan::Result measureLocations(const Options& options,
                                                                          const RunningProcessNames& running,
                                                                          const cleanup::CleanupProtectionList& protection);

    // The summary of a location that exists, is not a link, is reached from `home` through no
    // linked folder, and was measured; nothing otherwise. Its identity is kept only for the very
    // object the measuring walked there, unchanged since it began (scan::identitySinceWalk).
    [[nodiscard]] static std::optional<CleanSummary> measuredSummary(std::string_view home, const std::string& location,
                                                                     const SmartCleanTraversalPlan::Result& measurement);

    // "B disk usage, N items" or "at least B disk usage counted, N+ items" (or the Chinese forms).
    [[nodiscard]] static std::string sizeNote(std::uint64_t bytes, std::int64_t items, bool isApproximate);

    // The seven groups, called in this order by snapshot. A location with no place in the
    // layout gives no row, like a folder that does not exist.
    using Entries = std::vector<CleanPreviewEntry>;
    using Measurement = SmartCleanTraversalPlan::Result;
    [[nodiscard]] static Entries userEssentialEntries(const platform::HomeLayout& layout, const Measurement& measurement);
    [[nodiscard]] static Entries browserEntries(const platform::HomeLayout& layout, const Measurement& measurement,
                                                const RunningProcessNames& running);
    [[nodiscard]] static Entries developerToolEntries(const platform::HomeLayout& layout, const Measurement& measurement);
    [[nodiscard]] static Entries aiEditorCacheEntries(const platform::HomeLayout& layout, const Measurement& measurement,
                                                      const RunningProcessNames& running);
    [[nodiscard]] static Entries runningAppCacheEntries(const platform::HomeLayout& layout, const Measurement& measurement,
                                                        const RunningProcessNames& running);
    [[nodiscard]] static Entries diagnosticEntries(const platform::HomeLayout& layout, const Measurement& measurement);
    [[nodiscard]] static Entries trashEntries(const platform::HomeLayout& layout, const Measurement& measurement,
                                              const std::optional<std::string>& freedesktopTrash = {});

    // True when every folder from `home` (exclusive) down to `location` (exclusive) is a real
    // folder, not a symbolic link; false for a location outside `home`.
    [[nodiscard]] static bool isReachableWithoutLinks(std::string_view home, std::string_view location);
};

// The entry point of the engine's Smart Clean job: the preview of the current user's home
// (from $HOME, in this machine's home layout, with the freedesktop trash of $XDG_DATA_HOME),
// worker preferred, on the calling thread (the job's own). Only the token stops it early.
struct CleanPreviewService {
    CleanPreviewService() = delete;

    [[nodiscard]] static CleanPreviewReport snapshot(std::shared_ptr<const scan::ScanCancellationToken> cancellation,
                                                     LocalCleanPreview::ProgressCallback onProgress);
    // The same with every input given (tests inject home or layout, trash, running set and worker).
    [[nodiscard]] static CleanPreviewReport snapshot(LocalCleanPreview::Options options,
                                                     std::shared_ptr<const scan::ScanCancellationToken> cancellation);
};

}  // namespace sorvi::previews
