#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app-previews/InstallerPreviewReport.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/WalkStart.h"
#include "platform/HomeLayout.h"

namespace sorvi::platform {
class FileInspector;
}
namespace sorvi::scan {
class ScanCancellationToken;
}
namespace sorvi::workerclient {
struct NativeInstallerReport;
}

namespace sorvi::apppreviews {

// One place the installer scan searches, as the Installers page lists it.
struct InstallerScanLocation {
    std::string path;
    std::string displayName;  // last component (the whole path when it has none)
    std::string source;       // the location's label in the interface language
    bool exists = false;      // something is there, links followed

    friend bool operator==(const InstallerScanLocation&, const InstallerScanLocation&) = default;
};

// One place the installer scan searches with its label in both languages, for a caller that
// picks the language itself at display time.
struct InstallerScanPlace {
    std::string path;
    scan::LocalizedText source;
    bool exists = false;  // something is there, links followed
};

// Which road a scan takes first.
enum class InstallerScanRoad { PreferWorker, InProcessOnly };

struct InstallerScanRequest {
    std::string home;                         // the user's home folder
    std::string sharedRoot = "/Users/Shared";
    int maxDepth = 2;                         // folder levels below a location (its children are level 1)
    InstallerScanRoad road = InstallerScanRoad::PreferWorker;
    double scanTimeLimit = 8.0;               // seconds; bounds the in-process road (negative or NaN = 0)
    std::shared_ptr<const scan::ScanCancellationToken> cancellation;
    // Scanned-object counts of the worker, called from the worker client's threads.
    std::function<void(std::int64_t)> onProgress;
    // The logged-in user's home folder; the system-wide locations are searched only when
    // `home` is that folder. Absent: $HOME of this process.
    std::optional<std::string> currentUserHome;
    // Where this platform keeps the designed home locations (Downloads, Library/Caches/Homebrew
    // ...). Absent: this machine's layout when `home` is the logged-in user's home, else the
    // Linux layout of `home` with the default base folders.
    std::optional<platform::HomeLayout> layout;
    // Read-only file questions (dataless archives, inspection); none: the running system.
    const platform::FileInspector* files = nullptr;
    // The clock the time limit is measured with; none: std::chrono::steady_clock.
    std::function<std::chrono::steady_clock::time_point()> clock;
    // Whether the user may take entries out of a folder (cleanup::RemovalPreCheck); none: the
    // system's answer for the user running the scan.
    std::function<bool(const std::string& folder)> removalPermission;
    // Whether a file of a folder would find a Trash for the user (cleanup::RemovalPreCheck::
    // TrashPresence); none: the system's answer for `home`.
    std::function<bool(const std::string& folder)> trashPresence;
};

// Finds installer files and archives left in download, shared and cache folders, through the
// scanning worker or by its own walk (hidden files, links and package contents are never
// entered), judging zip archives by the names inside them. Stateless; every call builds its
// location list anew, so a language change shows in the next scan. Blocking, never fails:
// every outcome is a report. Thread-safe.
class LocalInstallerPreview {
public:
    LocalInstallerPreview() = delete;

    // The designed kinds ("dmg", "pkg", "mpkg", "iso", "xip", "zip", "appinstaller",
    // "mobileconfig") followed by this platform's installer files ("deb", "rpm", "appimage",
    // "flatpakref"); compared with the lower-cased extension.
    [[nodiscard]] static const std::vector<std::string>& scannedFileExtensions();

    // Every location, in search order, with its label and whether it exists.
    [[nodiscard]] static std::vector<InstallerScanLocation> availableScanLocations(const InstallerScanRequest& request);

    // The same locations with both halves of their labels.
    [[nodiscard]] static std::vector<InstallerScanPlace> scanPlaces(const InstallerScanRequest& request);

    // The worker road when preferred and it answers with a decodable "installer" payload, else
    // the in-process road. A token cancelled before the in-process road gives an empty report
    // with a count of 1. A file the Trash road would refuse for a reason known now (outside its
    // roots, in a folder the user may not change, or on a disk without a Trash for the user) is
    // listed blocked with its refusal, never offered (notOffering).
    [[nodiscard]] static InstallerPreviewReport snapshot(const InstallerScanRequest& request);
    // The report with every entry the host's Trash road for `request.home` would refuse
    // blocked for that reason and carrying it (cleanup::RemovalPreCheck), the others as they
    // are. Reads the entries' file systems: called on the scan's thread.
    [[nodiscard]] static InstallerPreviewReport notOffering(const InstallerPreviewReport& report,
                                                            const InstallerScanRequest& request);

    // The found files of either road, before notOffering.
    [[nodiscard]] static InstallerPreviewReport found(const InstallerScanRequest& request);

    // The in-process road alone.
    [[nodiscard]] static InstallerPreviewReport inProcessSnapshot(const InstallerScanRequest& request);

    // Converts the answer of a worker run that began at `walkStart`: each entry inspected (its
    // allocated size replaces the worker's byte count when known), in the worker's order,
    // nothing de-duplicated. An entry's identity is that of the file the worker's walk measured
    // (scan::identitySinceWalk with the device and inode the worker read): a file put under its
    // name since, or an entry without them, is listed without one and is never removed.
    [[nodiscard]] static InstallerPreviewReport fromWorker(const workerclient::NativeInstallerReport& native,
                                                           const platform::FileInspector& files,
                                                           scan::WalkStart walkStart);

    // Whether a zip archive holds an application or installer, by the worker's own rule
    // (platform/InstallerArchive.h), so that both roads list the same archives: "*.app.zip" by
    // name; a dataless (cloud) file never; else the entry names of its central directory.
    [[nodiscard]] static bool zipIsInstaller(const std::string& path, const platform::FileInspector& files);

    // Whether the zip archive's central directory, as far as its last 512 KiB hold it, lists an
    // entry named ".app", ".pkg", ".dmg" or ".xip" or a ".app" or ".pkg" folder (ASCII case
    // ignored), read through a descriptor we opened (never a link, never blocking on a FIFO).
    // False when the file cannot be opened or read, or is no zip archive.
    [[nodiscard]] static bool archiveListsInstaller(const std::string& path);

    // The name shown for a file: its last component; in the "Homebrew" location without the
    // leading 64 lower-case hexadecimal digits and "--" of the cache's download names.
    [[nodiscard]] static std::string displayName(std::string_view path, std::string_view source);
};

// The entry point of the engine's installer scan: the user's home with the fixed settings
// of the feature (shared root "/Users/Shared", depth 2, worker first, 8 seconds for the
// in-process road). Blocking; the engine runs it on its own thread. Cancellation reaches the
// scan only through the token.
struct InstallerPreviewService {
    InstallerPreviewService() = delete;

    [[nodiscard]] static InstallerPreviewReport snapshot(std::string home,
                                                         std::shared_ptr<const scan::ScanCancellationToken> cancellation,
                                                         std::function<void(std::int64_t)> onProgress);
};

}  // namespace sorvi::apppreviews
