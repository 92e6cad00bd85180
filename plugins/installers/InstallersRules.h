#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/app-previews/InstallerPreviewReport.h"
#include "core/cleanup/CleanupReceipt.h"

namespace sorvi::scan {
class ScanItem;
}

namespace sorvi::installers {

using apppreviews::InstallerPreviewEntry;
using apppreviews::InstallerPreviewReport;

// The reason of a chosen path that the current preview does not list.
inline constexpr const char* kNotInPreview = "not in the current preview";

// The chosen paths split by the current preview: only listed paths are sent to the Trash, with
// what the scan saw of them; the others come back skipped.
struct InstallerRemovalSplit {
    std::vector<std::string> listed;                       // in the given order
    std::vector<std::shared_ptr<const scan::ScanItem>> knownItems;  // in report order
    std::vector<const InstallerPreviewEntry*> entries;     // the listed entries, in report order
    std::vector<cleanup::CleanupItemReceipt> skipped;      // skipped, kNotInPreview
};

// The state rules of the Installer Cleanup feature. Pure; thread-safe.
struct InstallersRules {
    InstallersRules() = delete;

    // The entries in the list's order: by byte count (larger first when `descending`), equal
    // counts by the localized case-insensitive name order in both directions, then report order.
    [[nodiscard]] static std::vector<const InstallerPreviewEntry*> displayOrder(const InstallerPreviewReport& report,
                                                                                bool descending);

    // The capacity of the selected entries of the report (paths it does not list add nothing).
    [[nodiscard]] static scan::CapacitySummary selectionCapacity(const InstallerPreviewReport* report,
                                                                 const std::set<std::string>& selected);

    // `report` may be absent: then every path is skipped.
    [[nodiscard]] static InstallerRemovalSplit split(const InstallerPreviewReport* report,
                                                     const std::vector<std::string>& paths);

    // The report a cleanup leaves: the entries not among `gone`, in their order. The
    // scan's date and its count of places not fully read stay, so an incomplete scan still reads
    // as incomplete. An absent report becomes an empty one dated `now`.
    [[nodiscard]] static InstallerPreviewReport afterCleanup(const InstallerPreviewReport* report,
                                                             const std::set<std::string>& gone,
                                                             InstallerPreviewReport::TimePoint now);

    // The disk usage of the removed entries: their summed allocated measurement when exact or
    // estimated, never below 0; 0 when unavailable.
    [[nodiscard]] static std::int64_t cleanedBytes(const std::vector<const InstallerPreviewEntry*>& removed);

    // The selected paths that the report still lists, in the list's own order.
    [[nodiscard]] static std::vector<std::string> narrowedSelection(const std::vector<std::string>& selected,
                                                                    const InstallerPreviewReport* report);
};

}  // namespace sorvi::installers
