#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/EngineDependencies.h"

namespace sorvi::platform {
class HomeLayout;
}

namespace sorvi::engine {

// Where the home's data lies for the scans that look at it: the run's one home layout and the
// freedesktop home trash. None: the layout of the home with the XDG folders at their defaults
// (the Smart Clean preview: the process environment's).
struct AppScanPlaces {
    std::shared_ptr<const platform::HomeLayout> layout;
    std::optional<std::string> freedesktopTrash;
    // Whether the user may take entries out of a folder, as the removal roads will find it
    // (cleanup::RemovalPreCheck::FolderPermission); none: the system's answer for this process.
    std::function<bool(const std::string& folder)> removalPermission = {};
    // Whether a move to the Trash of an entry of a folder would find a Trash for the user
    // (cleanup::RemovalPreCheck::TrashPresence); none: the system's answer for the run's home.
    std::function<bool(const std::string& folder)> trashPresence = {};
};

// One application scan as its operation sees it: the kind asked for, where the home's data lies,
// the token that stops it and the stream it reports on. Its helpers are the stream's usual
// steps, so that an operation only scans.
struct AppScanRun {
    ScanKind kind;
    CancellationPointer token;
    SignalStreamPointer stream;
    std::string home;  // the user's home folder for the kinds that scan it
    AppScanPlaces places;

    void progress(const scan::ScanProgress& progress) const;
    // A progress of `count` items checked (negative counts as 0).
    void progressCount(std::int64_t count) const;
    // Hands the report on with every entry its page would offer and its removal road will
    // refuse for a reason known now locked with that refusal (withListedRemovalLocks, against
    // the Trash road of `home`; a run without a home has no road to ask).
    void publish(AppScanResult report) const;
    // Ends the stream: the cancellation error when the token is cancelled now, else `completed`
    // with the partial flag.
    void finish(bool partial) const;
    void refuse(SorviError error) const;
};

// The scan operation of an application scan kind: runs on the calling thread and ends the run's
// stream, whatever happens.
using AppScanOperation = std::function<void(const AppScanRun&)>;

// The scan operations by kind, as the features registered them when the application was put
// together. The engine looks a kind up here; a kind nobody registered is refused.
class AppScanOperations {
public:
    // Registers (or replaces) the operation of `kind`.
    void add(ScanKind::Case kind, AppScanOperation operation);
    [[nodiscard]] bool contains(ScanKind::Case kind) const { return m_operations.contains(kind); }

    // Runs the operation of the run's kind on the calling thread, or ends the stream with
    // `unsupported` when no operation serves that kind.
    void runHere(const AppScanRun& run) const;

private:
    std::map<ScanKind::Case, AppScanOperation> m_operations;
};

}  // namespace sorvi::engine
