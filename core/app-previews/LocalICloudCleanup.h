#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app-previews/ICloudCleanupReport.h"
#include "core/cleanup/CleanupReceipt.h"
#include "core/scan-model/ReceiptReason.h"

namespace sorvi::platform {
class FileInspector;
class HomeLayout;
}
namespace sorvi::scan {
class ScanCancellationToken;
class ScanProgress;
}
namespace sorvi::cleanup {
class CleanupProtectionList;
}

namespace sorvi::apppreviews {

class ICloudDownloadStates;

struct ICloudScanOptions {
    // Read once per enumerated element; a cancelled scan returns what it found so far.
    std::shared_ptr<const scan::ScanCancellationToken> cancellation;
    // Called on the scanning thread every 256 elements.
    std::function<void(const scan::ScanProgress&)> onProgress;
    // None: every file is local (LocalFileDownloadStates).
    const ICloudDownloadStates* downloadStates = nullptr;
    // None: the running system.
    const platform::FileInspector* files = nullptr;
};

struct ICloudTrashPartition {
    std::vector<std::string> allowed;
    std::vector<cleanup::CleanupItemReceipt> skipped;
};

// The iCloud Drive folder rules, its scan and its coordinated move to the Trash. Stateless;
// every function is thread-safe and blocking, and none throws.
class LocalICloudCleanup {
public:
    LocalICloudCleanup() = delete;

    static constexpr std::size_t maximumVisibleEntries = ICloudCleanupReport::maximumVisibleEntries;
    static constexpr std::string_view outsideScopeReason = scan::ReceiptReasons::english(scan::ReceiptReason::OutsideAllowedScope);
    static constexpr std::string_view symbolicLinkReason = scan::ReceiptReasons::english(scan::ReceiptReason::SymbolicLink);

    // Where the home layout keeps "Library/Mobile Documents/com~apple~CloudDocs"; nothing on a
    // platform without iCloud Drive.
    [[nodiscard]] static std::optional<std::string> defaultRoot(const platform::HomeLayout& layout);

    // The path (links resolved) is the iCloud Drive folder or lies inside it, or lies inside
    // a CloudStorage folder whose name begins with "iCloud" (both as the home layout places
    // them). Always false on a platform whose layout keeps neither.
    [[nodiscard]] static bool isICloudDriveLocation(std::string_view path, const platform::HomeLayout& layout);

    // The path, links resolved, lies strictly inside the resolved root and is not itself a
    // symbolic link (a link whose target is missing). The root itself never qualifies.
    [[nodiscard]] static bool isTrashAllowed(std::string_view path, std::string_view authorizedRoot);

    // Lists every regular file below the root (hidden entries and package contents left out),
    // with logical and local sizes and its download state; links to files inside the root are
    // listed under their target's path. A missing or unreadable root gives an empty report
    // with an inaccessible count of 1.
    [[nodiscard]] static ICloudCleanupReport summary(std::string_view authorizedRoot, const ICloudScanOptions& options = {});

    // Sorts requested paths into those that may go and skip receipts ("symbolic link" for a
    // chosen entry of the folder that is itself a link, wherever it leads; "outside allowed
    // scope", "protection list unreadable", "protected by whitelist"), in the given order.
    [[nodiscard]] static ICloudTrashPartition partitionForTrash(const std::vector<std::string>& paths,
                                                                std::string_view authorizedRoot,
                                                                const cleanup::CleanupProtectionList& protection,
                                                                const platform::HomeLayout& layout);
};

}  // namespace sorvi::apppreviews
