#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/cleanup/CleanupHistory.h"
#include "core/system-report/SystemReport.h"
#include "plugin-kit/PluginResult.h"
#include "plugin-kit/PluginSubscription.h"
#include "plugin-kit/SystemOperation.h"

namespace sorvi::pluginkit {

using cleanup::CleanupHistoryEvent;

struct PluginHistoryEntry {
    std::int64_t succeededCount = 0;
    std::int64_t failedCount = 0;
    std::int64_t skippedCount = 0;
    friend bool operator==(const PluginHistoryEntry&, const PluginHistoryEntry&) = default;
};

// A location to find again after a relaunch. JSON: {"bookmark": <base64>, "lastKnownPath": …}.
struct RememberedLocation {
    std::vector<std::uint8_t> bookmark;
    std::string lastKnownPath;

    [[nodiscard]] std::string toJson() const;
    // Both members are required.
    [[nodiscard]] static platform::Result<RememberedLocation> fromJson(std::string_view text);
    friend bool operator==(const RememberedLocation&, const RememberedLocation&) = default;
};

// What a files service remembers, and finds again while it is at its path: a folder, or a file.
// A location is the place at that path: a share mounted again or a folder restored from a copy
// is the same location (the identity of what is removed is the removal road's business).
enum class RememberedKind { Folder, File };

// The rule every files service remembers by: the standard form of `path` and the kind of what
// is there now; none for a path that is empty, relative or not UTF-8 (no stored list could hold
// it), for nothing there, and for a symbolic link or any other kind of object. Reads the file
// system (lstat): off the main thread.
struct RememberablePlace {
    std::string path;
    RememberedKind kind = RememberedKind::Folder;
};
[[nodiscard]] std::optional<RememberablePlace> rememberablePlace(const std::string& path);
// Whether what is at `standardPath` now is of `kind` (never through a symbolic link). Reads the
// file system (lstat).
[[nodiscard]] bool holdsKind(const std::string& standardPath, RememberedKind kind);

struct DiskSpaceSample {
    std::int64_t availableBytes = 0;
    std::int64_t totalBytes = 0;  // 0 when the sampler did not learn it
    std::chrono::system_clock::time_point date;
    friend bool operator==(const DiskSpaceSample&, const DiskSpaceSample&) = default;
};

struct SystemStatusSample {
    std::shared_ptr<const status::SystemReport> report;
    bool isLowSpace = false;
    friend bool operator==(const SystemStatusSample& a, const SystemStatusSample& b) {
        const bool sameReport = a.report == b.report || (a.report && b.report && *a.report == *b.report);
        return sameReport && a.isLowSpace == b.isLowSpace;
    }
};

struct PhotoLibraryDeletionReceipt {
    std::int64_t requestedCount = 0;
    std::int64_t deletedCount = 0;
    friend bool operator==(const PhotoLibraryDeletionReceipt&, const PhotoLibraryDeletionReceipt&) = default;
};

// Why photos were not moved; carried in a PluginError of domain kDomain.
struct PhotoLibraryDeletionError {
    enum class Case { Failed, NotAuthorized, Declined };
    static constexpr const char* kDomain = "sorvi.photos";

    Case kind = Case::Failed;
    std::string message;  // only for Failed

    [[nodiscard]] LocalizedText localizedDescription() const;
    // The description in the interface language, chosen afresh on every call.
    [[nodiscard]] std::string description() const;
    [[nodiscard]] PluginError toPluginError() const;
    [[nodiscard]] static std::optional<PhotoLibraryDeletionError> from(const PluginError& error);
    friend bool operator==(const PhotoLibraryDeletionError&, const PhotoLibraryDeletionError&) = default;
};


// The error of an operation this build does not offer.
inline constexpr const char* kFeatureUnsupportedDomain = "sorvi.unsupported";
[[nodiscard]] PluginError featureUnsupportedError();

class PluginFiles {
public:
    virtual ~PluginFiles() = default;
    // Panels run on the main thread; a dismissed panel gives an empty list / nothing.
    [[nodiscard]] virtual QFuture<std::vector<std::string>> chooseFiles(std::vector<std::string> types,
                                                                        bool allowsMultiple) = 0;
    [[nodiscard]] virtual QFuture<std::optional<std::string>> chooseFolder(std::optional<LocalizedText> message,
                                                                           std::optional<std::string> startingAt) = 0;
    [[nodiscard]] virtual QFuture<std::optional<std::string>> chooseSaveLocation(std::string suggestedName,
                                                                                 std::vector<std::string> types) = 0;
    [[nodiscard]] virtual std::optional<RememberedLocation> remember(const std::string& path) = 0;
    [[nodiscard]] virtual std::optional<std::string> resolve(const RememberedLocation& location) = 0;
};

class PluginHistory {
public:
    virtual ~PluginHistory() = default;
    [[nodiscard]] virtual QFuture<void> record(PluginHistoryEntry entry) = 0;
    [[nodiscard]] virtual QFuture<std::vector<CleanupHistoryEvent>> entries() = 0;
    [[nodiscard]] virtual PluginFuture<bool> clear() = 0;
    [[nodiscard]] virtual PluginFuture<std::vector<std::uint8_t>> exportData() = 0;
};

class PluginStorage {
public:
    virtual ~PluginStorage() = default;
    [[nodiscard]] virtual std::string directory() const = 0;
};

// The system operations the features registered (see SystemOperationCall). The answer holds the
// operation's result, of the type it documents; its failures pass through.
class PluginSystem {
public:
    virtual ~PluginSystem() = default;
    [[nodiscard]] virtual PluginFuture<SystemOperationValue> perform(SystemOperationCall call) = 0;
};

// Main thread only.
class PluginRouter {
public:
    virtual ~PluginRouter() = default;
    [[nodiscard]] virtual bool isInstalled(const PluginID& id) const = 0;
    [[nodiscard]] virtual std::optional<PluginMetadata> metadata(const PluginID& id) const = 0;
    virtual void open(const PluginID& id, std::optional<std::string> route) = 0;
    virtual void openOverview() = 0;
};

class PluginNotifications {
public:
    virtual ~PluginNotifications() = default;
    [[nodiscard]] virtual QFuture<void> post(LocalizedText title, LocalizedText body) = 0;
};

class PluginPhotoLibrary {
public:
    virtual ~PluginPhotoLibrary() = default;
    // Fails with a PhotoLibraryDeletionError (PhotoLibraryDeletionError::from).
    [[nodiscard]] virtual PluginFuture<PhotoLibraryDeletionReceipt> moveToRecentlyDeleted(
        std::vector<std::string> localIdentifiers, std::optional<std::int64_t> estimatedBytes) = 0;
};

// Handlers run on the main thread. A subscription that has been cancelled is never delivered
// to again, even when its removal is still queued.
class PluginDiskSpace {
public:
    virtual ~PluginDiskSpace() = default;
    [[nodiscard]] virtual std::optional<DiskSpaceSample> latest() const = 0;
    virtual void refresh() = 0;
    [[nodiscard]] virtual std::shared_ptr<PluginSubscription> subscribe(std::function<void(const DiskSpaceSample&)> handler) = 0;
};

class PluginSystemStatus {
public:
    virtual ~PluginSystemStatus() = default;
    [[nodiscard]] virtual std::optional<SystemStatusSample> latest() const = 0;
    [[nodiscard]] virtual QFuture<void> refresh() = 0;
    [[nodiscard]] virtual std::shared_ptr<PluginSubscription> subscribe(
        std::function<void(const SystemStatusSample&)> handler) = 0;
};

}  // namespace sorvi::pluginkit
