#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app-previews/ApplicationMetadataIndex.h"
#include "core/app-previews/UninstallHomeLayout.h"
#include "core/app-previews/UninstallPreviewReport.h"
#include "core/app-previews/UninstallTargetSizing.h"

namespace sorvi::platform {
class ApplicationLastUseSource;
}
namespace sorvi::scan {
class ScanCancellationToken;
}

namespace sorvi::apppreviews {

// Where one uninstall scan looks. Everything the scan reads from the system comes through here,
// so tests run it on fixture folders.
struct UninstallScanSetup {
    UninstallHomeLayout layout{};                  // the scanned home and where its data lives
    std::optional<std::string> currentUserHome{};  // the user's own home: enables the shared roots
    std::string applicationsFolder = "/Applications";
    std::vector<std::string> systemApplicationFolders{"/System/Applications",
                                                      "/System/Cryptexes/App/System/Applications"};
    std::shared_ptr<const platform::ApplicationLastUseSource> lastUse{};  // null: no dates known
    UninstallBatchSizer batchSizer{};                                    // empty: the scanning worker
    std::function<std::chrono::system_clock::time_point()> clock{};     // empty: the system clock
    // Whether per-user Flatpak applications can be uninstalled here (the `flatpak` command is
    // installed). Without it a Flatpak is listed with its application item refused; its
    // leftovers can still be chosen.
    bool canUninstallFlatpaks = false;

    // The current user's home in the Linux layout, the scanning worker and no last-use dates.
    [[nodiscard]] static platform::Result<UninstallScanSetup> currentUser();
};

// One discovered application.
struct UninstallPreparedApp {
    std::string path;  // as listed
    std::string root;  // the folder that holds it
    std::string name;
    std::optional<std::string> bundleID;
    std::optional<std::chrono::system_clock::time_point> lastOpened;
    bool isBackgroundOnly = false;
    // Files that belong to the application and go with it (an AppImage's desktop entry and icons).
    std::vector<std::string> ownComponents{};
    // Files of the same kinds that stay, each with its reason: shown with the application, never removed.
    std::vector<platform::LinuxKeptPart> keptParts{};
    bool isFlatpak = false;
    // Installed for every user (a system-wide Flatpak): listed, never offered for removal.
    bool isSystem = false;
};

// The uninstall scan: finds the applications the user may remove, ties the Library's leftovers
// and the user's launch agents to them, measures everything and assembles the report. A report
// made with the worker preferred is kept for 120 seconds per home folder and handed out again.
struct LocalUninstallPreview {
    LocalUninstallPreview() = delete;

    static constexpr std::chrono::seconds kCacheLifetime{120};

    // Synchronous; never fails. A cancelled scan gives a report without entries and leaves the
    // cache alone. `onProgress` is called only by the batch measurement, from its thread.
    // Scans are not serialized; the cache lock is held only to read and to write the cache.
    [[nodiscard]] static UninstallPreviewReport snapshot(const UninstallScanSetup& setup, bool preferNativeScanner,
                                                         const std::shared_ptr<const scan::ScanCancellationToken>& cancellation,
                                                         const UninstallProgressHandler& onProgress);

    static void invalidateCache();

    // The steps, for tests: ".app" entries directly inside the folders (hidden names skipped,
    // a link counts); plain subfolders (no link, no ".app"); applications one level down.
    [[nodiscard]] static std::vector<std::string> applications(const std::vector<std::string>& folders);
    [[nodiscard]] static std::vector<std::string> subfolders(std::string_view folder);
    [[nodiscard]] static std::vector<std::string> nestedApplications(const std::vector<std::string>& folders);
    [[nodiscard]] static std::vector<std::string> discoverApplications(const std::vector<std::string>& topLevel,
                                                                       const UninstallScanSetup& setup);
    [[nodiscard]] static UninstallPreparedApp prepare(const std::string& applicationPath,
                                                      const ApplicationMetadataIndex& metadata);
    [[nodiscard]] static std::vector<std::string> loginItemBundles(std::string_view applicationPath);
};

// The entry point of the engine's uninstall scan: the current user's home, the worker
// preferred, on the calling thread (the scan job's own). Never fails: every outcome is a report.
struct UninstallPreviewService {
    UninstallPreviewService() = delete;

    [[nodiscard]] static UninstallPreviewReport snapshot(
        const std::shared_ptr<const scan::ScanCancellationToken>& cancellation, const UninstallProgressHandler& onProgress);
};

}  // namespace sorvi::apppreviews
